// Covers metadata/ExifToolUtil (runs, argument files, output parsing, writes)
// and core/ExifToolItems (items filled from a run).
#include "core/ExifToolItems.h"
#include "metadata/ExifToolUtil.h"

#include "core/BatchList.h"
#include "core/ItemAnalysis.h"
#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "metadata/FileLauncher.h"
#include "metadata/exiftoolmeta.h"
#include "metadata/metadata.h"
#include "metadata/metafilefactory.h"
#include "support/MetaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

// Readable failure messages.
void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// PATH is searched on the first call only and the result is kept for the whole process. An empty
// string means that the program was not found.
QString RealExifTool()
{
    static const QString Path = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    return Path;
}

// Runs the real ExifTool for fixtures and checks.
QString RunReal(const QStringList &Args)
{
    // Only standard output comes back; exit status and error output are not looked at, so callers
    // have to judge by the text or by the files.
    QProcess P;
    P.start(RealExifTool(), Args);
    P.waitForFinished(60000);
    return QString::fromUtf8(P.readAllStandardOutput());
}

void WriteText(const QString &Path, const QByteArray &Text, bool Executable = false)
{
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Text);
    // Closed before the script can be started, since Linux can refuse to run a file that is still
    // open for writing.
    F.close();
    if (Executable)
        F.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Most tests follow one path: create files in Files, put a script named "exiftool" into Program,
// build a TExifToolUtil, run it and compare the items with the log that the script wrote. The
// script has to be installed before the TExifToolUtil is built, because the constructor looks up
// the program's path. The format lists and the program folder override belong to the process, so
// TearDown resets them.
class ExifToolUtilTest : public ::testing::Test
{
protected:
    QTemporaryDir Files;     // the user's files
    QTemporaryDir Program;   // a program folder holding a stand-in "exiftool"
    // Keeps the items alive for the raw pointers that Item hands out. The vector may grow without
    // moving them, but clearing it makes earlier pointers invalid.
    std::vector<std::unique_ptr<TRenInfo>> Owned;
    QStringList SavedReadable, SavedWritable;

    // Runs once before the first test of the suite, not before each one.
    static void SetUpTestSuite()
    {
        MetaFileFactoryInit();
        MetadataUnitInit();
    }

    void SetUp() override
    {
        SavedReadable = ReadableExts();
        SavedWritable = WritableExts();
    }

    void TearDown() override
    {
        // Program is deleted together with the fixture, so the override must not outlive the test.
        SetProgramFolderOverride(QString());
        ReadableExts() = SavedReadable;
        WritableExts() = SavedWritable;
    }

    void RequireTools()
    {
        if (RealExifTool().isEmpty())
            GTEST_SKIP() << "exiftool is not installed";
    }

    // Fills the format lists from the real program.
    void RealInfo()
    {
        TExifToolUtil Util;
        // Naming the real program here bypasses any script in Program, so this run does not show
        // up in Runs().
        Util.ExifToolPath = RealExifTool();
        Util.GetInfo();
        ASSERT_TRUE(ReadableExts().contains(QStringLiteral(".jpg")));
    }

    QString Path(const QString &Name) const { return Files.filePath(Name); }

    // Small JPEGs whose Model is their own file name (set in one run).
    void MakeJpegs(const QStringList &Names, bool SetModel = true)
    {
        QString Error;
        // A single image is converted and then copied under each name, so the cost hardly grows
        // with the number of files.
        ASSERT_TRUE(metafix::RunConvert({QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red")},
                                        Path(QStringLiteral("seed.jpg")), &Error))
            << Error.toStdString();
        // "-Model<FileName" makes ExifTool copy each file's name into its Model tag.
        // "-overwrite_original" stops it from leaving backup copies, which would spoil the tests
        // that list the folder.
        QStringList Args{QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Model<FileName"),
                         QStringLiteral("--")};
        for (const QString &N : Names) {
            ASSERT_TRUE(QFile::copy(Path(QStringLiteral("seed.jpg")), Path(N)));
            Args.append(Path(N));
        }
        if (SetModel)
            RunReal(Args);
        // Only the requested names may remain, since some tests compare the folder's complete
        // contents.
        QFile::remove(Path(QStringLiteral("seed.jpg")));
    }

    TRenInfo *Item(const QString &FullPath)
    {
        Owned.push_back(std::make_unique<TRenInfo>(FullPath, true));
        // 100 is a starting mark: a test can then tell an item whose code was left alone from one
        // that a failed read set to 125.
        Owned.back()->SetErrorCode(100);
        return Owned.back().get();
    }

    // The stand-in logs every run (its arguments, NUL-separated, and a copy
    // of an argument file), then hands over to the real program.
    void InstallWrapper()
    {
        // The log is appended to, so it collects several runs. NUL separators keep an argument
        // with a line break in one piece. The argument file has to be copied during the run
        // because it is gone afterwards, and exec passes on ExifTool's own output and exit status.
        WriteText(Program.filePath(QStringLiteral("exiftool")),
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "{ printf 'RUN\\0'; printf '%s\\0' \"$@\"; } >> \"$here/log\"\n"
                  "prev=\n"
                  "for a in \"$@\"; do [ \"$prev\" = \"-@\" ] && cp \"$a\" \"$here/argfile\"; prev=$a; done\n"
                  "exec " + RealExifTool().toUtf8() + " \"$@\"\n",
                  true);
        SetProgramFolderOverride(Program.path());
    }

    // A stand-in that prints a prepared output and ends with a status.
    void InstallFake(const QByteArray &Output, int Status, const QByteArray &Before = QByteArray())
    {
        // The output sits in a file of its own and is printed with cat, so its bytes need no shell
        // quoting.
        WriteText(Program.filePath(QStringLiteral("output")), Output);
        // Before runs after the log entry is written, so a run that hangs there is still counted.
        // It can use the arguments as $1, $2 and so on.
        WriteText(Program.filePath(QStringLiteral("exiftool")),
                  "#!/bin/sh\n"
                  "here=$(dirname \"$0\")\n"
                  "{ printf 'RUN\\0'; printf '%s\\0' \"$@\"; } >> \"$here/log\"\n" + Before + "\n"
                  "cat \"$here/output\"\n"
                  "exit " + QByteArray::number(Status) + "\n",
                  true);
        SetProgramFolderOverride(Program.path());
    }

    // The logged runs, each the list of its arguments.
    QList<QStringList> Runs() const
    {
        // Without a log file the list is empty, which means that the program was not started.
        QFile F(Program.filePath(QStringLiteral("log")));
        QList<QStringList> Result;
        if (!F.open(QIODevice::ReadOnly))
            return Result;
        // A run with the arguments -a and b is logged as RUN, -a, b, each followed by a NUL.
        // Splitting gives those three parts and an empty one after the last NUL. An argument that
        // is itself "RUN" would be taken for a new run.
        for (const QString &Part : QString::fromUtf8(F.readAll()).split(QChar(0))) {
            if (Part == QLatin1String("RUN"))
                Result.append(QStringList());
            else if (!Result.isEmpty())
                Result.last().append(Part);
        }
        // Drops the one empty part behind the final NUL. An argument that really is empty
        // survives, since it adds an empty part of its own.
        if (!Result.isEmpty() && !Result.last().isEmpty() && Result.last().last().isEmpty())
            Result.last().removeLast();
        return Result;
    }
};

// ---------------------------------------------------------------------------
// Version and format lists

TEST_F(ExifToolUtilTest, GetInfoReadsVersionAndFormatLists)
{
    RequireTools();
    // Emptied first, so that whatever the lists hold below comes from this run.
    ReadableExts().clear();
    WritableExts().clear();
    RealInfo();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d$")).match(ExifToolVersion()).hasMatch())
        << ExifToolVersion().toStdString();
    EXPECT_TRUE(WritableExts().contains(QStringLiteral(".jpg")));
    EXPECT_TRUE(ReadableExts().contains(QStringLiteral(".pcx")));
    // A format that can be read but not written shows that the two lists are not mixed up.
    EXPECT_FALSE(WritableExts().contains(QStringLiteral(".pcx")));
    EXPECT_TRUE(std::is_sorted(ReadableExts().begin(), ReadableExts().end()));
    // The list holds lower-case entries with a dot; the query ignores case.
    EXPECT_TRUE(TExifToolUtil::IsWritable(QStringLiteral(".JPG")));
}

TEST_F(ExifToolUtilTest, ParseInfoAcceptsOnlyVersionsOfTheUsualForm)
{
    // A version has two digits, a dot and two digits. 9.99 has one digit too few in front, 12.100
    // one too many behind, and 12,57 has no dot.
    const struct {
        const char *First;
        bool Taken;
    } Cases[] = {{"13.04", true}, {"9.99", false}, {"12.100", false}, {"12,57", false}};
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.First);
        ExifToolVersion() = QStringLiteral("old");
        // The two filler lines matter: an answer of fewer than three lines is dropped before its
        // version is looked at.
        TExifToolUtil::ParseInfo({QString::fromLatin1(C.First), QStringLiteral("x"), QStringLiteral("y")});
        EXPECT_EQ(ExifToolVersion(), C.Taken ? QString::fromLatin1(C.First) : QStringLiteral("old"));
    }
    // Two lines or fewer are not an answer at all.
    ExifToolVersion() = QStringLiteral("old");
    TExifToolUtil::ParseInfo({QStringLiteral("13.04"), QStringLiteral("Supported file extensions:")});
    EXPECT_EQ(ExifToolVersion(), QStringLiteral("old"));
    // The version is shared by the process, so the marker "old" is removed again.
    ExifToolVersion().clear();
}

TEST_F(ExifToolUtilTest, ParseInfoListsEndAtTheFirstUnindentedLine)
{
    ReadableExts().clear();
    WritableExts().clear();
    // "Other:" is not indented and ends the readable list, so XYZ lands in neither list. Names are
    // split at any run of blanks, put in lower case, given a dot and sorted, which moves .3fr to
    // the front although it came last.
    TExifToolUtil::ParseInfo({QStringLiteral("12.57"), QStringLiteral("Supported file extensions:"),
                              QStringLiteral("  JPG CRW  PCX"), QStringLiteral("  3FR"), QStringLiteral("Other:"),
                              QStringLiteral("  XYZ"), QStringLiteral("Writable file extensions:"),
                              QStringLiteral("  JPG TIF")});
    EXPECT_EQ(ReadableExts(), (QStringList{".3fr", ".crw", ".jpg", ".pcx"}));
    EXPECT_EQ(WritableExts(), (QStringList{".jpg", ".tif"}));
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(ExifToolUtilTest, ReadsSeveralItemsInOneRun)
{
    RequireTools();
    RealInfo();
    const QString NewLine = QStringLiteral("new\nline.jpg");
    MakeJpegs({QStringLiteral("a.jpg"), QStringLiteral("-evil.jpg"), QStringLiteral("c.jpg"), NewLine});
    InstallWrapper();

    TRenInfo *A = Item(Path(QStringLiteral("a.jpg")));
    TRenInfo *Evil = Item(Path(QStringLiteral("-evil.jpg")));
    TRenInfo *C = Item(Path(QStringLiteral("c.jpg")));
    TRenInfo *N = Item(Path(NewLine));
    TExifToolUtil Util;
    // Makes sure that the wrapper is used; otherwise the log checks below would say nothing.
    ASSERT_EQ(Util.ExifToolPath, Program.filePath(QStringLiteral("exiftool")));
    ReadExifToolItems(Util, {A, Evil, C, N});

    const QList<QStringList> Log = Runs();
    ASSERT_EQ(Log.size(), 1);
    const QStringList &Args = Log.first();
    // "--" ends the options. What stands before it is the fixed part of the command, what follows
    // are the file names.
    const qsizetype End = Args.indexOf(QStringLiteral("--"));
    ASSERT_GE(End, 0);
    EXPECT_EQ(Args.mid(0, End), (QStringList{"-args", "-fast", "--UserComment", "-api", "LargeFileSupport"}));
    EXPECT_EQ(Args.mid(End + 1), (QStringList{A->Filename(), C->Filename(), N->Filename()}));

    for (TRenInfo *I : {A, C, N}) {
        SCOPED_TRACE(I->Filename().toStdString());
        EXPECT_TRUE(I->FExifToolLoaded);
        EXPECT_EQ(I->ErrorCode(), 100);
        // Lookup ignores case because keys are stored in lower case, as the loop below checks.
        EXPECT_EQ(I->ExifToolValue(QStringLiteral("MODEL")), I->ExifToolValue(QStringLiteral("model")));
        // The ExifToolVersion line marks the start of a file's block and is not kept as a value.
        EXPECT_FALSE(I->ExifToolValues().Contains(QStringLiteral("ExifToolVersion")));
        for (const auto &[Key, Value] : I->ExifToolValues())
            EXPECT_EQ(Key, Key.toLower());
    }
    // MakeJpegs wrote each file's own name into Model, so a block given to the wrong item would
    // show here.
    EXPECT_EQ(A->ExifToolValue(QStringLiteral("Model")), QStringLiteral("a.jpg"));
    EXPECT_EQ(C->ExifToolValue(QStringLiteral("Model")), QStringLiteral("c.jpg"));
    EXPECT_EQ(N->ExifToolValue(QStringLiteral("ImageWidth")), QStringLiteral("8"));

    // A name that begins with "-" is never offered to ExifTool.
    EXPECT_TRUE(Evil->FExifToolLoaded);
    // The item counts as loaded with no values and no error, so it is not tried again.
    EXPECT_TRUE(Evil->ExifToolValues().IsEmpty());
    EXPECT_EQ(Evil->ErrorCode(), 100);

    // Loaded items are not read again.
    ReadExifToolItems(Util, {A, Evil, C, N});
    EXPECT_EQ(Runs().size(), 1);
}

TEST_F(ExifToolUtilTest, LargeReadGoesThroughAnArgumentFileAndLeavesNothingBehind)
{
    RequireTools();
    RealInfo();
    // Long names push the arguments past the command-line budget.
    QStringList Names;
    // Each name has 108 characters, three padded digits, a hyphen, 100 letters and the ending, so
    // the 300 names alone come to 32400 characters before the folder is added.
    for (int i = 0; i < 300; ++i)
        Names.append(QStringLiteral("%1-%2.jpg").arg(i, 3, 10, QLatin1Char('0')).arg(QString(100, QLatin1Char('n'))));
    const QString NewLine = QStringLiteral("line\nbreak.jpg");
    // Placed in the middle, so that values for the items after it would shift if the order were
    // lost.
    Names.insert(150, NewLine);
    MakeJpegs(Names, false);
    InstallWrapper();

    QList<TRenInfo *> Items;
    for (const QString &N : Names)
        Items.append(Item(Path(N)));
    // A file that disappears before the read prints no block of its own.
    QFile::remove(Path(Names.at(10)));

    TExifToolUtil Util;
    ReadExifToolItems(Util, Items);

    const QList<QStringList> Log = Runs();
    ASSERT_EQ(Log.size(), 1);
    const QStringList &Args = Log.first();
    // The whole command is "-@", the argument file and one name. An argument file holds one
    // argument per line, so a name with a line break cannot go into it.
    ASSERT_EQ(Args.size(), 3);
    EXPECT_EQ(Args.at(0), QStringLiteral("-@"));
    EXPECT_EQ(QFileInfo(Args.at(1)).fileName(), QStringLiteral("qorvexiftool.tmp"));
    EXPECT_EQ(Args.at(2), Path(NewLine));   // on the command line, never in the file

    // The wrapper's copy is read, because the original is deleted once the run is over.
    QFile Copy(Program.filePath(QStringLiteral("argfile")));
    ASSERT_TRUE(Copy.open(QIODevice::ReadOnly));
    const QStringList Lines = QString::fromUtf8(Copy.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(Lines.size(), 9);
    // "-w+!" sends the output to a file and appends to it. The "%0f" in the name on the next line
    // prints no part of the source name, so the output of all listed files ends up in one file.
    EXPECT_EQ(Lines.mid(0, 3), (QStringList{"-args", "-fast", "-w+!"}));
    EXPECT_TRUE(Lines.at(3).endsWith(QStringLiteral("/%0fqorvexiftoolout.tmp")));
    EXPECT_EQ(Lines.mid(4, 4), (QStringList{"--UserComment", "-api", "LargeFileSupport", "--"}));
    // Eight option lines and 300 names. The removed file is still among them, as nobody looked for
    // it before the run; the name with the line break is not.
    EXPECT_EQ(Lines.size(), 8 + 300);
    EXPECT_FALSE(Lines.contains(QStringLiteral("line")));

    // Every value lands on its own item, also after the missing file.
    for (qsizetype i = 0; i < Items.size(); ++i) {
        SCOPED_TRACE(Names.at(i).toStdString());
        EXPECT_TRUE(Items.at(i)->FExifToolLoaded);
        // Index 10 lies before the inserted name, so it is still the file that was removed. Its
        // code 125 marks a file for which no block came back.
        if (i == 10) {
            EXPECT_EQ(Items.at(i)->ErrorCode(), 125);
            EXPECT_TRUE(Items.at(i)->ExifToolValues().IsEmpty());
        } else if (Names.at(i) == NewLine) {
            EXPECT_EQ(Items.at(i)->ExifToolValue(QStringLiteral("ImageWidth")), QStringLiteral("8"));
        } else {
            EXPECT_EQ(Items.at(i)->ErrorCode(), 100);
            EXPECT_EQ(Items.at(i)->ExifToolValue(QStringLiteral("FileName")), Names.at(i));
        }
    }

    // The private folder with both exchange files is gone.
    EXPECT_FALSE(QFileInfo::exists(Args.at(1)));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(Args.at(1)).path()));
}

TEST_F(ExifToolUtilTest, OutputBlocksAreSpreadOverTheRunGroup)
{
    for (const char *Name : {"one.jpg", "two.jpg", "three.jpg", "four.pcx"})
        WriteText(Path(QString::fromLatin1(Name)), "x");
    ReadableExts() = {QStringLiteral(".jpg"), QStringLiteral(".pcx")};
    const QByteArray Dir = Files.path().toUtf8();
    // FileName and Directory together let a block be matched to its item by full path.
    auto Block = [&](const char *Name, const char *Extra) {
        return "-ExifToolVersion=12.57\n-FileName=" + QByteArray(Name) + "\n-Directory=" + Dir + "\n" + Extra;
    };

    // In the first case two unnamed blocks go to items 0 and 1, so 2 and 3 are missing. In the
    // second the block for three.jpg comes second but belongs to item 2, so 1 and 3 are missing.
    // That case ends with status 1, which is not treated as a failed run.
    struct Case {
        const char *Label;
        QByteArray Output;
        int Status;
        QList<int> Missing;   // items left without a block
    } Cases[] = {
        // Blocks without names go in order; the item left over is an error.
        {"in order", "======== x\n-ExifToolVersion=12.57\n-Model=M1\n-ExifToolVersion=12.57\n-Model=M2\n", 0, {2, 3}},
        // Named blocks find their items, whatever is missing between them.
        {"by name", Block("one.jpg", "-Model=M1\n") + Block("three.jpg", "-Model=M3\n"), 1, {1, 3}},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Label);
        // Each case needs new items, since items already loaded would not be read again.
        Owned.clear();
        QList<TRenInfo *> Items;
        for (const char *Name : {"one.jpg", "two.jpg", "three.jpg", "four.pcx"})
            Items.append(Item(Path(QString::fromLatin1(Name))));
        InstallFake(C.Output, C.Status);
        TExifToolUtil Util;
        ReadExifToolItems(Util, Items);
        for (int i = 0; i < Items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Items.at(i)->FExifToolLoaded);
            if (C.Missing.contains(i)) {
                EXPECT_EQ(Items.at(i)->ErrorCode(), 125);
                EXPECT_TRUE(Items.at(i)->ExifToolValues().IsEmpty());
            } else {
                EXPECT_EQ(Items.at(i)->ErrorCode(), 100);
            }
        }
        EXPECT_EQ(Items.at(0)->ExifToolValue(QStringLiteral("model")), QStringLiteral("M1"));
        // Looks at the second item that got a block: item 2 with M3 if item 1 is missing,
        // otherwise item 1 with M2.
        EXPECT_EQ(Items.at(C.Missing.contains(1) ? 2 : 1)->ExifToolValue(QStringLiteral("model")),
                  QString::fromLatin1(C.Missing.contains(1) ? "M3" : "M2"));
    }
}

TEST_F(ExifToolUtilTest, ValueLinesFollowTheStoreRules)
{
    WriteText(Path(QStringLiteral("pic.pcx")), "x");
    ReadableExts() = {QStringLiteral(".pcx")};
    TRenInfo *I = Item(Path(QStringLiteral("pic.pcx")));
    // The last two checks go through this reader, so the item must really have the one backed by
    // ExifTool.
    ASSERT_NE(dynamic_cast<TExifToolMeta *>(I->MetaData()), nullptr);
    I->ExifToolValues().AddValue(QStringLiteral("Stale"), QStringLiteral("old"));

    // Of two Title lines the first wins. An empty Comment is kept, a binary placeholder is
    // dropped, and Formula is cut at its first equals sign only. Lines without a tag name are
    // passed over and the CR after Caption is removed.
    InstallFake("-ExifToolVersion=12.57\n"
                "-Title=first\n"
                "-Title=second\n"
                "-Comment=\n"
                "-ThumbnailImage=(Binary data 5 bytes, use -b option to extract)\n"
                "-Formula=a=b\n"
                "not a tag line\n"
                "-=novalue\n"
                "-Caption=caf\xc3\xa9\r\n",
                0);
    TExifToolUtil Util;
    ReadExifToolItems(Util, {I});

    const TMetaDataDictionary &V = I->ExifToolValues();
    EXPECT_FALSE(V.Contains(QStringLiteral("stale")));          // a new block starts empty
    EXPECT_EQ(V.Value(QStringLiteral("title")), QStringLiteral("first"));
    EXPECT_TRUE(V.Contains(QStringLiteral("comment")));
    EXPECT_EQ(V.Value(QStringLiteral("comment")), QString());
    EXPECT_FALSE(V.Contains(QStringLiteral("thumbnailimage")));
    EXPECT_EQ(V.Value(QStringLiteral("formula")), QStringLiteral("a=b"));
    EXPECT_EQ(V.Value(QStringLiteral("caption")), QStringLiteral("café"));
    // Title, Comment, Formula and Caption; the version line is not counted.
    EXPECT_EQ(V.Count(), 4);
    // The reader of a format only ExifTool reads gets the same values.
    EXPECT_EQ(I->MetaData()->GetValue(QStringLiteral("Title")), QStringLiteral("first"));
    EXPECT_EQ(I->MetaData()->GetValue(QStringLiteral("caption")), QStringLiteral("café"));
}

TEST_F(ExifToolUtilTest, ItemsExifToolCannotReadAreMarkedWithoutARun)
{
    WriteText(Path(QStringLiteral("empty.jpg")), "");
    WriteText(Path(QStringLiteral(".hidden.jpg")), "x");
    WriteText(Path(QStringLiteral("plain.txt")), "x");
    WriteText(Path(QStringLiteral("noext")), "x");
    ReadableExts() = {QStringLiteral(".jpg")};
    // Installed only so that a run, if one happened, would leave a log entry.
    InstallFake("", 0);

    TRenInfo *Empty = Item(Path(QStringLiteral("empty.jpg")));
    Empty->SetSize(0);
    // Built by hand because Item always passes true, which marks a file. The name ends in .jpg, so
    // the extension cannot be the reason for leaving it out.
    TRenInfo *Folder = Owned.emplace_back(std::make_unique<TRenInfo>(Files.path() + QStringLiteral("/sub.jpg"), false)).get();
    const QList<TRenInfo *> Items{Empty, Folder, Item(Path(QStringLiteral(".hidden.jpg"))),
                                  Item(Path(QStringLiteral("plain.txt"))), Item(Path(QStringLiteral("noext")))};
    TExifToolUtil Util;
    ReadExifToolItems(Util, Items);
    EXPECT_TRUE(Runs().isEmpty());
    for (TRenInfo *I : Items) {
        EXPECT_TRUE(I->FExifToolLoaded);
        // Being left out is not a failure, so the code for a failed read must not appear.
        EXPECT_NE(I->ErrorCode(), 125);
    }
}

TEST_F(ExifToolUtilTest, FailedRunsRaiseAndAreNotRepeated)
{
    WriteText(Path(QStringLiteral("a.jpg")), "x");
    WriteText(Path(QStringLiteral("b.jpg")), "x");
    ReadableExts() = {QStringLiteral(".jpg")};
    // The first script sleeps far longer than the limit allows. The second prints a usable block
    // but ends with status 2, and that output must not reach the items.
    struct Case {
        const char *Label;
        QByteArray Before;
        int Status;
    } Cases[] = {
        {"hangs", "sleep 30", 0},
        {"status 2", "", 2},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Label);
        Owned.clear();
        // The log is appended to, so the entry of the previous case has to go before runs are
        // counted.
        QFile::remove(Program.filePath(QStringLiteral("log")));
        InstallFake("-ExifToolVersion=12.57\n-Model=M\n", C.Status, C.Before);
        const QList<TRenInfo *> Items{Item(Path(QStringLiteral("a.jpg"))), Item(Path(QStringLiteral("b.jpg")))};
        TExifToolUtil Util;
        Util.ReadTimeoutBase = 500;
        Util.ReadTimeoutPerFile = 100;
        EXPECT_THROW(ReadExifToolItems(Util, Items), EFileLauncherException);
        // The limit grows with the number of files: 500 plus two times 100.
        EXPECT_EQ(Util.Timeout, 700);
        // The items are marked before the exception leaves, so that no later read starts the
        // failing program again.
        for (TRenInfo *I : Items) {
            EXPECT_TRUE(I->FExifToolLoaded);
            EXPECT_EQ(I->ErrorCode(), 125);
            EXPECT_TRUE(I->ExifToolValues().IsEmpty());
        }
        // This call must neither throw nor start a process: the log still holds one run.
        ReadExifToolItems(Util, Items);
        EXPECT_EQ(Runs().size(), 1);
    }
}

TEST_F(ExifToolUtilTest, MissingProgramIsReportedByName)
{
    WriteText(Path(QStringLiteral("a.jpg")), "x");
    ReadableExts() = {QStringLiteral(".jpg")};
    TRenInfo *I = Item(Path(QStringLiteral("a.jpg")));
    TExifToolUtil Util;
    // Nothing was written to Program in this test, so the path names a file that does not exist.
    Util.ExifToolPath = Program.filePath(QStringLiteral("exiftool"));
    try {
        ReadExifToolItems(Util, {I});
        FAIL() << "no exception";
    } catch (const EExifToolError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("ExifTool not found (%1)").arg(Util.ExifToolPath));
    }
    // Unlike after a failed run, the item stays unread, so a later attempt is still possible.
    EXPECT_FALSE(I->FExifToolLoaded);
    EXPECT_THROW(Util.WriteTags(I->Filename(), QStringLiteral("Artist"), QStringLiteral("x")), EExifToolError);
}

TEST_F(ExifToolUtilTest, FindsTheProgramFolderCopyFirstAndNeverARelativePathEntry)
{
    const QByteArray SavedPath = qgetenv("PATH");
    const QString SavedCwd = QDir::currentPath();
    QDir().mkpath(Files.filePath(QStringLiteral("cwd")));
    WriteText(Files.filePath(QStringLiteral("cwd/exiftool")), "#!/bin/sh\n", true);
    QDir::setCurrent(Files.filePath(QStringLiteral("cwd")));
    // ".", "bin" and the empty entry are all relative to the current folder, which holds an
    // executable "exiftool". None of them may lead to that file.
    qputenv("PATH", QByteArray(".:bin::/nonexistent"));
    SetProgramFolderOverride(Program.path());
    EXPECT_EQ(TExifToolUtil::FindExifTool(), Program.filePath(QStringLiteral("exiftool")));   // absent: named anyway
    EXPECT_FALSE(QFileInfo::exists(TExifToolUtil().ExifToolPath));

    WriteText(Program.filePath(QStringLiteral("exiftool")), "#!/bin/sh\n", true);
    EXPECT_EQ(TExifToolUtil().ExifToolPath, Program.filePath(QStringLiteral("exiftool")));

    // The current folder and PATH belong to the process, and the folder itself is deleted at the
    // end of the test.
    QDir::setCurrent(SavedCwd);
    qputenv("PATH", SavedPath);
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(ExifToolUtilTest, WrittenValueReadsBackUnchanged)
{
    RequireTools();
    RealInfo();
    MakeJpegs({QStringLiteral("photo.jpg")});
    TRenInfo *I = Item(Path(QStringLiteral("photo.jpg")));
    TExifToolUtil Util;
    Util.ExifToolPath = RealExifTool();
    ReadExifToolItems(Util, {I});
    // The tag is absent at first, so the value found later can only come from the write.
    ASSERT_EQ(I->ExifToolValue(QStringLiteral("Artist")), QString());

    // Quotes, a leading minus and a shell expansion are all plain text here.
    const QString Value = QStringLiteral("Jo \"JJ\" -o $(x) é");
    Util.WriteTags(I->Filename(), QStringLiteral("Artist"), Value);
    EXPECT_EQ(Util.Timeout, 5000);
    // The item is already marked as loaded, so an ordinary read would skip it; this call reads it
    // again regardless.
    ReloadExifToolValues(*I);
    EXPECT_TRUE(I->FExifToolLoaded);
    EXPECT_EQ(I->ExifToolValue(QStringLiteral("artist")), Value);
    // Neither a backup copy nor a temporary file may remain beside the photo.
    EXPECT_EQ(QDir(Files.path()).entryList(QDir::Files), QStringList{QStringLiteral("photo.jpg")});
}

TEST_F(ExifToolUtilTest, WritingToNamesThatLookLikeOptions)
{
    RequireTools();
    const QString NewLine = QStringLiteral("two\nlines.jpg");
    MakeJpegs({QStringLiteral("-evil.jpg"), NewLine});
    TExifToolUtil Util;
    Util.ExifToolPath = RealExifTool();
    for (const QString &N : {QStringLiteral("-evil.jpg"), NewLine}) {
        SCOPED_TRACE(N.toStdString());
        Util.WriteTags(Path(N), QStringLiteral("Artist"), QStringLiteral("safe"));
        // The check asks the real program directly, because the item reader leaves out names that
        // begin with a hyphen. "-s3" prints the bare value without the tag name.
        EXPECT_EQ(RunReal({QStringLiteral("-s3"), QStringLiteral("-Artist"), QStringLiteral("--"), Path(N)}),
                  QStringLiteral("safe\n"));
    }
    // Nothing else was written or created in the folder.
    EXPECT_EQ(QDir(Files.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("-evil.jpg"), NewLine}));
}

TEST_F(ExifToolUtilTest, FieldNamesThatChangeTheOperationAreRefused)
{
    WriteText(Path(QStringLiteral("a.jpg")), "unchanged");
    InstallFake("", 0);
    TExifToolUtil Util;
    // In an ExifTool argument "<" and ">" copy between tags and "=" starts the value, so
    // "Artist=x" would store "x=v" in Artist.
    for (const char *Field : {"", "Artist<FileName", "Artist=x", "Art ist", "Comment>out", "A\nB"}) {
        SCOPED_TRACE(Field);
        EXPECT_THROW(Util.WriteTags(Path(QStringLiteral("a.jpg")), QString::fromLatin1(Field), QStringLiteral("v")),
                     EExifToolError);
    }
    // The names are refused before a process starts, not by ExifTool itself.
    EXPECT_TRUE(Runs().isEmpty());
    // A group prefix is fine.
    Util.WriteTags(Path(QStringLiteral("a.jpg")), QStringLiteral("XMP-dc:Title"), QStringLiteral("v"));
    // The file name is the fourth argument; the script in the next test relies on this when it
    // uses $4.
    EXPECT_EQ(Runs(), (QList<QStringList>{{"-overwrite_original", "-XMP-dc:Title=v", "--", Path("a.jpg")}}));
}

TEST_F(ExifToolUtilTest, WriteStoppedAtTheLimitLeavesTheFileAndNoTemporaryFile)
{
    // ExifTool writes to a file with this ending beside the original and renames it at the end, so
    // a run that is stopped can leave it there.
    const QString Temp = Path(QStringLiteral("a.jpg_exiftool_tmp"));
    // The stand-in starts its temporary file and hangs.
    InstallFake("", 0, "[ -e \"$4_exiftool_tmp\" ] || printf half > \"$4_exiftool_tmp\"; sleep 30");
    // In the first round the run creates the temporary file, which must be gone afterwards. In the
    // second it was there before the run and must stay, as it belongs to somebody else.
    for (const bool TempExisted : {false, true}) {
        SCOPED_TRACE(TempExisted);
        WriteText(Path(QStringLiteral("a.jpg")), "data");
        if (TempExisted)
            WriteText(Temp, "someone else's");
        TExifToolUtil Util;
        Util.WriteTimeoutBase = 300;
        EXPECT_THROW(Util.WriteTags(Path(QStringLiteral("a.jpg")), QStringLiteral("Artist"), QStringLiteral("v")),
                     EFileLauncherException);
        QFile A(Path(QStringLiteral("a.jpg")));
        ASSERT_TRUE(A.open(QIODevice::ReadOnly));
        EXPECT_EQ(A.readAll(), QByteArray("data"));
        EXPECT_EQ(QFileInfo::exists(Temp), TempExisted);
        // Removed so that the next round starts from a known state.
        QFile::remove(Temp);
    }
    // A run that ends with an error is ExifTool's own to clean up.
    InstallFake("", 1);
    TExifToolUtil Util;
    EXPECT_THROW(Util.WriteTags(Path(QStringLiteral("a.jpg")), QStringLiteral("Artist"), QStringLiteral("v")),
                 EFileLauncherException);
}

// ---------------------------------------------------------------------------
// The field list and the analysis' loaders

TEST_F(ExifToolUtilTest, WritableTagsComeFromTheProgramFolder)
{
    SetProgramFolderOverride(Program.path());
    // The folder is still empty, so loading the list raises an error and does not return an empty
    // one.
    EXPECT_THROW(TExifToolUtil::LoadWritableTags(GetAppPath(apWriteable)), ENimbrelException);
    WriteText(Program.filePath(QStringLiteral("writeable.txt")), "Artist\r\nCopyright\n\nXMP:Title\n");
    // Both kinds of line end are accepted and the empty line gives no entry.
    EXPECT_EQ(TExifToolUtil::LoadWritableTags(GetAppPath(apWriteable)), (QStringList{"Artist", "Copyright", "XMP:Title"}));
}

TEST_F(ExifToolUtilTest, AnalysisLoadsTheWholeGroupInOneRunAndDropsErrors)
{
    for (const char *Name : {"a.pcx", "b.pcx", "c.pcx"})
        WriteText(Path(QString::fromLatin1(Name)), "x");
    ReadableExts() = {QStringLiteral(".pcx")};
    const QByteArray Dir = Files.path().toUtf8();
    // There are blocks for a.pcx and c.pcx only, matching the two files that should be asked for.
    InstallFake("-ExifToolVersion=1\n-FileName=a.pcx\n-Directory=" + Dir + "\n-Model=A\n"
                "-ExifToolVersion=1\n-FileName=c.pcx\n-Directory=" + Dir + "\n-Model=C\n", 0);

    TRenInfo *A = Item(Path(QStringLiteral("a.pcx")));
    TRenInfo *B = Item(Path(QStringLiteral("b.pcx")));
    TRenInfo *C = Item(Path(QStringLiteral("c.pcx")));
    B->FExifToolLoaded = true;   // already read: not asked again
    const QList<TRenInfo *> Group{A, B, C};
    // The items point at this local list, so it has to stay in place for as long as they are read.
    // Reading any one of them uses it to find the others.
    for (TRenInfo *I : Group)
        I->FExifToolGroup = &Group;
    ReadExifTool(*A);
    ASSERT_EQ(Runs().size(), 1);
    EXPECT_EQ(Runs().first().mid(Runs().first().indexOf(QStringLiteral("--")) + 1),
              (QStringList{A->Filename(), C->Filename()}));
    EXPECT_EQ(A->ExifToolValue(QStringLiteral("model")), QStringLiteral("A"));
    EXPECT_EQ(C->ExifToolValue(QStringLiteral("model")), QStringLiteral("C"));
    EXPECT_TRUE(B->ExifToolValues().IsEmpty());

    // After a write only the item written is read again; errors stay inside.
    InstallFake("", 3);
    ReloadExifToolValues(*C);
    // The second script writes to the same log, so the count goes on from 1.
    EXPECT_EQ(Runs().size(), 2);
    // Status 3 shows up only as the item's code; no exception arrives here, and the value read
    // earlier is dropped.
    EXPECT_EQ(C->ErrorCode(), 125);
    EXPECT_TRUE(C->ExifToolValues().IsEmpty());
    EXPECT_EQ(A->ExifToolValue(QStringLiteral("model")), QStringLiteral("A"));
}

TEST_F(ExifToolUtilTest, ItemsAddedToAListShareOneExifToolProcess)
{
    RequireTools();
    ReadableExts() = {QStringLiteral(".pcx"), QStringLiteral(".pdf")};
    InstallWrapper();
    TBatchList List;
    QStringList Paths;
    for (int I = 1; I <= 12; ++I) {
        // Odd numbers become pdf and even ones pcx, so the single run has to cover mixed formats.
        Paths << Path(QStringLiteral("doc%1.%2").arg(I).arg(I % 2 ? QStringLiteral("pdf") : QStringLiteral("pcx")));
        WriteText(Paths.last(), "x");
        List.Add(new TRenInfo(Paths.last(), true));
    }
    // The first call reads the whole list; the other eleven find their items already loaded.
    for (TRenInfo *I : List.Items())
        Analyze(*I);
    ASSERT_EQ(Runs().size(), 1);
    EXPECT_EQ(Runs().first().mid(Runs().first().indexOf(QStringLiteral("--")) + 1), Paths);
    for (const TRenInfo *I : List.Items())
        EXPECT_TRUE(I->FExifToolLoaded);

    // A later add reads only the new items, again in one process.
    QStringList Later;
    for (int I = 1; I <= 3; ++I) {
        Later << Path(QStringLiteral("later%1.pdf").arg(I));
        WriteText(Later.last(), "x");
        List.Add(new TRenInfo(Later.last(), true));
    }
    // Indexes 12 to 14 are the three new items.
    for (int I = 12; I < List.Count(); ++I)
        Analyze(*List.GetItem(I));
    ASSERT_EQ(Runs().size(), 2);
    EXPECT_EQ(Runs().last().mid(Runs().last().indexOf(QStringLiteral("--")) + 1), Later);

    // An item taken out of the list no longer points at it.
    TRenInfo *First = List.GetItem(0);
    // Remove hands the item back to the caller, which is why the test deletes it itself.
    List.Remove(First);
    EXPECT_EQ(First->FExifToolGroup, nullptr);
    delete First;
}

} // namespace
