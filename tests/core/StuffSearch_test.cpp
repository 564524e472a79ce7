/*
 * Checks the folder search, the folder item counts, the shortcut test and path cleaning, mostly
 * against real files. The fixture gives each of its tests a temporary folder; a test fills it
 * through Touch and Link, searches it, and compares the paths after Rel has cut the folder off.
 * Expected lists are in search order unless the test sorts them first. Cached item counts live
 * outside the fixture, so the test that uses them clears them before and after. The shortcut and
 * path tests need no files.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "core/StuffSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Search : public ::testing::Test
{
protected:
    // The folder and its contents are deleted with the fixture object, after the test body has
    // ended.
    QTemporaryDir Dir{QStringLiteral("/tmp/nimbrel-search-XXXXXX")};
    QString P(const QString &Rel) const { return Dir.path() + "/" + Rel; }
    void Touch(const QString &Rel)
    {
        // Makes missing parents and accepts existing ones, so a test can ask for "sub/inner/z.txt"
        // without preparing "sub".
        QDir().mkpath(QFileInfo(P(Rel)).absolutePath());
        QFile F(P(Rel));
        // A fatal assertion returns from this helper alone; the calling test runs on without the
        // file.
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    void Link(const QString &To, const QString &Rel)
    {
        // The target is stored as text and need not exist, which is what makes a dangling link
        // possible. The tests pass absolute targets, so a link resolves the same from whichever
        // folder holds it.
        ASSERT_EQ(::symlink(QFile::encodeName(To).constData(), QFile::encodeName(P(Rel)).constData()), 0);
    }
    // Paths relative to the temporary folder, for readable expectations.
    QStringList Rel(const QStringList &Paths) const
    {
        QStringList R;
        // The extra 1 drops the slash: with the folder "/tmp/d", "/tmp/d/sub/a" becomes "sub/a".
        // The prefix is not checked, so pass paths below the folder only.
        for (const QString &Path : Paths)
            R << Path.mid(Dir.path().size() + 1);
        return R;
    }
    QStringList Find(const QStringList &Masks, bool Recursive = false, const QString &Regex = QString(),
                     bool NotMatching = false) const
    {
        QStringList Out;
        FindFiles(Dir.path(), Recursive, Out, Masks, Regex, NotMatching);
        return Rel(Out);
    }
};

TEST_F(Search, MasksRegexAndWhatIsNeverListed)
{
    for (const char *Name : {"readme", "photo.jpg", "shot.png", "report.lnk", ".hidden.jpg", "notes.txt"})
        Touch(Name);
    // Missing from the lists expected below, while alias.jpg, whose target exists, is listed like
    // a file.
    Link(P("nowhere"), "dangling.jpg");
    Link(P("photo.jpg"), "alias.jpg");

    // "*.*" takes "readme" too, though it has no dot. The hidden file and report.lnk fit the mask
    // and are still left out.
    EXPECT_EQ(Find({"*.*"}), QStringList({"alias.jpg", "notes.txt", "photo.jpg", "readme", "shot.png"}));
    // Masks ignore case, and the result is ordered by name, not by mask.
    EXPECT_EQ(Find({"*.JPG", "*.png"}), QStringList({"alias.jpg", "photo.jpg", "shot.png"}));
    // The first matching mask decides: an expression that fails drops the
    // file even if a later mask would take it.
    EXPECT_EQ(Find({"*.jpg", "*.png", "photo.*"}, false, "^a"), QStringList({"alias.jpg"}));
    // The last argument turns the expression round: alias.jpg begins with "a" and is dropped, the
    // other two stay.
    EXPECT_EQ(Find({"*.jpg", "*.png"}, false, "^a", true), QStringList({"photo.jpg", "shot.png"}));
    // "[!a]" stands for one character other than "a", so alias.jpg falls out.
    EXPECT_EQ(Find({"[!a]*.jpg"}), QStringList({"photo.jpg"}));
    EXPECT_THROW(Find({"*"}, false, "(unclosed"), ENimbrelException);
    EXPECT_TRUE(Find({"*"}, true, QString()).contains("readme"));

    QStringList Missing;
    // A start folder that does not exist gives an empty list, not an exception.
    FindFiles(P("no/such/folder"), true, Missing, {"*"}, QString(), false);
    EXPECT_TRUE(Missing.isEmpty());
}

TEST_F(Search, NaturalOrderPerFolderAndFilesBeforeSubfolders)
{
    for (const char *Name : {"file10.txt", "file2.txt", "a.doc", "sub/b.txt", "sub/a.txt", "sub/inner/z.txt",
                             "zz.txt", "sub9/x1"})
        Touch(Name);
    // "sub" sorts before "zz.txt", yet the files directly in a folder come before anything in its
    // subfolders.
    const QStringList All = Find({"*"}, true);
    ASSERT_EQ(All.size(), 8);
    EXPECT_EQ(All.mid(0, 4), QStringList({"a.doc", "file2.txt", "file10.txt", "zz.txt"}));
    // Subfolders follow in natural order too.
    EXPECT_EQ(All.mid(4), QStringList({"sub/a.txt", "sub/b.txt", "sub/inner/z.txt", "sub9/x1"}));
    EXPECT_EQ(Rel({FirstFileOfFolder(Dir.path())}), QStringList({"a.doc"}));
    EXPECT_EQ(FirstFileOfFolder(P("sub/inner/none")), QString());
}

TEST_F(Search, MonthFoldersAreSearchedInNaturalOrder)
{
    QStringList Expected, Folders;
    for (int M = 1; M <= 12; ++M) {
        // The month has no leading zero, so a plain text sort would put 2023-10 before 2023-2.
        // Counting upwards builds the natural order.
        const QString Month = QStringLiteral("2023-%1").arg(M);
        Touch(Month + QStringLiteral("/img.jpg"));
        Expected << Month + QStringLiteral("/img.jpg");
        Folders << Month;
    }
    EXPECT_EQ(Find({"*"}, true), Expected);
    QStringList Out;
    FindFolders(Dir.path(), Out, false);
    EXPECT_EQ(Rel(Out), Folders);
}

TEST_F(Search, NamesThatAreNotUtf8AreReportedNotDropped)
{
    Touch("good.txt");
    Touch("sub/fine.txt");
    // A byte 0xff cannot occur in UTF-8, so the name is built as raw bytes and the file is made
    // with POSIX calls.
    const QByteArray Bad = QFile::encodeName(Dir.path()) + "/sub/bad\xff.txt";
    const QByteArray BadFolder = QFile::encodeName(Dir.path()) + "/caf\xe9";
    const int Fd = ::open(Bad.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    ASSERT_EQ(::mkdir(BadFolder.constData(), 0755), 0);

    QStringList Out, Refused;
    FindFiles(Dir.path(), true, Out, {"*"}, QString(), false, &Refused);
    EXPECT_EQ(Rel(Out), QStringList({"good.txt", "sub/fine.txt"}));
    ASSERT_EQ(Refused.size(), 2);   // the folder is reported too, as it cannot be entered under its name
    // The byte that cannot be decoded comes back as U+FFFD (EF BF BD). Such a path can be shown to
    // the user but does not open the entry.
    EXPECT_TRUE(Refused.contains(P(QString::fromUtf8("caf\xEF\xBF\xBD"))));
    EXPECT_TRUE(Refused.contains(P(QString::fromUtf8("sub/bad\xEF\xBF\xBD.txt"))));
    for (const QString &Path : Refused)
        EXPECT_FALSE(IsUtf8SafePath(Path)) << Path.toStdString();
    EXPECT_TRUE(IsUtf8SafePath(P("good.txt")));

    // A file the masks would not take is no loss; a folder search reports folders only.
    Refused.clear();
    Out.clear();
    // The one bad name directly in this folder is itself a folder, and a search that stays out of
    // subfolders does not report it.
    FindFiles(Dir.path(), false, Out, {"*.jpg"}, QString(), false, &Refused);
    EXPECT_TRUE(Refused.isEmpty());
    QStringList Folders, RefusedFolders;
    FindFolders(Dir.path(), Folders, true, &RefusedFolders);
    EXPECT_EQ(Rel(Folders), QStringList({"sub"}));
    EXPECT_EQ(RefusedFolders, QStringList({P(QString::fromUtf8("caf\xEF\xBF\xBD"))}));

    // Qt cannot remove these names.
    ::unlink(Bad.constData());
    ::rmdir(BadFolder.constData());
}

TEST_F(Search, SymlinkedFoldersAreListedButNeverEntered)
{
    Touch("a/file.txt");
    Touch("a/b/deep.txt");
    // Entering this link or "a/top" would find a/file.txt again and again; the expected list has
    // it once.
    Link(P("a"), "a/b/up");        // a loop back up the tree
    Link(Dir.path(), "a/top");

    const QStringList Files = Find({"*"}, true);
    EXPECT_EQ(Files, QStringList({"a/file.txt", "a/b/deep.txt"}));

    QStringList Folders;
    FindFolders(Dir.path(), Folders, true);
    Folders = Rel(Folders);
    // Sorted because this test checks which folders are found, not their order.
    Folders.sort();
    EXPECT_EQ(Folders, QStringList({"a", "a/b", "a/b/up", "a/top"}));

    QStringList Flat;
    FindFolders(P("a"), Flat, false);
    Flat = Rel(Flat);
    Flat.sort();
    EXPECT_EQ(Flat, QStringList({"a/b", "a/top"}));
}

TEST_F(Search, FoldersDepthFirst)
{
    for (const char *Name : {"x/x1/f", "x/x2/f", "y/f"})
        Touch(Name);
    QStringList Out;
    FindFolders(Dir.path(), Out, true);
    Out = Rel(Out);
    // Each folder's own subfolders come right after it.
    const int X = Out.indexOf("x");
    ASSERT_GE(X, 0);
    EXPECT_EQ(Out.size(), 4);
    // x1 and x2 may come in either order but must fill the two places after x. A missing one has
    // index -1 and fails the first comparison.
    EXPECT_TRUE(Out.indexOf("x/x1") > X && Out.indexOf("x/x1") <= X + 2);
    EXPECT_TRUE(Out.indexOf("x/x2") > X && Out.indexOf("x/x2") <= X + 2);
}

TEST_F(Search, CountsAndTheirCache)
{
    for (const char *Name : {"one", "two", ".hidden", "sub/inner"})
        Touch(Name);
    QDir().mkpath(P("empty"));
    Link(P("one"), "link");
    qint32 Files = -1, Dirs = -1;
    CountFolderContents(Dir.path(), Files, Dirs);
    // The hidden file is not counted, nor is sub/inner, as counting stays in the one folder.
    EXPECT_EQ(Files, 3);   // one, two, link
    EXPECT_EQ(Dirs, 2);    // sub, empty

    ClearItemCounters();
    const QString Key = Dir.path() + "/";
    TItemCount C;
    // A lookup alone does not count the folder: it returns false until GetFolderItemCount has made
    // the entry.
    EXPECT_FALSE(FindCachedItemCount(Key, C));
    EXPECT_EQ(GetFolderItemCount(Key).FileCount, 3);
    // A second item of the folder shares the entry: no new count.
    Touch("three");
    // The folder now holds four files, so 3 proves that the answer came from the cache.
    EXPECT_EQ(GetFolderItemCount(Key).FileCount, 3);
    ASSERT_TRUE(FindCachedItemCount(Key, C));
    EXPECT_EQ(C.DirCount, 2);
    ClearItemCounters();
    EXPECT_EQ(GetFolderItemCount(Key).FileCount, 4);
    // Items of two folders taking turns each get their own folder's count.
    const QString Sub = P("sub") + "/";
    // The second turn asks for both folders again, so one folder's entry must not be answered for
    // the other.
    for (int Turn = 0; Turn < 2; ++Turn) {
        EXPECT_EQ(GetFolderItemCount(Sub).FileCount, 1);
        EXPECT_EQ(GetFolderItemCount(Key).FileCount, 4);
    }
    ClearItemCounters();
}

// The dot belongs to the suffix, so "lnk" alone fails. U+212A, the Kelvin sign, folds to "k" and
// so can end a shortcut's name.
TEST(Shortcut, LnkInAnyCase)
{
    EXPECT_TRUE(IsShortcutFile("a.lnk"));
    EXPECT_TRUE(IsShortcutFile("/x/A.LNK"));
    EXPECT_FALSE(IsShortcutFile("a.lnk.txt"));
    EXPECT_FALSE(IsShortcutFile("lnk"));
    // Letters that fold to those of ".lnk" count as before the quick test.
    for (const QString &Name : {QStringLiteral(".lnk"), QStringLiteral("a.ln\u212A"), QStringLiteral("a.LnK"),
             QStringLiteral("k"), QString(), QStringLiteral("a.lnk\u212A")})
        EXPECT_EQ(IsShortcutFile(Name), Name.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) << qPrintable(Name);
}

// Every short path over the letters that matter to cleaning: an added path
// comes out as QDir::cleanPath makes it, and a clean one is the same text.
TEST(AddedPath, CleanAsTheLibraryCleansIt)
{
    const QString Letters = QStringLiteral("/.a\\");
    QStringList Paths {QString()};
    // Four letters and lengths 0 to 7 give 21845 texts (1 + 4 + 16 up to 16384).
    for (int Length = 1; Length <= 7; ++Length) {
        // Collected apart because appending to Paths inside the loop over it would invalidate the
        // iterators. The size test extends just the texts of the last round, which avoids
        // duplicates.
        QStringList Longer;
        for (const QString &P : std::as_const(Paths))
            if (P.size() == Length - 1)
                for (const QChar C : Letters)
                    Longer << P + C;
        Paths += Longer;
    }
    for (const QString &Tail : std::as_const(Paths)) {
        const QString Path = u'/' + Tail;
        EXPECT_EQ(CleanAddedPath(Path), QDir::cleanPath(Path)) << qPrintable(Path);
    }
    // A relative path is completed with the current folder before cleaning.
    EXPECT_EQ(
        CleanAddedPath(QStringLiteral("rel/./x")), QDir::cleanPath(QDir::currentPath() + QStringLiteral("/rel/x")));
    EXPECT_EQ(CleanAddedPath(QStringLiteral("/x/caf\u00e9/..")), QStringLiteral("/x"));
    // Dots inside names, as in "a..b" and ".x.", are not steps in the path and must stay.
    const QString Clean = QStringLiteral("/home/user/.config/a..b/.x.") + QStringLiteral("/IMG_1.jpg");
    EXPECT_EQ(CleanAddedPath(Clean), Clean);
    // Sharing the same buffer shows that a path already clean is returned without a copy.
    EXPECT_TRUE(CleanAddedPath(Clean).isSharedWith(Clean));
}

} // namespace
