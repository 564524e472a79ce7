// Covers ui/helpers/WindowTexts with the windows of ui/main: built in the chosen language, retranslated on a switch.
#include "core/LangTranslator.h"
#include "core/StuffPaths.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/helpers/column.h"
#include "ui/main/AddFolderChoiceU.h"
#include "ui/main/MainU.h"
#include "ui/main/ProgressAddU.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this printer by argument-dependent lookup, so it stays in the global namespace
// beside QString; inside the unnamed namespace below, a failed EXPECT_EQ would not pick it up.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// The entry with the empty msgid is the catalogue header; its charset tells msgfmt how to read the
// umlaut. "Start batch" stands here without "(F9)", although the tests expect "Stapel starten
// (F9)", so the shortcut has to be added outside the translated text.
const char *const GermanPo = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgid "Start batch"
msgstr "Stapel starten"

msgid "Renaming methods"
msgstr "Umbenennungsmethoden"

msgid "Add folder"
msgstr "Ordner hinzufügen"

msgid "Cancel"
msgstr "Abbrechen"

msgid "Please Wait"
msgstr "Bitte warten"
)";

// Searches by object name, because the button's text is the very thing that changes with the
// language.
QPushButton *Start(TQorvMain &W)
{
    return W.findChild<QPushButton *>(QStringLiteral("btnStartBatch"));
}

// Language changes reach the windows through posted events.
template <class F> void WaitFor(F Done)
{
    // qWaitFor handles events while it polls and returns as soon as Done holds. Its result is
    // dropped on purpose: after 5 seconds the EXPECT that follows fails and prints the actual
    // text.
    QTest::qWaitFor(Done, 5000);
}

class WindowLanguage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("msgfmt")).isEmpty())
            GTEST_SKIP() << "msgfmt is not installed";
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        OldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        QDir().mkpath(Root.filePath("runtime"));
        // The XDG rules want a runtime folder that only its owner can access, and Qt checks the
        // permissions.
        QFile::setPermissions(Root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", Root.filePath("runtime").toUtf8());
        ClearDataFolderCache();

        // A small catalogue in the program folder's "Lang".
        const QString Lang = Root.filePath("prog/Lang/");
        QDir().mkpath(Lang);
        QFile Po(Root.filePath("de.po"));
        ASSERT_TRUE(Po.open(QIODevice::WriteOnly));
        Po.write(GermanPo);
        // Closing flushes the text to disk before msgfmt, a separate process, reads the file.
        Po.close();
        QProcess P;
        P.start(QStringLiteral("msgfmt"), {QStringLiteral("-o"), Lang + "de.mo", Po.fileName()});
        ASSERT_TRUE(P.waitForFinished(30000) && P.exitCode() == 0);
        // The override names the folder above "Lang", not "Lang" itself.
        SetProgramFolderOverride(Root.filePath("prog/"));

        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
        Config().MainCheckForUpdates = false;
        LoadConfigColumns();
        TLang::Reset();
        TLangTranslator::Install();   // as the program does at start
    }
    // The environment and the folder override hold for the whole process. They are put back here
    // because Root deletes its folder when the fixture is destroyed, right after this.
    void TearDown() override
    {
        TLang::Reset();
        SetProgramFolderOverride(QString());
        qputenv("XDG_CONFIG_HOME", OldConfig);
        qputenv("XDG_RUNTIME_DIR", OldRuntime);
        ClearDataFolderCache();
    }

    QTemporaryDir Root;
    QByteArray OldConfig, OldRuntime;
};

TEST_F(WindowLanguage, OpenWindowsFollowASwitchOfLanguage)
{
    // The dialogs below take W as owner and are declared after it, so they are destroyed first. In
    // the reverse order a parent would delete children that live on the stack.
    TQorvMain W;
    W.SetSaveOnDestroy(false);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    TfrmAddFolderChoice Choice(&W);
    Choice.show();
    bool Cancel = false;
    TProgressAdd Progress(&W, &Cancel);
    EXPECT_EQ(Start(W)->text(), QStringLiteral("Start batch (F9)"));
    EXPECT_EQ(Choice.windowTitle(), QStringLiteral("Add folder"));

    ASSERT_TRUE(TLang::SetLanguage(QStringLiteral("de")));
    // Each window gets its own wait, since one may already be translated while another still has
    // its event pending.
    WaitFor([&] { return Start(W)->text() == QStringLiteral("Stapel starten (F9)"); });
    EXPECT_EQ(Start(W)->text(), QStringLiteral("Stapel starten (F9)"));
    WaitFor([&] { return Choice.windowTitle() == QString::fromUtf8("Ordner hinzufügen"); });
    EXPECT_EQ(Choice.windowTitle(), QString::fromUtf8("Ordner hinzufügen"));
    EXPECT_EQ(Choice.btnCancel->text(), QStringLiteral("Abbrechen"));
    WaitFor([&] { return Progress.windowTitle() == QStringLiteral("Bitte warten"); });
    EXPECT_EQ(Progress.windowTitle(), QStringLiteral("Bitte warten"));

    // And back, with the shortcut shown once.
    ASSERT_TRUE(TLang::SetLanguage(QStringLiteral("en")));
    // A window that looked up its displayed German text, not the original, would find no entry and
    // fail here.
    WaitFor([&] { return Start(W)->text() == QStringLiteral("Start batch (F9)"); });
    EXPECT_EQ(Start(W)->text(), QStringLiteral("Start batch (F9)"));
    WaitFor([&] { return Choice.windowTitle() == QStringLiteral("Add folder"); });
    EXPECT_EQ(Choice.windowTitle(), QStringLiteral("Add folder"));
    EXPECT_EQ(Choice.btnCancel->text(), QStringLiteral("Cancel"));
}

TEST_F(WindowLanguage, TheMainWindowIsBuiltInTheChosenLanguage)
{
    // Set before a window exists and without SetLanguage, so the texts must be right as soon as
    // the constructor returns; hence no wait below.
    Config().Language = QStringLiteral("de");
    TQorvMain W;
    W.SetSaveOnDestroy(false);
    EXPECT_EQ(Start(W)->text(), QStringLiteral("Stapel starten (F9)"));
    TfrmAddFolderChoice Choice(&W);
    EXPECT_EQ(Choice.windowTitle(), QString::fromUtf8("Ordner hinzufügen"));
}

} // namespace
