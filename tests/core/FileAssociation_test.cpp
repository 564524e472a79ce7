// Covers core/FileAssociation, core/ContextMenu and core/DesktopFiles: the
// desktop registrations in temporary XDG folders.

#include "core/ContextMenu.h"
#include "core/DesktopFiles.h"
#include "core/FileAssociation.h"
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "support/FileFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Every file and folder below Root with its content, for before-and-after
// comparisons. The program's own registry file is not the desktop's, and the
// desktop tool's cache of a folder that was there before is its own.
QMap<QString, QByteArray> Snapshot(const QString &Root)
{
    // A QMap keeps its keys sorted, so two snapshots compare equal whatever order the folder walk
    // returns the entries in.
    QMap<QString, QByteArray> Tree;
    QDirIterator It(Root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (It.hasNext()) {
        const QString Path = It.next();
        const QString Rel = QDir(Root).relativeFilePath(Path);
        // A skipped name also hides what lies below it, since the whole relative path is searched.
        // The leading slash limits the cache rule to subfolders: data/applications/mimeinfo.cache
        // is skipped, a mimeinfo.cache directly in Root is not.
        if (Rel.contains(QLatin1String("Plovance")) || Rel.endsWith(QLatin1String("/mimeinfo.cache")))
            continue;
        // Folders are recorded too, so an empty folder left behind makes the comparison fail just
        // as a leftover file does.
        Tree[Rel] = QFileInfo(Path).isDir() ? QByteArray("<dir>") : ReadFile(Path);
    }
    return Tree;
}

QString RunTool(const QString &Program, const QStringList &Args, int *Code = nullptr)
{
    QProcess P;
    // Messages on standard error land in the returned text, where callers search for them and
    // print them on failure.
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(Program, Args);
    P.waitForFinished(20000);
    // A crashed tool gives -1, so it can't be mistaken for exit code 0.
    if (Code)
        *Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    return QString::fromUtf8(P.readAll()).trimmed();
}

// Gives each test its own temporary home. The environment is process-wide and inherited by the
// tools that RunTool starts, so the code under test and xdg-mime look in the same folders. Neither
// the config nor the data folder is created here; a test that needs one makes it.
class Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Config()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Data()));
        // With a desktop named here, lookups could prefer that desktop's own mimeapps.list, and
        // the result would depend on the machine.
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override
    {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    QString Config() const { return Dir.path() + QStringLiteral("/config"); }
    QString Data() const { return Dir.path() + QStringLiteral("/data"); }

    QTemporaryDir Dir;
};

TEST(DesktopFiles, ExecArgumentsAreQuotedAsTheSpecificationSays)
{
    // Two layers of escaping add up. Inside double quotes a dollar sign gets one backslash, and
    // the desktop file's string escaping then doubles it, so a$b ends up with two backslashes
    // before the dollar. A single backslash becomes four by the same route. A percent sign is only
    // doubled, because it would otherwise start a field code. A path with a line break yields an
    // empty string.
    const struct
    {
        const char *Path;
        const char *Exec;
    } Rows[] = {
        {"/usr/bin/nimbrel", "/usr/bin/nimbrel"},
        {"/opt/My Apps/nimbrel", "\"/opt/My Apps/nimbrel\""},
        {"/opt/a$b/nimbrel", "\"/opt/a\\\\$b/nimbrel\""},
        {"/opt/say \"hi\"/n", "\"/opt/say \\\\\"hi\\\\\"/n\""},
        {"/opt/back\\slash/n", "\"/opt/back\\\\\\\\slash/n\""},
        {"/opt/100%/n", "/opt/100%%/n"},
        {"/opt/it's/n", "\"/opt/it's/n\""},
        {"/opt/line\nbreak", ""},
    };
    for (const auto &R : Rows)
        EXPECT_EQ(TDesktopFiles::ExecArgument(QString::fromUtf8(R.Path)), QString::fromUtf8(R.Exec)) << R.Path;
    // An apostrophe can't be escaped inside single quotes, so the quoting closes, adds an escaped
    // apostrophe and opens again. The $(x) stays literal text.
    EXPECT_EQ(TDesktopFiles::ShellQuote(QStringLiteral("it's $(x)")), QStringLiteral("'it'\\''s $(x)'"));
}

TEST_F(Desktop, AssociationAddsChecksAndRemovesOnlyItsOwn)
{
    // Somebody else's entries are there before and after.
    WriteFile(Data() + "/applications/other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=other\n");
    WriteFile(Config() + "/mimeapps.list", "[Default Applications]\ntext/plain=other.desktop;\n");
    const auto Before = Snapshot(Dir.path());

    TFileAssociation Assoc(QStringLiteral("/opt/My Apps/nimbrel"));
    EXPECT_FALSE(Assoc.IsAssociated());
    ASSERT_NO_THROW(Assoc.Add());
    EXPECT_TRUE(Assoc.IsAssociated());
    EXPECT_TRUE(ReadFile(Config() + "/mimeapps.list").contains("application/x-nimbrel-methods=nimbrel.desktop;"));
    EXPECT_TRUE(ReadFile(Config() + "/mimeapps.list").contains("text/plain=other.desktop;"));
    // Another program path is not this association.
    EXPECT_FALSE(TFileAssociation(QStringLiteral("/usr/bin/nimbrel")).IsAssociated());

    // A missing validator fails the test instead of skipping the check, but not fatally, so the
    // removal below is still tested.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        ADD_FAILURE() << "desktop-file-validate is missing (desktop-file-utils)";
    } else {
        int Code = -1;
        const QString Out = RunTool(QStringLiteral("desktop-file-validate"), {Assoc.DesktopEntryPath()}, &Code);
        EXPECT_EQ(Code, 0) << Out.toStdString();
        EXPECT_FALSE(Out.contains(QLatin1String("error"))) << Out.toStdString();
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        ADD_FAILURE() << "xdg-mime is missing (xdg-utils)";
    } else {
        EXPECT_EQ(
            RunTool(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/x-nimbrel-methods")}),
            QStringLiteral("nimbrel.desktop"));
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        // Lines in globs2 start with a weight, which this search leaves out.
        EXPECT_TRUE(ReadFile(Data() + "/mime/globs2").contains("application/x-nimbrel-methods:*.qorv"));
    }

    ASSERT_NO_THROW(Assoc.Remove());
    EXPECT_FALSE(Assoc.IsAssociated());
    // This also covers generated files such as mime/globs2: they were not there before, so they
    // have to be gone again.
    EXPECT_EQ(Snapshot(Dir.path()), Before);
}

TEST_F(Desktop, RegistrationsInEmptyHomesLeaveThemEmptyAgain)
{
    // Only the config folder exists beforehand, so the snapshot holds it as an empty folder.
    // Afterwards it must still be there, while a data folder created on the way must not.
    QDir().mkpath(Config());
    const auto Before = Snapshot(Dir.path());
    TFileAssociation Assoc(QStringLiteral("/usr/bin/nimbrel"));
    TContextMenu Menu(QStringLiteral("/usr/bin/qorvcm"));
    ASSERT_NO_THROW(Assoc.Add());
    EXPECT_TRUE(Menu.Register().isEmpty());
    EXPECT_TRUE(Menu.IsRegistered());
    EXPECT_TRUE(Assoc.IsAssociated());
    EXPECT_TRUE(Menu.Unregister().isEmpty());
    ASSERT_NO_THROW(Assoc.Remove());
    EXPECT_FALSE(Menu.IsRegistered());
    EXPECT_EQ(Snapshot(Dir.path()), Before);
}

TEST_F(Desktop, AFileOfTheSameNameThatIsNotOursIsLeftAlone)
{
    const QByteArray Foreign = "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n";
    WriteFile(Data() + "/applications/nimbrel.desktop", Foreign);
    TFileAssociation Assoc(QStringLiteral("/usr/bin/nimbrel"));
    // Both directions refuse with an exception, and the file keeps its content byte for byte.
    EXPECT_THROW(Assoc.Add(), ENimbrelException);
    EXPECT_THROW(Assoc.Remove(), ENimbrelException);
    EXPECT_EQ(ReadFile(Data() + "/applications/nimbrel.desktop"), Foreign);

    TContextMenu Menu(QStringLiteral("/usr/bin/qorvcm"));
    WriteFile(Menu.NemoPath(), "[Nemo Action]\nName=Mine\n");
    const QStringList Problems = Menu.Register();
    // Fatal on a wrong count, because the next line indexes the first entry.
    ASSERT_EQ(Problems.size(), 1);
    EXPECT_TRUE(Problems[0].contains(Menu.NemoPath()));
    EXPECT_EQ(ReadFile(Menu.NemoPath()), QByteArray("[Nemo Action]\nName=Mine\n"));
    EXPECT_FALSE(Menu.IsRegistered());
    // The menu reports problems in a list instead of throwing. One foreign file gives one entry
    // and doesn't stop the rest of the cleanup: the Dolphin file is gone afterwards.
    EXPECT_EQ(Menu.Unregister().size(), 1);
    EXPECT_FALSE(Exists(Menu.DolphinPath()));
    EXPECT_TRUE(Exists(Menu.NemoPath()));
}

TEST_F(Desktop, ActionsHandPathsOnAsArgumentsAndStoreTheProgramPath)
{
    // A sender in a folder whose name a shell would read.
    const QString Folder = Dir.path() + QStringLiteral("/it's $(x) & y");
    const QString Sender = Folder + QStringLiteral("/qorvcm");
    const QString Out = Dir.path() + QStringLiteral("/args.txt");
    WriteFile(Sender,
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > %1\n")
            .arg(TDesktopFiles::ShellQuote(Out))
            .toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(Sender).constData(), 0755), 0);

    TContextMenu Menu(Sender);
    EXPECT_TRUE(Menu.Register().isEmpty());
    EXPECT_FALSE(
        TRegistry::ReadString(QLatin1String(TRegistry::ProgramKey), QLatin1String(TRegistry::PathName)).isEmpty());
    // The script is started directly below, which needs the execute bit.
    EXPECT_EQ(QFileInfo(Menu.NautilusPath()).permissions() & QFileDevice::ExeUser, QFileDevice::ExeUser);
    EXPECT_TRUE(ReadFile(Menu.DolphinPath()).contains("Name=Add to Nimbrel"));
    EXPECT_TRUE(ReadFile(Menu.NemoPath()).contains("Comment=Add selected items to Nimbrel"));

    const QStringList Paths = {QStringLiteral("/a b/c.txt"), QStringLiteral("/it's"), QStringLiteral("/$(rm -rf x);&")};
    int Code = -1;
    // QProcess passes the list without a shell, so any splitting or expansion would come from the
    // script itself. Unquoted, "/a b/c.txt" would arrive as two arguments.
    RunTool(Menu.NautilusPath(), Paths, &Code);
    EXPECT_EQ(Code, 0);
    // join() puts line breaks only between the paths, so the one after the last is added by hand.
    EXPECT_EQ(QString::fromUtf8(ReadFile(Out)), Paths.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

}  // namespace
