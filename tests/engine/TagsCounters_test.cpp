#include "engine/TagsCounters.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "engine/RunContext.h"
#include "engine/uTagParser.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class CounterTagsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TConfig &C = Config();
        SavedPadding = C.RenameIncNrZeroPadding;
        SavedSkip = C.RenameIncNrSkipUnchecked;
        SavedSeparators = C.RenameWordSeparator;
        SavedReplaceChar = C.RenameReplaceChar;
        C.RenameIncNrZeroPadding = true;
        C.RenameIncNrSkipUnchecked = false;
        C.SetWordSeparator(QStringLiteral(" .,_-()[]{}!"));
        C.RenameReplaceChar = QStringLiteral("-");
        RunContext().Clear();
    }

    void TearDown() override
    {
        RunContext().Clear();
        TConfig &C = Config();
        C.RenameIncNrZeroPadding = SavedPadding;
        C.RenameIncNrSkipUnchecked = SavedSkip;
        C.SetWordSeparator(SavedSeparators);
        C.RenameReplaceChar = SavedReplaceChar;
    }

    // Count files in Folder (one list per test), made the run's list as the
    // batch runner does; the run counts every item.
    void MakeList(int Count, const QString &Folder = QStringLiteral("/data/a/"), qint32 FilesInDir = 0)
    {
        for (int I = 0; I < Count; ++I)
            AddItem(Folder + QStringLiteral("f%1.txt").arg(List.Count()), FilesInDir);
        StartRun();
    }

    TRenInfo *AddItem(const QString &Path, qint32 FilesInDir = 0, bool IsFile = true)
    {
        auto *Item = new TRenInfo(Path, IsFile);
        Item->SetErrorCode(100);
        Item->SetFilesInDir(FilesInDir);
        Item->SetNewName(Path.mid(Path.lastIndexOf(u'/') + 1));
        List.Add(Item);
        return Item;
    }

    void StartRun()
    {
        RunContext().Items = &List;
        quint32 Count = 0;
        for (TRenInfo *Item : List.Items())
            if (Item->Checked() || !Config().RenameIncNrSkipUnchecked)
                ++Count;
        RunContext().ItemCount = Count;
        RunContext().StartTime = 45000.5;
    }

    // The pattern normalised once and expanded for every item, as a method does.
    QStringList ExpandAll(const QString &Pattern)
    {
        TTagParser &Parser = TagParser();
        const QString Normalised = Parser.Normalize(Pattern);
        QStringList Out;
        for (int I = 0; I < List.Count(); ++I)
            Out.append(Parser.Expand(Normalised, I, *List.GetItem(I)));
        return Out;
    }

    QString ExpandOne(const QString &Pattern, TRenInfo &Item, qint32 Index = 0)
    {
        TTagParser &Parser = TagParser();
        return Parser.Expand(Parser.Normalize(Pattern), Index, Item);
    }

    TBatchList List;
    bool SavedPadding = true, SavedSkip = false;
    QString SavedSeparators, SavedReplaceChar;
};

// ---- numbering ----------------------------------------------------------------

TEST_F(CounterTagsTest, NumberingTags)
{
    struct Case
    {
        const char *Pattern;
        int Items;
        bool Padding;
        std::vector<std::pair<int, const char *>> Expected; // item index, value
    };
    const Case Cases[] = {
        {"<Inc Nr>", 150, true, {{0, "001"}, {9, "010"}, {149, "150"}}},
        {"<Inc Nr>", 150, false, {{0, "1"}, {9, "10"}, {149, "150"}}},
        {"<Inc Nr:1>", 150, true, {{0, "001"}, {149, "150"}}},
        {"<IncNr:10:10>", 5, true, {{0, "10"}, {1, "20"}, {2, "30"}, {3, "40"}, {4, "50"}}},
        {"<Inc Nr:5>", 3, true, {{0, "00005"}, {2, "00007"}}},   // 5 is also the post-format width
        {"<Inc Nr:0001>", 3, true, {{0, "0001"}, {2, "0003"}}},  // the start as written sets the width
        {"<Inc Nr:0001>", 3, false, {{0, "1"}, {2, "3"}}},
        {"<Inc Nr::2>", 3, true, {{0, "1"}, {1, "3"}, {2, "5"}}}, // empty start: the default
        {"<Inc Nr:10:-3>", 5, false, {{0, "10"}, {3, "1"}, {4, "-2"}}},
        {"<Dec Nr>", 3, true, {{0, "3"}, {1, "2"}, {2, "1"}}},
        {"<DecNr:0:5>", 21, true, {{0, "100"}, {19, "005"}, {20, "000"}}},
        {"<Inc Hex>", 300, true, {{0, "001"}, {9, "00A"}, {299, "12C"}}},
        {"<Inc Hex>", 300, false, {{0, "1"}, {299, "12C"}}},
        {"<IncHex:255>", 2, true, {{0, "0FF"}, {1, "100"}}},
        {"<Inc Alpha:A>", 28, true, {{0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}}},
        {"<Inc Alpha>", 2, true, {{0, "A"}, {1, "B"}}},
        {"<Inc Alpha:aa>", 2, true, {{0, "aa"}, {1, "ab"}}},
        {"<Inc Alpha:Z>", 2, true, {{0, "Z"}, {1, "AA"}}},
        {"<Inc Alpha:A:26>", 2, true, {{0, "A"}, {1, "AA"}}},
        {"<Inc Roman>", 10, true,
         {{0, "I"}, {1, "II"}, {2, "III"}, {3, "IV"}, {4, "V"}, {8, "IX"}, {9, "X"}}},
        {"<IncRoman:4000>", 1, true, {{0, "MMMM"}}},
        {"<Inc Roman:0>", 2, true, {{0, ""}, {1, "I"}}},
        {"<Inc Roman:-1>", 1, true, {{0, ""}}},
        // computed in 64 bits: no wrap past the 32-bit top
        {"<Inc Nr:2147483647:2147483647>", 2, false, {{0, "2147483647"}, {1, "4294967294"}}},
    };
    for (const Case &C : Cases) {
        List.Clear();
        Config().RenameIncNrZeroPadding = C.Padding;
        MakeList(C.Items);
        const QStringList Out = ExpandAll(QString::fromUtf8(C.Pattern));
        for (const auto &[Index, Value] : C.Expected)
            EXPECT_EQ(Out.at(Index), QString::fromUtf8(Value))
                << C.Pattern << " items=" << C.Items << " padding=" << C.Padding << " item " << Index;
    }
}

TEST_F(CounterTagsTest, SkippingUnmarkedItems)
{
    struct Case { bool Skip; const char *Pattern; const char *Expected; };
    const Case Cases[] = {
        {true, "<Inc Nr>", "1,2,2"},    // the unmarked item shares the next marked item's number
        {true, "<Dec Nr>", "2,2,1"},    // ... here the number of the marked item before it
        {true, "<Inc NrDir>", "1,0,2"},
        {true, "<Inc Alpha>", "A,B,B"},
        {true, "<Inc Hex>", "1,2,2"},
        {true, "<Inc Roman>", "I,II,II"},
        {false, "<Inc Nr>", "1,2,3"},
        {false, "<Dec Nr>", "3,2,1"},
        {false, "<Inc NrDir>", "1,2,3"},
    };
    for (const Case &C : Cases) {
        List.Clear();
        RunContext().Clear();
        Config().RenameIncNrSkipUnchecked = C.Skip;
        for (int I = 0; I < 3; ++I)
            AddItem(QStringLiteral("/data/a/f%1.txt").arg(I), 3);
        List.GetItem(1)->SetChecked(false);
        StartRun();
        EXPECT_EQ(ExpandAll(QString::fromUtf8(C.Pattern)).join(u','), QString::fromUtf8(C.Expected))
            << C.Pattern << " skip=" << C.Skip;
    }
}

TEST_F(CounterTagsTest, FolderCountersRestartPerFolderAndTakeTheirWidthFromTheFolder)
{
    // Interleaved items of two folders; the second holds 12 files on disk.
    for (int I = 0; I < 3; ++I) {
        AddItem(QStringLiteral("/data/a/x%1.txt").arg(I), 3);
        AddItem(QStringLiteral("/data/b/y%1.txt").arg(I), 12);
    }
    AddItem(QStringLiteral("/data/A/z.txt"), 1); // another folder on Linux, however it is spelt
    StartRun();
    EXPECT_EQ(ExpandAll("<Inc NrDir>").join(u','), "1,01,2,02,3,03,1");

    // Counters go on across methods of one run, and every evaluation counts.
    EXPECT_EQ(ExpandOne("<IncNrDir>-<IncNrDir>", *List.GetItem(0)), "4-5");
    // The runner empties them at the end of a run.
    RunContext().DirCounterKeys.clear();
    RunContext().DirCounters.clear();
    EXPECT_EQ(ExpandOne("<Inc NrDir:10:5>", *List.GetItem(0)), "10");
    EXPECT_EQ(ExpandOne("<Inc NrDir:10:5>", *List.GetItem(2)), "15");

    // Folder items count the folders of their parent.
    TRenInfo *Folder = AddItem(QStringLiteral("/data/c/sub"), 0, false);
    Folder->SetDirsInDir(100);
    EXPECT_EQ(ExpandOne("<Inc NrDir>", *Folder), "001");
}

TEST_F(CounterTagsTest, ParametersOutOfRangeGiveInvalidTag)
{
    MakeList(2);
    const char *Patterns[] = {
        "<Inc Nr:x>",
        "<Inc Nr:1:y>",
        "<Inc Nr:99999999999>",       // beyond 32 bits
        "<Dec Nr:1.5>",
        "<Inc Hex:0x10>",              // the start is decimal
        "<Inc Roman:4000001>",         // would be thousands of letters
        "<Inc Alpha:ZZZZZZZZZZZZZZZZZZZZ>",
        "<Inc Alpha:A:q>",
        "<Rand:a>",
        "<Rand:1:2147483648>",
        "<Rand Str:4097>",
        "<Rand Str:999999999>",
        "<Substr:99999999999:1>",
        "<File Line:x>",
    };
    for (const char *Pattern : Patterns) {
        TRenInfo &Item = *List.GetItem(0);
        Item.SetErrorCode(100);
        EXPECT_EQ(ExpandOne(QString::fromUtf8(Pattern), Item), TagParser().Normalize(QString::fromUtf8(Pattern)))
            << Pattern;
        EXPECT_EQ(Item.ErrorCode(), 116) << Pattern;
    }

    // A folder counter that would leave 32 bits fails on its second step.
    TRenInfo &Item = *List.GetItem(0);
    Item.SetErrorCode(100);
    EXPECT_EQ(ExpandOne("<Inc NrDir:2147483647>", Item), "2147483647");
    EXPECT_EQ(ExpandOne("<Inc NrDir:2147483647>", Item), "<inc nrdir:2147483647>");
    EXPECT_EQ(Item.ErrorCode(), 116);
}

// ---- random values --------------------------------------------------------------

TEST_F(CounterTagsTest, RandomNumbersArePaddedAndUniqueWithinOneExpansion)
{
    MakeList(1);
    const QString Plain = ExpandAll("<Rand>").at(0);
    EXPECT_EQ(Plain.size(), 10) << Plain.toStdString();
    EXPECT_TRUE(Plain.toLongLong() >= 0 && Plain.toLongLong() < 2147483647LL);

    // 1 to 100: three digits; with 60 items every value differs.
    List.Clear();
    MakeList(60);
    QStringList Out = ExpandAll("<Rand:1:100>");
    for (const QString &V : Out) {
        EXPECT_EQ(V.size(), 3) << V.toStdString();
        EXPECT_TRUE(V.toInt() >= 1 && V.toInt() <= 100) << V.toStdString();
    }
    EXPECT_EQ(QSet<QString>(Out.cbegin(), Out.cend()).size(), 60);

    // A range with just enough room: each expansion uses every value once.
    List.Clear();
    MakeList(3);
    for (int Round = 0; Round < 50; ++Round) {
        Out = ExpandAll("<Rand:1:3>");
        Out.sort();
        ASSERT_EQ(Out.join(u','), "1,2,3") << "round " << Round;
    }
    // Bounds the other way round, and equal bounds; the first parameter
    // (3, 7) is also the post-format width.
    Out = ExpandAll("<Rand:3:1>");
    Out.sort();
    EXPECT_EQ(Out.join(u','), "001,002,003");
    EXPECT_EQ(ExpandAll("<Rand:7:7>").join(u','), "0000007,0000007,0000007");

    // No room left: values repeat, nothing hangs.
    List.Clear();
    MakeList(2000);
    Out = ExpandAll("<Rand:1:2>");
    for (const QString &V : Out)
        ASSERT_TRUE(V == "1" || V == "2") << V.toStdString();
    // A range barely larger than the list: still all different.
    Out = ExpandAll("<Rand:0:2000>");
    EXPECT_EQ(QSet<QString>(Out.cbegin(), Out.cend()).size(), 2000);
}

TEST_F(CounterTagsTest, RandomTextHasTheAskedLengthOfLettersAToY)
{
    MakeList(1);
    TRenInfo &Item = *List.GetItem(0);
    struct Case { const char *Pattern; int Length; };
    const Case Cases[] = {
        {"<Rand Str:8>", 8}, {"<RandStr>", 8}, {"<Rand Str:-3>", 8}, {"<Rand Str:0>", 0}, {"<Rand Str:4096>", 4096},
    };
    for (const Case &C : Cases) {
        const QString V = ExpandOne(QString::fromUtf8(C.Pattern), Item);
        EXPECT_EQ(V.size(), C.Length) << C.Pattern;
        for (const QChar Ch : V)
            ASSERT_TRUE(Ch >= u'a' && Ch <= u'y') << C.Pattern << " gave " << V.toStdString();
    }
    EXPECT_EQ(Item.ErrorCode(), 100);
}

// ---- pieces of the new name -------------------------------------------------------

TEST_F(CounterTagsTest, SubstringsAndWordsOfTheNewName)
{
    TRenInfo *Item = AddItem(QStringLiteral("/data/a/x.txt"));
    Item->SetNewName(QStringLiteral("photo_2024_05.jpg"));
    struct Case { const char *Pattern, *Expected; };
    const Case Cases[] = {
        {"<Substr:1:1>", "p"},
        {"<Substr:_:_>", "2024"},        // from just after the first _ up to the next
        {"<Substr:3:4>", "oto_"},
        {"<Substr:7:99>", "2024_05"},    // fewer at the end; the extension is not part of it
        {"<Substr:o:_>", "to"},
        {"<Substr:O:_>", "to"},          // texts ignore letter case
        {"<Substr:1:4:_>", "2024"},      // counted from the third parameter's position
        {"<Substr:1>", ""},              // no count
        {"<Substr:0:3>", ""},
        {"<Substr:q:1>", ""},
        {"<RSubstr:1:1>", "5"},
        {"<RSubstr:2:2>", "_0"},
        {"<RSubstr:5:99>", "photo_202"}, // reaching past the front starts at the front
        {"<RSubstr:1:2:_>", "4_"},       // counted back from the last _
        {"<RSubstr:1>", ""},
        {"<Word:1>", "photo"},
        {"<Word>", "photo"},
        {"<Word:2>", "2024"},
        {"<Word:4>", "jpg"},
        {"<Word:5>", ""},
        {"<Word:0>", "photo"},
        {"<Word:x>", "photo"},           // not a number: the first word
    };
    for (const Case &C : Cases)
        EXPECT_EQ(ExpandOne(QString::fromUtf8(C.Pattern), *Item), QString::fromUtf8(C.Expected)) << C.Pattern;
    EXPECT_EQ(Item->ErrorCode(), 100);

    // Characters are code points.
    Item->SetNewName(QStringLiteral("😀ab😀.txt"));
    EXPECT_EQ(ExpandOne("<Substr:2:2>", *Item), "ab");
    EXPECT_EQ(ExpandOne("<RSubstr:1:2>", *Item), "b😀");

    // Words end only at the set separators; blanks around a word go.
    Config().SetWordSeparator(QStringLiteral("-"));
    Item->SetNewName(QStringLiteral(" a b -c--d"));
    EXPECT_EQ(ExpandOne("<Word:1>", *Item), "a b");
    EXPECT_EQ(ExpandOne("<Word:2>", *Item), "c");
    EXPECT_EQ(ExpandOne("<Word:3>", *Item), "d");
}

// ---- text from a file --------------------------------------------------------------

class FileTagsTest : public CounterTagsTest
{
protected:
    void SetUp() override
    {
        CounterTagsTest::SetUp();
        ASSERT_TRUE(Dir.isValid());
        Own = Write("own.txt", "Hello, world\nsecond line\r\nthird");
        Notes = Write("notes.txt", "from notes\n");
        Item = AddItem(Own);
    }

    QString Write(const QString &Name, const QByteArray &Data)
    {
        const QString Path = Dir.filePath(Name);
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Data);
        return Path;
    }

    QTemporaryDir Dir;
    QString Own, Notes;
    TRenInfo *Item = nullptr;
};

TEST_F(FileTagsTest, ContentAndLinesOfTheItemsFileOrANamedOne)
{
    struct Case { QString Pattern; QString Expected; };
    const Case Cases[] = {
        {"<File Content:0:0>", ""},
        {"<File Content>", ""},
        {"<File Content:0:4>", "Hell"},
        {"<FileContent:7:5>", "world"},
        {"<File Content:0:999>", ""},        // fewer bytes than asked
        {"<File Content:99:1>", ""},
        {"<File Content:0:4:" + Notes + ">", "from"},
        {"<File Line:1>", "Hello, world"},
        {"<FileLine:2>", "second line"},     // CR LF ends it
        {"<File Line:3>", "third"},
        {"<File Line:4>", ""},
        {"<File Line:0>", ""},
        {"<File Line>", ""},
        {"<File Line:1:" + Notes + ">", "Hello, world"}, // the second parameter is not the file
        {"<File Line:1::" + Notes + ">", "from notes"},
    };
    for (const Case &C : Cases) {
        // A fresh item per case, so the cache of one case does not answer the next.
        TRenInfo Fresh(Own, true);
        Fresh.SetErrorCode(100);
        EXPECT_EQ(ExpandOne(C.Pattern, Fresh), C.Expected) << C.Pattern.toStdString();
        EXPECT_EQ(Fresh.ErrorCode(), 100) << C.Pattern.toStdString();
    }
}

TEST_F(FileTagsTest, ValuesAreCachedPerParameterText)
{
    EXPECT_EQ(ExpandOne("<File Content:0:5>", *Item), "Hello");
    EXPECT_EQ(ExpandOne("<File Line:2>", *Item), "second line");
    Write("own.txt", "Other content\nline two\n");
    EXPECT_EQ(ExpandOne("<File Content:0:5>", *Item), "Hello");  // same parameters: the stored value
    EXPECT_EQ(ExpandOne("<File Line:2>", *Item), "second line");
    EXPECT_EQ(ExpandOne("<File Content:0:6>", *Item), "Other ");  // new parameters: read again
    EXPECT_EQ(ExpandOne("<File Line:1>", *Item), "Other content");
}

TEST_F(FileTagsTest, UnreadableFilesGiveInvalidTagWithoutBlocking)
{
    const QString Fifo = Dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    TRenInfo FolderItem(Dir.path(), false);
    struct Case { QString Pattern; TRenInfo *On; };
    const Case Cases[] = {
        {"<File Content:0:4:" + Fifo + ">", Item},      // a FIFO would block the read
        {"<File Line:1::" + Fifo + ">", Item},
        {"<File Line:1::" + Dir.filePath("missing.txt") + ">", Item},
        {"<File Line:1::/dev/zero>", Item},             // a device never ends
        {"<File Content:0:4>", &FolderItem},            // a folder item has no content
    };
    for (const Case &C : Cases) {
        C.On->SetErrorCode(100);
        const QString Normalised = TagParser().Normalize(C.Pattern);
        EXPECT_EQ(TagParser().Expand(Normalised, 0, *C.On), Normalised) << C.Pattern.toStdString();
        EXPECT_EQ(C.On->ErrorCode(), 116) << C.Pattern.toStdString();
    }
}

} // namespace
