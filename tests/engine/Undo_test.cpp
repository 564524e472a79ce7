#include <gtest/gtest.h>

#include "engine/Undo.h"
#include "support/FileFixtures.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <sys/stat.h>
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
    EXPECT_FALSE(Exists(Folder + "/300.json"));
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

    // A crash after any recorded pair leaves that pair on disk.
    A.Record(P("x"), P("y"));
    TUndoList OnDisk;
    OnDisk.LoadFromFile(First);
    EXPECT_EQ(OnDisk.BatchMode, bmCopy);
    ASSERT_EQ(OnDisk.Count(), 1);
    EXPECT_EQ(OnDisk.GetItem(0)->NewFilename, P("y"));

    for (int I = 0; I < 500; ++I)
        A.Record(P("x%1").arg(I), P("y%1").arg(I));
    A.Flush();
    OnDisk.LoadFromFile(First);
    EXPECT_EQ(OnDisk.Count(), 501);
    EXPECT_EQ(OnDisk.GetItem(500)->OldFilename, P("x499"));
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
