// The commands on the item list as a whole or on its selection (mark,
// select, sort, move, remove, open, rename, export, clear), the grid's row
// menu, and the Tools and Help entries. Every command that changes the list
// refuses while a batch or an add is under way.

#include "core/LangTranslator.h"
#include "core/MaskMatch.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffSearch.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/BatchListSort.h"
#include "engine/BatchRunner.h"
#include "metadata/ExifToolUtil.h"
#include "platform/Exceptions.h"
#include "ui/dialogs/InsertTagWndU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"
#include "ui/main/NotYetAvailable.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <random>

namespace {

// The English caption itself is what gets looked up, read as UTF-8.
QString Tr(const char *English)
{
    return TLangTranslator::Text(QString::fromUtf8(English));
}

// One item renamed at once: the batch's checks, its no-replace operation and
// its undo record. It stops before the record when the name fails a check,
// so a refused rename leaves no empty record behind.
class TSingleRenameRunner : public TBatchRunner
{
public:
    // The owner is only the parent for the question box; it is not owned here and must outlive the
    // runner.
    explicit TSingleRenameRunner(QWidget *Owner)
        : FOwner(Owner)
    {
    }
    // The runner stays quiet about errors because RenameFocusedItem reads the code and text from
    // the item and hands them to its caller.
    bool ShowErrors() override { return false; }
    // With the warning switched off in the settings the change counts as confirmed. Otherwise No
    // is the default button, so a hasty Enter keeps the extension.
    bool ConfirmExtensionChange() override
    {
        if (!Config().MainExtensionChangeWarning)
            return true;
        return QMessageBox::question(FOwner, Tr("Confirm"), LangText("msg_confirm_extchanged"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }

private:
    QWidget *FOwner;
};

// The item must not be null. "/a/b.txt" has its last slash at 2, so the name starts at 3. Without
// a slash the search gives -1, the start is 0, and the whole text is returned.
QString FileNameOf(const TRenInfo *Item)
{
    const QString &F = Item->Filename();
    return F.mid(F.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

// ------------------------------------------------------------- the menus

void TQorvMain::BuildListCommands()
{
    // The row menu gets its entries around the "Sort by" submenu that exists.
    QAction *SortBy = PopupList->actions().value(0);
    // An empty menu gives a null action here. The submenus are then appended instead of inserted,
    // and the "Pattern..." sort entry is left out.
    QMenu *SortMenu = SortBy ? SortBy->menu() : nullptr;
    // Returns the new action so that callers can keep it in a member or attach a property. Entries
    // go to the end of the given menu, so the order of the calls below is the order on screen.
    auto Add = [this](QMenu *Menu, const char *Caption, const QString &Name, auto Slot) {
        QAction *A = Menu->addAction(Tr(Caption));
        A->setObjectName(Name);
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };

    // Submenus of their own, put in front of "Sort by".
    auto SubMenu = [this, SortBy](const char *Caption, const QString &Name) {
        auto *M = new QMenu(Tr(Caption), PopupList);
        M->setObjectName(Name);
        // Each submenu goes directly in front of "Sort by", after those inserted earlier, so they
        // too appear in the order of the calls.
        PopupList->insertMenu(SortBy, M);
        return M;
    };
    mniMoveSelected = SubMenu("Move Selected", QStringLiteral("mniMoveSelected"));
    const QList<std::pair<const char *, int>> Moves
        = {{"Move Top", 0}, {"Move Up", 1}, {"Move Down", 2}, {"Move Bottom", 3}};
    // All four entries share one slot. The number in "moveWhere" tells them apart and must match
    // the cases in MoveSelected.
    for (const auto &[Caption, Where] : Moves)
        Add(mniMoveSelected, Caption, QString(), &TQorvMain::MoveSelectedClick)->setProperty("moveWhere", Where);
    mniMark = SubMenu("Mark", QStringLiteral("mniMark"));
    mniMarkSelected
        = Add(mniMark, "Mark selected", QStringLiteral("mniMarkSelected"), &TQorvMain::mniMarkSelectedClick);
    mniUnmarkSelected
        = Add(mniMark, "Unmark selected", QStringLiteral("mniUnmarkSelected"), &TQorvMain::mniUnmarkSelectedClick);
    Add(mniMark, "Mark all", QStringLiteral("mniMarkAll"), &TQorvMain::mniMarkAllClick);
    Add(mniMark, "Mark none", QStringLiteral("mniMarkNone"), &TQorvMain::mniMarkNoneClick);
    Add(mniMark, "Inverse marks", QStringLiteral("mniInverseMarks"), &TQorvMain::mniInverseMarksClick);
    mniMark->addSeparator();
    Add(mniMark, "Mark by pattern...", QStringLiteral("mniMarkByPattern"), &TQorvMain::mniMarkByPatternClick);
    Add(mniMark, "Unmark by pattern...", QStringLiteral("mniUnmarkByPattern"), &TQorvMain::mniUnmarkByPatternClick);
    Add(mniMark, "Mark not matching pattern...", QStringLiteral("mniMarkNotMatchingPattern"),
        &TQorvMain::mniMarkNotMatchingPatternClick);
    QMenu *Select = SubMenu("Select", QStringLiteral("mniSelect"));
    Add(Select, "Select all", QStringLiteral("mniSelectAll"), &TQorvMain::mniSelectAllClick);
    Add(Select, "Select none", QStringLiteral("mniSelectNone"), &TQorvMain::mniSelectNoneClick);
    if (SortMenu)
        Add(SortMenu, "Pattern...", QStringLiteral("mniSortByPattern"), &TQorvMain::mniSortByPatternClick);

    Add(PopupList, "Add...", QStringLiteral("mniAddFilesPopup"), &TQorvMain::mniAddFilesClick);
    // This action and the others kept in members are the ones PopupListPopup switches on and off.
    mniRemove = Add(PopupList, "Remove", QStringLiteral("mniRemove"), &TQorvMain::Button2Click);
    QMenu *Special = PopupList->addMenu(Tr("Remove special"));
    Add(Special, "Remove &erroneous items", QStringLiteral("mniRemoveErrors"), &TQorvMain::mniRemoveErrorsClick);
    Add(Special, "Remove unchanged items", QStringLiteral("mniRemoveUnchanged"),
        &TQorvMain::mniRemoveUnchangedItemsClick);
    Add(Special, "Remove unmarked items", QStringLiteral("mniRemoveUnmarked"), &TQorvMain::mniRemoveUnmarkedClick);
    Add(Special, "Remove by pattern...", QStringLiteral("mniRemoveByPattern"), &TQorvMain::mniRemoveByPatternClick);
    PopupList->addSeparator();
    mniRun = Add(PopupList, "Run", QStringLiteral("mniRun"), &TQorvMain::Open1Click);
    mniOpenContainingFolder = Add(PopupList, "Open containing folder", QStringLiteral("mniOpenContainingFolder"),
        &TQorvMain::mniOpenContainingFolderClick);
    mniOverrideNewName = Add(PopupList, "Override new filename...", QStringLiteral("mniOverrideNewName"),
        &TQorvMain::mniOverrideNewNameClick);
    PopupList->addSeparator();
    Add(PopupList, "Load List...", QStringLiteral("mniLoadListPopup"), &TQorvMain::ListLoadClick);
    QMenu *Save = PopupList->addMenu(Tr("Save List"));
    mniSaveToFile = Add(Save, "To text file...", QStringLiteral("mniSaveToFile"), &TQorvMain::mniExportClick);
    mniSaveToCSVFile
        = Add(Save, "To CSV file...", QStringLiteral("mniSaveToCSVFile"), &TQorvMain::mniSaveToCSVFileClick);
    mniClearList = Add(PopupList, "Clear List", QStringLiteral("mniClearList"), &TQorvMain::ListClearClick);
    Add(PopupList, "Randomize sorting", QStringLiteral("mniRandomizeSorting"), &TQorvMain::mniRandomizeSortingClick);
    Add(PopupList, "Refresh", QStringLiteral("mniRefreshPopup"), &TQorvMain::mniTestNamesClick);
    PopupList->setToolTipsVisible(true);
    // The states are worked out each time the menu is about to open, so they needn't be kept up to
    // date in between.
    connect(PopupList, &QMenu::aboutToShow, this, &TQorvMain::PopupListPopup);

    // The command bar's move buttons share the menu's handler.
    const QList<std::pair<QToolButton *, int>> Buttons
        = {{mniListTop, 0}, {mniListUp, 1}, {mniListDown, 2}, {mniListBottom, 3}};
    for (const auto &[B, Where] : Buttons) {
        B->setProperty("moveWhere", Where);
        connect(B, &QToolButton::clicked, this, &TQorvMain::MoveSelectedClick);
    }
    connect(mniClear, &QToolButton::clicked, this, &TQorvMain::ListClearClick);

    AttachEditPopup(edtOutputFolder);

    // F2 only while the grid has the focus.
    auto *F2 = new QShortcut(QKeySequence(Qt::Key_F2), lstItems);
    F2->setContext(Qt::WidgetShortcut);
    connect(F2, &QShortcut::activated, this, &TQorvMain::RenameFocusedClick);
}

void TQorvMain::BuildHelpMenu()
{
    PopupHelp = new QMenu(this);
    PopupHelp->setObjectName(QStringLiteral("PopupHelp"));
    PopupHelp->setToolTipsVisible(true);
    QAction *Guide = PopupHelp->addAction(Tr("&User guide..."));
    Guide->setObjectName(QStringLiteral("mniUserGuide"));
    connect(Guide, &QAction::triggered, this, &TQorvMain::HelpGettingStartedClick);
    QAction *Forum = PopupHelp->addAction(Tr("Visit the online &forum..."));
    Forum->setObjectName(QStringLiteral("mniForum"));
    connect(Forum, &QAction::triggered, this, &TQorvMain::HelpForumClick);
    PopupHelp->addAction(Tr("Check for &new version..."))->setObjectName(QStringLiteral("mniCheckNewVersion"));
    QAction *About = PopupHelp->addAction(Tr("&About..."));
    About->setObjectName(QStringLiteral("mniAbout"));
    connect(About, &QAction::triggered, this, &TQorvMain::mniAboutClick);
    btnHelp->setMenu(PopupHelp);
    // InstantPopup opens the menu as soon as the button is pressed.
    btnHelp->setPopupMode(QToolButton::InstantPopup);
}

// One menu serves all edit controls: the first call builds it, later calls only connect another
// control. Call it once per control, since a second call would connect a second handler to the
// same request.
void TQorvMain::AttachEditPopup(QWidget *Control)
{
    if (!Control)
        return;
    if (!EditPopup) {
        EditPopup = new QMenu(this);
        EditPopup->setObjectName(QStringLiteral("EditPopup"));
        EditPopup->setToolTipsVisible(true);
        QAction *InsertTag = EditPopup->addAction(Tr("Insert &Tag"));
        InsertTag->setObjectName(QStringLiteral("mniEditInsertTag"));
        // The control is looked up when the entry is chosen, not when the menu is built, because
        // the menu doesn't belong to one control. If it is not a line edit, nothing happens.
        connect(InsertTag, &QAction::triggered, this, [this] {
            if (auto *Edit = qobject_cast<QLineEdit *>(FEditPopupControl.data()))
                TInsertTagWnd::Execute(Edit, false, nullptr, this);
        });
        EditPopup->addSeparator();
        // The second text of each pair does two jobs: it is the slot called by name on the
        // control, and it forms the object name ("mniEdit_cut") by which EditPopupPopup finds the
        // action again.
        const QList<std::pair<const char *, const char *>> Entries = {
            {"&Undo", "undo"}, {"Cu&t", "cut"}, {"&Copy", "copy"}, {"&Paste", "paste"}, {"Select &All", "selectAll"}};
        for (const auto &[Caption, Slot] : Entries) {
            QAction *A = EditPopup->addAction(Tr(Caption));
            A->setObjectName(QStringLiteral("mniEdit_") + QLatin1String(Slot));
            // The lambda outlives this loop, so it takes its own copy of the slot name.
            const QByteArray Method(Slot);
            // Edit boxes and code editors share these slot names.
            connect(A, &QAction::triggered, this, [this, Method] {
                if (QWidget *C = FEditPopupControl) {
                    QMetaObject::invokeMethod(C, Method.constData());
                    C->setFocus();
                }
            });
        }
        TNotYetAvailable::Apply(EditPopup);
    }
    Control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Control, &QWidget::customContextMenuRequested, this, [this, Control](const QPoint &At) {
        // The target and the entry states must be set before the menu opens; otherwise an entry
        // would act on the control that used the menu last.
        EditPopupPopup(Control);
        EditPopup->popup(Control->mapToGlobal(At));
    });
}

// Prepares the shared menu for one control: remembers it as the target of the entries, then
// enables what it can do now.
void TQorvMain::EditPopupPopup(QWidget *Control)
{
    FEditPopupControl = Control;
    // The result is used without a null test, so only names listed in AttachEditPopup may be
    // passed.
    auto Entry = [this](const char *Slot) {
        return EditPopup->findChild<QAction *>(QStringLiteral("mniEdit_") + QLatin1String(Slot));
    };
    const QClipboard *Clip = QGuiApplication::clipboard();
    const bool ClipText = Clip && !Clip->text().isEmpty();
    // The tag window writes into edit boxes only.
    if (QAction *Tag = EditPopup->findChild<QAction *>(QStringLiteral("mniEditInsertTag")))
        Tag->setEnabled(qobject_cast<QLineEdit *>(Control) && !static_cast<QLineEdit *>(Control)->isReadOnly());
    if (auto *Edit = qobject_cast<QLineEdit *>(Control)) {
        Entry("undo")->setEnabled(Edit->isUndoAvailable());
        Entry("cut")->setEnabled(Edit->hasSelectedText() && !Edit->isReadOnly());
        Entry("copy")->setEnabled(Edit->hasSelectedText());
        Entry("paste")->setEnabled(ClipText && !Edit->isReadOnly());
        // Off when everything is selected already (3 of 3 characters) and also for an empty box (0
        // of 0).
        Entry("selectAll")->setEnabled(Edit->selectedText().size() < Edit->text().size());
        return;
    }
    // A code editor answers an empty selection itself.
    for (const char *Slot : {"undo", "cut", "copy", "selectAll"})
        Entry(Slot)->setEnabled(true);
    // Pasting needs text on the clipboard, whatever the editor's own state.
    Entry("paste")->setEnabled(ClipText);
}

void TQorvMain::PopupListPopup()
{
    const bool Focused = FocusedItem() != nullptr;
    // Without a focused row these entries are greyed out, including those that concern the whole
    // list, such as saving and clearing.
    for (QAction *A : {mniRemove, mniRun, mniOpenContainingFolder, mniSaveToFile, mniSaveToCSVFile, mniClearList,
             mniMarkSelected, mniUnmarkSelected, mniOverrideNewName})
        A->setEnabled(Focused);
    mniMoveSelected->setEnabled(Focused);
    // This disables the submenu as a whole, so "Mark all" and the pattern entries go with it.
    mniMark->setEnabled(Focused);
}

// ------------------------------------------------------------- the pattern

bool TQorvMain::AskPattern(const QString &Caption, QString &Text, bool *IsRegex)
{
    // The dialog lives on the stack and is the parent of all its controls, so they go away with it
    // on either return.
    QDialog Dialog(this);
    Dialog.setObjectName(QStringLiteral("PatternWindow"));
    QString Title = Caption;
    // The caption may come from a menu entry; its shortcut marks would show up as plain characters
    // in a window title. The copy is needed because remove changes the string itself.
    Dialog.setWindowTitle(Title.remove(QLatin1Char('&')));
    auto *V = new QVBoxLayout(&Dialog);
    auto *Label = new QLabel(Tr("Pattern:"), &Dialog);
    auto *Edit = new QLineEdit(Text, &Dialog);
    Edit->setObjectName(QStringLiteral("edtPattern"));
    Edit->setMinimumWidth(TAppGuiHelper::ScaleForDpi(360));
    // The given text is preselected, so typing replaces it and a cursor key keeps it for editing.
    Edit->selectAll();
    V->addWidget(Label);
    V->addWidget(Edit);
    QCheckBox *Regex = nullptr;
    // A null pointer means the caller has no use for regular expressions, and the box is not
    // created. The same test guards the read after the dialog.
    if (IsRegex) {
        Regex = new QCheckBox(Tr("Regular expression"), &Dialog);
        Regex->setObjectName(QStringLiteral("chkRegex"));
        Regex->setChecked(*IsRegex);
        V->addWidget(Regex);
    }
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dialog);
    V->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    TAppGuiHelper::AdjustButtons(&Dialog);
    // On cancel neither Text nor the regex flag has been touched, so the caller's values survive.
    // An accepted text can be empty; that is for the caller to handle.
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    Text = Edit->text();
    if (IsRegex)
        *IsRegex = Regex->isChecked();
    return true;
}

// ------------------------------------------------------------------ marks

void TQorvMain::MarkSelected(bool Value, bool OnlySelected)
{
    if (ListBusy())
        return;
    // With OnlySelected false the value goes to all items, which is how "Mark all" and "Mark none"
    // use the same call.
    FItemsHelper->SetCheckOnSelected(Value, OnlySelected);
    lstItemsCheckboxChanged();
}

void TQorvMain::InverseMarks()
{
    if (ListBusy() || !FCurrentList)
        return;
    for (int I = FCurrentList->Count() - 1; I >= 0; --I) {
        TRenInfo *Item = FCurrentList->GetItem(I);
        Item->SetChecked(!Item->Checked());
    }
    // The marks were changed directly on the items, so the grid has to be told before the change
    // of marks is announced.
    FItemsHelper->Refresh();
    lstItemsCheckboxChanged();
}

// Uncheck chooses between setting and clearing the mark, NotMatching reverses which items are
// meant. The three menu commands below are combinations of these two flags.
void TQorvMain::MarkByPattern(bool Uncheck, bool NotMatching, const QString &Pattern, bool IsRegex)
{
    if (ListBusy() || !FCurrentList)
        return;
    FCurrentList->CheckByPattern(Uncheck, NotMatching, Pattern, IsRegex);
    FItemsHelper->Refresh();
    lstItemsCheckboxChanged();
}

void TQorvMain::mniMarkSelectedClick()
{
    MarkSelected(true, true);
}
void TQorvMain::mniUnmarkSelectedClick()
{
    MarkSelected(false, true);
}
void TQorvMain::mniMarkAllClick()
{
    MarkSelected(true, false);
}
void TQorvMain::mniMarkNoneClick()
{
    MarkSelected(false, false);
}
void TQorvMain::mniInverseMarksClick()
{
    InverseMarks();
}

void TQorvMain::mniMarkByPatternClick()
{
    QString Pattern;
    bool Regex = false;
    if (AskPattern(Tr("Mark by pattern..."), Pattern, &Regex))
        MarkByPattern(false, false, Pattern, Regex);
}

void TQorvMain::mniUnmarkByPatternClick()
{
    QString Pattern;
    bool Regex = false;
    if (AskPattern(Tr("Unmark by pattern..."), Pattern, &Regex))
        MarkByPattern(true, false, Pattern, Regex);
}

void TQorvMain::mniMarkNotMatchingPatternClick()
{
    QString Pattern;
    bool Regex = false;
    if (AskPattern(Tr("Mark not matching pattern..."), Pattern, &Regex))
        MarkByPattern(false, true, Pattern, Regex);
}

// -------------------------------------------------------------- selection

void TQorvMain::mniSelectAllClick()
{
    FItemsHelper->SelectAll();
}
void TQorvMain::mniSelectNoneClick()
{
    lstItems->clearSelection();
}

// ---------------------------------------------------------------- sorting

void TQorvMain::SortByPattern(const QString &Pattern)
{
    // An empty pattern gives nothing to sort by and leaves the order alone.
    if (ListBusy() || !FCurrentList || Pattern.isEmpty())
        return;
    SortItemsByTag(*FCurrentList, Pattern, false);
    // The order no longer comes from a column, so the remembered column sort must not be taken as
    // still in force.
    FItemsHelper->ForgetLastSort();
    FItemsHelper->Refresh();
    ItemsChangedRefresh(true);
}

void TQorvMain::mniSortByPatternClick()
{
    QString Pattern;
    // No regex flag is passed: the text is used as a tag pattern, and the dialog shows no tick
    // box.
    if (AskPattern(Tr("Sort by"), Pattern, nullptr))
        SortByPattern(Pattern);
}

// After this call shuffles are repeatable. Without it each one takes its seed from the system's
// random source.
void TQorvMain::SetShuffleSeed(quint64 Seed)
{
    FShuffleSeed = Seed;
    FShuffleSeeded = true;
}

void TQorvMain::RandomizeSorting()
{
    if (ListBusy() || !FCurrentList)
        return;
    // The selection goes first, since the rows are about to hold other items.
    lstItems->clearSelection();
    FItemsHelper->ForgetLastSort();
    // A proper shuffle: each item gets a random rank, and the list is sorted
    // by rank (a comparison that answers at random breaks the sort).
    QList<TRenInfo *> Order = FCurrentList->Items();
    // The fixed seed grows by one per shuffle: starting at 5, the first uses 5 and the next 6.
    // Repeated shuffles thus differ from each other while the whole series can be reproduced.
    std::mt19937_64 Engine(FShuffleSeeded ? FShuffleSeed++ : std::random_device {}());
    std::shuffle(Order.begin(), Order.end(), Engine);
    QHash<const TRenInfo *, int> Rank;
    for (int I = 0; I < Order.size(); ++I)
        Rank.insert(Order[I], I);
    // Ranks run from 0 to the number of items less one without repeats, so there are no ties and
    // the difference cannot overflow. If the shuffle gives C, A, B, then A has 1 and C has 0, and
    // A against C yields 1: C comes first.
    FCurrentList->Sort([&Rank](TRenInfo *A, TRenInfo *B) { return Rank.value(A) - Rank.value(B); });
    FItemsHelper->Refresh();
    ItemsChangedRefresh(true);
}

void TQorvMain::mniRandomizeSortingClick()
{
    RandomizeSorting();
}

// ----------------------------------------------------------------- moving

void TQorvMain::MoveSelected(int Where)
{
    if (ListBusy())
        return;
    // The values are those stored as "moveWhere" in BuildListCommands; any other number does
    // nothing. Up and down go by one row.
    switch (Where) {
    case 0: FItemsHelper->MoveSelectedTop(); break;
    case 1: FItemsHelper->MoveSelectedUp(1); break;
    case 2: FItemsHelper->MoveSelectedDown(1); break;
    case 3: FItemsHelper->MoveSelectedBottom(); break;
    default: break;
    }
}

void TQorvMain::MoveSelectedClick()
{
    // Works only when called through a signal, as a direct call has no sender. The property must
    // be tested too: a missing one would read as 0 and move the rows to the top.
    if (QObject *S = sender(); S && S->property("moveWhere").isValid())
        MoveSelected(S->property("moveWhere").toInt());
}

// --------------------------------------------------------------- removing

void TQorvMain::Button2Click()
{
    if (ListBusy())
        return;
    emit FocusedItemChanged(nullptr);  // the pages drop the item before it is freed
    FItemsHelper->RemoveSelected();
    SelectionChanged();
}

void TQorvMain::RemoveErrors()
{
    if (ListBusy() || !FCurrentList)
        return;
    // As in Button2Click, the pages must let go of the item before the removal can free it.
    emit FocusedItemChanged(nullptr);
    TAppGuiHelper::RemoveItemsByState(0, *FCurrentList);
    // The items are removed from the list behind the helper's back, so the grid is refreshed here;
    // RemoveUnchanged and RemoveUnmarked go through the helper instead.
    FItemsHelper->Refresh();
    SelectionChanged();
}

void TQorvMain::RemoveUnchanged()
{
    if (ListBusy())
        return;
    emit FocusedItemChanged(nullptr);
    FItemsHelper->RemoveUnchanged();
    SelectionChanged();
}

void TQorvMain::RemoveUnmarked()
{
    if (ListBusy())
        return;
    emit FocusedItemChanged(nullptr);
    FItemsHelper->RemoveUnchecked();
    SelectionChanged();
}

// Removes the items whose current file name, without the folder, matches, and returns how many. A
// busy or empty list gives 0. An invalid regular expression throws before anything has been
// removed or announced.
int TQorvMain::RemoveByPattern(const QString &Pattern, bool IsRegex)
{
    if (ListBusy() || !FCurrentList || FCurrentList->Count() == 0)
        return 0;
    QRegularExpression Regex;
    std::unique_ptr<TMaskMatcher> Mask;
    if (IsRegex) {
        Regex.setPattern(Pattern);
        if (!Regex.isValid())
            throw ENimbrelException(LangText("err_117") + QStringLiteral(": ") + Regex.errorString());
    } else {
        // A mask without a star is searched for anywhere in the name: "report" becomes "*report*",
        // while "*.txt" is used as it stands.
        Mask = std::make_unique<TMaskMatcher>(
            Pattern.contains(QLatin1Char('*')) ? Pattern : QLatin1Char('*') + Pattern + QLatin1Char('*'));
    }
    emit FocusedItemChanged(nullptr);
    int Removed = 0;
    // Going backwards keeps the remaining positions valid, since a deletion only shifts the rows
    // behind it.
    for (int I = FCurrentList->Count() - 1; I >= 0; --I) {
        TRenInfo *Item = FCurrentList->GetItem(I);
        QString Name = FileNameOf(Item);
        bool Match;
        if (IsRegex) {
            // The expression may match any part of the name; it needs its own anchors to cover the
            // whole. It sees the real name, without the dot added for masks.
            Match = Regex.match(Name).hasMatch();
        } else {
            // "*.*" takes a name without a dot too.
            if (!Name.contains(QLatin1Char('.')))
                Name += QLatin1Char('.');
            Match = Mask->Matches(Name);
        }
        if (Match) {
            FCurrentList->Delete(Item);
            ++Removed;
        }
    }
    ClearItemCounters();
    FItemsHelper->Refresh();
    SelectionChanged();
    return Removed;
}

void TQorvMain::mniRemoveErrorsClick()
{
    RemoveErrors();
}
void TQorvMain::mniRemoveUnchangedItemsClick()
{
    RemoveUnchanged();
}
void TQorvMain::mniRemoveUnmarkedClick()
{
    RemoveUnmarked();
}

void TQorvMain::mniRemoveByPatternClick()
{
    // Checked before asking, so no pattern is requested for a list with nothing to remove.
    if (!FCurrentList || FCurrentList->Count() == 0)
        return;
    QString Pattern;
    bool Regex = false;
    if (AskPattern(Tr("Remove by pattern..."), Pattern, &Regex))
        RemoveByPattern(Pattern, Regex);
}

void TQorvMain::ClearList()
{
    if (ListBusy())
        return;
    emit FocusedItemChanged(nullptr);
    FItemsHelper->RemoveAll();
    if (FileInfoTimer)
        FileInfoTimer->start();
    SelectionChanged();
}

void TQorvMain::ListClearClick()
{
    ClearList();
}

// ---------------------------------------------------------------- opening

void TQorvMain::Open1Click()
{
    FItemsHelper->OpenFocused();
}

void TQorvMain::mniOpenContainingFolderClick()
{
    if (TRenInfo *Item = FocusedItem())
        QDesktopServices::openUrl(QUrl::fromLocalFile(Item->Path()));
}

// --------------------------------------------------------- new names

void TQorvMain::mniOverrideNewNameClick()
{
    // The busy test comes before the dialog, so no name is typed in vain. The box starts with the
    // item's present new name.
    TRenInfo *Item = FocusedItem();
    if (!Item || ListBusy())
        return;
    QString Pattern = Item->NewName();
    if (!AskPattern(Tr("Override new filename..."), Pattern, nullptr))
        return;
    FItemsHelper->OverrideNewNames(Pattern);
    // The overriding names can change the outcome for the items, so the automatic test starts
    // again.
    RestartAutoTest();
}

void TQorvMain::RenameFocusedClick()
{
    TRenInfo *Item = FocusedItem();
    if (!Item || ListBusy())
        return;
    // The box starts with the planned new name if there is one, otherwise with the name the file
    // has now.
    QString Name = Item->NewName().isEmpty() ? FileNameOf(Item) : Item->NewName();
    if (!AskPattern(Tr("Rename"), Name, nullptr))
        return;
    QString Error;
    // Spaces at both ends are cut, so a name of spaces alone arrives empty and is ignored.
    const qint32 Code = RenameFocusedItem(Name.trimmed(), &Error);
    // Zero covers the cases where nothing was tried, such as an empty or unchanged name; these
    // pass without a message.
    if (Code != 0 && !IsSuccessCode(Code))
        TAppGuiHelper::ShowError(this, Name.trimmed() + QStringLiteral("\n\n") + Error);
}

// Renames the focused item on disk at once and returns its code. Zero is returned without trying
// when there is no item, the list is busy, or the name is empty or unchanged; ErrorText is then
// left alone.
qint32 TQorvMain::RenameFocusedItem(const QString &NewName, QString *ErrorText)
{
    TRenInfo *Item = FocusedItem();
    if (!Item || ListBusy() || NewName.isEmpty() || NewName == FileNameOf(Item))
        return 0;
    TBatchList One;
    // The batch works on a copy in a list of its own, so a failed rename leaves the listed item
    // with its mark, new name and state. The copy is marked and gets the name as an override, so
    // no rules shape it.
    auto *Copy = new TRenInfo(Item->Filename(), Item->isFile());
    Copy->SetChecked(true);
    Copy->SetNewNameOverride(NewName);
    One.Add(Copy);

    TSingleRenameRunner Runner(this);
    Runner.Items = &One;
    Runner.FileMode = FFileMode;
    Runner.BatchMode = bmRename;
    Runner.CollisionRule = nullptr;  // a single rename never makes up another name
    // The flag stays up until the function returns, through the list update below as well. Paths
    // arriving meanwhile are therefore kept waiting, and the guard clears the flag on the early
    // returns and on exceptions too.
    FRunning = true;
    struct TGuard
    {
        TQorvMain *Main;
        ~TGuard() { Main->FRunning = false; }
    } Guard {this};
    Runner.Run(false);
    // Code and text are read while the one-item list still exists, because the copy belongs to it.
    const qint32 Code = Copy->ErrorCode();
    if (ErrorText)
        *ErrorText = Copy->ErrorText();
    if (!IsSuccessCode(Code))
        return Code;
    const QString Target = Copy->GetNewFullPath();
    // If the path did not change, or nothing exists at the new path, the listed item still
    // describes the file and stays as it is.
    if (Target == Item->Filename() || !QFileInfo::exists(Target))
        return Code;

    // The list shows the item under its new name, at its place.
    const int Index = FCurrentList->IndexOf(Item);
    // The mark has to be read now, because the old item is gone after the Delete below.
    const bool Checked = Item->Checked();
    emit FocusedItemChanged(nullptr);
    auto *Renamed = new TRenInfo(Target, Item->isFile());
    Renamed->SetChecked(Checked);
    FCurrentList->Delete(Item);
    try {
        FCurrentList->Add(Renamed);
        // Add puts the item at the end, so it is moved back to the old row. For row 2 of 10, nine
        // items remain after the deletion, the new one lands at 9 and goes from there to 2.
        FCurrentList->Move(FCurrentList->Count() - 1, Index);
    } catch (const std::exception &) {
        delete Renamed;  // already listed under that path
        // The null pointer tells the code below that no new row exists, so nothing is analysed or
        // selected. The old entry is gone either way.
        Renamed = nullptr;
    }
    FItemsHelper->Refresh();
    if (Renamed) {
        // The new object has no results yet, so its single row is analysed before it is selected.
        // A range of one row never opens a progress window.
        AnalyzeItems(Index, Index);
        FItemsHelper->SelectRows(Index, Index, Index);
    }
    SelectionChanged();
    return Code;
}

// ------------------------------------------------------------ export, tools

// ------------------------------------------------------------------- help

void TQorvMain::btnHelpClick()
{
    // The menu opens at the mouse pointer. popup returns at once, so this handler ends while the
    // menu is still open.
    PopupHelp->popup(QCursor::pos());
}
void TQorvMain::HelpGettingStartedClick()
{
    TAppGuiHelper::OpenUserGuide(QStringLiteral("gettingstarted"));
}
void TQorvMain::HelpForumClick()
{
    TAppGuiHelper::OpenWebsite(QStringLiteral("/forum_show"));
}
