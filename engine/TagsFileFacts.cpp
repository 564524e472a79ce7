/*
 * Turns facts about an item (extension, name, folder, counts, size, dates) and about the run into
 * the text of tags. Handlers assign a whole text to Result, while appenders write the text onto
 * the end of Out and leave what is already there alone. Numbers and dates are shaped by the
 * parameter list: its first entry usually gives the form or the width, and entries may also shift
 * a date. Item supplies the facts of one file or folder, and RunContext() supplies the start time
 * and item count. Several appenders repeat a handler's rules by hand instead of calling it, so a
 * change to one form has to be made in the other too.
 */
#include "engine/TagsFileFacts.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "core/StuffText.h"
#include "engine/RunContext.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>

namespace {

// Unit runs from 1 for kb to 4 for tb, as the callers below pass it. Ceil has to come before the
// cast, because the cast alone drops the fraction: 1.2 units would become 1 instead of 2.
QString SizeInUnit(const TRenInfo &Item, int Unit, const QStringList &Params)
{
    return FormatNumberParam(qint64(std::ceil(BytesToUnit(Item.Size(), Unit))), Params);
}

} // namespace

// One of the nine date forms of Value. Date and time take their offset from
// the second parameter only; the part forms are moved by every offset
// parameter, in the unit of the part when the offset names none.
QString FormatDatePart(TDateTime Value, TDatePart Part, const QStringList &Params)
{
    switch (Part) {
    case dpDate:
        return FormatTagDate(Value, Params, QStringLiteral("yyyy-mm-dd"));
    case dpTime:
        return FormatTagDate(Value, Params, QStringLiteral("hh-nn-ss"));
    case dpHour:
        return FormatPaddedNumber(DecodeTagDate(ApplyDateOffsets(Value, Params, u'h')).Hour, Params);
    // Minutes use the offset letter n because m stands for months, just as the patterns write
    // hh-nn-ss but yyyy-mm-dd.
    case dpMin:
        return FormatPaddedNumber(DecodeTagDate(ApplyDateOffsets(Value, Params, u'n')).Minute, Params);
    case dpSec:
        return FormatPaddedNumber(DecodeTagDate(ApplyDateOffsets(Value, Params, u's')).Second, Params);
    case dpYear:
        return FormatYear(DecodeTagDate(ApplyDateOffsets(Value, Params, u'y')).Year, Params);
    case dpMonth:
        return FormatMonthName(DecodeTagDate(ApplyDateOffsets(Value, Params, u'm')).Month, Params);
    case dpDay:
        // Passes on the whole shifted date, where the month above passes only its decoded number:
        // a day of the month alone does not tell the weekday.
        return FormatDayName(ApplyDateOffsets(Value, Params, u'd'), Params);
    // Params only shifts the moment here; the number itself is written without padding.
    case dpUnix:
        return QString::number(DateTimeToUnix(ApplyDateOffsets(Value, Params, u's')));
    }
    return QString();
}

NIMBREL_TAG_HANDLER(TagExt)
{
    Result = ExtractExtNoDot(Item.Filename());
}

NIMBREL_TAG_HANDLER(TagName)
{
    Result = Item.Name();
}

// Level 1 is the folder holding the item, 2 the one above, ...; -1 the first
// component of the path, -2 the folder below it. On Linux the first
// component is the root "/", which has no name: it and any level past it
// give an empty text.
NIMBREL_TAG_HANDLER(TagDirName)
{
    int Level = 1;
    if (!Params.isEmpty()) {
        bool Ok = false;
        Level = Params[0].trimmed().toInt(&Ok);
        // A failed toInt leaves 0 in Level, so the default has to be put back for an empty or
        // non-numeric parameter.
        if (!Ok)
            Level = 1;
    }
    Result = Item.GetDirName(Level);
    // Drops the first colon, so a drive component such as "C:" gives "C".
    const qsizetype Colon = Result.indexOf(u':');
    if (Colon >= 0)
        Result.remove(Colon, 1);
}

NIMBREL_TAG_HANDLER(TagNumFiles)
{
    Result = FormatNumberParam(Item.FilesInDir(), Params);
}

NIMBREL_TAG_HANDLER(TagNumDirs)
{
    Result = FormatNumberParam(Item.DirsInDir(), Params);
}

NIMBREL_TAG_HANDLER(TagNumItems)
{
    // The count belongs to the run, not to the item's folder as in the two handlers above.
    Result = FormatNumberParam(RunContext().ItemCount, Params);
}

// Source is pasted into the handler body as an expression, so it may use Item and is evaluated
// again at each call.
#define NIMBREL_DATE_TAG(Fn, Source, Part) \
    NIMBREL_TAG_HANDLER(Fn) { Result = FormatDatePart(Source, Part, Params); }
// The part forms of the modified date give nothing for folders.
#define NIMBREL_FILE_DATE_TAG(Fn, Source, Part) \
    NIMBREL_TAG_HANDLER(Fn) { if (Item.isFile()) Result = FormatDatePart(Source, Part, Params); }

// The first group reads the run's StartTime instead of the clock, so the date does not depend on
// when an item's turn comes. In the modified group, date, time and Unix time also answer for
// folders; hour to day do not.
NIMBREL_DATE_TAG(TagDate, RunContext().StartTime, dpDate)
NIMBREL_DATE_TAG(TagTime, RunContext().StartTime, dpTime)
NIMBREL_DATE_TAG(TagHour, RunContext().StartTime, dpHour)
NIMBREL_DATE_TAG(TagMin, RunContext().StartTime, dpMin)
NIMBREL_DATE_TAG(TagSec, RunContext().StartTime, dpSec)
NIMBREL_DATE_TAG(TagYear, RunContext().StartTime, dpYear)
NIMBREL_DATE_TAG(TagMonth, RunContext().StartTime, dpMonth)
NIMBREL_DATE_TAG(TagDay, RunContext().StartTime, dpDay)
NIMBREL_DATE_TAG(TagUnixTimestamp, RunContext().StartTime, dpUnix)

NIMBREL_DATE_TAG(TagDateCreated, Item.NewCreatedDate(), dpDate)
NIMBREL_DATE_TAG(TagTimeCreated, Item.NewCreatedDate(), dpTime)
NIMBREL_DATE_TAG(TagHourCreated, Item.NewCreatedDate(), dpHour)
NIMBREL_DATE_TAG(TagMinCreated, Item.NewCreatedDate(), dpMin)
NIMBREL_DATE_TAG(TagSecCreated, Item.NewCreatedDate(), dpSec)
NIMBREL_DATE_TAG(TagYearCreated, Item.NewCreatedDate(), dpYear)
NIMBREL_DATE_TAG(TagMonthCreated, Item.NewCreatedDate(), dpMonth)
NIMBREL_DATE_TAG(TagDayCreated, Item.NewCreatedDate(), dpDay)
NIMBREL_DATE_TAG(TagUnixTimestampCreated, Item.NewCreatedDate(), dpUnix)

NIMBREL_DATE_TAG(TagDateModified, Item.NewModifiedDate(), dpDate)
NIMBREL_DATE_TAG(TagTimeModified, Item.NewModifiedDate(), dpTime)
NIMBREL_FILE_DATE_TAG(TagHourModified, Item.NewModifiedDate(), dpHour)
NIMBREL_FILE_DATE_TAG(TagMinModified, Item.NewModifiedDate(), dpMin)
NIMBREL_FILE_DATE_TAG(TagSecModified, Item.NewModifiedDate(), dpSec)
NIMBREL_FILE_DATE_TAG(TagYearModified, Item.NewModifiedDate(), dpYear)
NIMBREL_FILE_DATE_TAG(TagMonthModified, Item.NewModifiedDate(), dpMonth)
NIMBREL_FILE_DATE_TAG(TagDayModified, Item.NewModifiedDate(), dpDay)
NIMBREL_DATE_TAG(TagUnixTimestampModified, Item.NewModifiedDate(), dpUnix)

// ExtensionStart's answer from one walk back over the last part of the path only
// (an item without an extension would otherwise have its whole path scanned twice).
NIMBREL_TAG_APPENDER(AppendExt)
{
    const QString &FileName = Item.Filename();
    const QChar *Begin = FileName.constData();
    const QChar *At = Begin + FileName.size();
    // At stays one past the character being tested. For "/a/b.txt" it stops at index 5 and "txt"
    // is appended; for "/a/.bashrc" it stops at 4, where the slash before the dot means no
    // extension. The order of the tests below matters: the comparisons with Begin keep At[-1] and
    // At[-2] from reading before the text.
    while (At != Begin && At[-1] != u'.' && At[-1] != u'/')
        --At;
    // At is just past the last '.' or '/'; a dot that starts the name starts no extension.
    if (At == Begin || At[-1] != u'.' || At - 1 == Begin || At[-2] == u'/')
        return;
    // A name ending in a dot gets here with At at the end and appends an empty piece.
    Out.append(QStringView(At, Begin + FileName.size()));
}

NIMBREL_TAG_APPENDER(AppendName)
{
    Out.append(Item.Name());
}

// TagDirName without the list of every folder name.
NIMBREL_TAG_APPENDER(AppendDirName)
{
    int Level = 1;
    if (!Params.isEmpty()) {
        bool Ok = false;
        Level = Params[0].trimmed().toInt(&Ok);
        if (!Ok)
            Level = 1;
    }
    // The pieces TRenInfo::GetDirName counts: the root, then every folder.
    const QString &FileName = Item.Filename();
    // lastIndexOf gives -1 when there is no slash, and qMax turns that into an empty folder, since
    // left must not get a negative length.
    const QStringView Folder = QStringView(FileName).left(qMax<qsizetype>(FileName.lastIndexOf(u'/'), 0));
    const bool Rooted = FileName.startsWith(u'/');
    // Holds views into FileName, not copies, so FileName must stay unchanged until the name is
    // appended. An empty view stands for the root, so that it counts as a level.
    QVarLengthArray<QStringView, 32> Parts;
    if (Rooted)
        Parts.append(QStringView());
    qsizetype From = 0;
    // For "/a/b" the passes start at 0, 1 and 3 and give nothing, "a" and "b". From ends one past
    // the size, which stops the loop after the last piece.
    while (From <= Folder.size()) {
        qsizetype To = Folder.indexOf(u'/', From);
        if (To < 0)
            To = Folder.size();
        // Skips the empty pieces made by the leading slash or by doubled slashes, which would
        // otherwise shift the levels.
        if (To > From)
            Parts.append(Folder.mid(From, To - From));
        From = To + 1;
    }
    if (Parts.isEmpty())
        return;
    const qint64 N = Parts.size();
    // For "/music/live/x.txt" the parts are root, "music" and "live", so N is 3. Level 1 gives
    // index 2 ("live"), 2 gives 1 ("music"), -1 gives 0 (the root) and -2 gives 1. Widening to 64
    // bits first keeps the negation of the lowest int from overflowing.
    qint64 I = Level >= 0 ? N - qint64(Level) : -qint64(Level) - 1;
    if (I < 0)
        return;
    // Level 0, or a negative level beyond the depth, ends at the folder nearest the item. Positive
    // levels beyond the depth have already returned with nothing.
    if (I >= N)
        I = N - 1;
    // Without a leading slash, index 0 is a real folder name and must still be appended.
    if (I == 0 && Rooted)
        return;
    const QStringView Name = Parts[qsizetype(I)];
    const qsizetype Colon = Name.indexOf(u':');
    if (Colon < 0) {
        Out.append(Name);
    } else {
        Out.append(Name.left(Colon));
        Out.append(Name.mid(Colon + 1));
    }
}

namespace {

// FormatNumberParam appended to Out.
void AppendNumberParam(QString &Out, qint64 Number, const QStringList &Params)
{
    char Digits[24];
    // Subtracting in unsigned arithmetic is defined even for the lowest qint64, whose positive
    // value does not fit in a qint64.
    const quint64 Magnitude = Number < 0 ? quint64(0) - quint64(Number) : quint64(Number);
    const qsizetype Length = std::to_chars(Digits, Digits + sizeof Digits, Magnitude).ptr - Digits;
    if (Number < 0)
        Out.append(u'-');
    if (!Params.isEmpty()) {
        // The width is the number of characters in the parameter, not its value: "000" turns 7
        // into 007. The sign is written first and not counted, so -7 becomes -007. Longer numbers
        // are never cut.
        const qsizetype Width = CodePointLength(Params[0]);
        if (Length < Width)
            Out.resize(Out.size() + (Width - Length), u'0');
    }
    Out.append(QLatin1StringView(Digits, Length));
}

}  // namespace

NIMBREL_TAG_APPENDER(AppendNumFiles)
{
    AppendNumberParam(Out, Item.FilesInDir(), Params);
}

NIMBREL_TAG_APPENDER(AppendNumDirs)
{
    AppendNumberParam(Out, Item.DirsInDir(), Params);
}

NIMBREL_TAG_APPENDER(AppendNumItems)
{
    AppendNumberParam(Out, RunContext().ItemCount, Params);
}

NIMBREL_TAG_APPENDER(AppendFileSize)
{
    AppendNumberParam(Out, Item.Size(), Params);
}

namespace {

// Built once on first use, so the appenders can pass a reference without making the string again
// for each item.
const QString &DatePattern()
{
    static const QString Pattern = QStringLiteral("yyyy-mm-dd");
    return Pattern;
}

const QString &TimePattern()
{
    static const QString Pattern = QStringLiteral("hh-nn-ss");
    return Pattern;
}

}  // namespace

// Default is the name of a function, called inside the body. Cache.Date and Parser.DateMemo() are
// handed to AppendTagDate, which the handler forms do not do.
#define NIMBREL_DATE_APPENDER(Fn, Source, Default)                                                                     \
    NIMBREL_TAG_APPENDER(Fn)                                                                                           \
    {                                                                                                                  \
        AppendTagDate(Out, Source, Params, Default(), Cache.Date, Parser.DateMemo());                                  \
    }

NIMBREL_DATE_APPENDER(AppendDate, RunContext().StartTime, DatePattern)
NIMBREL_DATE_APPENDER(AppendTime, RunContext().StartTime, TimePattern)
NIMBREL_DATE_APPENDER(AppendDateCreated, Item.NewCreatedDate(), DatePattern)
NIMBREL_DATE_APPENDER(AppendTimeCreated, Item.NewCreatedDate(), TimePattern)
NIMBREL_DATE_APPENDER(AppendDateModified, Item.NewModifiedDate(), DatePattern)
NIMBREL_DATE_APPENDER(AppendTimeModified, Item.NewModifiedDate(), TimePattern)

namespace {

bool IsOffsetParam(const QString &Text)
{
    return !Text.isEmpty() && (Text[0] == u'+' || Text[0] == u'-');
}

// Expects a Number that is not negative, as the clock and calendar parts are: the zeros go in
// before whatever to_chars writes, and a minus sign would end up behind them.
void AppendPadded(QString &Out, qint64 Number, int Width)
{
    char Digits[24];
    const qsizetype Length = std::to_chars(Digits, Digits + sizeof Digits, Number).ptr - Digits;
    if (Length < Width)
        Out.resize(Out.size() + (Width - Length), u'0');
    Out.append(QLatin1StringView(Digits, Length));
}

// FormatDatePart's numeric part forms written straight into Out; names and
// the other forms go through FormatDatePart.
void AppendDatePart(QString &Out, TDateTime Value, TDatePart Part, const QStringList &Params)
{
    switch (Part) {
    case dpHour:
    case dpMin:
    case dpSec: {
        const QChar Unit = Part == dpHour ? u'h' : Part == dpMin ? u'n' : u's';
        const TTagDateParts Parts = DecodeTagDate(ApplyDateOffsets(Value, Params, Unit));
        const int Number = Part == dpHour ? Parts.Hour : Part == dpMin ? Parts.Minute : Parts.Second;
        // Only a one-character first parameter turns padding off: hour 7 gives "7" with "0", but
        // "07" with "00", with an offset such as "+1" or with no parameter.
        AppendPadded(Out, Number, (!Params.isEmpty() && CodePointLength(Params[0]) == 1) ? 1 : 2);
        return;
    }
    case dpYear: {
        const int Year = DecodeTagDate(ApplyDateOffsets(Value, Params, u'y')).Year;
        char Digits[16];
        const qsizetype Length = std::to_chars(Digits, Digits + sizeof Digits, Year).ptr - Digits;
        // A two-character first parameter keeps all but the first two characters.
        const qsizetype From
            = (!Params.isEmpty() && CodePointLength(Params[0]) == 2 && !IsOffsetParam(Params[0])) ? 2 : 0;
        // Year 2024 with "yy" starts at index 2 and gives "24", while "+1" is also two characters
        // but is an offset and keeps four digits. The test keeps the length from going negative
        // when the year has fewer digits than are skipped.
        if (Length > From)
            Out.append(QLatin1StringView(Digits + From, Length - From));
        return;
    }
    case dpMonth:
    case dpDay: {
        // Any other first parameter, an empty one included, leaves the switch and takes the
        // FormatDatePart path below.
        const bool Numeric = Params.isEmpty() || IsOffsetParam(Params[0]) || Params[0] == u"0" || Params[0] == u"00";
        if (!Numeric)
            break;
        // "0" gives March as "3"; "00", an offset or no parameter gives "03".
        const int Width = (!Params.isEmpty() && Params[0] == u"0") ? 1 : 2;
        const TTagDateParts Parts = DecodeTagDate(ApplyDateOffsets(Value, Params, Part == dpMonth ? u'm' : u'd'));
        AppendPadded(Out, Part == dpMonth ? Parts.Month : Parts.Day, Width);
        return;
    }
    default: break;
    }
    Out.append(FormatDatePart(Value, Part, Params));
}

}  // namespace

#define NIMBREL_PART_APPENDER(Fn, Source, Part)                                                                        \
    NIMBREL_TAG_APPENDER(Fn)                                                                                           \
    {                                                                                                                  \
        AppendDatePart(Out, Source, Part, Params);                                                                     \
    }
// For a folder Out stays as it was, matching the handlers that leave Result unset.
#define NIMBREL_FILE_PART_APPENDER(Fn, Source, Part)                                                                   \
    NIMBREL_TAG_APPENDER(Fn)                                                                                           \
    {                                                                                                                  \
        if (Item.isFile())                                                                                             \
            AppendDatePart(Out, Source, Part, Params);                                                                 \
    }

// Each line must keep the same source and part as its handler above, including the file-only
// variant for the modified parts.
NIMBREL_PART_APPENDER(AppendHour, RunContext().StartTime, dpHour)
NIMBREL_PART_APPENDER(AppendMin, RunContext().StartTime, dpMin)
NIMBREL_PART_APPENDER(AppendSec, RunContext().StartTime, dpSec)
NIMBREL_PART_APPENDER(AppendYear, RunContext().StartTime, dpYear)
NIMBREL_PART_APPENDER(AppendMonth, RunContext().StartTime, dpMonth)
NIMBREL_PART_APPENDER(AppendDay, RunContext().StartTime, dpDay)
NIMBREL_PART_APPENDER(AppendHourCreated, Item.NewCreatedDate(), dpHour)
NIMBREL_PART_APPENDER(AppendMinCreated, Item.NewCreatedDate(), dpMin)
NIMBREL_PART_APPENDER(AppendSecCreated, Item.NewCreatedDate(), dpSec)
NIMBREL_PART_APPENDER(AppendYearCreated, Item.NewCreatedDate(), dpYear)
NIMBREL_PART_APPENDER(AppendMonthCreated, Item.NewCreatedDate(), dpMonth)
NIMBREL_PART_APPENDER(AppendDayCreated, Item.NewCreatedDate(), dpDay)
NIMBREL_FILE_PART_APPENDER(AppendHourModified, Item.NewModifiedDate(), dpHour)
NIMBREL_FILE_PART_APPENDER(AppendMinModified, Item.NewModifiedDate(), dpMin)
NIMBREL_FILE_PART_APPENDER(AppendSecModified, Item.NewModifiedDate(), dpSec)
NIMBREL_FILE_PART_APPENDER(AppendYearModified, Item.NewModifiedDate(), dpYear)
NIMBREL_FILE_PART_APPENDER(AppendMonthModified, Item.NewModifiedDate(), dpMonth)
NIMBREL_FILE_PART_APPENDER(AppendDayModified, Item.NewModifiedDate(), dpDay)

NIMBREL_TAG_HANDLER(TagFileSize)
{
    Result = FormatNumberParam(Item.Size(), Params);
}

// Rounded up, so a file of 1,025 bytes is 2 kb.
NIMBREL_TAG_HANDLER(TagFileSizeKb) { Result = SizeInUnit(Item, 1, Params); }
// Rounding up applies to the larger units too, so a small file that is not empty shows as 1 rather
// than 0.
NIMBREL_TAG_HANDLER(TagFileSizeMb) { Result = SizeInUnit(Item, 2, Params); }
NIMBREL_TAG_HANDLER(TagFileSizeGb) { Result = SizeInUnit(Item, 3, Params); }
NIMBREL_TAG_HANDLER(TagFileSizeTb) { Result = SizeInUnit(Item, 4, Params); }

NIMBREL_TAG_HANDLER(TagFileSizeText)
{
    // Params is not read here; the choice of unit and the wording are left to FileSizeToText.
    Result = FileSizeToText(Item.Size());
}
