/*
 * Expands patterns, texts with tags in angle brackets, into the text for one item. Prepare splits
 * a pattern into literal and tag parts, and ResolveTag settles for each tag whether a registered
 * handler or the item's metadata will answer it, so that work is not repeated per item. ExpandInto
 * then walks the parts, and AppendPart adds each value, pads it with zeros and replaces characters
 * not allowed in file names. The tag table FTags is filled from the two tables below, and tags
 * must be registered before their appenders. Prepared parts hold copies of table entries, so a
 * change to FTags has to empty the cache FPrepared.
 */
#include "engine/uTagParser.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/StuffDates.h"
#include "core/uConfig.h"
#include "engine/TagsCounters.h"
#include "engine/TagsFileFacts.h"
#include "engine/TagsMedia.h"

#include <array>
#include <exception>

namespace {

// Name is matched exactly and in full, and Normalize puts tag names in lower case, so a name with
// a capital letter here would not be found by a normalized pattern.
struct TTagEntry
{
    const char *Name;
    TTagHandler Handler;
    bool AlsoWithoutSpaces;
    bool FormatWithFirstParam;
};

constexpr bool Flag = true, NoFlag = false;
constexpr bool Joined = true, Spaced = false;

// Every tag with its handler. "Joined" names are registered a second time
// without their spaces ("inc nr" and "incnr"); "Flag" zero-pads the value by
// the first parameter afterwards.
const TTagEntry TagTable[] = {
    // names and folders
    {"ext", TagExt, Spaced, NoFlag},
    {"name", TagName, Spaced, NoFlag},
    {"dir name", TagDirName, Joined, NoFlag},
    {"folder name", TagDirName, Joined, NoFlag},
    // counts
    {"num files", TagNumFiles, Joined, Flag},
    {"num dirs", TagNumDirs, Joined, Flag},
    {"num items", TagNumItems, Joined, Flag},
    // the run's date and time
    {"date", TagDate, Spaced, NoFlag},
    {"time", TagTime, Spaced, NoFlag},
    {"hour", TagHour, Spaced, Flag},
    {"min", TagMin, Spaced, Flag},
    {"sec", TagSec, Spaced, Flag},
    {"year", TagYear, Spaced, Flag},
    {"month", TagMonth, Spaced, Flag},
    {"day", TagDay, Spaced, Flag},
    {"unixtimestamp", TagUnixTimestamp, Spaced, Flag},
    // created date: none of the nine has the flag
    {"date created", TagDateCreated, Spaced, NoFlag},
    {"time created", TagTimeCreated, Spaced, NoFlag},
    {"hour created", TagHourCreated, Spaced, NoFlag},
    {"min created", TagMinCreated, Spaced, NoFlag},
    {"sec created", TagSecCreated, Spaced, NoFlag},
    {"year created", TagYearCreated, Spaced, NoFlag},
    {"month created", TagMonthCreated, Spaced, NoFlag},
    {"day created", TagDayCreated, Spaced, NoFlag},
    {"unixtimestamp created", TagUnixTimestampCreated, Spaced, NoFlag},
    // modified date
    {"date modified", TagDateModified, Spaced, NoFlag},
    {"time modified", TagTimeModified, Spaced, NoFlag},
    {"hour modified", TagHourModified, Spaced, Flag},
    {"min modified", TagMinModified, Spaced, Flag},
    {"sec modified", TagSecModified, Spaced, Flag},
    {"year modified", TagYearModified, Spaced, Flag},
    {"month modified", TagMonthModified, Spaced, Flag},
    {"day modified", TagDayModified, Spaced, Flag},
    {"unixtimestamp modified", TagUnixTimestampModified, Spaced, Flag},
    // size
    {"filesize", TagFileSize, Spaced, Flag},
    {"filesize b", TagFileSize, Spaced, Flag},
    {"filesize kb", TagFileSizeKb, Spaced, Flag},
    {"filesize mb", TagFileSizeMb, Spaced, Flag},
    {"filesize gb", TagFileSizeGb, Spaced, Flag},
    {"filesize tb", TagFileSizeTb, Spaced, Flag},
    {"filesize text", TagFileSizeText, Spaced, Flag},

    // counters, random values, pieces of the new name, text from a file
    {"inc nr", TagIncNr, Joined, Flag},
    {"dec nr", TagDecNr, Joined, Flag},
    {"inc alpha", TagIncAlpha, Joined, NoFlag},
    {"inc hex", TagIncHex, Joined, NoFlag},
    {"inc roman", TagIncRoman, Joined, NoFlag},
    {"inc nrdir", TagIncNrDir, Joined, NoFlag},
    {"rand", TagRand, Spaced, Flag},
    {"rand str", TagRandStr, Joined, NoFlag},
    {"substr", TagSubstr, Spaced, NoFlag},
    {"rsubstr", TagRSubstr, Spaced, NoFlag},
    {"word", TagWord, Spaced, NoFlag},
    {"file content", TagFileContent, Joined, NoFlag},
    {"file line", TagFileLine, Joined, NoFlag},

    // audio: each "id3" tag shares its handler with the "audio" tag of the same ending
    {"id3 year", TagAudioYear, Spaced, Flag},
    {"id3 track", TagAudioTrack, Spaced, Flag},
    {"id3 trackcount", TagAudioTrackCount, Spaced, Flag},
    {"id3 disc", TagAudioDisc, Spaced, Flag},
    {"id3 disccount", TagAudioDiscCount, Spaced, Flag},
    {"audio year", TagAudioYear, Spaced, Flag},
    {"audio track", TagAudioTrack, Spaced, Flag},
    {"audio trackcount", TagAudioTrackCount, Spaced, Flag},
    {"audio disc", TagAudioDisc, Spaced, Flag},
    {"audio disccount", TagAudioDiscCount, Spaced, Flag},
    // image and video size and resolution
    {"width", TagWidth, Spaced, Flag},
    {"img width", TagWidth, Spaced, Flag},
    {"video width", TagWidth, Spaced, Flag},
    {"height", TagHeight, Spaced, Flag},
    {"img height", TagHeight, Spaced, Flag},
    {"video height", TagHeight, Spaced, Flag},
    {"img dpi", TagDpi, Spaced, Flag},
    {"dpi", TagDpi, Spaced, Flag},
    // image and video dates ("img hour" and "video date hour" share a handler, ...)
    {"img hour", TagMediaHour, Spaced, Flag},
    {"img min", TagMediaMin, Spaced, Flag},
    {"img sec", TagMediaSec, Spaced, Flag},
    {"img year", TagMediaYear, Spaced, Flag},
    {"img month", TagMediaMonth, Spaced, Flag},
    {"img day", TagMediaDay, Spaced, Flag},
    {"video date hour", TagMediaHour, Spaced, Flag},
    {"video date min", TagMediaMin, Spaced, Flag},
    {"video date sec", TagMediaSec, Spaced, Flag},
    {"video date year", TagMediaYear, Spaced, Flag},
    {"video date month", TagMediaMonth, Spaced, Flag},
    {"video date day", TagMediaDay, Spaced, Flag},
    {"video date", TagVideoDate, Spaced, NoFlag},
    {"video time", TagVideoTime, Spaced, NoFlag},
    {"img subsec", TagImgSubsec, Spaced, Flag},
    {"img dateoriginal", TagImgDateOriginal, Spaced, NoFlag},
    {"img timeoriginal", TagImgTimeOriginal, Spaced, NoFlag},
    {"img datecreate", TagImgDateCreate, Spaced, NoFlag},
    {"img timecreate", TagImgTimeCreate, Spaced, NoFlag},
    // play time
    {"video duration", TagDuration, Spaced, NoFlag},
    {"duration", TagDuration, Spaced, NoFlag},
    {"video hour", TagDurationHour, Spaced, Flag},
    {"video min", TagDurationMin, Spaced, Flag},
    {"video sec", TagDurationSec, Spaced, Flag},
    {"duration hour", TagDurationHour, Spaced, Flag},
    {"duration min", TagDurationMin, Spaced, Flag},
    {"duration sec", TagDurationSec, Spaced, Flag},
    // GPS: "gps lat" has the flag, "gps lng" has not
    {"gps lat", TagGpsLat, Spaced, Flag},
    {"gps lat deg", TagGpsLatDeg, Spaced, Flag},
    {"gps lat min", TagGpsLatMin, Spaced, Flag},
    {"gps lat sec", TagGpsLatSec, Spaced, Flag},
    {"gps lat dir", TagGpsLatDir, Spaced, NoFlag},
    {"gps lng", TagGpsLng, Spaced, NoFlag},
    {"gps lng deg", TagGpsLngDeg, Spaced, Flag},
    {"gps lng min", TagGpsLngMin, Spaced, Flag},
    {"gps lng sec", TagGpsLngSec, Spaced, Flag},
    {"gps lng dir", TagGpsLngDir, Spaced, NoFlag},
    {"gps alt", TagGpsAlt, Spaced, NoFlag},
    {"gps city", TagGpsCity, Spaced, NoFlag},
    {"gps state", TagGpsState, Spaced, NoFlag},
    {"gps state short", TagGpsStateShort, Spaced, NoFlag},
    {"gps country", TagGpsCountry, Spaced, NoFlag},
    {"gps country short", TagGpsCountryShort, Spaced, NoFlag},
    // hashes, ExifTool, CSV, file type
    {"exiftool", TagExifTool, Spaced, NoFlag},
    {"md5", TagMd5, Spaced, NoFlag},
    {"sha1", TagSha1, Spaced, NoFlag},
    {"csv", TagCsv, Spaced, NoFlag},
    {"mediatype", TagMediaType, Spaced, NoFlag},
    {"filetype", TagFileType, Spaced, NoFlag},
};

// An entry takes effect only when TagTable has the same name, as SetAppender passes over unknown
// ones. It also reaches the spaceless form: the row "inc nr" serves "incnr" as well.
struct TAppenderEntry
{
    const char *Name;
    TTagAppender Appender;
};

// Tags on the path of long lists that also append their value straight into
// the name being built (each gives what its handler gives).
const TAppenderEntry AppenderTable[] = {
    {"ext", AppendExt},
    {"name", AppendName},
    {"dir name", AppendDirName},
    {"folder name", AppendDirName},
    {"num files", AppendNumFiles},
    {"num dirs", AppendNumDirs},
    {"num items", AppendNumItems},
    {"filesize", AppendFileSize},
    {"filesize b", AppendFileSize},
    {"date", AppendDate},
    {"time", AppendTime},
    {"date created", AppendDateCreated},
    {"time created", AppendTimeCreated},
    {"date modified", AppendDateModified},
    {"time modified", AppendTimeModified},
    {"hour", AppendHour},
    {"min", AppendMin},
    {"sec", AppendSec},
    {"year", AppendYear},
    {"month", AppendMonth},
    {"day", AppendDay},
    {"hour created", AppendHourCreated},
    {"min created", AppendMinCreated},
    {"sec created", AppendSecCreated},
    {"year created", AppendYearCreated},
    {"month created", AppendMonthCreated},
    {"day created", AppendDayCreated},
    {"hour modified", AppendHourModified},
    {"min modified", AppendMinModified},
    {"sec modified", AppendSecModified},
    {"year modified", AppendYearModified},
    {"month modified", AppendMonthModified},
    {"day modified", AppendDayModified},
    {"inc nr", AppendIncNr},
    {"dec nr", AppendDecNr},
    {"inc hex", AppendIncHex},
};

// Patterns kept split for Expand(QString); a method uses one or two at a time.
constexpr qsizetype MaxPreparedPatterns = 64;

// Only the ASCII controls and DEL count; 0x80 and above do not.
bool IsControlChar(char16_t C)
{
    return C < 0x20 || C == 0x7F;
}

// A control character or one of the nine: the value needs ReplaceInvalidChars.
bool NeedsReplacing(char16_t C)
{
    // Built once, on the first call. It must stay equal to IsControlChar or IsInvalidNameChar
    // together: AppendPart asks this table, EvaluatePart goes straight to ReplaceInvalidChars, and
    // both have to clean the same values.
    static const std::array<bool, 128> Bad = [] {
        std::array<bool, 128> Table {};
        for (const QChar Ch : ForbiddenFileNameChars)
            Table[Ch.unicode()] = true;
        for (char16_t I = 0; I < 0x20; ++I)
            Table[I] = true;
        Table[0x7F] = true;
        return Table;
    }();
    // The range test comes first because it guards the index; characters outside ASCII are left as
    // they are.
    return C < 128 && Bad[C];
}

// Kept apart from the control characters because ReplaceInvalidChars treats the two differently:
// these are exchanged for the replacement text, controls are dropped.
bool IsInvalidNameChar(char16_t C)
{
    // Asked for every character of every value: a table, as all nine are ASCII.
    static const std::array<bool, 128> Invalid = [] {
        std::array<bool, 128> Table {};
        for (const QChar Ch : ForbiddenFileNameChars)
            Table[Ch.unicode()] = true;
        return Table;
    }();
    return C < 128 && Invalid[C];
}

// Hands out the owning pointer itself, which may be null, so that TagParser can fill it and
// TagParserFinal can empty it. Other code should go through TagParser.
std::unique_ptr<TTagParser> &GlobalParser()
{
    static std::unique_ptr<TTagParser> Parser;
    return Parser;
}

} // namespace

// ----------------------------------------------------------------------------

TTagParser::TTagParser()
    : FFormatSettings(QLocale::c()) // '.' decimal, ',' thousands, whatever the user's locale
{
    FTags.reserve(160);
    for (const TTagEntry &Entry : TagTable)
        AddTag(QString::fromLatin1(Entry.Name), Entry.Handler, Entry.AlsoWithoutSpaces, Entry.FormatWithFirstParam);
    // Has to follow the loop above: SetAppender ignores a name that is not in FTags yet.
    for (const TAppenderEntry &Entry : AppenderTable)
        SetAppender(QString::fromLatin1(Entry.Name), Entry.Appender);
    // Without this, numbers formatted through these settings would carry the separator, 1234567
    // becoming "1,234,567".
    FFormatSettings.setNumberOptions(QLocale::OmitGroupSeparator);
}

// A name registered again replaces its whole entry, so an appender set earlier is lost and
// SetAppender must be called anew.
void TTagParser::AddTag(const QString &Name, TTagHandler Handler, bool AlsoWithoutSpaces, bool FormatWithFirstParam)
{
    const TTagMethod Method{Handler, FormatWithFirstParam};
    FTags.insert(Name, Method);
    if (AlsoWithoutSpaces && Name.contains(u' '))
        FTags.insert(QString(Name).remove(u' '), Method);
    // Cached patterns carry copies of the old entries and would go on calling them. A TTagPattern
    // that a caller got from Prepare is not reached by this and has to be prepared again.
    FPrepared.clear();
}

// Gives a registered tag a second way to deliver its value, written straight into the output.
// AppendPart prefers it to the handler while EvaluatePart uses the handler, so both must yield the
// same text.
void TTagParser::SetAppender(const QString &Name, TTagAppender Appender)
{
    const auto It = FTags.find(Name);
    if (It == FTags.end())
        return;
    It->Appender = Appender;
    if (Name.contains(u' ')) {
        const auto Joined = FTags.find(QString(Name).remove(u' '));
        // The spaceless name may have been registered separately for another tag. Comparing the
        // handlers keeps that tag from getting an appender that gives a different value.
        if (Joined != FTags.end() && Joined->Handler == It->Handler)
            Joined->Appender = Appender;
    }
    FPrepared.clear();
}

// The answer points into FTags and is good only until the table changes; ResolveTag and
// EvaluateTag therefore copy the entry at once.
const TTagMethod *TTagParser::FindTag(const QString &Name) const
{
    const auto It = FTags.constFind(Name);
    return It == FTags.cend() ? nullptr : &It.value();
}

// Contains the spaceless second names too, so "inc nr" and "incnr" both appear.
QStringList TTagParser::TagNames() const
{
    return FTags.keys();
}

// Drops characters below 32 everywhere and lowers A to Z only between '<' and the next ':' or '>',
// since parameters and literal text may depend on case: "<Date:YYYY>A" becomes "<date:YYYY>A". It
// also empties FUsedValues, so a call in the middle of a run discards what was gathered there.
QString TTagParser::Normalize(const QString &Pattern)
{
    QString Result;
    Result.reserve(Pattern.size());
    bool InName = false;
    for (const QChar Ch : Pattern) {
        const char16_t C = Ch.unicode();
        if (C < 32)
            continue;
        if (C == u'<')
            InName = true;
        else if (C == u'>' || C == u':')
            InName = false;
        else if (InName && C >= u'A' && C <= u'Z') {
            Result.append(QChar(C + (u'a' - u'A')));
            continue;
        }
        Result.append(Ch);
    }
    FUsedValues.clear();
    return Result;
}

// Compares only the numbers of '<' and '>'. Names and parameters are not looked at: an unknown
// name is taken as metadata later, and a parameter that makes a handler throw shows up in
// ExpandInto, which sets the same code 116.
qint32 TTagParser::Validate(const QString &Pattern)
{
    if (Pattern.isEmpty())
        return 100;
    return Pattern.count(u'<') == Pattern.count(u'>') ? 100 : 116;
}

// Splits a tag, with or without its brackets, into name and parameters. The name ends at the first
// ':'. For <csv:2:"a:b"> the name is "csv" and the parameters are "2" and "a:b", because a ':'
// inside quotes does not separate.
void TTagParser::SplitTag(const QString &TagText, QString &Name, QStringList &Params)
{
    Params.clear();
    QStringView Inner(TagText);
    if (Inner.startsWith(u'<'))
        Inner = Inner.mid(1);
    if (Inner.endsWith(u'>'))
        Inner.chop(1);
    const qsizetype Colon = Inner.indexOf(u':');
    if (Colon < 0) {
        Name = Inner.toString();
        return;
    }
    Name = Inner.left(Colon).toString();
    const QStringView Text = Inner.mid(Colon + 1);

    // ':' separates, '"' quotes (doubled inside quotes for one); empty
    // parameters stay, and an empty parameter text gives no parameters.
    const qsizetype N = Text.size();
    qsizetype I = 0;
    while (I < N) {
        QString Param;
        if (Text[I] == u'"') {
            ++I;
            while (I < N) {
                if (Text[I] == u'"') {
                    // A doubled quote stands for one quote character and keeps the quoted part
                    // open; a single one closes it. Without a closing quote, the rest of the text
                    // belongs to this parameter.
                    if (I + 1 < N && Text[I + 1] == u'"') {
                        Param.append(u'"');
                        I += 2;
                        continue;
                    }
                    ++I;
                    break;
                }
                Param.append(Text[I++]);
            }
        }
        // Text between a closing quote and the next ':' is joined to the parameter, so "a"b gives
        // ab. For an unquoted parameter this loop reads the whole of it.
        const qsizetype Start = I;
        while (I < N && Text[I] != u':')
            ++I;
        Param.append(Text.mid(Start, I - Start));
        Params.append(Param);
        if (I < N) {
            ++I; // the ':'
            // After a final ':' the loop ends before it could add the empty parameter that
            // follows, so it is added here: "1:" gives "1" and an empty one.
            if (I == N)
                Params.append(QString());
        }
    }
}

// The full name is tried first, then the name without its first word, and what is left goes to
// metadata. "gps lat deg" is found whole; "my year" is not, but its rest "year" is, so it runs as
// that tag. EvaluateTag makes the same choices and must be changed along with this.
TTagPattern::TPart TTagParser::ResolveTag(const QString &TagText) const
{
    TTagPattern::TPart Part;
    Part.Text = TagText;
    SplitTag(TagText, Part.Name, Part.Params);
    // Worked out once per pattern instead of once per item. ZeroPadWidth answers 0 to 10, which
    // fits a qint8.
    if (!Part.Params.isEmpty())
        Part.PadWidth = qint8(ZeroPadWidth(Part.Params[0]));
    if (const TTagMethod *Method = FindTag(Part.Name)) {
        Part.Lookup = TTagPattern::lkTag;
        Part.Method = *Method;
        return Part;
    }
    const qsizetype Space = Part.Name.indexOf(u' ');
    if (Space < 0) {
        Part.Lookup = TTagPattern::lkMeta;
        return Part;
    }
    // Only the first word is cut off: "a b c" leaves "b c", and no shorter rest is tried.
    Part.SubName = Part.Name.mid(Space + 1);
    if (const TTagMethod *Method = FindTag(Part.SubName)) {
        Part.Lookup = TTagPattern::lkSubTag;
        Part.Method = *Method;
    } else {
        Part.Lookup = TTagPattern::lkMetaBoth;
    }
    return Part;
}

// Cuts the pattern into parts in their order: "a<name>-<ext>" gives "a", the tag name, "-" and the
// tag ext. Empty literals are left out. The result reflects the tags registered at this moment.
TTagPattern TTagParser::Prepare(const QString &Pattern) const
{
    TTagPattern Result;
    Result.FSource = Pattern;
    auto AddLiteral = [&Result](QStringView Text) {
        if (Text.isEmpty())
            return;
        if (!Result.FParts.empty() && Result.FParts.back().Lookup == TTagPattern::lkLiteral)
            Result.FParts.back().Text.append(Text);
        else {
            TTagPattern::TPart Part;
            Part.Text = Text.toString();
            Result.FParts.push_back(std::move(Part));
        }
    };

    const QStringView Text(Pattern);
    qsizetype Pos = 0;
    while (Pos < Text.size()) {
        const qsizetype P = Text.indexOf(u'<', Pos);
        if (P < 0)
            break;
        // The first '>' ends the tag, even when it stands inside a quoted parameter; quotes are
        // understood only later, by SplitTag.
        const qsizetype Q = Text.indexOf(u'>', P + 1);
        // No closing bracket, or a '<' right after '?' (a named group or a
        // look-behind of a regular expression): the rest stays as written.
        if (Q < 0 || (P > 0 && Text[P - 1] == u'?'))
            break;
        AddLiteral(Text.mid(Pos, P - Pos));
        Result.FParts.push_back(ResolveTag(Text.mid(P, Q - P + 1).toString()));
        Result.FHasTags = true;
        Pos = Q + 1;
    }
    AddLiteral(Text.mid(Pos));
    return Result;
}

std::shared_ptr<const TTagPattern> TTagParser::Cached(const QString &Pattern)
{
    auto It = FPrepared.constFind(Pattern);
    if (It != FPrepared.cend())
        return It.value();
    // A full cache is emptied as a whole rather than entry by entry. Patterns still being expanded
    // survive, since their callers hold a shared_ptr of their own.
    if (FPrepared.size() >= MaxPreparedPatterns)
        FPrepared.clear();
    auto Prepared = std::make_shared<const TTagPattern>(Prepare(Pattern));
    FPrepared.insert(Pattern, Prepared);
    return Prepared;
}

QString TTagParser::Expand(const QString &Pattern, qint32 Index, TRenInfo &Item)
{
    // Text without '<' cannot hold a tag, so it takes no place in the cache.
    if (!Pattern.contains(u'<'))
        return Pattern;
    // Held by its own reference: a tag may expand another pattern and so
    // change the cache while this one runs.
    const std::shared_ptr<const TTagPattern> Prepared = Cached(Pattern);
    return Expand(*Prepared, Index, Item);
}

QString TTagParser::Expand(const TTagPattern &Pattern, qint32 Index, TRenInfo &Item)
{
    if (!Pattern.FHasTags)
        return Pattern.FSource;
    // A handler may expand another pattern through this parser while the outer call is still
    // writing into FBuffer. The inner call then builds its own string, as resetting the buffer
    // would wipe the outer text.
    if (FBufferInUse) {
        QString Result;
        ExpandInto(Result, Pattern, Index, Item);
        return Result;
    }
    // The destructor clears the flag on every way out, exceptions included. Were it left set,
    // later calls would no longer use the shared buffer.
    struct TInUse
    {
        bool &Flag;
        explicit TInUse(bool &F)
            : Flag(F)
        {
            Flag = true;
        }
        ~TInUse() { Flag = false; }
    } InUse(FBufferInUse);
    FBuffer.resize(0);  // keeps the capacity
    ExpandInto(FBuffer, Pattern, Index, Item);
    // A copy of its own size: the buffer stays for the next item.
    return QString(FBuffer.constData(), FBuffer.size());
}

// Appends to Out and leaves what it already holds. Each tag is tried on its own, so one that
// throws does not stop those after it. Literal parts go in unchanged; only tag values are padded
// and cleaned.
void TTagParser::ExpandInto(QString &Out, const TTagPattern &Pattern, qint32 Index, TRenInfo &Item)
{
    if (!Pattern.FHasTags) {
        Out.append(Pattern.FSource);
        return;
    }
    for (const TTagPattern::TPart &Part : Pattern.FParts) {
        if (Part.Lookup == TTagPattern::lkLiteral) {
            Out.append(Part.Text);
            continue;
        }
        const qsizetype Start = Out.size();
        try {
            AppendPart(Out, Part, Index, Item);
        } catch (const std::exception &) {
            // A bad parameter: the item shows "Invalid tag" and the tag stays.
            Out.truncate(Start);
            // An error code of 101 or more that the item already has is kept, so a failing tag
            // does not hide an earlier error; a lower code is overwritten.
            if (Item.ErrorCode() < 101)
                Item.SetErrorCode(116);
            Out.append(Part.Text);
        }
    }
}

// EvaluatePart done in Out itself: the value appended, then padded and
// cleaned where it stands.
void TTagParser::AppendPart(QString &Out, const TTagPattern::TPart &Part, qint32 Index, TRenInfo &Item)
{
    const qsizetype Start = Out.size();
    bool PostFormat = true;
    if ((Part.Lookup == TTagPattern::lkTag || Part.Lookup == TTagPattern::lkSubTag) && Part.Method.Appender) {
        Part.Method.Appender(*this, Out, Part.Params, Part.Cache, Index, Item);
        PostFormat = Part.Method.FormatWithFirstParam;
    } else {
        Out.append(RawValue(Part, Index, Item, PostFormat));
    }
    const qsizetype Units = Out.size() - Start;
    // An empty value stays empty: padding it would turn a missing value into a row of zeros.
    if (Units == 0)
        return;
    // A UTF-8 text has at least as many bytes as UTF-16 units.
    if (PostFormat && Part.PadWidth > Units) {
        const QStringView Value = QStringView(Out).mid(Start);
        bool Ascii = true;
        for (const QChar Ch : Value)
            if (Ch.unicode() >= 0x80) {
                Ascii = false;
                break;
            }
        // Width counts UTF-8 bytes, as in ApplyZeroPadFormat. Plain ASCII has one byte per unit,
        // which spares the conversion.
        const qsizetype Length = Ascii ? Units : Utf8Length(Value.toString());
        // With PadWidth 3 the value "7" has length 1 and gets two zeros, "007". Ten zeros are
        // enough to take from, as PadWidth is at most 10 and the value is not empty here.
        if (Part.PadWidth > Length)
            Out.insert(Start, QLatin1StringView("0000000000", Part.PadWidth - Length));
    }
    // Starts at this value, so text already in Out is not touched. The first bad character has the
    // whole value cleaned in one go; the cleaned text holds no more of them, so the search ends
    // there.
    for (qsizetype I = Start; I < Out.size(); ++I)
        if (NeedsReplacing(Out[I].unicode())) {
            const QString Clean = ReplaceInvalidChars(Out.mid(Start));
            Out.truncate(Start);
            Out.append(Clean);
            break;
        }
}

// Gets the value before padding and cleaning, and reports through PostFormat whether padding may
// follow. An exception from a handler passes through to the caller.
QString TTagParser::RawValue(const TTagPattern::TPart &Part, qint32 Index, TRenInfo &Item, bool &PostFormat)
{
    QString Value;
    PostFormat = true;  // metadata values always get the post-format
    switch (Part.Lookup) {
    case TTagPattern::lkTag:
    case TTagPattern::lkSubTag:
        Part.Method.Handler(*this, Value, Part.Params, Index, Item);
        PostFormat = Part.Method.FormatWithFirstParam;
        break;
    case TTagPattern::lkMeta:
        Value = EvaluateMetadataTag(Part.Name, Part.Params, Item);
        break;
    case TTagPattern::lkMetaBoth:
        Value = EvaluateMetadataTag(Part.Name, Part.Params, Item);
        // The shorter name is asked only when the full one gave nothing, so metadata stored under
        // the full name wins.
        if (Value.isEmpty())
            Value = EvaluateMetadataTag(Part.SubName, Part.Params, Item);
        break;
    case TTagPattern::lkLiteral: PostFormat = false; return Part.Text;
    }
    return Value;
}

// The string form of AppendPart: it uses the handler even where an appender exists, then pads and
// cleans in the same order. It does not catch what a handler throws; only ExpandInto turns that
// into an error code.
QString TTagParser::EvaluatePart(const TTagPattern::TPart &Part, qint32 Index, TRenInfo &Item)
{
    if (Part.Lookup == TTagPattern::lkLiteral)
        return Part.Text;
    bool PostFormat = true;
    QString Value = RawValue(Part, Index, Item, PostFormat);
    if (Value.isEmpty())
        return Value;
    if (PostFormat && !Part.Params.isEmpty())
        Value = ApplyZeroPadFormat(Value, Part.Params[0]);
    return ReplaceInvalidChars(Value);
}

// Evaluates a single tag already split into name and parameters, with the name written exactly as
// registered. PadWidth stays unset, because EvaluatePart reads the width from the first parameter
// itself.
QString TTagParser::EvaluateTag(const QString &Name, const QStringList &Params, qint32 Index, TRenInfo &Item)
{
    TTagPattern::TPart Part;
    if (const TTagMethod *Method = FindTag(Name)) {
        Part.Lookup = TTagPattern::lkTag;
        Part.Method = *Method;
    } else if (const qsizetype Space = Name.indexOf(u' '); Space < 0) {
        Part.Lookup = TTagPattern::lkMeta;
    } else {
        Part.SubName = Name.mid(Space + 1);
        if (const TTagMethod *Sub = FindTag(Part.SubName)) {
            Part.Lookup = TTagPattern::lkSubTag;
            Part.Method = *Sub;
        } else {
            Part.Lookup = TTagPattern::lkMetaBoth;
        }
    }
    Part.Name = Name;
    Part.Params = Params;
    return EvaluatePart(Part, Index, Item);
}

QString TTagParser::EvaluateMetadataTag(const QString &Name, const QStringList &Params, TRenInfo &Item)
{
    QString Value = Item.GetMetaValue(Name);
    if (Params.isEmpty())
        return Value;
    QString DefaultPattern;
    // "date" is tested before "time", so a name holding both, such as "datetime", gets the date
    // pattern. Names with neither return their value as it is, whatever the parameters.
    if (Name.contains(u"date", Qt::CaseInsensitive))
        DefaultPattern = QStringLiteral("yyyy-mm-dd");
    else if (Name.contains(u"time", Qt::CaseInsensitive))
        DefaultPattern = QStringLiteral("hh-nn-ss");
    else
        return Value;
    const TDateTime Date = ParseDateTimeText(Value);
    // A value that yields no date above 0 is returned as the metadata gave it rather than lost.
    if (Date > 0)
        return FormatTagDate(Date, Params, DefaultPattern);
    return Value;
}

// ----------------------------------------------------------------------------

TTagParser &TagParser()
{
    std::unique_ptr<TTagParser> &Parser = GlobalParser();
    // Also true after TagParserFinal: the next call then builds a new parser with the built-in
    // tags only, without those added by AddTag.
    if (!Parser)
        Parser = std::make_unique<TTagParser>();
    return *Parser;
}

// Builds the shared parser ahead of its first use; while one exists, a further call changes
// nothing.
void TagParserInit()
{
    TagParser();
}

// Destroys the shared parser, so references obtained from TagParser must not be used afterwards.
void TagParserFinal()
{
    GlobalParser().reset();
}

// Two spellings give a width: one digit from 1 to 9, or one to ten zeros, whose number counts. "3"
// and "000" both mean 3, and "0" means 1. Anything else, such as "12", "03" or "001", gives 0,
// meaning no padding.
int ZeroPadWidth(const QString &FirstParam)
{
    if (FirstParam.size() == 1 && FirstParam[0] >= u'1' && FirstParam[0] <= u'9')
        return FirstParam[0].unicode() - u'0';
    if (FirstParam.size() >= 1 && FirstParam.size() <= 10 && FirstParam.count(u'0') == FirstParam.size())
        return int(FirstParam.size());
    return 0;
}

// Fills up with zeros on the left and never shortens: "7" with "000" becomes "007", while "1234"
// stays.
QString ApplyZeroPadFormat(const QString &Value, const QString &FirstParam)
{
    const qsizetype Width = ZeroPadWidth(FirstParam);
    if (Width == 0)
        return Value;
    // The length is in bytes of UTF-8, not characters: "é" counts as 2, so a width of 3 adds one
    // zero.
    const qsizetype Length = Utf8Length(Value);
    if (Width <= Length)
        return Value;
    return QString(Width - Length, u'0') + Value;
}

// Exchanges each forbidden character for the configured replacement, which may be empty or longer
// than one character, and drops control characters. With "_" as the replacement, an "a", a
// forbidden character, a tab and a "b" become "a_b".
QString ReplaceInvalidChars(const QString &Value)
{
    bool Clean = true;
    for (const QChar Ch : Value)
        if (IsControlChar(Ch.unicode()) || IsInvalidNameChar(Ch.unicode())) {
            Clean = false;
            break;
        }
    // A value with nothing to change is returned before the settings are read.
    if (Clean)
        return Value;

    // The settings normally keep these characters out of the replacement
    // text, but a value set directly must not bring them back in.
    QString Replacement;
    for (const QChar Ch : Config().RenameReplaceChar)
        if (!IsControlChar(Ch.unicode()) && !IsInvalidNameChar(Ch.unicode()))
            Replacement.append(Ch);

    QString Result;
    Result.reserve(Value.size());
    for (const QChar Ch : Value) {
        if (IsInvalidNameChar(Ch.unicode()))
            Result.append(Replacement);
        else if (!IsControlChar(Ch.unicode()))
            Result.append(Ch);
    }
    return Result;
}
