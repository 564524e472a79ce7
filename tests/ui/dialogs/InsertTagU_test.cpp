// Covers InsertTagU (the tag picker), InsertTagWndU (the "Text field value" window) and PatternU (the
// saved patterns), and the frame buttons that open them.

#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/TagCatalogue.h"
#include "metadata/metadata.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/InsertTagU.h"
#include "ui/dialogs/InsertTagWndU.h"
#include "ui/dialogs/MethodFrameNewNameU.h"
#include "ui/dialogs/MethodFrameReplaceU.h"
#include "ui/dialogs/PatternU.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the global
// namespace, where QString is declared. Inside the unnamed namespace below it would not be found,
// and failed comparisons would not print readable text.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// GoogleTest builds a new fixture object for each test, so each one gets its own temporary home.
// The configuration object is shared by the whole process, which is why SetUp resets it instead of
// relying on a fresh one.
class TagWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // Both variables are set before the folder cache is cleared and the configuration is
        // touched, so that folders looked up afterwards lie under the temporary home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + "/data"));
        ClearDataFolderCache();
        Config().SetDefaults();
        // The tests compare captions and messages with English text, so the language is fixed.
        Config().Language = QStringLiteral("en");
        TAppGuiHelper::InitColors();
    }
    QTemporaryDir Home;
};

// Turns a catalogue caption into a page index of the picker. The picker puts its favourites tab
// first, so catalogue entry 0 is page 1.
int PageOf(const char *Caption)
{
    const QList<TTagCatalogueTab> &Tabs = TagCatalogue();
    for (int i = 0; i < Tabs.size(); ++i)
        if (Tabs.at(i).Caption == QLatin1String(Caption))
            return i + 1;  // after the favourites tab
    return -1;
}

// Reads the insert texts from the labels of the favourites page, not from the configuration, so a
// test can check that the tab and the stored list agree.
QStringList FavoriteLabels(TInsertTag &Picker)
{
    QStringList R;
    for (TBLabel *L : Picker.Labels(TInsertTag::FavoritesPage))
        R.append(L->InsertText);
    return R;
}

}  // namespace

TEST_F(TagWindows, AClickInsertsTheTagsTextAtTheCaretAndKeepsASelection)
{
    struct TCase
    {
        const char *Name;
        const char *Page;
        const char *Insert;  // the label's insert text
        const char *Caption;  // its caption
        const char *Before;
        int SelStart, SelLength;  // SelLength 0: the caret at SelStart
        const char *After;
    };
    // In the "plain tag" case the caret stands at 1 in "ab"; the six characters of <Name> go in
    // there and the caret ends at 7. In the selection case "word" is selected from 2 to 6, and the
    // tag goes in at 2 without replacing it.
    const TCase Cases[] = {
        {"counter example", "Default", "<Inc Nr:1>", "<Inc Nr> - Incrementing number", "", 0, 0, "<Inc Nr:1>"},
        {"date example", "Image", "<Img DateOriginal:yyyy-mm-dd>", "<Img DateOriginal>", "x", 1, 0,
            "x<Img DateOriginal:yyyy-mm-dd>"},
        {"plain tag", "Default", "<Name>", "<Name> - File name without extension", "ab", 1, 0, "a<Name>b"},
        {"before a selection, which stays", "Default", "<Name>", "<Name> - File name without extension", "a word b", 2,
            4, "a <Name>word b"},
    };
    for (const TCase &C : Cases) {
        // Host is declared first and so destroyed last. The edit and the picker are its children
        // but live on the stack, so they must be gone before Host deletes the children it still
        // has.
        QWidget Host;
        QLineEdit Edit(&Host);
        TInsertTag Picker(&Host, &Edit);
        Edit.setText(C.Before);
        if (C.SelLength)
            Edit.setSelection(C.SelStart, C.SelLength);
        else
            Edit.setCursorPosition(C.SelStart);
        int Changes = 0;
        // Connected after the starting text is set, so the count covers just the insertion. A
        // count of 1 means the tag arrives as a single change and not as a removal followed by an
        // insertion.
        QObject::connect(&Edit, &QLineEdit::textChanged, [&Changes] { ++Changes; });
        TBLabel *L = Picker.FindLabel(PageOf(C.Page), C.Insert);
        ASSERT_NE(L, nullptr) << C.Name;
        EXPECT_EQ(L->text(), C.Caption) << C.Name;
        Picker.InsertTagClick(L);
        EXPECT_EQ(Edit.text(), C.After) << C.Name;
        EXPECT_FALSE(Edit.hasSelectedText()) << C.Name;
        // The caret is expected right behind the inserted text, so a second click would continue
        // from there.
        EXPECT_EQ(Edit.cursorPosition(), C.SelStart + int(QString(C.Insert).size())) << C.Name;
        EXPECT_EQ(Changes, 1) << C.Name;
    }
    // The syntax is the hint; a disabled target takes nothing; a text editor is typed into.
    QLineEdit Edit;
    TInsertTag Picker(nullptr, &Edit);
    EXPECT_EQ(Picker.FindLabel(PageOf("Default"), "<Inc Nr:1>")->toolTip(), "<Inc Nr:Start:Step>");
    Edit.setEnabled(false);
    Picker.InsertTagClick(Picker.FindLabel(PageOf("Default"), "<Name>"));
    EXPECT_EQ(Edit.text(), "");
    QPlainTextEdit Editor;
    Editor.setPlainText("ab");
    // textCursor() returns a copy. Moving it has no effect on the editor until setTextCursor()
    // hands it back.
    QTextCursor Cur = Editor.textCursor();
    Cur.setPosition(1);
    Editor.setTextCursor(Cur);
    // The same picker is pointed at another kind of widget, so its target can change after
    // construction.
    Picker.SetTargetEditor(&Editor);
    Picker.InsertTagClick(Picker.FindLabel(PageOf("Time"), "<Date:yyyy-mm-dd>"));
    EXPECT_EQ(Editor.toPlainText(), "a<Date:yyyy-mm-dd>b");
}

TEST_F(TagWindows, FavouritesKeepTheirOrderAndTheTabFollowsThem)
{
    using M = TInsertTag::TFavoriteMove;
    struct TCase
    {
        const char *Name;
        QStringList Start;
        const char *Tag;
        // Add and remove have no TFavoriteMove value, so they use negative numbers, which the loop
        // below tests before it casts to the enum.
        int Move;  // -1 add, -2 remove, else a TFavoriteMove
        QStringList Expected;
    };
    const QStringList NED = {"<Name>", "<Ext>", "<Date>"};
    // Moves past either end and adding a tag twice must leave the list as it was. For "bottom",
    // <Name> leaves position 0 and the other two move up, giving <Ext>, <Date>, <Name>.
    const TCase Cases[] = {
        {"down", NED, "<Ext>", M::fmDown, {"<Name>", "<Date>", "<Ext>"}},
        {"down at the end", NED, "<Date>", M::fmDown, NED},
        {"up at the start", NED, "<Name>", M::fmUp, NED},
        {"up", NED, "<Date>", M::fmUp, {"<Name>", "<Date>", "<Ext>"}},
        {"top", NED, "<Date>", M::fmTop, {"<Date>", "<Name>", "<Ext>"}},
        {"bottom", NED, "<Name>", M::fmBottom, {"<Ext>", "<Date>", "<Name>"}},
        {"add appends", NED, "<Inc Nr:1>", -1, {"<Name>", "<Ext>", "<Date>", "<Inc Nr:1>"}},
        {"add of a favourite adds nothing", NED, "<Ext>", -1, NED},
        {"remove", NED, "<Ext>", -2, {"<Name>", "<Date>"}},
    };
    for (const TCase &C : Cases) {
        // The favourites are stored before the picker is built, so that its first tab starts out
        // with them.
        Config().FavTags = C.Start;
        TInsertTag Picker(nullptr);
        if (C.Move == -1)
            Picker.AddFavorite(C.Tag);
        else if (C.Move == -2)
            Picker.RemoveFavorite(C.Tag);
        else
            Picker.MoveFavorite(C.Tag, M(C.Move));
        // The stored list and the labels are checked separately, since each operation has to
        // update both.
        EXPECT_EQ(Config().FavTags, C.Expected) << C.Name;
        EXPECT_EQ(FavoriteLabels(Picker), C.Expected) << C.Name;
        EXPECT_TRUE(Picker.Pages->isTabVisible(TInsertTag::FavoritesPage)) << C.Name;
    }

    // Removing the last favourite while its tab is shown goes to "Default" and hides the tab.
    Config().FavTags = {"<Name>"};
    TInsertTag Picker(nullptr);
    Picker.SetPageIndex(TInsertTag::FavoritesPage);
    // Asserted first, because the jump to the default page below proves nothing unless the
    // favourites page was really the current one.
    ASSERT_EQ(Picker.PageIndex(), TInsertTag::FavoritesPage);
    Picker.RemoveFavorite("<Name>");
    EXPECT_EQ(Picker.PageIndex(), TInsertTag::DefaultPage);
    EXPECT_FALSE(Picker.Pages->isTabVisible(TInsertTag::FavoritesPage));
    EXPECT_TRUE(Config().FavTags.isEmpty());
}

TEST_F(TagWindows, ThePopupOffersWhatFitsTheLabel)
{
    Config().FavTags = {"<Ext>"};
    TInsertTag Picker(nullptr);
    struct TCase
    {
        const char *Name;
        int Page;
        const char *Insert;
        bool Help, Add, Remove, Move;
    };
    // <Ext> appears twice with the same insert text but on different pages: the entries offered
    // depend on the page of the label as well as on whether its tag is already a favourite.
    const TCase Cases[] = {
        {"catalogue label", PageOf("Default"), "<Name>", true, true, false, false},
        {"catalogue label already a favourite", PageOf("Default"), "<Ext>", true, false, false, false},
        {"favourite", TInsertTag::FavoritesPage, "<Ext>", false, false, true, true},
    };
    for (const TCase &C : Cases) {
        TBLabel *L = Picker.FindLabel(C.Page, C.Insert);
        ASSERT_NE(L, nullptr) << C.Name;
        // BuildPopup hands the menu to the caller, and the unique_ptr deletes it at the end of
        // each round.
        std::unique_ptr<QMenu> Menu(Picker.BuildPopup(L));
        // Looks an action up by object name and gives false when there is none, so an expected
        // false holds for a hidden entry and for an absent one alike.
        auto Visible = [&Menu](const char *Name) {
            for (QAction *A : Menu->actions())
                if (A->objectName() == QLatin1String(Name))
                    return A->isVisible();
            return false;
        };
        EXPECT_EQ(Visible("mniHelp"), C.Help) << C.Name;
        EXPECT_EQ(Visible("mniAddToFavorites"), C.Add) << C.Name;
        EXPECT_EQ(Visible("mniRemoveFromFavorites"), C.Remove) << C.Name;
        EXPECT_EQ(Visible("mniMove"), C.Move) << C.Name;
    }
    // "Add to favorites" from the popup appends the label's insert text.
    std::unique_ptr<QMenu> Menu(Picker.BuildPopup(Picker.FindLabel(PageOf("Default"), "<Inc Nr:1>")));
    for (QAction *A : Menu->actions())
        if (A->objectName() == QLatin1String("mniAddToFavorites"))
            A->trigger();
    EXPECT_EQ(Config().FavTags, QStringList({"<Ext>", "<Inc Nr:1>"}));
}

TEST_F(TagWindows, TheStoredTabComesBackUnlessItIsAnEmptyFavouritesTab)
{
    struct TCase
    {
        const char *Name;
        int Stored;
        QStringList Favorites;
        int Expected;
    };
    // Page 0 is the favourites tab, which can be restored only if it has labels. Index 99 lies
    // beyond the last tab and falls back to the default page, while 4 is an ordinary tab and is
    // kept.
    const TCase Cases[] = {
        {"favourites without any", 0, {}, TInsertTag::DefaultPage},
        {"favourites with some", 0, {"<Name>"}, TInsertTag::FavoritesPage},
        {"another tab", 4, {}, 4},
        {"out of range", 99, {}, TInsertTag::DefaultPage},
    };
    for (const TCase &C : Cases) {
        Config().InsertTagPageIndex = C.Stored;
        Config().FavTags = C.Favorites;
        TInsertTag Picker(nullptr);
        // The page is read only after Timer1 has stopped, with a further 10 ms for events still in
        // the queue. Reading it straight after construction could see the page before the stored
        // one is applied.
        EXPECT_TRUE(QTest::qWaitFor([&Picker] { return !Picker.Timer1->isActive(); }, 1000)) << C.Name;
        QTest::qWait(10);
        EXPECT_EQ(Picker.PageIndex(), C.Expected) << C.Name;
    }
    // A change of tab is stored; the owner's page wins over the stored one.
    Config().InsertTagPageIndex = 4;
    TInsertTag Picker(nullptr);
    // Set before the event loop has run, so a restore still pending has its chance during the wait
    // below to bring back page 4. The page must stay at 2 all the same.
    Picker.SetPageIndex(2);
    QTest::qWait(20);
    EXPECT_EQ(Picker.PageIndex(), 2);
    EXPECT_EQ(Config().InsertTagPageIndex, 2);
    // The help keyword follows the current page, so each tab can lead to its own help topic.
    EXPECT_EQ(Picker.HelpKeyword(), "tags_audio");
}

TEST_F(TagWindows, MoreShowsTheKnownKeysOfTheTabsKindOnce)
{
    // Keys an audio reader stored: one already on the tab, one new.
    TMetaDataDictionary Audio;
    // The dictionary is never passed to the picker; its keys are expected to become known beyond
    // this object, under the file type set here. The type therefore has to be set before the
    // values are added.
    Audio.FileTypes = TMetaFileTypes {mftAudio};
    Audio.AddValue("Album", "x");
    Audio.AddValue("Composer", "y");
    TInsertTag Picker(nullptr);
    const int Page = PageOf("Audio");
    TBLabel *More = Picker.MoreLink(Page);
    ASSERT_NE(More, nullptr);
    EXPECT_EQ(More->text(), "- More -");
    // Counted before the first click, because "More" adds labels to the page and both later checks
    // are relative to this number.
    const qsizetype Before = Picker.Labels(Page).size();
    Picker.MoreClick(More);
    EXPECT_EQ(More->text(), "- Less -");
    ASSERT_NE(Picker.FindLabel(Page, "<Composer>"), nullptr);
    EXPECT_EQ(Picker.Labels(Page).size(), Before + 1);  // "<Album>" is on the tab already
    // The picker is never shown here, so isVisible() would be false for every label. isVisibleTo()
    // asks whether the label would appear if its parent did.
    EXPECT_TRUE(Picker.FindLabel(Page, "<Composer>")->isVisibleTo(More->parentWidget()));
    Picker.MoreClick(More);
    EXPECT_EQ(More->text(), "- More -");
    EXPECT_FALSE(Picker.FindLabel(Page, "<Composer>")->isVisibleTo(More->parentWidget()));
    // The third click opens the list again. Closing it only hid the extra label, so the count must
    // still be one above the start.
    Picker.MoreClick(More);
    EXPECT_EQ(Picker.Labels(Page).size(), Before + 1);  // not added twice

    // No document keys known: the "No more tags" text.
    const int Doc = PageOf("Doc");
    Picker.MoreClick(Picker.MoreLink(Doc));
    auto *None = Picker.findChild<QLabel *>("lblNoMoreTags");
    ASSERT_NE(None, nullptr);
    EXPECT_TRUE(None->text().startsWith("No more tags\n"));
    // A page can have no such link at all, so callers must expect null from MoreLink.
    EXPECT_EQ(Picker.MoreLink(PageOf("Exe")), nullptr);
}

TEST_F(TagWindows, TheValueWindowOpensInTheModeTheTextAsksFor)
{
    struct TCase
    {
        const char *Text;
        bool NumericAllowed;
        bool WithCheckBox;
        bool Numeric;  // opens in numeric mode
        int Number;
        const char *Pattern;
    };
    // Only text that is a number opens numeric mode, and only where the caller allows it. "12a"
    // fails the first condition and "12" in the third case the second, so both land in the pattern
    // edit while the number stays at 1. Empty text counts as a pattern too.
    const TCase Cases[] = {
        {"12", true, false, true, 12, ""},
        {"12a", true, false, false, 1, "12a"},
        {"12", false, true, false, 1, "12"},
        {"", true, true, false, 1, ""},
    };
    for (const TCase &C : Cases) {
        QLineEdit Target(C.Text);
        QCheckBox Caller;
        Caller.setChecked(true);
        TInsertTagWnd W;
        // The check box is optional. Passing null hides the window's own regular-expression box
        // together with the list of metacharacters.
        W.Prepare(&Target, C.NumericAllowed, C.WithCheckBox ? &Caller : nullptr);
        EXPECT_EQ(W.rbNumeric->isChecked(), C.Numeric) << C.Text;
        EXPECT_EQ(W.edtNumber->value(), C.Number) << C.Text;
        EXPECT_EQ(W.edtPattern->text(), C.Pattern) << C.Text;
        EXPECT_EQ(W.rbNumeric->isVisibleTo(&W), C.NumericAllowed) << C.Text;
        EXPECT_EQ(W.chkRegularExpressions->isVisibleTo(&W), C.WithCheckBox) << C.Text;
        EXPECT_EQ(W.lstMetacharacters->isVisibleTo(&W), C.WithCheckBox) << C.Text;
        EXPECT_EQ(W.pnlPattern->isEnabled(), !C.Numeric) << C.Text;
    }
    TInsertTagWnd W;
    EXPECT_EQ(W.lstMetacharacters->topLevelItemCount(), 17);
    EXPECT_EQ(W.lstMetacharacters->topLevelItem(0)->text(1), "Word character");
}

TEST_F(TagWindows, ThePatternIsCheckedAQuarterSecondAfterEachChange)
{
    struct TCase
    {
        const char *Pattern;
        bool RegularExpressions;
        const char *StatusStart;  // empty: no complaint
    };
    // "(a" is a fault only as a regular expression and plain text otherwise. The last case has a
    // tag inside an expression, which must be accepted as well.
    const TCase Cases[] = {
        {"<Name", false, "* Invalid tag"},
        {"<Name>", false, ""},
        {"(a", true, " * Regular expression error: "},
        {"(a", false, ""},
        {"a+<Name>", true, ""},
    };
    for (const TCase &C : Cases) {
        QLineEdit Target;
        QCheckBox Caller;
        TInsertTagWnd W;
        W.Prepare(&Target, false, &Caller);
        W.chkRegularExpressions->setChecked(C.RegularExpressions);
        // Checks the still empty pattern at once, so the status starts out blank. The blank text
        // seen right after the edit below then shows that the new pattern has not been checked
        // yet.
        W.Validate();
        W.edtPattern->setText(C.Pattern);
        EXPECT_TRUE(W.ValidationTimer->isActive()) << C.Pattern;
        EXPECT_EQ(W.lblStatus->text(), "") << C.Pattern;
        // The two seconds are an upper limit; the wait ends as soon as the timer stops.
        EXPECT_TRUE(QTest::qWaitFor([&W] { return !W.ValidationTimer->isActive(); }, 2000)) << C.Pattern;
        if (*C.StatusStart)
            EXPECT_TRUE(W.lblStatus->text().startsWith(C.StatusStart))
                << C.Pattern << " " << W.lblStatus->text().toStdString();
        else
            EXPECT_EQ(W.lblStatus->text(), "") << C.Pattern;
    }
}

TEST_F(TagWindows, OkWritesTheValueAndTheCheckBoxCancelLeavesThem)
{
    QLineEdit Target("7");
    QCheckBox Caller;
    {
        TModalWatcher Watcher;
        // The handler is set before Execute is called, because Execute returns only once the
        // window is closed, and it is the handler that closes it.
        Watcher.OnDialog = [](QWidget *W) {
            auto *Wnd = qobject_cast<TInsertTagWnd *>(W);
            ASSERT_NE(Wnd, nullptr);
            EXPECT_EQ(Wnd->windowTitle(), "Text field value");
            // The target holds 7, so the window opens in numeric mode with its pattern panel
            // disabled. Pattern mode has to be on before text is entered and a tag inserted.
            Wnd->rbPattern->setChecked(true);
            Wnd->edtPattern->setText("x");
            // setText leaves the caret at the end, so the tag follows the "x" and the result is
            // "x<Name>".
            Wnd->TagPicker->InsertTagClick(Wnd->TagPicker->FindLabel(PageOf("Default"), "<Name>"));
            Wnd->chkRegularExpressions->setChecked(true);
            Wnd->Buttons->button(QDialogButtonBox::Ok)->click();
        };
        EXPECT_TRUE(TInsertTagWnd::Execute(&Target, true, &Caller));
        EXPECT_EQ(Target.text(), "x<Name>");
        EXPECT_TRUE(Caller.isChecked());
    }

    TModalWatcher Cancel;
    Cancel.OnDialog = [](QWidget *W) {
        auto *Wnd = qobject_cast<TInsertTagWnd *>(W);
        Wnd->edtPattern->setText("changed");
        // The caller's box is still checked from the first run, so clearing this one makes a wrong
        // write-back after Escape visible.
        Wnd->chkRegularExpressions->setChecked(false);
        QTest::keyClick(Wnd, Qt::Key_Escape);
    };
    EXPECT_FALSE(TInsertTagWnd::Execute(&Target, false, &Caller));
    EXPECT_EQ(Target.text(), "x<Name>");
    EXPECT_TRUE(Caller.isChecked());
}

TEST_F(TagWindows, PatternsAreAddedEditedDeletedAndStoredOnOk)
{
    Config().Patterns = {"<Name>_a", "<Name>_b", "<Name>_c"};
    QLineEdit Target("start");
    TfrmPattern W(&Target);
    ASSERT_EQ(W.lstPatterns->count(), 3);
    EXPECT_EQ(W.edtPattern->text(), "start");
    EXPECT_EQ(W.btnAdd->text(), "Add");

    // A click copies the entry and turns "Add" into "Edit"; "Edit" replaces it.
    W.lstPatterns->setCurrentRow(1);
    EXPECT_EQ(W.edtPattern->text(), "<Name>_b");
    EXPECT_EQ(W.btnAdd->text(), "Edit");
    W.edtPattern->setText("<Name>_B");
    W.btnAdd->click();
    EXPECT_EQ(W.lstPatterns->item(1)->text(), "<Name>_B");
    EXPECT_EQ(W.lstPatterns->count(), 3);

    // "New", then Enter in the edit adds and selects.
    W.btnNew->click();
    EXPECT_EQ(W.edtPattern->text(), "");
    EXPECT_EQ(W.btnAdd->text(), "Add");
    W.edtPattern->setText("<Ext>");
    // Return does the job of the add button while the edit has the focus. The new entry goes to
    // the end, which is row 3 of four.
    QTest::keyClick(W.edtPattern, Qt::Key_Return);
    ASSERT_EQ(W.lstPatterns->count(), 4);
    EXPECT_EQ(W.lstPatterns->currentRow(), 3);
    EXPECT_TRUE(W.isVisible() || !W.result());  // Enter in the edit did not close the window

    // Delete removes the entry and selects a neighbour.
    W.lstPatterns->setCurrentRow(3);
    // The last row is deleted, so there is no entry below to select and the selection moves up to
    // row 2.
    QTest::keyClick(W.lstPatterns, Qt::Key_Delete);
    EXPECT_EQ(W.lstPatterns->count(), 3);
    EXPECT_EQ(W.lstPatterns->currentRow(), 2);
    W.lstPatterns->setCurrentRow(0);
    // Deleting row 0 moves <Name>_B up into its place. The row number stays 0, but the current
    // entry is another one.
    W.mniDelete->trigger();
    EXPECT_EQ(W.lstPatterns->currentRow(), 0);
    EXPECT_EQ(W.lstPatterns->currentItem()->text(), "<Name>_B");

    // Accepting stores the whole list and copies the edit's text to the target. That text is
    // <Name>_B, taken over when the deletion selected that entry.
    W.accept();
    EXPECT_EQ(Config().Patterns, QStringList({"<Name>_B", "<Name>_c"}));
    EXPECT_EQ(Target.text(), "<Name>_B");
}

TEST_F(TagWindows, FrameButtonsOpenTheWindows)
{
    // New name: "..." opens the patterns; OK writes the pattern into the mask.
    Config().Patterns = {"<Name>_<Inc Nr:1>"};
    TMethodFrameNewName NewName;
    NewName.edtNewName->setText("old");
    {
        TModalWatcher Watcher;
        Watcher.OnDialog = [](QWidget *W) {
            auto *P = qobject_cast<TfrmPattern *>(W);
            ASSERT_NE(W, nullptr);
            // Compares the exact class name, which also names the window that did open if the cast
            // below gives null.
            EXPECT_STREQ(W->metaObject()->className(), "TfrmPattern");
            ASSERT_NE(P, nullptr);
            EXPECT_EQ(P->edtPattern->text(), "old");
            P->lstPatterns->setCurrentRow(0);
            P->btnOK->click();
        };
        ASSERT_TRUE(NewName.btnPatterns->isEnabled());
        NewName.btnPatterns->click();
        EXPECT_EQ(NewName.edtNewName->text(), "<Name>_<Inc Nr:1>");
    }
    // The embedded picker is the catalogue.
    EXPECT_EQ(NewName.TagPicker->PageCount(), TagCatalogue().size() + 1);

    // Replace: the tag window offers the frame's regular-expression box and writes it back.
    TMethodFrameReplace Replace;
    Replace.chkRegularExpressions->setChecked(false);
    TModalWatcher Tags;
    // Set inside the handler and checked after the click, so the test also fails if no window
    // opened at all.
    bool Offered = false;
    Tags.OnDialog = [&Offered](QWidget *W) {
        auto *Wnd = qobject_cast<TInsertTagWnd *>(W);
        ASSERT_NE(Wnd, nullptr);
        // isVisible() works here because the window is really on screen when the handler runs.
        // This frame offers the regular-expression box but no numeric mode.
        Offered = Wnd->chkRegularExpressions->isVisible() && !Wnd->rbNumeric->isVisible();
        Wnd->edtPattern->setText("\\d+");
        Wnd->chkRegularExpressions->setChecked(true);
        Wnd->accept();
    };
    Replace.btnInsertTagReplace->click();
    EXPECT_TRUE(Offered);
    EXPECT_EQ(Replace.edtReplace->text(), "\\d+");
    EXPECT_TRUE(Replace.chkRegularExpressions->isChecked());
}
