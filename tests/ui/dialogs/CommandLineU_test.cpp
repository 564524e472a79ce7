// The command-line builder: composition, shell quoting, the saved script
// and the form's enablement.

#include "core/StuffPaths.h"
#include "platform/AtomicFile.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/CommandLineU.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Checks the command-line builder at three levels. Plain TCommandLineChoices values go through the
// static ComposeCommand and are compared with exact strings; a composed command goes through
// SaveScript and a real shell, with a stub program recording what arrives; and the TfrmCommandLine
// widgets are driven to see which fields are enabled and what Command returns. The shell run backs
// up the string comparisons, since it shows that the quoting survives actual parsing. PrintTo
// stands outside the unnamed namespace because gtest finds it through the namespace of QString,
// the global one.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

const QString Prog = QStringLiteral("/opt/n/qorvc");

struct TComposeCase
{
    const char *Name;
    // Receives a default-constructed TCommandLineChoices, so a case states just the fields that
    // differ from the defaults.
    std::function<void(TCommandLineChoices &)> Set;
    QString Expected;
};

// Runs the script with a stub qorvc beside it that writes its arguments,
// each ended by a zero byte, into "args".
QStringList RunScript(const QString &Folder, const QString &Script)
{
    QProcess P;
    // The stub writes to the relative name "args", so the working directory decides where the file
    // lands; it must be the same folder that is read below.
    P.setWorkingDirectory(Folder);
    P.start(QStringLiteral("/bin/sh"), {Script});
    P.waitForFinished(10000);
    QFile In(QDir(Folder).filePath(QStringLiteral("args")));
    // A script that never reached the stub leaves no file. The marker text then makes the caller's
    // comparison fail with a readable value, and removeLast is not reached.
    if (!In.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no args file>")};
    // The zero byte ends an argument rather than separating two, so two arguments "a" and "b"
    // split into "a", "b" and an empty piece. Dropping that last piece keeps a genuinely empty
    // argument distinguishable from the end of the data.
    QStringList Args = QString::fromUtf8(In.readAll()).split(QChar(0));
    Args.removeLast();
    return Args;
}

}  // namespace

TEST(CommandLineCompose, EdgeCases)
{
    const TComposeCase Cases[] = {
        {"defaults", [](TCommandLineChoices &) {}, Prog + " -t files -m rename"},
        {"path with a space is quoted",
            [](TCommandLineChoices &C) {
                C.Source = TCommandLineChoices::csPath;
                C.Path = "/home/a b";
            },
            Prog + " -t files -p '/home/a b' -m rename"},
        {"path without one is bare",
            [](TCommandLineChoices &C) {
                C.Source = TCommandLineChoices::csPath;
                C.Path = "/home/ab";
            },
            Prog + " -t files -p /home/ab -m rename"},
        {"path fields only with the path source",
            [](TCommandLineChoices &C) {
                // Source stays at its default here, so the path, the subfolder flag and the mask
                // are all filled in and must still leave no trace in the command.
                C.Path = "/x";
                C.AlsoAddSubs = true;
                C.ItemMask = "*.jpg";
            },
            Prog + " -t files -m rename"},
        {"reverse without an order adds nothing", [](TCommandLineChoices &C) { C.Reverse = true; },
            Prog + " -t files -m rename"},
        {"order and reverse",
            [](TCommandLineChoices &C) {
                C.ItemOrder = "filename";
                C.Reverse = true;
            },
            Prog + " -t files -o filename -od -m rename"},
        {"move without a destination", [](TCommandLineChoices &C) { C.BatchMode = 1; }, Prog + " -t files -m move"},
        {"copy with a destination, folders",
            [](TCommandLineChoices &C) {
                // BatchMode 2 gives "copy" and 1 gives "move", while the default gives "rename";
                // ItemType 1 turns "-t files" into "-t folders". The destination is written for
                // copy and move, but dropped for rename even when it is filled in.
                C.BatchMode = 2;
                C.ItemType = 1;
                C.DestinationFolder = "/d";
            },
            Prog + " -t folders -m copy -d /d"},
        {"destination ignored when renaming", [](TCommandLineChoices &C) { C.DestinationFolder = "/d"; },
            Prog + " -t files -m rename"},
        {"two lines make one -f value",
            [](TCommandLineChoices &C) {
                C.Source = TCommandLineChoices::csList;
                // Each line end becomes a semicolon, so the value is "/a/1.jpg;/a/2.jpg;" and
                // needs quotes because a bare semicolon would end the shell command.
                C.Items = "/a/1.jpg\n/a/2.jpg\n";
            },
            Prog + " -t files -f '/a/1.jpg;/a/2.jpg;' -m rename"},
        {"last line without a line end",
            [](TCommandLineChoices &C) {
                C.Source = TCommandLineChoices::csList;
                // A carriage return must not stick to the first path, and the unfinished last line
                // still gets its semicolon, so the result equals that of the previous case.
                C.Items = "/a/1.jpg\r\n/a/2.jpg";
            },
            Prog + " -t files -f '/a/1.jpg;/a/2.jpg;' -m rename"},
        {"subfolders once, without a value; masks",
            [](TCommandLineChoices &C) {
                C.Source = TCommandLineChoices::csPath;
                C.Path = "/p";
                C.AlsoAddSubs = true;
                C.ItemMask = "*.jpg";
                C.RegexItemMask = "^a.*$";
            },
            Prog + " -t files -p /p -s -msk '*.jpg' -r '^a.*$' -m rename"},
        {"file with items, method file and log",
            [](TCommandLineChoices &C) {
                // The options come out in a fixed order whatever the order of assignment: -e, -t,
                // the source, -m and finally -l.
                C.Source = TCommandLineChoices::csFile;
                C.FileContainingItems = "/l.txt";
                C.MethodListFile = "/m.qorv";
                C.LogFile = "/tmp/x.log";
            },
            Prog + " -e /m.qorv -t files -i /l.txt -m rename -l /tmp/x.log"},
        {"a quote inside a value", [](TCommandLineChoices &C) { C.LogFile = "it's"; },
            Prog + " -t files -m rename -l 'it'\\''s'"},
    };
    for (const TComposeCase &Case : Cases) {
        TCommandLineChoices C;
        Case.Set(C);
        EXPECT_EQ(TfrmCommandLine::ComposeCommand(C, Prog), Case.Expected) << Case.Name;
    }
    // The program path goes through the same quoting as the values; without it the shell would try
    // to run "/my".
    EXPECT_EQ(TfrmCommandLine::ComposeCommand({}, "/my progs/qorvc"), "'/my progs/qorvc' -t files -m rename");
}

TEST(CommandLineCompose, ItemOrderEntriesStartWithTheSortableColumns)
{
    const QStringList E = TfrmCommandLine::ItemOrderEntries();
    // Further entries may follow, so just the first seven are pinned by name and order, while the
    // loop checks the whole list for spaces.
    ASSERT_GE(E.size(), 7);
    EXPECT_EQ(
        E.mid(0, 7), (QStringList {"filename", "path", "extension", "createddate", "modifieddate", "index", "size"}));
    for (const QString &S : E)
        EXPECT_FALSE(S.contains(' ')) << S.toStdString();
}

TEST(CommandLineScript, HostileValuesArriveUnchanged)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // The space in the folder name forces the script to quote the path of the program it starts.
    const QString Folder = Dir.path() + "/prog dir";
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Stub = Folder + "/qorvc";
    // SaveScript adds the "#!/bin/sh" line and makes the file executable, which lets the second
    // script start this stub like a real program.
    TfrmCommandLine::SaveScript(Stub, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > args");

    TCommandLineChoices C;
    // Holds both kinds of quote and a command substitution. If the quoting let the shell expand
    // it, touch would create "pwned" in the working directory, which the end of the test looks
    // for.
    C.MethodListFile = "it's \"q\" $(touch pwned).qorv";
    C.Source = TCommandLineChoices::csList;
    C.Items = "/a;b/1.jpg\n/c & d/`touch pwned2`\n";
    C.ItemOrder = "file$name";
    C.BatchMode = 1;
    C.DestinationFolder = "/dest; rm -rf x";
    C.LogFile = "$HOME\\log & |";
    const QString Script = Folder + "/run.sh";
    TfrmCommandLine::SaveScript(Script, TfrmCommandLine::ComposeCommand(C, Stub));

    struct stat St
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(Script).constData(), &St), 0);
    // The mask 07777 removes the file type from st_mode but keeps the special bits, so the mode
    // has to be exactly 0755.
    EXPECT_EQ(St.st_mode & 07777, 0755u);
    QFile In(Script);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    EXPECT_EQ(In.readLine(), "#!/bin/sh\n");
    In.close();
    // With -n the shell parses the script without running it, so a quoting mistake that breaks the
    // syntax is reported separately from wrong arguments.
    EXPECT_EQ(QProcess::execute("/bin/sh", {"-n", Script}), 0);

    const QStringList Args = RunScript(Folder, Script);
    EXPECT_EQ(Args,
        (QStringList {"-e", C.MethodListFile, "-t", "files", "-f", "/a;b/1.jpg;/c & d/`touch pwned2`;", "-o",
            "file$name", "-m", "move", "-d", C.DestinationFolder, "-l", C.LogFile}));
    EXPECT_FALSE(QFile::exists(Folder + "/pwned"));
    EXPECT_FALSE(QFile::exists(Folder + "/pwned2"));
}

TEST(CommandLineScript, SavingOverAnUnwritableFolderKeepsTheOldFile)
{
    QTemporaryDir Dir;
    const QString Target = Dir.filePath("x.sh");
    TfrmCommandLine::SaveScript(Target, "old");
    // The parent folder "missing" does not exist, so the write has to throw instead of failing
    // silently; the earlier script beside it must keep its content.
    EXPECT_THROW(TfrmCommandLine::SaveScript(Dir.filePath("missing/y.sh"), "new"), ENimbrelException);
    QFile In(Target);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    EXPECT_EQ(In.readAll(), "#!/bin/sh\nold\n");
}

TEST(CommandLineForm, EnablementCommandAndSave)
{
    QTemporaryDir Dir;
    // ConsoleProgramPath resolves inside this folder, which makes the expected commands below
    // predictable.
    SetProgramFolderOverride(Dir.path());
    TfrmCommandLine F;
    F.show();
    // No source is chosen at first, hence the command has no -p, -f or -i and the fields belonging
    // to a source are disabled.
    EXPECT_FALSE(
        F.rbItemsFromPath->isChecked() || F.rbListOfItems->isChecked() || F.rbFileContainingItems->isChecked());
    EXPECT_EQ(F.Command(), TfrmCommandLine::ConsoleProgramPath() + " -t files -m rename");
    EXPECT_TRUE(F.Command().startsWith(QDir(Dir.path()).filePath("qorvc")));
    EXPECT_FALSE(F.edtPath->isEnabled());
    EXPECT_FALSE(F.edtItems->isEnabled());
    EXPECT_FALSE(F.edtDestinationFolder->isEnabled());

    F.rbItemsFromPath->setChecked(true);
    EXPECT_TRUE(F.edtPath->isEnabled());
    EXPECT_TRUE(F.chkAlsoAddSubs->isEnabled());
    F.edtPath->setText("/p q");
    F.chkAlsoAddSubs->setChecked(true);
    F.cbBatchMode->setCurrentIndex(2);
    EXPECT_TRUE(F.edtDestinationFolder->isEnabled());
    F.edtDestinationFolder->setText("/d");
    EXPECT_EQ(F.Command(), TfrmCommandLine::ConsoleProgramPath() + " -t files -p '/p q' -s -m copy -d /d");
    F.rbListOfItems->setChecked(true);
    EXPECT_FALSE(F.edtPath->isEnabled());
    EXPECT_TRUE(F.edtItems->isEnabled());

    F.btnCopyCommand->click();
    EXPECT_EQ(QApplication::clipboard()->text(), F.Command());

    const QString Target = Dir.filePath("cmd");
    TModalWatcher Watcher;
    // The click below opens a modal dialog and returns once it has closed, so the handler must be
    // in place beforehand. The accept call is queued to run after the handler has returned to the
    // dialog's event loop.
    Watcher.OnDialog = [&](QWidget *W) {
        auto *D = qobject_cast<QFileDialog *>(W);
        ASSERT_NE(D, nullptr);
        EXPECT_EQ(D->windowTitle(), "Save batch file");
        D->selectFile(Target);
        QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
    };
    F.btnSaveToBatFile->click();
    // The name was chosen as "cmd" without a suffix, so finding "cmd.sh" shows that the suffix is
    // added on saving.
    QFile In(Target + ".sh");
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(In.readAll()), "#!/bin/sh\n" + F.Command() + "\n");
    EXPECT_TRUE(Watcher.Messages.isEmpty());
    SetProgramFolderOverride(QString());
}
