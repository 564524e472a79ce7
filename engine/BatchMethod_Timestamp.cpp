/*
 * Gives checked items new created, accessed and modified dates from the one source that Change
 * selects, and converts the settings to and from text. Apply first prepares what all items share:
 * the fixed date, the pattern or the current moment. It then asks newDate once for each date kind
 * in ApplyTo, and the pattern sources go on to parse, which needs the segments and groups from
 * PreparePattern. One status code spans the whole loop: once it is not scOk, no further item gets
 * new dates, and items still at scOk receive that code.
 */
#include "engine/BatchMethod_Timestamp.h"

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "core/StuffDates.h"
#include "engine/Regex.h"
#include "engine/RunContext.h"
#include "engine/uTagParser.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

constexpr qint32 StatusInvalidTimestamp = 114;
constexpr qint32 StatusPatternNotFound = 118;
constexpr qint64 MsPerDay = 86400000;

// Also the order in which TimestampApplyToSetToStr writes the keys.
constexpr TTimestampApplyTo AllKinds[] = {TTimestampApplyTo::Created, TTimestampApplyTo::Accessed,
                                          TTimestampApplyTo::Modified};

// Both conversions work by position, so the order must follow the values of TTimestampChange.
const char *const ChangeKeys[] = {"created",  "accessed",        "modified",       "image", "absolute",
                                  "relative", "filenamepattern", "dirnamepattern", "now",   "metadata"};

// The six date parts a name pattern can capture, in the order of TParts.
enum TPart { ptYear, ptMonth, ptDay, ptHour, ptMinute, ptSecond, ptCount };

// The regular-expression metacharacters a literal part of a pattern is
// escaped for.
bool IsRegexMeta(QChar C)
{
    switch (C.unicode()) {
    case u'^': case u'$': case u'.': case u'[': case u']': case u'(': case u')': case u'|':
    case u'?': case u'+': case u'*': case u'\\': case u'{': case u'}':
        return true;
    default:
        return false;
    }
}

// Changes A to Z only, so other letters of a pattern stay as typed.
QChar LowerAscii(QChar C)
{
    const char16_t u = C.unicode();
    return u >= u'A' && u <= u'Z' ? QChar(char16_t(u + (u'a' - u'A'))) : C;
}

// A name pattern made ready once per Apply: escaped literal text, capture
// groups for the six date parts, and the remaining tags, whose values are
// quoted when they are filled in per item.
struct TPreparedPattern
{
    struct TSegment
    {
        // Tells parse what to do with Text: literal text is already escaped and is used as it is,
        // while a tag is expanded for the item and its value quoted.
        bool IsTag = false;
        QString Text;   // regular-expression text, or the normalised tag
    };
    std::vector<TSegment> Segments;
    std::array<int, ptCount> Groups{}; // group number per part, 0 when the part does not occur
    // Outcome of the check on the whole pattern. Apply takes it as its own code, so a faulty
    // pattern changes no dates.
    qint32 Code = scOk;
    bool HasTags = false;
};

void AddLiteral(TPreparedPattern &P, const QString &Text)
{
    if (Text.isEmpty())
        return;
    // Neighbouring literal pieces, date groups included, are merged into one segment; a new one
    // starts only at the beginning or after a tag.
    if (P.Segments.empty() || P.Segments.back().IsTag)
        P.Segments.push_back({false, QString()});
    P.Segments.back().Text += Text;
}

// Before normalising, "IMG_<Year>-<Month>.x" turns into img_(\d{1,4})-(\d{1,2})\.x with year as
// group 1 and month as group 2. Counting the groups here is enough, because typed parentheses are
// escaped and tag values are quoted in parse, so neither adds a group.
TPreparedPattern PreparePattern(const QString &Pattern)
{
    TTagParser &parser = TagParser();
    TPreparedPattern p;
    int groups = 0;
    QString joined;   // the whole prepared text, for the bracket check
    const qsizetype n = Pattern.size();
    QString literal;
    // Must run before each tag is added, to keep the text in pattern order, and once more at the
    // end for the text after the last tag.
    auto flush = [&] {
        const QString normalised = parser.Normalize(literal);
        AddLiteral(p, normalised);
        joined += normalised;
        literal.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Pattern.at(i);
        // A "<" with no ">" after it is an ordinary character.
        const qsizetype close = c == u'<' ? Pattern.indexOf(u'>', i + 1) : -1;
        if (close < 0) {
            if (IsRegexMeta(c))
                literal += u'\\';
            literal += LowerAscii(c);
            continue;
        }
        flush();
        QString tag;
        for (qsizetype k = i; k <= close; ++k)
            tag += LowerAscii(Pattern.at(k));
        i = close;
        QString name;
        QStringList params;
        // The tag is already in lower case, so <YEAR> and <year> name the same part. Parameters
        // given to a date part are not used.
        TTagParser::SplitTag(tag, name, params);
        int part = -1;
        if (name == u"year")
            part = ptYear;
        else if (name == u"month")
            part = ptMonth;
        else if (name == u"day")
            part = ptDay;
        else if (name == u"hour")
            part = ptHour;
        else if (name == u"min")
            part = ptMinute;
        else if (name == u"sec")
            part = ptSecond;
        if (part >= 0) {
            const QString group = part == ptYear ? QStringLiteral("(\\d{1,4})") : QStringLiteral("(\\d{1,2})");
            AddLiteral(p, group);
            joined += group;
            // A part that occurs twice takes its later group.
            p.Groups[part] = ++groups;
            continue;
        }
        const QString normalised = parser.Normalize(tag);
        p.Segments.push_back({true, normalised});
        p.HasTags = true;
        joined += normalised;
    }
    flush();
    p.Code = TTagParser::Validate(joined);
    return p;
}

// The digits of a captured group (any decimal digits PCRE2 took for \d).
bool GroupNumber(const QString &Text, int &Value)
{
    // On failure Value is left alone, so the part taken from the old date stands. The groups
    // capture at most four digits, which cannot overflow an int.
    if (Text.isEmpty())
        return false;
    int v = 0;
    for (const QChar c : Text) {
        const int d = c.digitValue();
        if (d < 0)
            return false;
        v = v * 10 + d;
    }
    Value = v;
    return true;
}

// The expression of one Apply: compiled once while the text stays the same.
class TPatternMatcher
{
public:
    // A pattern whose tags expand differently from item to item is compiled anew whenever the text
    // changes. The returned reference is good only until a call with another expression.
    TRegex &Get(const QString &Expression)
    {
        if (!FRegex || FRegex->Expression() != Expression)
            FRegex = std::make_unique<TRegex>(Expression, true);
        return *FRegex;
    }

private:
    std::unique_ptr<TRegex> FRegex;
};

bool EncodeParts(int y, int m, int d, qint64 ms, TDateTime &Value)
{
    // ms is the time within one day and must lie from 0 to 86399999, as the hours are not reduced
    // further. 45296789 gives 12:34:56.789.
    const int z = int(ms % 1000);
    const int s = int(ms / 1000 % 60);
    const int n = int(ms / 60000 % 60);
    const int h = int(ms / 3600000);
    return TryEncodeDateTime(y, m, d, h, n, s, z, Value);
}

} // namespace

// --- keys

QString TimestampApplyToToStr(TTimestampApplyTo Value)
{
    switch (Value) {
    case TTimestampApplyTo::Created: return QStringLiteral("created");
    case TTimestampApplyTo::Accessed: return QStringLiteral("accessed");
    case TTimestampApplyTo::Modified: return QStringLiteral("modified");
    }
    throw ETimestampError(QStringLiteral("Unknown TimestanmpApplyTo (%1)").arg(int(Value)));
}

TTimestampApplyTo StrToTimestampApplyTo(const QString &Text)
{
    const QString lower = Text.toLower();
    if (lower == u"created")
        return TTimestampApplyTo::Created;
    if (lower == u"accessed")
        return TTimestampApplyTo::Accessed;
    if (lower == u"modified")
        return TTimestampApplyTo::Modified;
    throw ETimestampError(QStringLiteral("TimestanmpApplyTo not recognized (%1)").arg(Text));
}

QString TimestampApplyToSetToStr(const TTimestampApplyToSet &Value)
{
    QStringList keys;
    for (TTimestampApplyTo kind : AllKinds)
        if (Value.Contains(kind))
            keys.append(TimestampApplyToToStr(kind));
    return keys.join(u',');
}

TTimestampApplyToSet StrToTimestampApplyToSet(const QString &Text)
{
    TTimestampApplyToSet set;
    for (const QString &part : Text.split(u',')) {
        const QString key = part.trimmed();
        // Empty parts are skipped, so an empty text gives an empty set, with which Apply changes
        // no date. An unknown key throws.
        if (!key.isEmpty())
            set.Include(StrToTimestampApplyTo(key));
    }
    return set;
}

QString TimestampChangeToStr(TTimestampChange Value)
{
    const int i = int(Value);
    if (i < 0 || i >= int(std::size(ChangeKeys)))
        throw ETimestampError(QStringLiteral("Unknown TimestanmpChange (%1)").arg(i));
    return QString::fromLatin1(ChangeKeys[i]);
}

TTimestampChange StrToTimestampChange(const QString &Text)
{
    const QString lower = Text.toLower();
    if (lower.isEmpty())
        return TTimestampChange::Absolute;
    for (int i = 0; i < int(std::size(ChangeKeys)); ++i)
        if (lower == QLatin1StringView(ChangeKeys[i]))
            return TTimestampChange(i);
    throw ETimestampError(QStringLiteral("TimestanmpChnage not recognized (%1)").arg(Text));
}

// --- date arithmetic

bool ShiftDateTime(TDateTime &Value, qint32 Years, qint32 Months, qint32 Days, qint32 Hours, qint32 Minutes,
                   qint32 Seconds)
{
    // Years and months move through the calendar first, then days to seconds are added as fixed
    // lengths. Value is written after each step that succeeds, so a false result can leave it
    // partly shifted.
    int y, m, d, h, n, s, z;
    if (!DecodeDateTime(Value, y, m, d, h, n, s, z))
        return false;
    qint64 ms = ((qint64(h) * 60 + n) * 60 + s) * 1000 + z;

    // Years and months keep the day within the target month (31 January
    // plus a month is 28 or 29 February).
    auto shiftMonths = [&](qint64 Count) {
        if (Count == 0)
            return true;
        // Months counted from year 0. January 2023 plus one is 2023 * 12 + 0 + 1 = 24277, which
        // splits into year 2023 and month 2, and day 31 becomes 28. The limits below are January
        // of year 1 and December 9999.
        const qint64 total = qint64(y) * 12 + (m - 1) + Count;
        if (total < 12 || total > qint64(9999) * 12 + 11)
            return false;
        y = int(total / 12);
        m = int(total % 12) + 1;
        d = std::min(d, DaysInAMonth(y, m));
        return EncodeParts(y, m, d, ms, Value);
    };
    // The day is fitted after each of the two shifts: 29 February 2024 plus a year and a month
    // passes 28 February 2025 and ends on 28 March.
    if (!shiftMonths(qint64(Years) * 12) || !shiftMonths(Months))
        return false;

    const std::pair<qint32, qint64> steps[] = {
        {Days, MsPerDay}, {Hours, 3600000}, {Minutes, 60000}, {Seconds, 1000}};
    // Taken after the month shifts, which have changed y, m and d.
    qint64 day = DateToDayNumber(QDate(y, m, d));
    for (const auto &[count, unit] : steps) {
        if (count == 0)
            continue;
        // At most about 2^31 days in milliseconds: well inside 64 bits.
        const qint64 total = day * MsPerDay + ms + qint64(count) * unit;
        qint64 newDay = total / MsPerDay;
        qint64 newMs = total % MsPerDay;
        // Division rounds towards zero, so a negative remainder borrows a day: a total of -3600000
        // gives day 0 and -3600000, corrected to day -1 and 82800000, which is 23:00.
        if (newMs < 0) {
            newMs += MsPerDay;
            --newDay;
        }
        // Checked after each unit, so a shift whose days leave the calendar fails even if its
        // hours would lead back.
        if (newDay < -693593 || newDay > 2958465)   // 0001-01-01 .. 9999-12-31
            return false;
        const QDate date = DayNumberToDate(newDay);
        TDateTime v;
        if (!date.isValid() || !EncodeParts(date.year(), date.month(), date.day(), newMs, v))
            return false;
        day = newDay;
        ms = newMs;
        Value = v;
    }
    return true;
}

// --- the method

void TBatchMethodTimestamp::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    qint32 code = scOk;

    // Encoded once for all items. An impossible date, such as month 13, sets the code before the
    // loop, and no item gets new dates.
    TDateTime fixed = 0;
    if (Change == TTimestampChange::Absolute && !TryEncodeDateTime(Year, Month, Day, Hour, Minute, Second, 0, fixed))
        code = StatusInvalidTimestamp;

    TPreparedPattern prepared;
    if (Change == TTimestampChange::FileNamePattern || Change == TTimestampChange::DirNamePattern) {
        prepared = PreparePattern(Pattern);
        code = prepared.Code;
    }

    // Outside a run (no start time) the moment of this call stands in.
    TDateTime now = 0;
    // Read once, so all items of the call get the same moment.
    if (Change == TTimestampChange::Now)
        now = RunContext().StartTime != 0 ? RunContext().StartTime : ::Now();

    TTagParser &parser = TagParser();
    TPatternMatcher matcher;

    // Parses Text by the prepared pattern; parts that the pattern does not
    // capture come from Old.
    auto parse = [&](const QString &Text, TDateTime Old, qint32 Index, TRenInfo *Item) -> TDateTime {
        int parts[ptCount];
        int ms = 0;
        // Starts from all parts of the old date, milliseconds included. A pattern that captures
        // only year, month and day therefore keeps the old time of day.
        DecodeDateTime(Old, parts[ptYear], parts[ptMonth], parts[ptDay], parts[ptHour], parts[ptMinute],
                       parts[ptSecond], ms);
        // Built per item because tag values differ. Quoting makes a value such as "a.b" match only
        // that text.
        QString expression;
        for (const TPreparedPattern::TSegment &segment : prepared.Segments) {
            if (!segment.IsTag)
                expression += segment.Text;
            else
                expression += QRegularExpression::escape(parser.Expand(segment.Text, Index, *Item));
        }
        try {
            TRegex &re = matcher.Get(expression);
            // Compiled even for an item that already has an error, so a bad expression is reported
            // there too; matching is left to items still at scOk. Without a match the parts stay
            // those of the old date.
            re.Compile();
            if (Item->ErrorCode() == scOk) {
                if (re.Exec(Text)) {
                    for (int part = 0; part < ptCount; ++part)
                        if (prepared.Groups[part] > 0)
                            GroupNumber(re.Match(prepared.Groups[part]), parts[part]);
                } else {
                    Item->SetErrorCode(StatusPatternNotFound);
                }
            }
        } catch (const ERegexError &e) {
            // Stored whatever the earlier code.
            SetRegexError(Item, e);
            return Old;
        }
        // The captured numbers may form no real date, such as 31 February. The item then gets the
        // status and the message and keeps its old date.
        try {
            return EncodeDateTime(parts[ptYear], parts[ptMonth], parts[ptDay], parts[ptHour], parts[ptMinute],
                                  parts[ptSecond], ms);
        } catch (const EConvertError &e) {
            Item->SetErrorCode(StatusInvalidTimestamp);
            Item->SetErrorMessage(e.Message());
            return Old;
        }
    };

    // Old is the new date the item already holds for the kind being set, and it is returned when
    // the source has nothing to offer. The first three cases read the item's CreatedDate,
    // AccessedDate and ModifiedDate, not the new dates being set in the loop below.
    auto newDate = [&](TDateTime Old, qint32 Index, TRenInfo *Item) -> TDateTime {
        switch (Change) {
        case TTimestampChange::Created: return Item->CreatedDate();
        case TTimestampChange::Accessed: return Item->AccessedDate();
        case TTimestampChange::Modified: return Item->ModifiedDate();
        case TTimestampChange::Image: return Item->MediaDate() > 0 ? Item->MediaDate() : Old;
        case TTimestampChange::Absolute: return fixed;
        case TTimestampChange::Relative: {
            TDateTime v = Old;
            // A shift that leaves the calendar fails this item and every later one.
            if (!ShiftDateTime(v, Year, Month, Day, Hour, Minute, Second))
                code = StatusInvalidTimestamp;
            return v;
        }
        case TTimestampChange::FileNamePattern: return parse(Item->Name(), Old, Index, Item);
        case TTimestampChange::DirNamePattern: return parse(Item->GetDirName(1), Old, Index, Item);
        case TTimestampChange::Now: return now;
        case TTimestampChange::Metadata: {
            if (MetadataField.isEmpty())
                return Old;
            const TDateTime v = ParseDateTimeText(Item->GetMetaValue(MetadataField));
            return v != 0 ? v : Old;
        }
        }
        return Old;
    };

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        // The code is tested for each item because a relative shift can set it in the middle of
        // the loop.
        if (code == scOk && item->Checked()) {
            const qint32 index = qint32(i);
            if (ApplyTo.Contains(TTimestampApplyTo::Created))
                item->SetNewCreatedDate(newDate(item->NewCreatedDate(), index, item));
            if (ApplyTo.Contains(TTimestampApplyTo::Accessed))
                item->SetNewAccessedDate(newDate(item->NewAccessedDate(), index, item));
            if (ApplyTo.Contains(TTimestampApplyTo::Modified))
                item->SetNewModifiedDate(newDate(item->NewModifiedDate(), index, item));
        }
        // Outside the test above, so unchecked items get the code as well, while an item's earlier
        // error is kept.
        if (item->ErrorCode() == scOk && code != scOk)
            item->SetErrorCode(code);
    }
}

// --- settings

namespace {

// The six numbers are date parts for Absolute and amounts to add for Relative; newDate uses them
// for no other source.
bool HasNumbers(TTimestampChange Change)
{
    return Change == TTimestampChange::Absolute || Change == TTimestampChange::Relative;
}

} // namespace

const TMethodFields &TBatchMethodTimestamp::Fields() const
{
    using M = TBatchMethodTimestamp;
    const auto Numbers = [](const TBatchMethod &Method) { return HasNumbers(static_cast<const M &>(Method).Change); };
    // Built on the first call and shared by all objects of the class. It holds member pointers,
    // not values, so Numbers is handed the object it should look at.
    static const TMethodFields fields {
        ChoiceField("applyto", &M::ApplyTo, TimestampApplyToSetToStr, StrToTimestampApplyToSet),
        ChoiceField("change", &M::Change, TimestampChangeToStr, StrToTimestampChange),
        IntField("year", &M::Year, 0).OnlyIf(Numbers),
        IntField("month", &M::Month, 0).OnlyIf(Numbers),
        IntField("day", &M::Day, 0).OnlyIf(Numbers),
        IntField("hour", &M::Hour, 0).OnlyIf(Numbers),
        IntField("minute", &M::Minute, 0).OnlyIf(Numbers),
        IntField("second", &M::Second, 0).OnlyIf(Numbers),
        TextField("pattern", &M::Pattern).LineBreaks().EmptyAs(QString::fromLatin1(DefaultTimestampPattern)),
        TextField("metadatafield", &M::MetadataField).NoLegacy(),
    };
    return fields;
}
