/*
 * Checks the tag parser from its table of registered names up to whole file names built from
 * patterns. The plain tests call single steps: Normalize, Validate, SplitTag and the zero padding.
 * The fixture tests send a pattern through Normalize, Validate and Expand against a real file, and
 * compare the text and the item's error code. Settings, run data and the parser returned by
 * TagParser() are shared between tests, so the fixture sets the ones it depends on, and tests that
 * change others put them back. The last tests compare two ways of evaluating the same tag and
 * expand one pattern inside another.
 */
#include "engine/uTagParser.h"

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "engine/RunContext.h"
#include "metadata/metadata.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A real file item in a temporary folder, with metadata values the test sets.
class TagParserTest : public ::testing::Test
{
protected:
    // Clear runs before the run values are set, so it cannot wipe them. The fixed start time keeps
    // date and time tags repeatable: a bare year tag gives 2024 whenever the tests run. The
    // replacement character is set here because nearly every expected text with a forbidden
    // character relies on "-".
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config().RenameReplaceChar = QStringLiteral("-");
        RunContext().Clear();
        RunContext().StartTime = EncodeDateTime(2024, 1, 15, 7, 5, 9, 0);
        RunContext().ItemCount = 3;
        Item = MakeItem(QStringLiteral("photo.jpg"));
    }

    // Creates the file on disk first, then the item that points to it. Any subfolder in Name must
    // exist already, since opening the file does not create it. The check is EXPECT, not ASSERT,
    // because ASSERT needs a function that returns void. Code 100 means no error; tests compare
    // against it to see whether an expansion marked the item.
    std::unique_ptr<TRenInfo> MakeItem(const QString &Name)
    {
        const QString Path = Dir.filePath(Name);
        QFile File(Path);
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("x");
        File.close();
        auto Result = std::make_unique<TRenInfo>(Path, true);
        Result->SetErrorCode(100);
        return Result;
    }

    // Stores a metadata value in the item's reader (a .jpg always has one).
    void SetMeta(const QString &Key, const QString &Value)
    {
        // A failed ASSERT leaves only this helper, not the calling test, but it does keep the null
        // reader from being used on the next line. Callers pass keys in lower case, because Run
        // lower-cases tag names before they are looked up.
        ASSERT_NE(Item->MetaData(), nullptr);
        Item->MetaData()->Values.AddValue(Key, Value);
    }

    // Takes the steps in the order Expand relies on: names are folded to lower case first, then
    // the brackets are counted, then the tags are replaced. The index is fixed at 0, the first
    // item. Patterns with unequal bracket counts must go to Expand directly, as Validate would
    // fail them here.
    QString Run(const QString &Pattern)
    {
        TTagParser &Parser = TagParser();
        const QString Normal = Parser.Normalize(Pattern);
        EXPECT_EQ(TTagParser::Validate(Normal), 100) << Pattern.toStdString();
        return Parser.Expand(Normal, 0, *Item);
    }

    // Declared before Item, so it is destroyed after it: the item is gone before the folder and
    // its files are removed.
    QTemporaryDir Dir;
    std::unique_ptr<TRenInfo> Item;
};

} // namespace

// ---- registration ---------------------------------------------------------

TEST(TagParserTable, RegistersEveryKeyWithItsPostFormatFlag)
{
    TTagParser &Parser = TagParser();
    // The total is 71 flagged names, 50 plain names and 14 joined forms. A new tag has to be added
    // to one of the lists below, and to Joined as well if it also has a form without the space.
    EXPECT_EQ(Parser.TagCount(), 135);

    const QStringList Flagged = {
        "num files", "num dirs", "hour", "min", "sec", "year", "month", "day", "unixtimestamp", "num items",
        "inc nr", "dec nr", "id3 year", "id3 track", "id3 trackcount", "id3 disc", "id3 disccount",
        "audio year", "audio track", "audio trackcount", "audio disc", "audio disccount", "width", "height",
        "img width", "img height", "img dpi", "dpi", "img hour", "img min", "img sec", "img year", "img month",
        "img day", "img subsec", "gps lat", "gps lat deg", "gps lat min", "gps lat sec", "gps lng deg",
        "gps lng min", "gps lng sec", "hour modified", "min modified", "sec modified", "year modified",
        "month modified", "day modified", "unixtimestamp modified", "rand", "filesize", "filesize b",
        "filesize kb", "filesize mb", "filesize gb", "filesize tb", "filesize text", "video width",
        "video height", "video date year", "video date month", "video date day", "video date hour",
        "video date min", "video date sec", "video hour", "video min", "video sec", "duration hour",
        "duration min", "duration sec"};
    const QStringList Plain = {
        "ext", "name", "dir name", "folder name", "csv", "date", "time", "inc alpha", "inc hex", "inc roman",
        "img dateoriginal", "img datecreate", "img timeoriginal", "img timecreate", "gps lat dir", "gps lng",
        "gps lng dir", "gps alt", "gps city", "gps state", "gps state short", "gps country",
        "gps country short", "date created", "time created", "hour created", "min created", "sec created",
        "year created", "month created", "day created", "unixtimestamp created", "date modified",
        "time modified", "file content", "file line", "rand str", "inc nrdir", "substr", "rsubstr", "word",
        "video duration", "duration", "video date", "video time", "exiftool", "md5", "sha1", "mediatype",
        "filetype"};
    const QStringList Joined = {"num files", "num dirs", "dir name", "folder name", "num items", "inc nr",
                                "dec nr", "inc alpha", "inc hex", "inc roman", "file content", "file line",
                                "rand str", "inc nrdir"};
    ASSERT_EQ(Flagged.size(), 71);
    ASSERT_EQ(Plain.size(), 50);

    // Collects each name that was looked up, so that the comparison at the end also catches keys
    // the parser has but the lists lack. Being a set, it would hide a name listed twice, which the
    // count of 135 would then reveal.
    QSet<QString> Expected;
    for (const QString &Name : Flagged) {
        const TTagMethod *Method = Parser.FindTag(Name);
        ASSERT_NE(Method, nullptr) << Name.toStdString();
        EXPECT_TRUE(Method->FormatWithFirstParam) << Name.toStdString();
        Expected.insert(Name);
    }
    for (const QString &Name : Plain) {
        const TTagMethod *Method = Parser.FindTag(Name);
        ASSERT_NE(Method, nullptr) << Name.toStdString();
        EXPECT_FALSE(Method->FormatWithFirstParam) << Name.toStdString();
        Expected.insert(Name);
    }
    for (const QString &Name : Joined) {
        // Removes the spaces, so "folder name" becomes "foldername". Both keys must lead to the
        // same handler and carry the same flag, otherwise the two spellings would give different
        // text.
        const QString Short = QString(Name).remove(u' ');
        const TTagMethod *Method = Parser.FindTag(Short);
        ASSERT_NE(Method, nullptr) << Short.toStdString();
        EXPECT_EQ(Method->Handler, Parser.FindTag(Name)->Handler);
        EXPECT_EQ(Method->FormatWithFirstParam, Parser.FindTag(Name)->FormatWithFirstParam);
        Expected.insert(Short);
    }
    // No stray keys, and only the fourteen have a joined form.
    const QStringList Names = Parser.TagNames();
    EXPECT_EQ(QSet<QString>(Names.begin(), Names.end()), Expected);
    EXPECT_EQ(Parser.FindTag("filesizekb"), nullptr);
}

// ---- normalisation and validation -----------------------------------------

TEST(TagParserNormalize, LowerCasesTagNamesOnlyAndDropsControlCharacters)
{
    // Folding starts at '<' and ends at ':' or '>'. Parameters keep their case because it can
    // matter there, as in a date pattern or a metadata key. Control characters are dropped even
    // inside a name, so a tag broken over two lines is still found.
    struct Case { QString In, Out; };
    const Case Cases[] = {
        {"<Name>", "<name>"},
        {"<NAME>", "<name>"},
        {"ABC_<Name>.Txt", "ABC_<name>.Txt"},
        {"<Date:yyyy-MM-dd>", "<date:yyyy-MM-dd>"},
        {"<ExifTool:Model:XY>", "<exiftool:Model:XY>"},
        {"<Inc Nr:1>", "<inc nr:1>"},
        {"A>B<C", "A>B<c"},        // '>' ends a name, '<' starts one, whatever the balance
        {"<A<B>C", "<a<b>C"},
        {"<ÄBC>", "<Äbc>"},       // only A to Z are folded
        {"a\r\n<Name>\tb\x1f", "a<name>b"},
        {"<Na\nme>", "<name>"},
        {"", ""},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(TagParser().Normalize(C.In), C.Out) << C.In.toStdString();
}

TEST(TagParserValidate, ComparesBracketCountsOnly)
{
    // 100 is returned when '<' and '>' occur equally often, 116 otherwise. The named group pattern
    // passes with two of each, while "<a><b" fails with two against one.
    struct Case { QString Pattern; qint32 Code; };
    const Case Cases[] = {
        {"", 100},
        {"plain text", 100},
        {"<name>", 100},
        {"<name>_<ext>", 100},
        {"><", 100},               // order is not tested
        {"<a<b>>", 100},           // nor nesting
        {"<no such tag>", 100},    // nor names
        {"(?<year>\\d{4})<name>", 100},
        {"<", 116},
        {">", 116},
        {"<name", 116},
        {"name>", 116},
        {"<name>>", 116},
        {"<<name>", 116},
        {"<a><b", 116},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(TTagParser::Validate(C.Pattern), C.Code) << C.Pattern.toStdString();
}

TEST(TagParserSyntax, SplitsNameAndQuotedParameters)
{
    // A colon separates parameters unless it stands inside quotes, and a doubled quote inside
    // quotes gives one quote. Nothing after the first colon means no parameters at all, but one
    // more colon already means two empty ones. Spaces are kept as typed.
    struct Case { QString Tag, Name; QStringList Params; };
    const Case Cases[] = {
        {"<name>", "name", {}},
        {"<file line:1::notes.txt>", "file line", {"1", "", "notes.txt"}},
        {"<exiftool:a:b>", "exiftool", {"a", "b"}},
        {"<exiftool:\"a:b\">", "exiftool", {"a:b"}},
        {"<x:\"say \"\"hi\"\"\":2>", "x", {"say \"hi\"", "2"}},
        {"<x: a b >", "x", {" a b "}},
        {"<x:>", "x", {}},
        {"<x::>", "x", {"", ""}},
        {"<x:1:>", "x", {"1", ""}},
        {"<x:\"open>", "x", {"open"}},  // an unclosed quote runs to the end
        {"<date:yyyy-MM-dd>", "date", {"yyyy-MM-dd"}},
    };
    for (const Case &C : Cases) {
        QString Name;
        QStringList Params;
        TTagParser::SplitTag(C.Tag, Name, Params);
        EXPECT_EQ(Name, C.Name) << C.Tag.toStdString();
        EXPECT_EQ(Params, C.Params) << C.Tag.toStdString();
    }
}

// ---- post-format ------------------------------------------------------------

TEST(TagParserZeroPad, PadsToDigitOrZeroRunWidthInUtf8Bytes)
{
    // The parameter gives the width either as one digit or as a run of up to ten zeros, so "3" and
    // "000" both mean three. Any other parameter leaves the value alone. Width is counted in
    // bytes: "ä" takes two, so width 3 adds a single zero.
    struct Case { QString Value, Param, Out; };
    const Case Cases[] = {
        {"7", "3", "007"},
        {"7", "000", "007"},
        {"7", "1", "7"},
        {"7", "0", "7"},
        {"1234", "3", "1234"},        // never cut
        {"7", "10", "7"},             // neither one digit nor a run of zeros
        {"7", "0a", "7"},
        {"7", "", "7"},
        {"7", "yyyy", "7"},
        {"7", "0000000000", "0000000007"},
        {"7", "00000000000", "7"},    // more than ten zeros
        {"ä", "3", "0ä"},             // two bytes of UTF-8
        {"ab", "4", "00ab"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ApplyZeroPadFormat(C.Value, C.Param), C.Out)
            << C.Value.toStdString() << " / " << C.Param.toStdString();
}

// ---- expansion --------------------------------------------------------------

TEST_F(TagParserTest, NamesAreCaseInsensitiveAfterNormalize)
{
    EXPECT_EQ(Run("<Name>"), "photo");
    EXPECT_EQ(Run("<NAME>"), "photo");
    EXPECT_EQ(Run("<name>"), "photo");
    EXPECT_EQ(Run("< name>"), "photo");   // the part after the first space
    EXPECT_EQ(Run("x<Name>y<Ext>z"), "xphotoyjpgz");
    EXPECT_EQ(Item->ErrorCode(), 100);
}

TEST_F(TagParserTest, PostFormatFollowsTheFlag)
{
    Item->SetFilesInDir(7);
    EXPECT_EQ(Run("<num files:3>"), "007");   // flagged: padded afterwards
    EXPECT_EQ(Run("<FolderName:1>"), QDir(Dir.path()).dirName()); // not flagged: never padded
    // With the flag set, width 9 would turn the five letters into "0000photo".
    EXPECT_EQ(Run("<Name:9>"), "photo");
    // Unregistered names are metadata and always get the post-format.
    SetMeta("rating", "7");
    EXPECT_EQ(Run("<rating:000>"), "007");
    EXPECT_EQ(Run("<Rating>"), "7");
}

TEST_F(TagParserTest, FallsBackToThePartAfterTheSpaceAndToMetadata)
{
    SetMeta("model", "X100");
    // The full name "img model" is tried first, and only when neither a tag nor a metadata value
    // answers to it is the part after the space tried.
    EXPECT_EQ(Run("<img model>"), "X100");     // metadata, second try with "model"
    EXPECT_EQ(Run("<foo year>"), "2024");      // "year" is a tag
    EXPECT_EQ(Run("<Model>"), "X100");
    EXPECT_EQ(Run("<absent>"), "");
    EXPECT_EQ(Run("<absent thing>"), "");
    EXPECT_EQ(Item->ErrorCode(), 100);         // a missing value sets nothing
}

TEST_F(TagParserTest, MetadataDatesAndTimesTakeADatePattern)
{
    SetMeta("datetimeoriginal", "2024:05:01 10:11:12");
    SetMeta("model", "X100");
    SetMeta("sometime", "2024:05:01 10:11:12");
    SetMeta("clock", "12:30");
    EXPECT_EQ(Run("<DateTimeOriginal:yyyy>"), "2024");
    EXPECT_EQ(Run("<DateTimeOriginal: >"), "2024-05-01");     // blank pattern: the default
    EXPECT_EQ(Run("<DateTimeOriginal:yyyy-mm-dd:+1d>"), "2024-05-02");
    EXPECT_EQ(Run("<SomeTime:x>"), "x");                       // a pattern without date letters
    // The same stored value and the same blank pattern gave a date for datetimeoriginal above, but
    // give a time here. The default pattern therefore depends on the key, not on the value.
    EXPECT_EQ(Run("<SomeTime: >"), "10-11-12");
    EXPECT_EQ(Run("<Model:yyyy>"), "X100");                    // not a date key: unchanged
    EXPECT_EQ(Run("<DateTimeOriginal>"), "2024-05-01 10-11-12"); // no parameter: as read, ':' replaced
    EXPECT_EQ(Run("<clock>"), "12-30");
}

TEST_F(TagParserTest, StopsAtQuestionMarkBracketAndAtUnclosedTag)
{
    // Validate is not asked here: these are the raw rules of the scan.
    TTagParser &P = TagParser();
    // A '<' right after '?' belongs to a regular expression group and ends the scan for the rest
    // of the pattern. That is why the later <name> stays unexpanded here, and <ext> in the next
    // case, while tags before that point are replaced.
    EXPECT_EQ(P.Expand("(?<year>\\d{4})<name>", 0, *Item), "(?<year>\\d{4})<name>");
    EXPECT_EQ(P.Expand("<name>(?<=a)<ext>", 0, *Item), "photo(?<=a)<ext>");
    EXPECT_EQ(P.Expand("<name>_<ext", 0, *Item), "photo_<ext");
    EXPECT_EQ(P.Expand("a>b<name>", 0, *Item), "a>bphoto");
}

TEST_F(TagParserTest, FailingTagStaysAndMarksTheItem)
{
    // A date offset beyond every date fails; the rest is still expanded.
    EXPECT_EQ(Run("<year:+99999999y>_<name>"), "<year:+99999999y>_photo");
    // The failed tag leaves its own text in the name, so the error code is what tells the caller
    // that the result is not usable as it stands.
    EXPECT_EQ(Item->ErrorCode(), 116);

    // The first error wins.
    Item->SetErrorCode(105);
    EXPECT_EQ(Run("<year:+99999999y>"), "<year:+99999999y>");
    EXPECT_EQ(Item->ErrorCode(), 105);
}

TEST_F(TagParserTest, InvalidCharactersInValuesNeverReachTheName)
{
    struct Case { QString Value, Out; };
    // Each of the nine forbidden characters is replaced one for one, giving nine dashes, while
    // control characters vanish without a replacement. The nul case passes its length of 5, since
    // the text would otherwise end at the nul. The delete case is split into two literals because
    // "\x7fe" would be read as one longer hex escape.
    const Case Cases[] = {
        {"a/b", "a-b"},
        {"a\\b", "a-b"},
        {"<>:\"/\\|*?", "---------"},
        {"line\nbreak", "linebreak"},
        {"cr\rlf", "crlf"},
        {QString::fromUtf8("nul\0x", 5), "nulx"},
        {"tab\there", "tabhere"},
        {"del\x7f" "end", "delend"},
        {"../../etc", "..-..-etc"},
    };
    int N = 0;
    for (const Case &C : Cases) {
        // A fresh key for each case, so no result depends on what AddValue does with a key that is
        // already present. The first one, key0, is used again after the loop.
        const QString Key = QStringLiteral("key%1").arg(N++);
        SetMeta(Key, C.Value);
        EXPECT_EQ(Run("<" + Key + ">"), C.Out) << C.Value.toStdString();
    }
    // Text outside tags is the user's own and is left alone.
    EXPECT_EQ(Run("a:b_<key0>"), "a:b_a-b");
}

TEST_F(TagParserTest, ReplacementComesFromTheSettingAndIsKeptClean)
{
    SetMeta("path", "a/b");
    Config().RenameReplaceChar = QStringLiteral("_");
    EXPECT_EQ(Run("<path>"), "a_b");
    Config().RenameReplaceChar = QStringLiteral("(slash)");
    EXPECT_EQ(Run("<path>"), "a(slash)b");
    // A replacement that itself holds forbidden characters cannot bring them in.
    Config().RenameReplaceChar = QStringLiteral("x/|y\n");
    EXPECT_EQ(Run("<path>"), "axyb");
    Config().RenameReplaceChar = QStringLiteral("-");
}

TEST_F(TagParserTest, PreparedPatternGivesTheSameAsTextAndPassesIndexAndParams)
{
    // A parser of its own, with a probe tag that reports what it was given.
    TTagParser Parser;
    // Adding the probe to the shared parser would upset the tag count and name list checked by the
    // table test. The pattern below uses the name both with and without its space, and both must
    // reach this handler.
    Parser.AddTag("probe tag",
                  [](TTagParser &, QString &Result, const QStringList &Params, qint32 Index, TRenInfo &) {
                      Result = QString::number(Index) + "|" + Params.join(',');
                  },
                  true, false);
    const QString Normal = Parser.Normalize("<Probe Tag:a:b>=<ProbeTag>");
    const TTagPattern Prepared = Parser.Prepare(Normal);
    EXPECT_TRUE(Prepared.HasTags());
    // For index 0 the expected text is "0-a,b=0-": the second tag has no parameters, so nothing
    // follows its dash. 70000 does not fit in 16 bits, so an index narrowed on the way would show.
    for (qint32 Index : {0, 1, 70000}) {
        const QString Expected = QStringLiteral("%1-a,b=%1-").arg(Index); // '|' replaced
        EXPECT_EQ(Parser.Expand(Normal, Index, *Item), Expected);
        EXPECT_EQ(Parser.Expand(Prepared, Index, *Item), Expected);
    }
    EXPECT_FALSE(Parser.Prepare("no tags").HasTags());
    EXPECT_EQ(Parser.Expand(Parser.Prepare("no tags"), 0, *Item), "no tags");
}

TEST_F(TagParserTest, EvaluateTagUsesTheSameLookupAndFormatting)
{
    Item->SetFilesInDir(7);
    SetMeta("rating", "7");
    TTagParser &P = TagParser();
    EXPECT_EQ(P.EvaluateTag("num files", {"3"}, 0, *Item), "007");
    // "my num files" is not registered, so this reaches "num files" through the part after the
    // first space, with the same padding.
    EXPECT_EQ(P.EvaluateTag("my num files", {"3"}, 0, *Item), "007");
    EXPECT_EQ(P.EvaluateTag("rating", {"00"}, 0, *Item), "07");
    EXPECT_EQ(P.EvaluateMetadataTag("rating", {"00"}, *Item), "7"); // the post-format is EvaluateTag's
}

TEST_F(TagParserTest, NormalizeClearsTheValuesRandHandedOut)
{
    TagParser().UsedValues() << "1" << "2";
    // Normalize starts a new round for random values. Calling it between the items of one run
    // would forget the values already given out.
    TagParser().Normalize("<rand>");
    EXPECT_TRUE(TagParser().UsedValues().isEmpty());
}

// The appending forms of the tags against their handlers (EvaluateTag takes
// the handler), over items, parameters, dates and settings that reach their
// branches: the same text, the same "Invalid tag" when a parameter fails.
TEST_F(TagParserTest, AppendersGiveWhatTheirHandlersGive)
{
    // The folders must exist before MakeItem opens files in them. Colons, stars and question marks
    // in these names make name and folder tags go through character replacement with real paths.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("sub:dir/deeper")));
    std::vector<std::unique_ptr<TRenInfo>> Items;
    for (const char *Name :
        {"photo.jpg", "we*ird name.tar.gz", "noext", ".hidden", "sub:dir/a:b.txt", "sub:dir/deeper/x?.y", "trailing."})
        Items.push_back(MakeItem(QString::fromUtf8(Name)));
    Items.push_back(std::make_unique<TRenInfo>(Dir.filePath(QStringLiteral("sub:dir")), false));  // a folder
    // Edge dates: zero, a negative day count with a fraction, the last millisecond of a leap day,
    // and the first and last years with four digits or fewer.
    const TDateTime Dates[] = {0, -1.25, EncodeDateTime(2024, 2, 29, 23, 59, 59, 999),
        EncodeDateTime(1, 1, 1, 0, 0, 0, 0), EncodeDateTime(9999, 12, 31, 1, 2, 3, 4)};
    const char *Names[] = {"name", "ext", "dir name", "dirname", "folder name", "foldername", "num files", "numfiles",
        "num dirs", "num items", "filesize", "filesize b", "date", "time", "date created", "time created",
        "date modified", "time modified", "inc nr", "incnr", "dec nr", "decnr", "inc hex", "inchex", "hour", "min",
        "sec", "year", "month", "day", "hour created", "min created", "sec created", "year created", "month created",
        "day created", "hour modified", "min modified", "sec modified", "year modified", "month modified",
        "day modified"};
    // Each list is joined with colons into tag text below and must split back into the same list.
    // So no parameter may hold a colon or a quote, and a lone empty parameter cannot be used, as
    // it would come back as none. The largest values sit at the limits of signed 32-bit and 64-bit
    // integers.
    const QStringList ParamSets[] = {
        {},
        {"0"},
        {"00"},
        {"xx"},
        {"Xxxx"},
        {"XX"},
        {"+1"},
        {"yy"},
        {"2", "+3"},
        {"0", "-1d"},
        {"+1", "+2"},
        {"1"},
        {"5"},
        {"000"},
        {"0000000000"},
        {"2"},
        {"-1"},
        {"-2"},
        {"x"},
        {" 3 "},
        {"yyyy"},
        {"yyyymmdd"},
        {"hh-nn-ss"},
        {"mmmm d"},
        {"dddd"},
        {"hh am/pm"},
        {"yyyy", "+1d"},
        {"", "-2h"},
        {"yyyy", "+99999y"},
        {"3", "2"},
        {"10", "-1"},
        {"-5", "3"},
        {"2147483647", "2147483647"},
        {"9223372036854775807"},
        {"abc"},
        {"007", "5"},
    };
    TTagParser &Parser = TagParser();
    // A tag without an appender, like the probe tag above, still expands through its handler.
    // Without this check the comparison below could end up testing a handler against itself.
    for (const char *Name : Names)
        ASSERT_NE(Parser.FindTag(QString::fromLatin1(Name))->Appender, nullptr) << Name;

    int Compared = 0;
    for (const bool ZeroPadding : {true, false}) {
        Config().RenameIncNrZeroPadding = ZeroPadding;
        for (const int Count : {3, 1000}) {
            RunContext().ItemCount = Count;
            for (size_t I = 0; I < Items.size(); ++I) {
                TRenInfo &Current = *Items[I];
                Current.SetFilesInDir(qint32(I * 7));
                Current.SetDirsInDir(qint32(I));
                Current.SetSize(qint64(I) * 123456789);
                Current.SetNewCreatedDate(Dates[I % std::size(Dates)]);
                // Shifted by two places in a list of five, so an item's created and modified dates
                // always differ, and an appender that reads the wrong one is noticed.
                Current.SetNewModifiedDate(Dates[(I + 2) % std::size(Dates)]);
                // Indexes run from 0 to 1050 over the eight items, which takes counters from one
                // digit to four.
                const qint32 Index = qint32(I * 150);
                for (const char *Name : Names)
                    for (const QStringList &Params : ParamSets) {
                        QString TagText = u'<' + QString::fromLatin1(Name);
                        for (const QString &Param : Params)
                            TagText += u':' + Param;
                        TagText += u'>';
                        // The pattern is prepared afresh: its tag reads the parameters once.
                        const TTagPattern Pattern = Parser.Prepare(TagText);
                        QString Expected;
                        bool Failed = false;
                        // EvaluateTag lets the exception of a failing tag out, whereas Expand
                        // catches it, keeps the tag's text and sets 116. The expected text for a
                        // failure is therefore the tag as written.
                        try {
                            Expected
                                = u'[' + Parser.EvaluateTag(QString::fromLatin1(Name), Params, Index, Current) + u']';
                        } catch (const std::exception &) {
                            Failed = true;
                            Expected = u'[' + TagText + u']';
                        }
                        // An item keeps its first error, so a failure from an earlier round would
                        // otherwise still be there when the code is checked.
                        Current.SetErrorCode(100);
                        // The square brackets put plain text on both sides of the tag, so an
                        // appender that damages what is already in the name, or what follows, is
                        // caught even when its own value is empty.
                        const QString Fast = Parser.Expand(Parser.Prepare(u'[' + TagText + u']'), Index, Current);
                        ASSERT_EQ(Fast.toStdString(), Expected.toStdString())
                            << TagText.toStdString() << " item " << I << " count " << Count;
                        ASSERT_EQ(Current.ErrorCode(), Failed ? 116 : 100) << TagText.toStdString();
                        // A second item through the same prepared tag (its parameters kept).
                        if (!Failed) {
                            // Pattern holds the tag without the square brackets, so mid cuts the
                            // first and last character from the expected text.
                            ASSERT_EQ(Parser.Expand(Pattern, Index, Current), Expected.mid(1, Expected.size() - 2));
                        }
                        ++Compared;
                    }
            }
        }
    }
    // SetUp does not set this option, so the test has to put it back itself.
    Config().RenameIncNrZeroPadding = true;
    // Guards against loops that ran over nothing. With 42 names, 36 parameter lists, 8 items, 2
    // counts and 2 padding settings, a full run makes 48384 comparisons.
    EXPECT_GT(Compared, 1000);
}

// A tag that expands a pattern of its own while the outer name is built.
TEST_F(TagParserTest, ATagExpandingAnotherPatternLeavesTheOuterNameWhole)
{
    TTagParser Parser;
    // Static, so that the handler can reach the parser without capturing anything.
    static TTagParser *Current = nullptr;
    Current = &Parser;
    Parser.AddTag(
        "inner",
        [](TTagParser &, QString &Result, const QStringList &, qint32 Index, TRenInfo &Item) {
            // Runs Expand on the same parser while the outer Expand is still at work, so text
            // gathered for the outer name must survive the inner call. The pattern is already in
            // lower case and needs no Normalize, which would also clear the used random values.
            Result = Current->Expand(Current->Prepare(QStringLiteral("(<name>:<inc nr>)")), Index, Item);
        },
        false, false);
    const TTagPattern Outer = Parser.Prepare(Parser.Normalize("<Name>+<inner>+<Ext>"));
    // The inner text is "(photo:2)", as counting starts at 1 for index 0. It is then treated as a
    // tag value like any other, so its colon becomes "-".
    EXPECT_EQ(Parser.Expand(Outer, 1, *Item), "photo+(photo-2)+jpg");
    EXPECT_EQ(Parser.Expand(Outer, 2, *Item), "photo+(photo-3)+jpg");
}
