// The settings dialog: every control round-trips its key, Default, Cancel,
// the two announcements, the settings folder and clearing the settings.

#include "core/ContextMenu.h"
#include "core/FileAssociation.h"
#include "core/StuffPaths.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "platform/IniFile.h"
#include "support/ModalWatcher.h"
#include "ui/dialogs/SettingsU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <set>

// Lets GoogleTest print a QString as readable text when a comparison fails. It stands outside the
// unnamed namespace because the lookup goes through the namespace of the argument type, which for
// QString is the global one.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

using nlohmann::ordered_json;

// The value a control shows, as one text for every kind of control.
QString Shown(QWidget *W)
{
    if (auto *C = qobject_cast<QCheckBox *>(W))
        return C->isChecked() ? "checked" : "unchecked";
    // The index is used rather than the text, so the result does not depend on the language of the
    // entries.
    if (auto *B = qobject_cast<QComboBox *>(W))
        return QString::number(B->currentIndex());
    if (auto *S = qobject_cast<QSpinBox *>(W))
        return QString::number(S->value());
    if (auto *E = qobject_cast<QLineEdit *>(W))
        return E->text();
    // Also the answer for a null pointer, as each cast above then fails. In the round trip test
    // such a control cannot pass: it shows "?" before and after the change, and the two must
    // differ.
    return "?";
}

// One setting seen from both ends: how a user changes the control, and what the settings file must
// contain after OK.
struct TRow
{
    // The object name, by which the control is looked up in the dialog.
    const char *Control;
    std::function<void(QWidget *)> Change;
    const char *Key;
    // Typed JSON, so the kind of value counts as well: "30000" typed into an edit must arrive as a
    // number. It need not resemble the control's index either: entry 5 of cbAddFilesAtEnd is
    // stored as 100.
    ordered_json Stored;
};

// Flips whatever state it finds, so the stored value in a row is right only if the control starts
// at its default. The cast is not checked here or in the three helpers below; a row must name a
// control of the matching class.
std::function<void(QWidget *)> Toggle()
{
    return [](QWidget *W) { qobject_cast<QCheckBox *>(W)->toggle(); };
}
std::function<void(QWidget *)> Pick(int Index)
{
    return [Index](QWidget *W) { qobject_cast<QComboBox *>(W)->setCurrentIndex(Index); };
}
// Keeps only the pointer, so the text has to outlive the returned function, as a string literal
// does.
std::function<void(QWidget *)> Type(const char *Text)
{
    return [Text](QWidget *W) { qobject_cast<QLineEdit *>(W)->setText(QString::fromUtf8(Text)); };
}
std::function<void(QWidget *)> Spin(int Value)
{
    return [Value](QWidget *W) { qobject_cast<QSpinBox *>(W)->setValue(Value); };
}

// One change per bound control, away from its default, and what the file then holds.
const std::vector<TRow> &Rows()
{
    static const std::vector<TRow> R = {
        {"cbLanguage",
            [](QWidget *W) {
                auto *B = qobject_cast<QComboBox *>(W);
                // Searched by language code, since the position depends on which languages are
                // installed. Without a German catalogue findData gives -1, so tests leave this row
                // out when HasGerman is false.
                B->setCurrentIndex(B->findData("de"));
            },
            "language", "de"},
        {"chkShowGrid", Toggle(), "main.list.grid", true},
        {"chkShowHelpGettingStarted", Toggle(), "main.helpgettingstarted", false},
        {"mniCheckForUpdatesAtStart", Toggle(), "main.checkforupdates", false},
        {"chkShowMethodButtonBar", Toggle(), "main.methodquickadd", false},
        {"chkStartButtonLeft", Toggle(), "main.startbuttonleft", true},
        {"chkDragDropSort", Toggle(), "main.dragdrop.sort", false},
        {"cbMenuPosition", Pick(1), "main.menu.position", "list"},
        {"cbMenuSizing", Pick(2), "main.menu.sizing", "normal"},
        {"chkMenuGroupNames", Toggle(), "main.menu.groupnames", false},
        {"cbColorMode", Pick(1), "colormode", "dark"},
        {"chkGridStripes", Toggle(), "main.list.stripes", true},
        {"cbMethodDescription", Pick(2), "main.methoddescription", "never"},
        {"edtWordSeparator", Type(" -_"), "rename.wordseparator", " -_"},
        {"edtReplaceWith", Type("+"), "rename.replacechar", "+"},
        {"cbAddFilesAtEnd", Pick(5), "main.addfilesafterbatch", 100},
        {"chkCheckedAffectsIncNr", Toggle(), "rename.incnr.skipunchecked", true},
        {"chkUseZeroPadding", Toggle(), "rename.incnr.zeropadding", false},
        {"edtTitleCaseExceptions", Type("of;the"), "rename.titlecaseexceptions", "of;the"},
        {"edtItemLimit", Type("30000"), "main.list.limit", 30000},
        {"chkSkipPreRenaming", Toggle(), "main.skipprerenaming", true},
        {"chkExtensionChangeWarning", Toggle(), "main.extensionchangewarning", false},
        {"cbEXIFFieldForImageDate", Pick(4), "image.datefield", "modifydate"},
        {"chkDontAnalyzeImage", Toggle(), "image.dontanalyze", true},
        {"chkDontAnalyzeMusic", Toggle(), "music.dontanalyze", true},
        {"chkDontAnalyzeVideo", Toggle(), "video.dontanalyze", true},
        {"chkDontAnalyzeDocument", Toggle(), "document.dontanalyze", true},
        {"edtGpsPopulationMinimum", Type("5000"), "image.gps.population.min", 5000},
        {"edtTabIndentSize", Spin(4), "script.editor.tabsize", 4},
        {"edtEditorFontSize", Spin(14), "script.editor.fontsize", 14},
        {"chkScrollPastEndOfLine", Toggle(), "script.editor.scrollpasteol", false},
    };
    // Built on the first call and shared by the tests after that.
    return R;
}

// Gives each test a temporary home of its own, with a configuration folder and a program folder,
// so that the dialog can save, copy and switch folders without touching the settings of the person
// running the tests.
class SettingsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        // The base folder for per-user configuration on Linux desktops; the old value is kept for
        // TearDown.
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        Prog = Root.filePath("prog/");
        QDir().mkpath(Prog + "Lang");
        // The program folder is where the tests place the translations and the "globalsettings"
        // file.
        SetProgramFolderOverride(Prog);
        // The German translation is compiled on the spot from a catalogue with a single message.
        // If msgfmt is not installed, de.mo is never made and the parts that need German are
        // skipped instead of failing.
        if (!QStandardPaths::findExecutable("msgfmt").isEmpty()) {
            QFile Po(Root.filePath("de.po"));
            ASSERT_TRUE(Po.open(QIODevice::WriteOnly));
            Po.write("msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                     "msgid \"Settings\"\nmsgstr \"Einstellungen\"\n");
            // Closed before msgfmt starts, so that everything written is in the file when the
            // other process reads it.
            Po.close();
            QProcess P;
            P.start("msgfmt", {"-o", Prog + "Lang/de.mo", Po.fileName()});
            ASSERT_TRUE(P.waitForFinished(30000) && P.exitCode() == 0);
        }
        // Done once the catalogue is in place, so that no language state from an earlier test
        // carries over.
        TLang::Reset();
        Reset();
    }
    void TearDown() override
    {
        TLang::Reset();
        SetProgramFolderOverride(QString());
        qputenv("XDG_CONFIG_HOME", OldConfig);
        // Comes last: the path of the data folder is remembered, and it must be worked out again
        // from the restored environment and program folder, not from the temporary ones.
        ClearDataFolderCache();
    }
    // Defaults in memory and on disk.
    void Reset()
    {
        Config().SetDefaults();
        // Fixed rather than left to the defaults, so that the tests start from the same language
        // everywhere.
        Config().Language = "en";
        Config().Save();
    }
    // Reads the file, not the configuration in memory, so a value that was set but never saved
    // shows up as an error.
    static ordered_json Stored()
    {
        QFile F(GetAppPath(apConfigJson));
        EXPECT_TRUE(F.open(QIODevice::ReadOnly));
        return ordered_json::parse(F.readAll().toStdString());
    }
    // The raw contents, for proving that a file was not touched at all; a comparison of parsed
    // values would miss a rewrite with the same settings. A file that cannot be opened gives an
    // empty array.
    static QByteArray Bytes()
    {
        QFile F(GetAppPath(apConfigJson));
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    // A missing control is reported but does not end the test, so the caller gets a null pointer
    // and must check it before use.
    static QWidget *Control(TSettings &D, const char *Name)
    {
        auto *W = D.findChild<QWidget *>(Name);
        EXPECT_TRUE(W) << Name;
        return W;
    }
    bool HasGerman() const { return QFile::exists(Prog + "Lang/de.mo"); }

    // Removes the whole folder when the fixture is destroyed.
    QTemporaryDir Root;
    // Ends with a slash, so names are appended to it directly.
    QString Prog;
    QByteArray OldConfig;
};

TEST_F(SettingsDialog, EveryEditableControlIsBoundToAKeyOfTheTable)
{
    TSettings D(nullptr);
    // Compared as whole sets, so the test fails both for a bound control without a row and for a
    // row whose control is no longer bound. Adding a setting to the dialog means adding a row too.
    std::set<QString> Bound, InRows;
    for (const TSettings::TBinding &B : D.Bindings()) {
        Bound.insert(B.Control->objectName());
        EXPECT_TRUE(FindConfigField(QString::fromLatin1(B.Key))) << B.Key;
    }
    for (const TRow &R : Rows())
        InRows.insert(R.Control);
    EXPECT_EQ(Bound, InRows);
    // Every input control of the pages is bound, except the two of the desktop integration.
    for (QWidget *W : D.PageControl1->findChildren<QWidget *>()) {
        const bool Input = qobject_cast<QCheckBox *>(W) || qobject_cast<QComboBox *>(W) || qobject_cast<QSpinBox *>(W)
            || qobject_cast<QLineEdit *>(W);
        // Skips the parts Qt builds into its own widgets, such as the line edit inside a spin box,
        // which carries a name beginning with "qt_".
        if (!Input || W->objectName().isEmpty() || W->objectName().startsWith("qt_"))
            continue;
        // These two show registrations with the desktop, not keys of the settings file; they have
        // a test of their own.
        if (W == D.chkExplorerContextMenu || W == D.chkQorvFileAssociation)
            continue;
        EXPECT_TRUE(Bound.count(W->objectName())) << W->objectName().toStdString();
    }
}

TEST_F(SettingsDialog, EveryControlRoundTripsItsKey)
{
    for (const TRow &R : Rows()) {
        if (QByteArray(R.Key) == "language" && !HasGerman())
            continue;
        SCOPED_TRACE(R.Control);
        // Puts back the defaults that the previous row changed; the toggles depend on that.
        Reset();
        QString Expected;
        {
            // Answers the message boxes that OK can raise, for example after a change of language
            // or colour mode; an unanswered modal box would block the test.
            TModalWatcher Watcher(QMessageBox::Ok);
            TSettings D(nullptr);
            QWidget *W = Control(D, R.Control);
            ASSERT_TRUE(W);
            const QString Before = Shown(W);
            R.Change(W);
            Expected = Shown(W);
            // Guards the test itself: a change that changes nothing would make the comparisons
            // below pass without proving anything.
            ASSERT_NE(Before, Expected);
            D.btnOK->click();
            EXPECT_EQ(D.result(), QDialog::Accepted);
        }
        // The keys are flat: "main.list.grid" is one name with dots in it, not a path through
        // nested objects. A key missing from the file reads as null and fails the comparison.
        EXPECT_EQ(Stored()[R.Key], R.Stored);
        // Read back from the file into a new dialog.
        Config().SetDefaults();
        // Memory was put back to defaults just before, so the changed value can only come from the
        // file.
        ASSERT_TRUE(Config().Load());
        TSettings Again(nullptr);
        EXPECT_EQ(Shown(Control(Again, R.Control)), Expected);
    }
}

TEST_F(SettingsDialog, DefaultRestoresEveryDefaultAndCancelWritesNothing)
{
    // Every control changed and stored.
    {
        TModalWatcher Watcher(QMessageBox::Ok);
        TSettings D(nullptr);
        for (const TRow &R : Rows())
            if (QByteArray(R.Key) != "language" || HasGerman())
                R.Change(Control(D, R.Control));
        D.btnOK->click();
    }
    // Taken while every setting differs from its default, so a stray write of defaults is bound to
    // alter the bytes.
    const QByteArray Changed = Bytes();

    // Cancel after more changes and after Default: the file stays as it was.
    {
        // Yes confirms the question that Default asks.
        TModalWatcher Watcher(QMessageBox::Yes);
        TSettings D(nullptr);
        D.chkShowGrid->toggle();
        D.edtItemLimit->setText("99999");
        // Default only refills the controls. Nothing is stored until OK, which is why Cancel can
        // still undo it.
        D.btnSetDefault->click();
        D.btnCancel->click();
        EXPECT_EQ(D.result(), QDialog::Rejected);
    }
    EXPECT_EQ(Bytes(), Changed);

    // Default shows what a dialog over fresh settings shows; OK stores those defaults.
    QStringList Defaults;
    {
        // A configuration of its own, separate from the shared one, which at this point holds the
        // changed values.
        TConfig Fresh;
        TSettings D(nullptr);
        D.LoadSettingsToControls(Fresh);
        for (const TRow &R : Rows())
            Defaults << Shown(Control(D, R.Control));
    }
    {
        TModalWatcher Watcher(QMessageBox::Yes);
        TSettings D(nullptr);
        D.btnSetDefault->click();
        QStringList Now;
        for (const TRow &R : Rows())
            Now << Shown(Control(D, R.Control));
        // The dialog opened on the changed values, so equality shows that Default reset each
        // control that has a row.
        EXPECT_EQ(Now, Defaults);
        D.btnOK->click();
    }
    const ordered_json File = Stored();
    ordered_json Expected = ordered_json::object();
    TConfig Fresh;
    // The expected values come from the table of settings fields, each writing its own default, so
    // the defaults are not listed a second time here.
    for (const TRow &R : Rows())
        FindConfigField(QString::fromLatin1(R.Key))->Write(Fresh, Expected);
    // Language and colour mode are stated outright instead of being taken from the fresh
    // configuration: "en" and "auto" are what the dialog has to store for them.
    Expected["language"] = "en";
    Expected["colormode"] = "auto";
    for (const TRow &R : Rows())
        EXPECT_EQ(File[R.Key], Expected[R.Key]) << R.Key;
}

TEST_F(SettingsDialog, NoAnswerToDefaultKeepsTheControls)
{
    TModalWatcher Watcher(QMessageBox::No);
    TSettings D(nullptr);
    // Differs from the default, so the box would be cleared if No were taken for a yes.
    D.chkShowGrid->setChecked(true);
    D.btnSetDefault->click();
    EXPECT_TRUE(D.chkShowGrid->isChecked());
    // Comparing the whole list also makes sure that the question was asked exactly once.
    EXPECT_EQ(Watcher.Messages, QStringList {LangText("msg_info_revertchanges")});
}

TEST_F(SettingsDialog, StoredValuesSelectTheirEntries)
{
    struct TCase
    {
        const char *Key;
        ordered_json Value;
        const char *Control;
        int Index;
    };
    // Unknown values fall back to an entry instead of leaving the box empty. That is mostly the
    // first one: 42 is no choice for adding files and selects 0, while 100 selects 5. Menu sizing
    // differs, as "huge" selects entry 1.
    const TCase Cases[] = {
        {"main.menu.position", "list", "cbMenuPosition", 1},
        {"main.menu.position", "top", "cbMenuPosition", 2},
        {"main.menu.position", "elsewhere", "cbMenuPosition", 0},
        {"main.menu.sizing", "supercompact", "cbMenuSizing", 0},
        {"main.menu.sizing", "huge", "cbMenuSizing", 1},  // read as "compact"
        {"main.addfilesafterbatch", 3, "cbAddFilesAtEnd", 3},
        {"main.addfilesafterbatch", 100, "cbAddFilesAtEnd", 5},
        {"main.addfilesafterbatch", 42, "cbAddFilesAtEnd", 0},
        {"colormode", "light", "cbColorMode", 2},
        {"colormode", "", "cbColorMode", 0},
        {"image.datefield", "gpsdatetime", "cbEXIFFieldForImageDate", 3},
        {"image.datefield", "nonsense", "cbEXIFFieldForImageDate", 0},
        {"main.methoddescription", "always", "cbMethodDescription", 1},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(std::string(C.Key) + " " + C.Value.dump());
        // Starts from the present file, so the changes of earlier rows pile up. The check after
        // the loop builds on this: the last position written is "elsewhere", and it is still
        // there.
        ordered_json Doc = Stored();
        Doc[C.Key] = C.Value;
        QFile F(GetAppPath(apConfigJson));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(QByteArray::fromStdString(Doc.dump(2)));
        // Closed so that the text has reached the file before Load reads it.
        F.close();
        Config().SetDefaults();
        ASSERT_TRUE(Config().Load());
        TSettings D(nullptr);
        EXPECT_EQ(qobject_cast<QComboBox *>(Control(D, C.Control))->currentIndex(), C.Index);
    }
    // Any position but "list" and "top" is stored as "auto" on OK.
    TModalWatcher Watcher;
    TSettings D(nullptr);
    D.btnOK->click();
    // Opening on "elsewhere" selected entry 0, and OK stores what that entry stands for, not the
    // unknown text it was read from.
    EXPECT_EQ(Stored()["main.menu.position"], "auto");
}

TEST_F(SettingsDialog, TextThatIsNoNumberKeepsTheStoredValueAndTheLimitFallsBack)
{
    // Both values are set away from their usual ones, so keeping the stored value can be told from
    // falling back to a default.
    Config().ImageGpsPopulationMin = 7000;
    Config().MainListLimit = 40000;
    Config().Save();
    TModalWatcher Watcher;
    TSettings D(nullptr);
    // The validators refuse letters as they are typed.
    EXPECT_FALSE(D.edtItemLimit->validator() == nullptr);
    // Setting text from code bypasses the validator, which lets the test reach the empty state a
    // user gets by clearing the field.
    D.edtItemLimit->setText("");
    D.edtGpsPopulationMinimum->setText("");
    D.btnOK->click();
    // The two fields treat empty text differently: the limit goes to 25000 although 40000 was
    // stored, while the population keeps its 7000.
    EXPECT_EQ(Stored()["main.list.limit"], 25000);
    EXPECT_EQ(Stored()["image.gps.population.min"], 7000);
}

TEST_F(SettingsDialog, SuperCompactDisablesTheGroupNames)
{
    TSettings D(nullptr);
    // Entry 0 is "supercompact" and entry 1 "compact". The box must react to the choice at once,
    // without OK, and in both directions.
    D.cbMenuSizing->setCurrentIndex(0);
    EXPECT_FALSE(D.chkMenuGroupNames->isEnabled());
    D.cbMenuSizing->setCurrentIndex(1);
    EXPECT_TRUE(D.chkMenuGroupNames->isEnabled());
}

TEST_F(SettingsDialog, LanguageAndColourModeAreAnnouncedInThatOrder)
{
    // Without the catalogue there is no "de" entry to switch to.
    if (!HasGerman())
        GTEST_SKIP() << "msgfmt is not installed";
    {
        TModalWatcher Watcher;
        TSettings D(nullptr);
        // Selects "light". Only the colour mode changes here, so only that message may appear.
        D.cbColorMode->setCurrentIndex(2);
        D.btnOK->click();
        EXPECT_EQ(Watcher.Messages, QStringList {LangText("msg_info_colormodechange")});
    }
    {
        TModalWatcher Watcher;
        TSettings D(nullptr);
        // The block above saved "light", so "dark" is a change again. It is made before the
        // language on purpose: the messages must come in their fixed order, not in the order of
        // the edits.
        D.cbColorMode->setCurrentIndex(1);
        D.cbLanguage->setCurrentIndex(D.cbLanguage->findData("de"));
        D.btnOK->click();
        EXPECT_EQ(Watcher.Messages,
            (QStringList {LangText("msg_info_languagechange"), LangText("msg_info_colormodechange")}));
    }
    // Nothing changed: nothing said.
    TModalWatcher Watcher;
    // Opens on the saved German and dark settings, which shows that the messages depend on a
    // change and not on values that differ from the defaults.
    TSettings D(nullptr);
    D.btnOK->click();
    EXPECT_TRUE(Watcher.Messages.isEmpty());
}

TEST_F(SettingsDialog, DesktopIntegrationBoxesShowAndChangeTheRegistrations)
{
    // Desktop registrations are kept under the per-user data folder, so they land in the temporary
    // one here.
    qputenv("XDG_DATA_HOME", Root.filePath("data").toUtf8());
    {
        TSettings D(nullptr);
        EXPECT_FALSE(D.chkExplorerContextMenu->isChecked());
        EXPECT_FALSE(D.chkQorvFileAssociation->isChecked());
        D.chkExplorerContextMenu->setChecked(true);
        D.chkQorvFileAssociation->setChecked(true);
        // The registrations are made only now; ticking the boxes alone does not do it.
        D.btnOK->click();
    }
    // Asked through new objects, so the answer reflects what is registered and not the state of
    // the dialog.
    EXPECT_TRUE(TContextMenu().IsRegistered());
    EXPECT_TRUE(TFileAssociation().IsAssociated());
    {
        // The boxes are filled from the registrations found, and clearing them has to remove those
        // again.
        TSettings D(nullptr);
        EXPECT_TRUE(D.chkExplorerContextMenu->isChecked());
        EXPECT_TRUE(D.chkQorvFileAssociation->isChecked());
        D.chkExplorerContextMenu->setChecked(false);
        D.chkQorvFileAssociation->setChecked(false);
        D.btnOK->click();
    }
    EXPECT_FALSE(TContextMenu().IsRegistered());
    EXPECT_FALSE(TFileAssociation().IsAssociated());
    // A box left as found touches nothing: a stranger's file in the way stays unreported.
    {
        TModalWatcher Watcher;
        TSettings D(nullptr);
        D.btnOK->click();
        EXPECT_TRUE(Watcher.Messages.isEmpty());
    }
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(SettingsDialog, WithoutTheGlobalSettingsFileTheFolderChoiceIsHidden)
{
    // The condition of the whole test: this file in the program folder is what makes the choice of
    // folder available.
    ASSERT_FALSE(QFile::exists(Prog + "globalsettings"));
    TSettings D(nullptr);
    EXPECT_TRUE(D.rbPersonalFolder->isHidden());
    EXPECT_TRUE(D.rbProgramFolder->isHidden());
    EXPECT_FALSE(D.btnOpenSettingsFolder->isHidden());
    QStringList Opened;
    // Takes the place of opening a file manager and records the folder that was asked for.
    D.OnOpenFolder = [&](const QString &F) { Opened << F; };
    D.btnOpenSettingsFolder->click();
    // Location 0 is the personal folder.
    EXPECT_EQ(Opened, QStringList {GetDataFolderForLocation(0)});
}

TEST_F(SettingsDialog, SwitchingToTheProgramFolderCopiesTheSettingsFirst)
{
    {
        // Creates the file that brings up the folder choice, with the personal folder as the
        // current one.
        TIniFile Ini;
        Ini.WriteInteger("globalsettings", "location", 0);
        ASSERT_TRUE(Ini.SaveToFile(Prog + "globalsettings"));
    }
    // The remembered path must go before Save, so that the location is read from the new file and
    // config.json is written where that file points.
    ClearDataFolderCache();
    Config().Save();
    // Kept now, because after OK the same call returns the new folder.
    const QString Old = GetAppPath(apDataFolder);
    {
        TModalWatcher Watcher(QMessageBox::Yes);
        TSettings D(nullptr);
        ASSERT_FALSE(D.rbProgramFolder->isHidden());
        D.rbProgramFolder->setChecked(true);
        // Changed in the same dialog as the folder, to show that the edits are part of what
        // arrives in the new place.
        D.chkShowGrid->setChecked(true);
        D.btnOK->click();
        EXPECT_EQ(Watcher.Messages, QStringList {LangText("msg_confirm_settingspathchanged")});
    }
    EXPECT_EQ(GetAppPath(apDataFolder), Prog + "NimData/");
    // The switch takes effect at once when the copy is accepted; location 1 is the program folder.
    EXPECT_EQ(Config().GetSettingsLocation(), 1);
    EXPECT_EQ(Stored()["main.list.grid"], true);  // the copy, read from the new folder
    // The settings are copied, not moved, so the old folder keeps its file.
    EXPECT_TRUE(QFile::exists(Old + "config.json"));
}

TEST_F(SettingsDialog, AFailedCopyLeavesTheLocationAsItWas)
{
    {
        TIniFile Ini;
        Ini.WriteInteger("globalsettings", "location", 0);
        ASSERT_TRUE(Ini.SaveToFile(Prog + "globalsettings"));
    }
    ClearDataFolderCache();
    Config().Save();
    const QString Old = GetAppPath(apDataFolder);
    // A folder where the copy of config.json would go.
    QDir().mkpath(Prog + "NimData/config.json");
    // Lives outside the block because its messages are read after the dialog is gone.
    TModalWatcher Watcher(QMessageBox::Yes);
    {
        TSettings D(nullptr);
        D.rbProgramFolder->setChecked(true);
        D.btnOK->click();
    }
    // The first message asks whether to copy, the second reports the failure. Fatal, since the
    // next line reads the second one.
    ASSERT_EQ(Watcher.Messages.size(), 2);
    EXPECT_TRUE(Watcher.Messages[1].contains("could not be copied"));
    // The new location may be recorded only once the copy has succeeded; otherwise the next start
    // would look for settings in a folder that has none.
    EXPECT_EQ(Config().GetSettingsLocation(), 0);
    EXPECT_EQ(GetAppPath(apDataFolder), Old);
}

TEST_F(SettingsDialog, DecliningTheCopyChangesTheFolderFromTheNextStart)
{
    {
        TIniFile Ini;
        Ini.WriteInteger("globalsettings", "location", 0);
        ASSERT_TRUE(Ini.SaveToFile(Prog + "globalsettings"));
    }
    ClearDataFolderCache();
    const QString Old = GetAppPath(apDataFolder);
    // No refuses the copy, not the change of folder.
    TModalWatcher Watcher(QMessageBox::No);
    {
        TSettings D(nullptr);
        D.rbProgramFolder->setChecked(true);
        D.btnOK->click();
    }
    // The new location is recorded, but the path in use stays the same for this run, so the two
    // disagree until the next start. Nothing is written to the program folder meanwhile.
    EXPECT_EQ(Config().GetSettingsLocation(), 1);
    EXPECT_EQ(GetAppPath(apDataFolder), Old);
    EXPECT_FALSE(QFile::exists(Prog + "NimData/config.json"));
}

TEST_F(SettingsDialog, ClearSettingsAsksFirst)
{
    for (const auto Answer : {QMessageBox::No, QMessageBox::Yes}) {
        TModalWatcher Watcher(Answer);
        TSettings D(nullptr);
        int Cleared = 0;
        // Stands in for the real action, so the test can count the calls without losing its
        // settings.
        D.OnClearSettings = [&] { ++Cleared; };
        D.btnClearSettings->click();
        EXPECT_EQ(Watcher.Messages, QStringList {LangText("msg_info_clearsettings")});
        // The question comes up in both passes, but only Yes may lead to the action, and only
        // once.
        EXPECT_EQ(Cleared, Answer == QMessageBox::Yes ? 1 : 0);
        EXPECT_TRUE(QFile::exists(GetAppPath(apConfigJson)));  // the restart deletes, not the dialog
    }
}

}  // namespace
