#include <gtest/gtest.h>

#include "engine/Undo.h"
#include "core/BatchList.h"
#include "engine/BatchRunner.h"
#include "support/FileFixtures.h"
#include "support/SmallTmpfs.h"
#include "support/TestMethods.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <QRandomGenerator>

#include <functional>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TDateTime ToDays(const QDateTime &Dt)
{
    return double(QDate(1899, 12, 30).daysTo(Dt.date())) + Dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QMap<QByteArray, int> Contents(const QStringList &Roots)
{
    QMap<QByteArray, int> M;
    for (const QString &Root : Roots) {
        QDirIterator It(Root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (It.hasNext())
            ++M[ReadFile(It.next())];
    }
    return M;
}

QByteArray UndoJson(const QString &DateTime, const QString &UndoType = "files",
                    const QString &Mode = "Rename", const QString &Files = "[]")
{
    return QStringLiteral("{\"type\":\"undo\",\"datetime\":\"%1\",\"program\":\"Nimbrel 4.13\",\"version\":4130000,"
                          "\"undotype\":\"%2\",\"batchmode\":\"%3\",\"files\":%4}")
        .arg(DateTime, UndoType, Mode, Files)
        .toUtf8();
}

class Undo : public ::testing::Test
{
protected:
    QTemporaryDir Dir{QStringLiteral("/tmp/nimbrel-undo-XXXXXX")};
    QString P(const QString &Rel) const { return Dir.path() + "/" + Rel; }
};

TEST_F(Undo, FileFormatAndRoundTrip)
{
    TUndoList L;
    L.UndoType = utFolders;
    L.BatchMode = bmMove;
    L.Add(P("a é"), P("b \"quoted\""));
    L.Add(P("c"), P("d"));
    L.SaveToFile(P("1.json"));
    EXPECT_EQ(L.FileName, P("1.json"));

    const QByteArray Text = ReadFile(P("1.json"));
    EXPECT_FALSE(Text.startsWith("\xEF\xBB\xBF"));
    const QString Expected = QStringLiteral(
        "{\n"
        "  \"type\": \"undo\",\n"
        "  \"datetime\": \"%1\",\n"
        "  \"program\": \"Nimbrel 4.13\",\n"
        "  \"version\": 4130000,\n"
        "  \"undotype\": \"folders\",\n"
        "  \"batchmode\": \"Move\",\n"
        "  \"files\": [\n"
        "    {\n"
        "      \"oldfilename\": \"%2/a é\",\n"
        "      \"newfilename\": \"%2/b \\\"quoted\\\"\"\n"
        "    },\n"
        "    {\n"
        "      \"oldfilename\": \"%2/c\",\n"
        "      \"newfilename\": \"%2/d\"\n"
        "    }\n"
        "  ]\n"
        "}");
    const QString Stamp = QString::fromUtf8(Text).section('"', 7, 7);
    EXPECT_EQ(Stamp.size(), 19);
    EXPECT_EQ(QString::fromUtf8(Text), Expected.arg(Stamp, Dir.path()));

    TUndoList R;
    R.LoadFromFile(P("1.json"));
    EXPECT_EQ(R.UndoType, utFolders);
    EXPECT_EQ(R.BatchMode, bmMove);
    ASSERT_EQ(R.Count(), 2);
    EXPECT_EQ(R.GetItem(0)->OldFilename, P("a é"));
    EXPECT_EQ(R.GetItem(0)->NewFilename, P("b \"quoted\""));
    EXPECT_EQ(R.GetItem(1)->NewFilename, P("d"));
    EXPECT_NEAR(TUndoList::ReadDateTime(P("1.json")), ToDays(QDateTime::currentDateTime()), 1.0 / 24);

    // No pair at all still makes a file, with an empty array.
    TUndoList Empty;
    Empty.SaveToFile(P("2.json"));
    EXPECT_TRUE(ReadFile(P("2.json")).contains("\"files\": []"));
}

TEST_F(Undo, ReadingRejectsWhatIsNotARecord)
{
    struct TRow
    {
        const char *Name;
        QByteArray Json;
        const char *Message;   // nullptr: loads
    };
    const TRow Rows[] = {
        {"copy in any case", UndoJson("2024-01-05 10:00:00", "files", "cOpY"), nullptr},
        {"no batch mode reads as rename",
         "{\"type\":\"undo\",\"datetime\":\"2024-01-05 10:00:00\",\"undotype\":\"files\"}", nullptr},
        {"undotype in capitals", UndoJson("2024-01-05 10:00:00", "Files"), "Unkown undotype: Files"},
        {"no undotype", "{\"type\":\"undo\"}", "Unkown undotype: "},
        {"unknown mode", UndoJson("2024-01-05 10:00:00", "files", "Duplicate"),
         "Batch mode not recognized (duplicate)"},
        {"blank old name", UndoJson("x", "files", "Rename", "[{\"newfilename\":\"/a\"}]"),
         "Old filename cannot be blank"},
        {"blank new name", UndoJson("x", "files", "Rename", "[{\"oldfilename\":\"/a\",\"newfilename\":\"\"}]"),
         "New filename cannot be blank"},
        {"not JSON", "{\"type\":\"undo\",", "Not a valid undo file: "},
        {"not an object", "[1,2]", "Not a valid undo file: "},
    };
    for (const TRow &Row : Rows) {
        SCOPED_TRACE(Row.Name);
        WriteFile(P("r.json"), Row.Json);
        TUndoList L;
        try {
            L.LoadFromFile(P("r.json"));
            EXPECT_EQ(Row.Message, nullptr);
            if (QByteArray(Row.Name).startsWith("copy"))
                EXPECT_EQ(L.BatchMode, bmCopy);
            else
                EXPECT_EQ(L.BatchMode, bmRename);
        } catch (const ENimbrelException &E) {
            ASSERT_NE(Row.Message, nullptr) << E.what();
            EXPECT_TRUE(E.Message().startsWith(QString::fromUtf8(Row.Message))) << E.what();
        }
    }
    EXPECT_THROW(TUndoItem("", "/b"), EUndoError);
    EXPECT_THROW(TUndoList::UndoTypeToStr(2), EUndoError);
}

TEST_F(Undo, ListingKeepsThirtyDaysNewestFirstAndSkipsStrangers)
{
    const QDateTime Now(QDate(2024, 3, 10), QTime(12, 0, 0));
    const auto Stamp = [&](qint64 Secs) { return Now.addSecs(Secs).toString("yyyy-MM-dd HH:mm:ss"); };
    const QString Folder = P("UndoLists");
    WriteFile(Folder + "/100.json", UndoJson(Stamp(-(29 * 24 + 23) * 3600)));  // kept
    WriteFile(Folder + "/200.json", UndoJson(Stamp(-(30 * 24 * 3600 + 60))));  // too old
    WriteFile(Folder + "/300.json", UndoJson("2024-01-05 10:00"));             // no readable date
    WriteFile(Folder + "/310.json", UndoJson("2024-13-45 10:00:00"));          // malformed date
    WriteFile(Folder + "/320.json", "{\"type\":\"undo\",\"undotype\":\"files\"}"); // no date at all
    WriteFile(Folder + "/400.json", UndoJson(Stamp(-60)));                     // newest
    WriteFile(Folder + "/50.json", UndoJson(Stamp(-3600)));                    // name order is not date order
    WriteFile(Folder + "/broken.json", "{not json");
    WriteFile(Folder + "/other.json", "{\"type\":\"preset\"}");
    WriteFile(Folder + "/notes.txt", "keep");

    TUndoJobList Jobs;
    Jobs.LoadFolder(Folder, ToDays(Now));
    QStringList Names;
    for (int I = 0; I < Jobs.Count(); ++I)
        Names << QFileInfo(Jobs.GetItem(I)->FileName).fileName();
    EXPECT_EQ(Names, QStringList({"400.json", "50.json", "100.json"}));
    EXPECT_NEAR(Jobs.GetItem(0)->Date, ToDays(Now.addSecs(-60)), 1e-6);
    EXPECT_FALSE(Exists(Folder + "/200.json"));
    EXPECT_TRUE(Exists(Folder + "/300.json"));   // nothing says it is old: skipped and kept
    EXPECT_TRUE(Exists(Folder + "/310.json"));
    EXPECT_TRUE(Exists(Folder + "/320.json"));
    EXPECT_TRUE(Exists(Folder + "/broken.json"));
    EXPECT_TRUE(Exists(Folder + "/other.json"));
    EXPECT_TRUE(Exists(Folder + "/notes.txt"));
    EXPECT_EQ(TUndoList::ReadDateTime(Folder + "/100.json"), ToDays(Now.addSecs(-(29 * 24 + 23) * 3600)));

    Jobs.LoadFolder(P("missing"), ToDays(Now));
    EXPECT_EQ(Jobs.Count(), 0);
}

TEST_F(Undo, ReservedRecordIsKeptCurrentDuringTheBatch)
{
    TUndoList A;
    A.BatchMode = bmCopy;
    const QString First = A.ReserveFile(P("UndoLists"), 1700000000);
    EXPECT_EQ(First, P("UndoLists/1700000000.json"));
    TUndoList B;
    EXPECT_EQ(B.ReserveFile(P("UndoLists"), 1700000000), P("UndoLists/17000000002.json"));
    TUndoList C;
    EXPECT_EQ(C.ReserveFile(P("UndoLists"), 1700000000), P("UndoLists/17000000003.json"));

    // A crash after any recorded pair leaves that pair on disk: the journal
    // (copied away, as the batch still holds it) turns into the record.
    WriteFile(P("y"), "copy");   // the last operation counts when the disk shows it done
    A.Record(P("x"), P("y"));
    const QString Journal = TUndoList::JournalPathOf(First);
    EXPECT_EQ(Journal, P("UndoLists/1700000000.journal"));
    QDir().mkpath(P("Crashed"));
    ASSERT_TRUE(QFile::copy(First, P("Crashed/1700000000.json")));
    ASSERT_TRUE(QFile::copy(Journal, P("Crashed/1700000000.journal")));
    EXPECT_EQ(TUndoList::RecoverJournals(P("UndoLists")), 0);   // held by the running batch
    EXPECT_EQ(TUndoList::RecoverJournals(P("Crashed")), 1);
    EXPECT_FALSE(Exists(P("Crashed/1700000000.journal")));
    TUndoList OnDisk;
    OnDisk.LoadFromFile(P("Crashed/1700000000.json"));
    EXPECT_EQ(OnDisk.BatchMode, bmCopy);
    ASSERT_EQ(OnDisk.Count(), 1);
    EXPECT_EQ(OnDisk.GetItem(0)->NewFilename, P("y"));

    for (int I = 0; I < 500; ++I)
        A.Record(P("x%1").arg(I), P("y%1").arg(I));
    A.Flush();
    EXPECT_FALSE(Exists(Journal));
    OnDisk.LoadFromFile(First);
    EXPECT_EQ(OnDisk.Count(), 501);
    EXPECT_EQ(OnDisk.GetItem(500)->OldFilename, P("x499"));
}

// The record a batch writes is built from its journal lines; it must hold
// the same bytes as the library's own dump of the pairs, whatever the names
// hold, and stay right when the list is changed during or after the batch.
TEST_F(Undo, RecordedBatchWritesTheLibrarysBytes)
{
    QString Units;   // every unit up to 0x17f, so each kind falls on each place of a group of four
    for (char16_t C = 1; C < 0x180; ++C)
        Units += QChar(C);
    const QString Names[] = {
        Units,
        Units.mid(1),
        Units.mid(2),
        Units.mid(3),
        QStringLiteral("plain.txt"),
        QStringLiteral("a é ü"),
        QStringLiteral("日本語"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 end"),
        QStringLiteral("\"quoted\" back\\slash"),
        QStringLiteral("ctl \x01\x1f\t\n\r\b\f del \x7f"),
        QString(QChar(0xD83D)) + "lone high",
        "lone low " + QString(QChar(0xDE00)),
        QString(QChar(0xDE00)) + QString(QChar(0xD83D)),
        QString(300, QChar(0x20AC)),
    };
    const auto Expected = [&](const TUndoList &L, const QByteArray &Written) {
        nlohmann::ordered_json Doc;
        Doc["type"] = "undo";
        Doc["datetime"] = QString::fromUtf8(Written).section('"', 7, 7).toStdString();
        Doc["program"] = "Nimbrel 4.13";
        Doc["version"] = 4130000;
        Doc["undotype"] = "files";
        Doc["batchmode"] = "Rename";
        Doc["files"] = nlohmann::ordered_json::array();
        for (int I = 0; I < L.Count(); ++I)
            Doc["files"].push_back({{"oldfilename", L.GetItem(I)->OldFilename.toStdString()},
                {"newfilename", L.GetItem(I)->NewFilename.toStdString()}});
        return QByteArray::fromStdString(Doc.dump(2));
    };
    struct
    {
        const char *What;
        std::function<void(TUndoList &)> Change;  // after the first pairs are recorded
    } Cases[] = {
        {"recorded only", [](TUndoList &) {}},
        {"a pair deleted mid-batch", [](TUndoList &L) { L.Delete(1); }},
        {"a pair added from outside", [&](TUndoList &L) { L.Add(P("added é"), P("added \"x\"")); }},
        {"an operation cancelled",
            [&](TUndoList &L) {
                L.BeginOperation(P("failed"), P("never"));
                L.EndOperation(false);
            }},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.What);
        QTemporaryDir Folder(Dir.path() + "/XXXXXX");
        TUndoList L;
        L.ReserveFile(Folder.path(), 1700000000);
        int N = 0;
        for (const QString &Name : Names)
            L.Record(P("old ") + Name, P(QString::number(N++)) + Name);
        C.Change(L);
        for (const QString &Name : Names)
            L.Record(P("2 ") + Name, Name + "/" + Name);
        L.Flush();
        const QByteArray Written = ReadFile(L.FileName);
        EXPECT_EQ(Written, Expected(L, Written));

        // Written again from the list alone (no journal lines), the same bytes.
        L.SaveToFile(Folder.path() + "/again.json");
        const QByteArray Again = ReadFile(Folder.path() + "/again.json");
        EXPECT_EQ(Again, Expected(L, Again));
    }
}

// What a crash can leave in a journal, and what the record gets from it.
TEST_F(Undo, JournalLeftByACrashBecomesTheRecord)
{
    WriteFile(P("done-new"), "n");  // the last operation was done: old gone, new there
    WriteFile(P("open-old"), "o");  // the last operation never happened
    const QByteArray Head = "{\"type\":\"undojournal\",\"datetime\":\"2024-03-10 11:00:00\",\"undotype\":\"folders\","
                            "\"batchmode\":\"Move\"}\n";
    const auto Line = [&](const QString &Old, const QString &New) {
        return QStringLiteral("[\"%1\",\"%2\"]\n").arg(P(Old), P(New)).toUtf8();
    };
    struct
    {
        const char *Name;
        QByteArray Journal;
        QStringList News;   // expected new paths in the record
    } Rows[] = {
        {"plain", Head + Line("a", "b") + Line("c", "d") + "\"x\"\n" + Line("e", "f") + Line("g", "done-new"),
         {P("b"), P("f"), P("done-new")}},
        {"last not done", Head + Line("a", "b") + Line("open-old", "open-new"), {P("b")}},
        {"torn last line", Head + Line("a", "b") + "[\"" + P("h").toUtf8() + "\",\"" , {P("b")}},
        {"bad line in the middle", Head + Line("a", "b") + "{[}\n" + Line("c", "d") + "\"x\"\n", {P("b")}},
        {"header only", Head, {}},
        // A mapped journal ends in the zeros of its unused room.
        {"zeros after the last line", Head + Line("a", "b") + Line("c", "d") + "\"x\"\n" + QByteArray(5000, '\0'),
         {P("b")}},
        {"line cut short, then zeros",
         Head + Line("a", "b") + "[\"" + P("h").toUtf8() + "\",\"" + QByteArray(4096, '\0'), {P("b")}},
        {"header, then zeros", Head + QByteArray(70000, '\0'), {}},
        {"nothing after the first NUL counts",
         Head + Line("a", "b") + Line("c", "done-new") + QByteArray(3, '\0') + "\n\"x\"\n" + Line("e", "f"),
         {P("b"), P("done-new")}},
    };
    int N = 0;
    for (const auto &Row : Rows) {
        SCOPED_TRACE(Row.Name);
        const QString Folder = P(QStringLiteral("U%1").arg(++N));
        WriteFile(Folder + "/1700000000.json", UndoJson("2024-03-10 11:00:00", "folders", "Move"));
        WriteFile(Folder + "/1700000000.journal", Row.Journal);
        TUndoJobList Jobs;
        Jobs.LoadFolder(Folder, ToDays(QDateTime(QDate(2024, 3, 10), QTime(12, 0))));
        ASSERT_EQ(Jobs.Count(), 1);
        EXPECT_FALSE(Exists(Folder + "/1700000000.journal"));
        TUndoList L;
        L.LoadFromFile(Jobs.GetItem(0)->FileName);
        EXPECT_EQ(L.UndoType, utFolders);
        EXPECT_EQ(L.BatchMode, bmMove);
        QStringList News;
        for (int I = 0; I < L.Count(); ++I)
            News << L.GetItem(I)->NewFilename;
        EXPECT_EQ(News, Row.News);
        EXPECT_EQ(TUndoList::ReadDateTime(Jobs.GetItem(0)->FileName),
                  ToDays(QDateTime(QDate(2024, 3, 10), QTime(11, 0))));
    }

    // Without its record file the journal still makes one; a stranger's
    // ".journal" is left alone.
    WriteFile(P("b"), "moved");
    WriteFile(P("Lone/5.journal"), Head + Line("a", "b"));
    WriteFile(P("Lone/6.journal"), "not ours\n");
    EXPECT_EQ(TUndoList::RecoverJournals(P("Lone")), 1);
    TUndoList L;
    L.LoadFromFile(P("Lone/5.json"));
    EXPECT_EQ(L.Count(), 1);
    EXPECT_TRUE(Exists(P("Lone/6.journal")));

    // The target folders of a recovered journal lose the temporaries a killed
    // copy left there; a live writer's temporary and a stranger's file stay.
    const pid_t Gone = ::fork();
    if (Gone == 0)
        ::_exit(0);
    ASSERT_GT(Gone, 0);
    ::waitpid(Gone, nullptr, 0);
    const QString DeadTemp = QStringLiteral("T/.nimbrel-%1-abc.tmp").arg(Gone);
    const QString LiveTemp = QStringLiteral("T/.nimbrel-%1-def.tmp").arg(::getpid());
    for (const QString &Name : {DeadTemp, LiveTemp, QStringLiteral("T/.nimbrel-notes.txt")}) {
        WriteFile(P(Name), "partial");
        const QByteArray F = QFile::encodeName(P(Name));
        const struct timeval Old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimes(F.constData(), Old), 0);
    }
    WriteFile(P("T/copied"), "c");
    WriteFile(P("Crash/7.journal"), Head + Line("a", "T/copied") + Line("a2", "T/being-copied"));
    EXPECT_EQ(TUndoList::RecoverJournals(P("Crash")), 1);
    EXPECT_FALSE(Exists(P(DeadTemp)));
    EXPECT_TRUE(Exists(P(LiveTemp)));
    EXPECT_TRUE(Exists(P("T/.nimbrel-notes.txt")));
    EXPECT_TRUE(Exists(P("T/copied")));
}

// The journal is stored into room reserved ahead (mapped), or written line by
// line where the file system cannot reserve room; either way it reads back
// whole while the batch runs, also past the first reserved chunk and with a
// line longer than the room kept ahead, and a journal left open ends with
// its last line.
TEST_F(Undo, JournalReadsBackWholeMappedOrWritten)
{
    struct
    {
        const char *What;
        bool FallocateOff;
    } Modes[] = {{"mapped", false}, {"written", true}};
    const QString Long = P(QString(20000, QChar(1)));   // 120,000 bytes escaped
    for (const auto &Mode : Modes) {
        SCOPED_TRACE(Mode.What);
        TUndoList::SetFallocateOffForTests(Mode.FallocateOff);
        QTemporaryDir Folder(Dir.path() + "/XXXXXX");
        QString Journal;
        QByteArray Live;
        qsizetype Used = 0;
        {
            TUndoList L;
            L.ReserveFile(Folder.path(), 1700000000);
            Journal = TUndoList::JournalPathOf(L.FileName);
            for (int I = 0; I < 6000; ++I)
                L.Record(P("old %1 ").arg(I) + QString(100, 'a'), P("new %1 ").arg(I) + QString(100, 'b'));
            L.Record(Long, P("long new"));
            L.BeginOperation(P("failed"), P("never"));
            L.EndOperation(false);
            L.BeginOperation(P("last old"), P("last new"));

            Live = ReadFile(Journal);
            Used = Live.indexOf('\0') < 0 ? Live.size() : Live.indexOf('\0');
            EXPECT_GT(Used, 1 << 20);
            if (Mode.FallocateOff) {
                EXPECT_EQ(Used, Live.size());
            } else {
                EXPECT_GE(Live.size() - Used, 64 << 10) << "no room reserved ahead: not the mapped journal";
                EXPECT_EQ(Live.mid(Used).count('\0'), Live.size() - Used);
            }
            TUndoList Read;
            QString LastOld, LastNew;
            ASSERT_TRUE(TUndoList::ReadJournal(Live, Read, &LastOld, &LastNew));
            ASSERT_EQ(Read.Count(), 6001);
            EXPECT_EQ(Read.GetItem(5999)->NewFilename, P("new 5999 ") + QString(100, 'b'));
            EXPECT_EQ(Read.GetItem(6000)->OldFilename, Long);
            EXPECT_EQ(LastOld, P("last old"));
            EXPECT_EQ(LastNew, P("last new"));
        }   // closed without Flush, as after a record that could not be written
        EXPECT_EQ(ReadFile(Journal), Live.left(Used));

        TUndoList F;
        F.ReserveFile(Folder.path(), 1700000001);
        F.Record(P("a"), P("b"));
        F.Flush();
        EXPECT_FALSE(Exists(TUndoList::JournalPathOf(F.FileName)));
        TUndoList OnDisk;
        OnDisk.LoadFromFile(F.FileName);
        EXPECT_EQ(OnDisk.Count(), 1);
    }
    TUndoList::SetFallocateOffForTests(false);
}

// The record a batch streams while it runs holds the library's bytes for
// the pairs that were done (cancelled ones and one left open are not),
// from a mapped journal and from a written one, across many pieces.
TEST_F(Undo, StreamedRecordHoldsTheLibrarysBytes)
{
    const QString Names[] = {
        QStringLiteral("plain.txt"),
        QStringLiteral("a é ü 日本語"),
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 end"),
        QStringLiteral("\"quoted\" back\\slash\\"),
        QStringLiteral("\\\""),
        QStringLiteral("ctl \x01\x1f\t\n\r\b\f del \x7f"),
        QString(300, QChar(0x20AC)),
    };
    struct
    {
        const char *What;
        bool FallocateOff;
    } Modes[] = {{"mapped", false}, {"written", true}};
    for (const auto &Mode : Modes) {
        SCOPED_TRACE(Mode.What);
        TUndoList::SetFallocateOffForTests(Mode.FallocateOff);
        QTemporaryDir Folder(Dir.path() + "/XXXXXX");
        nlohmann::ordered_json Files = nlohmann::ordered_json::array();
        QString Date;
        {
            TUndoList L;
            L.BatchMode = bmCopy;
            L.ReserveFile(Folder.path(), 1700000000);
            for (int I = 0; I < 3000; ++I) {
                const QString &Name = Names[I % std::size(Names)];
                const QString Old = P("old %1 ").arg(I) + Name, New = P("%1/").arg(I) + Name;
                L.BeginOperation(Old, New);
                const bool Done = I % 7 != 3;
                L.EndOperation(Done);
                if (Done)
                    Files.push_back({{"oldfilename", Old.toStdString()}, {"newfilename", New.toStdString()}});
            }
            L.BeginOperation(P("open"), P("never ended"));
            L.Flush();
            const QByteArray Written = ReadFile(L.FileName);
            EXPECT_GT(Written.size(), 1 << 20);
            Date = QString::fromUtf8(Written).section('"', 7, 7);
            nlohmann::ordered_json Doc;
            Doc["type"] = "undo";
            Doc["datetime"] = Date.toStdString();
            Doc["program"] = "Nimbrel 4.13";
            Doc["version"] = 4130000;
            Doc["undotype"] = "files";
            Doc["batchmode"] = "Copy";
            Doc["files"] = Files;
            EXPECT_EQ(Written, QByteArray::fromStdString(Doc.dump(2)));
            EXPECT_FALSE(Exists(TUndoList::JournalPathOf(L.FileName)));

            // The list still gives every pair after the journal is gone.
            ASSERT_EQ(L.Count(), int(Files.size()));
            EXPECT_EQ(L.GetItem(3)->OldFilename.toStdString(), Files[3]["oldfilename"].get<std::string>());
            EXPECT_EQ(
                L.GetItem(L.Count() - 1)->NewFilename.toStdString(), Files.back()["newfilename"].get<std::string>());
        }
        EXPECT_EQ(Date.size(), 19);
        EXPECT_TRUE(
            QDir(Folder.path()).entryList({QStringLiteral(".nimbrel-*")}, QDir::Files | QDir::Hidden).isEmpty());

        // A batch with no operation streams the empty record.
        TUndoList E;
        E.ReserveFile(Folder.path(), 1700000001);
        E.Flush();
        EXPECT_TRUE(ReadFile(E.FileName).endsWith("\"files\": []\n}"));
    }
    TUndoList::SetFallocateOffForTests(false);
}

// A streamed record still carries the time it was finished, as one written
// whole at the end did: whether its head is still in hand or already in the file.
TEST_F(Undo, StreamedRecordCarriesTheTimeItWasFinished)
{
    QTemporaryDir Folder(Dir.path() + "/XXXXXX");
    TUndoList Small, Large;
    Small.ReserveFile(Folder.path(), 1700000000);
    Large.ReserveFile(Folder.path(), 1700000100);
    Small.BeginOperation(P("a"), P("b"));
    Small.EndOperation(true);
    for (int I = 0; I < 2000; ++I) {  // far past the first piece of the file
        Large.BeginOperation(P("old %1 ").arg(I) + QString(40, 'x'), P("new %1").arg(I));
        Large.EndOperation(true);
    }
    QThread::msleep(1100);
    const QString Before = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Small.Flush();
    Large.Flush();
    const QString After = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    for (const TUndoList *L : {&Small, &Large}) {
        const QByteArray Written = ReadFile(L->FileName);
        const auto Doc = nlohmann::ordered_json::parse(Written.toStdString());
        const QString Date = QString::fromStdString(Doc["datetime"].get<std::string>());
        EXPECT_GE(Date, Before) << Written.left(120).toStdString();
        EXPECT_LE(Date, After);
        EXPECT_EQ(Written, QByteArray::fromStdString(Doc.dump(2)));
    }
    EXPECT_EQ(nlohmann::ordered_json::parse(ReadFile(Large.FileName).toStdString())["files"].size(), 2000u);
}

// When the streamed record cannot be written (here: past a file size
// limit the journal stays under), the batch stops before its next
// operation, and the journal still gives every pair that was done.
TEST_F(Undo, FailedRecordWriterStopsTheBatchAndTheJournalKeepsItsPairs)
{
    const QString Folder = P("UndoLists");
    const QString Result = P("result");
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        ::alarm(60);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit {4 << 20, 4 << 20};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
        TUndoList L;
        int Done = 0;
        QByteArray Message = "not stopped";
        try {
            L.ReserveFile(Folder, 1700000000);
            for (; Done < 200000; ++Done) {
                L.Record(P("old %1 ").arg(Done) + QString(40, 'a'), P("new %1 ").arg(Done) + QString(40, 'b'));
                // A pace a real batch keeps anyway: the record's writer never lags far behind.
                if (Done % 256 == 0)
                    ::usleep(500);
            }
        } catch (const EUndoError &E) {
            Message = E.what();
        }
        try {
            L.Flush();
            Message += " / flushed";
        } catch (const EUndoError &) {
        }
        WriteFile(Result, QByteArray::number(Done) + "\n" + Message);
        ::_exit(0);
    }
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status));
    const QList<QByteArray> Got = ReadFile(Result).split('\n');
    ASSERT_EQ(Got.size(), 2);
    const int Done = Got.at(0).toInt();
    EXPECT_GT(Done, 1000);
    EXPECT_LT(Done, 200000);
    EXPECT_TRUE(Got.at(1).startsWith("Could not write undo file")) << Got.at(1).constData();
    EXPECT_TRUE(Got.at(1).contains("stopped")) << Got.at(1).constData();

    EXPECT_EQ(TUndoList::RecoverJournals(Folder), 1);
    TUndoList OnDisk;
    OnDisk.LoadFromFile(Folder + "/1700000000.json");
    // The last pair counts only when the disk shows it done, and these paths are nowhere.
    ASSERT_EQ(OnDisk.Count(), Done - 1);
    EXPECT_EQ(OnDisk.GetItem(Done - 2)->OldFilename, P("old %1 ").arg(Done - 2) + QString(40, 'a'));
    EXPECT_TRUE(QDir(Folder).entryList({QStringLiteral(".nimbrel-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// Hostile files in the undo folder: deep nesting, a named pipe, a pipe as journal.
TEST_F(Undo, HostileRecordsAreRefusedWithoutCrashOrHang)
{
    const QString Folder = P("UndoLists");
    WriteFile(Folder + "/1.json", QByteArray(50000, '[') + QByteArray(50000, ']'));
    WriteFile(Folder + "/2.json", "{\"type\":\"undo\",\"datetime\":\"2024-03-10 11:00:00\",\"x\":"
                                      + QByteArray(50000, '[') + QByteArray(50000, ']') + "}");
    WriteFile(Folder + "/3.journal", "{\"type\":\"undojournal\",\"undotype\":\"files\"}\n"
                                         + QByteArray(50000, '[') + QByteArray(50000, ']') + "\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Folder + "/4.json").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Folder + "/5.journal").constData(), 0600), 0);
    EXPECT_THROW(TUndoList::ParseFile(Folder + "/1.json"), EUndoError);
    EXPECT_THROW(TUndoList::ParseFile(Folder + "/2.json"), EUndoError);
    EXPECT_THROW(TUndoList::ParseFile(Folder + "/4.json"), EUndoError);
    TUndoJobList Jobs;
    Jobs.LoadFolder(Folder, ToDays(QDateTime(QDate(2024, 3, 10), QTime(12, 0))));
    EXPECT_EQ(Jobs.Count(), 1);   // 3.json, from the journal, without its deep line
    EXPECT_TRUE(Exists(Folder + "/1.json"));
    EXPECT_TRUE(Exists(Folder + "/5.journal"));
}

TEST_F(Undo, RevertsChainsNewestFirstAndLosesNothing)
{
    // One batch renamed b->c and then a->b; undoing oldest first would fail.
    WriteFile(P("a"), "A");
    WriteFile(P("b"), "B");
    TUndoList L;
    ASSERT_TRUE(PerformFileOperation(bmRename, P("b"), P("c")));
    L.Add(P("b"), P("c"));
    ASSERT_TRUE(PerformFileOperation(bmRename, P("a"), P("b")));
    L.Add(P("a"), P("b"));

    EXPECT_EQ(L.Revert(), 0);
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(ReadFile(P("a")), "A");
    EXPECT_EQ(ReadFile(P("b")), "B");
    EXPECT_FALSE(Exists(P("c")));
}

TEST_F(Undo, RevertKeepsPairsThatFailAndRefusesUnsafePaths)
{
    WriteFile(P("n1"), "1");
    WriteFile(P("n2"), "2");
    WriteFile(P("o2"), "in the way");
    WriteFile(P("n3"), "3");
    TUndoList L;
    L.Add(P("o1"), P("n1"));
    L.Add(P("o2"), P("n2"));              // its old name is taken again
    L.Add(P("sub/../o3"), P("n3"));       // not a clean path
    L.Add(QStringLiteral("o4"), P("n3")); // not absolute
    L.Add(P("o5"), P("n5"));              // left out of the selection
    QList<int> Failed;
    EXPECT_EQ(L.Revert({0, 1, 2, 3}, &Failed), 3);
    EXPECT_EQ(Failed, QList<int>({1, 2, 3}));
    ASSERT_EQ(L.Count(), 4);
    EXPECT_EQ(L.GetItem(0)->OldFilename, P("o2"));
    EXPECT_EQ(L.GetItem(3)->OldFilename, P("o5"));
    EXPECT_EQ(ReadFile(P("o1")), "1");
    EXPECT_EQ(ReadFile(P("n2")), "2");
    EXPECT_EQ(ReadFile(P("o2")), "in the way");
    EXPECT_EQ(ReadFile(P("n3")), "3");
    EXPECT_FALSE(Exists(P("o3")));
    EXPECT_FALSE(TUndoList::IsSafePath(P("a/")));
    EXPECT_FALSE(TUndoList::IsSafePath(P("a//b")));
    EXPECT_TRUE(TUndoList::IsSafePath(P("a b/c")));
}

// Copy then undo, and move across file systems then undo, through the
// undo file as the window would do it.
TEST_F(Undo, CopyAndCrossFileSystemMoveComeBack)
{
    WriteFile(P("src/photo.jpg"), QByteArray(200000, 'p'));
    WriteFile(P("src/keep.txt"), "keep");
    const QMap<QByteArray, int> Before = Contents({P("src")});

    TUndoList Copy;
    Copy.BatchMode = bmCopy;
    ASSERT_TRUE(PerformFileOperation(bmCopy, P("src/photo.jpg"), P("out/photo.jpg")));
    Copy.Add(P("src/photo.jpg"), P("out/photo.jpg"));
    Copy.SaveToFile(P("copy.json"));
    TUndoList CopyBack;
    CopyBack.LoadFromFile(P("copy.json"));
    EXPECT_EQ(CopyBack.Revert(), 0);
    EXPECT_FALSE(Exists(P("out/photo.jpg")));
    EXPECT_EQ(Contents({P("src")}), Before);

    if (::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no tmpfs for the cross-file-system rows";
    QTemporaryDir Shm(QStringLiteral("/dev/shm/nimbrel-undo-XXXXXX"));
    const QString Far = Shm.path() + "/moved/photo.jpg";
    TUndoList Move;
    Move.BatchMode = bmMove;
    ASSERT_TRUE(PerformFileOperation(bmMove, P("src/photo.jpg"), Far));
    Move.Add(P("src/photo.jpg"), Far);
    Move.SaveToFile(P("move.json"));
    EXPECT_FALSE(Exists(P("src/photo.jpg")));

    TUndoList MoveBack;
    MoveBack.LoadFromFile(P("move.json"));
    EXPECT_EQ(MoveBack.Revert(), 0);
    EXPECT_FALSE(Exists(Far));
    EXPECT_EQ(Contents({P("src")}), Before);
}

} // namespace

namespace {

// Count files "f00000.txt", ... in Folder, each holding its own number.
void MakeNumberedFiles(const QString &Folder, int Count)
{
    QDir().mkpath(Folder);
    for (int I = 0; I < Count; ++I) {
        const QByteArray Path = QFile::encodeName(Folder + QStringLiteral("/f%1.txt").arg(I, 5, 10, QChar(u'0')));
        const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(Fd, 0);
        const QByteArray Data = "content " + QByteArray::number(I);
        ASSERT_EQ(::write(Fd, Data.constData(), size_t(Data.size())), Data.size());
        ::close(Fd);
    }
}

// A real batch over the files of Folder: f00000.txt -> img_00001.txt, ...
void RunNumberingBatch(const QString &Folder, int Count, const QString &UndoFolder)
{
    TBatchList List;
    for (int I = 0; I < Count; ++I)
        List.Add(new TRenInfo(Folder + QStringLiteral("/f%1.txt").arg(I, 5, 10, QChar(u'0')), true));
    TNumberPatternMethod Numbering;
    TBatchRunner Runner;
    Runner.Items = &List;
    Runner.Methods = {&Numbering};
    Runner.UndoFolder = UndoFolder;
    Runner.Run(false);
}

QString OldName(const QString &Folder, int I)
{
    return Folder + QStringLiteral("/f%1.txt").arg(I, 5, 10, QChar(u'0'));
}

QString NewName(const QString &Folder, int I)
{
    return Folder + QStringLiteral("/img_%1.txt").arg(I + 1, 5, 10, QChar(u'0'));
}

// The pairs the undo reader finds in Folder, after recovery.
QHash<QString, QString> RecordedPairs(const QString &Folder, TUndoList &List)
{
    TUndoJobList Jobs;
    Jobs.LoadFolder(Folder);
    QHash<QString, QString> Pairs;
    if (Jobs.Count() != 1) {
        ADD_FAILURE() << "records found: " << Jobs.Count();
        return Pairs;
    }
    List.LoadFromFile(Jobs.GetItem(0)->FileName);
    for (int I = 0; I < List.Count(); ++I)
        Pairs.insert(List.GetItem(I)->NewFilename, List.GetItem(I)->OldFilename);
    return Pairs;
}

// Every file is back under its old name with its own bytes, and nothing else is there.
void ExpectAllRestored(const QString &Folder, int Count)
{
    int Wrong = 0;
    for (int I = 0; I < Count && Wrong < 5; ++I)
        if (ReadFile(OldName(Folder, I)) != "content " + QByteArray::number(I)) {
            ADD_FAILURE() << "not restored: " << qPrintable(OldName(Folder, I));
            ++Wrong;
        }
    EXPECT_EQ(QDir(Folder).entryList(QDir::Files | QDir::Hidden).size(), Count);
}

} // namespace

// A batch of 20,000 renames killed at random points: after each kill the
// record covers every rename that was done, and undo restores every byte.
TEST_F(Undo, KilledBatchLeavesEveryDoneRenameInTheRecord)
{
    constexpr int Count = 20000;
    // On tmpfs where there is one: 100,000 files on a busy disk take minutes.
    QTemporaryDir Shm(QStringLiteral("/dev/shm/nimbrel-undo-XXXXXX"));
    const QString Base = Shm.isValid() ? Shm.path() : Dir.path();
    for (int Run = 0; Run < 5; ++Run) {
        SCOPED_TRACE(Run);
        const QString Folder = Base + QStringLiteral("/run%1").arg(Run);
        const QString UndoFolder = Base + QStringLiteral("/undo%1").arg(Run);
        MakeNumberedFiles(Folder, Count);
        const int KillAfter = 200 + int(QRandomGenerator::global()->bounded(Count - 1000));
        // The last run keeps its journal with write(2), as where fallocate is missing.
        const bool Written = Run == 4;

        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            ::alarm(120);
            TUndoList::SetFallocateOffForTests(Written);
            RunNumberingBatch(Folder, Count, UndoFolder);
            ::_exit(0);
        }
        // Kill once about KillAfter operations are done.
        bool Exited = false;
        for (int Wait = 0; Wait < 120000 && !Exited; ++Wait) {
            if (Exists(NewName(Folder, KillAfter)))
                break;
            int Status = 0;
            Exited = ::waitpid(Child, &Status, WNOHANG) == Child;
            ::usleep(1000);
        }
        ASSERT_FALSE(Exited) << "the batch ended before it could be killed";
        ::kill(Child, SIGKILL);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        ASSERT_TRUE(WIFSIGNALED(Status));

        // The journal as the kill left it: a mapped one ends in its unused room.
        const QStringList Journals = QDir(UndoFolder).entryList({QStringLiteral("*.journal")}, QDir::Files);
        ASSERT_EQ(Journals.size(), 1);
        const QByteArray Left = ReadFile(UndoFolder + "/" + Journals.first());
        if (Written)
            EXPECT_EQ(Left.indexOf('\0'), -1);
        else
            EXPECT_TRUE(Left.endsWith(QByteArray(4096, '\0'))) << "not the mapped journal";

        TUndoList List;
        const QHash<QString, QString> Pairs = RecordedPairs(UndoFolder, List);
        // The record the batch was streaming when it was killed is gone with its journal.
        EXPECT_TRUE(QDir(UndoFolder).entryList({QStringLiteral(".nimbrel-*")}, QDir::Files | QDir::Hidden).isEmpty());
        int Done = 0, Missing = 0;
        for (int I = 0; I < Count; ++I) {
            const bool Renamed = Exists(NewName(Folder, I));
            EXPECT_NE(Renamed, Exists(OldName(Folder, I)));
            if (!Renamed)
                continue;
            ++Done;
            if (Pairs.value(NewName(Folder, I)) != OldName(Folder, I))
                ++Missing;
        }
        EXPECT_GT(Done, 0);
        EXPECT_LT(Done, Count);
        EXPECT_EQ(Missing, 0) << "done renames missing from the record";
        EXPECT_EQ(Pairs.size(), Done) << "recorded renames that were not done";
        EXPECT_EQ(List.Revert(), 0);
        ExpectAllRestored(Folder, Count);
        QDir(Folder).removeRecursively();
    }
}

// A full disk under the undo folder stops the batch before an operation
// that could not be recorded; what was done is recorded and undone.
TEST_F(Undo, FullDiskStopsTheBatchBeforeAnUnrecordedRename)
{
    TSmallTmpfs Fs(512 * 1024);
    if (!Fs.Mounted())
        GTEST_SKIP() << Fs.Why().toStdString();
    constexpr int Count = 3000;
    const QString Folder = P("files");
    MakeNumberedFiles(Folder, Count);
    const QString UndoFolder = Fs.Path() + "/UndoLists";
    const QString Filler = Fs.Fill(100 * 1024);

    try {
        RunNumberingBatch(Folder, Count, UndoFolder);
        FAIL() << "the batch ran on without its record";
    } catch (const EUndoError &E) {
        EXPECT_TRUE(QString::fromUtf8(E.what()).contains("stopped")) << E.what();
    }
    int Done = 0;
    for (int I = 0; I < Count; ++I)
        Done += Exists(NewName(Folder, I)) ? 1 : 0;
    EXPECT_GT(Done, 0);
    EXPECT_LT(Done, Count);

    // With room again, the journal left behind becomes the record.
    ASSERT_TRUE(QFile::remove(Filler));
    TUndoList List;
    const QHash<QString, QString> Pairs = RecordedPairs(UndoFolder, List);
    EXPECT_EQ(Pairs.size(), Done);
    for (int I = 0; I < Count; ++I)
        if (Exists(NewName(Folder, I)))
            EXPECT_EQ(Pairs.value(NewName(Folder, I)), OldName(Folder, I));
    EXPECT_EQ(List.Revert(), 0);
    ExpectAllRestored(Folder, Count);
}
