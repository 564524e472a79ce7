// The method container: one panel per method of the list, at most one of
// them expanded, and the method bar that builds the list (adding, moving,
// duplicating, method-set files and the recent presets).

#include "core/LangTranslator.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/MethodList.h"
#include "engine/NameCollisionRule.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/dialogs/NameCollisionRuleU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/MainU.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Storing defaults is a convenience: a settings file that cannot be written
// must not stop a delete or a load.
void SaveConfigQuietly()
{
    TAppGuiHelper::SaveConfig();
}

// The English text is itself what is handed to the translator, so changing a caption at a call
// site changes the text that gets looked up.
QString Tr(const char *English)
{
    return TLangTranslator::Text(QString::fromUtf8(English));
}

// Counted after the new entry is put in front: a full list of 20 grows to 21 and loses its last,
// oldest entry.
const int MaxRecentMethodFiles = 20;

// Kinds the menus offer: those with a class and an editor frame.
bool KindHasEditor(TMethodClass Kind)
{
    // A null Kind is allowed and gives false; the order of the tests keeps the later ones from
    // reading through it.
    return Kind && Kind->Create && TMethodUI::EditorMethodIds().contains(Kind->MethodId);
}

}  // namespace

// There is no separate selection: the selected method is the one whose panel is expanded. The
// result is -1 when none is expanded or the list does not exist yet, so callers must test for a
// negative value before indexing the list.
int TQorvMain::SelectedMethod() const
{
    return FMethodList ? FMethodList->GetExpandedIndex() : -1;
}

// Takes ownership of the method and returns the position it ended up at. The place depends on the
// selection at the time of the call, so callers steer it by what they leave expanded. With Expand
// false the panels keep their state and the selection does not change.
int TQorvMain::AddMethodFrame(std::unique_ptr<TBatchMethod> Method, bool Expand)
{
    // After the selected method, at the end when none is selected.
    const int Selected = SelectedMethod();
    // With five methods and index 2 expanded the new one goes to 3; with none expanded it goes to
    // 5, the end.
    const int At = Selected >= 0 ? Selected + 1 : FMethodList->Count();
    TMethodListEntry *E = FMethodList->AddMethod(std::move(Method), At);
    // One pass opens the new panel and closes the others, which keeps at most one panel expanded.
    if (Expand) {
        for (int I = 0; I < FMethodList->Count(); ++I)
            if (auto *Other = dynamic_cast<TMethodUI *>(FMethodList->Entry(I)))
                Other->SetExpanded(Other == E);
    }
    // An insert shifts the entries behind it, so positions are written again before the new
    // entry's index is read.
    LayoutMethodFrames();
    return E->Index();
}

// Removes one method and moves the selection to a neighbour. It neither asks nor restarts the
// automatic test; callers do that themselves. A position outside the list is ignored.
void TQorvMain::DeleteMethod(int Position)
{
    if (!FMethodList || Position < 0 || Position >= FMethodList->Count())
        return;
    TBatchMethod *M = FMethodList->Method(Position);
    // The settings must be taken before the delete, while the method still exists. AddMethodOfKind
    // reads these defaults, so the next method of this kind starts with what the deleted one had.
    Config().SetMethodDefaults(M->GetMethodId(), M->SaveToJSON());
    SaveConfigQuietly();
    FMethodList->Delete(Position);
    // An emptied list no longer matches any preset, so the combo goes back to no selection.
    if (FMethodList->Count() == 0 && PresetsCombo) {
        const QSignalBlocker Block(PresetsCombo);
        PresetsCombo->setCurrentIndex(-1);
    }
    if (FMethodList->Count() > 0) {
        // Count is already the reduced one. Deleting index 2 of three leaves two, so Next is
        // min(2, 1) = 1, the new last method; deleting index 0 gives 0, the method that moved up.
        // Whichever panel was open before, this one is open afterwards.
        const int Next = qMin(Position, FMethodList->Count() - 1);
        for (int I = 0; I < FMethodList->Count(); ++I)
            if (auto *UI = dynamic_cast<TMethodUI *>(FMethodList->Entry(I)))
                UI->SetExpanded(I == Next);
    }
    LayoutMethodFrames();
}

// Empties the list without asking; ClearMethodsAsk is the variant that puts the question first.
// Each method's settings are stored as defaults in list order, so of two methods of one kind the
// later is stored last.
void TQorvMain::ClearMethods()
{
    if (!FMethodList)
        return;
    if (FMethodList->Count() > 0) {
        for (TBatchMethod *M : FMethodList->Methods())
            Config().SetMethodDefaults(M->GetMethodId(), M->SaveToJSON());
        FMethodList->Clear();
        // The settings file is written once after the loop, not once per method.
        SaveConfigQuietly();
    }
    LayoutMethodFrames();
    SelectionChanged();
    if (PresetsCombo) {
        const QSignalBlocker Block(PresetsCombo);
        PresetsCombo->setCurrentIndex(-1);
    }
}

// Brings everything that depends on list positions back in step: the "no methods" label, the
// entries' indexes and the enabled commands. To be called after each insert, delete, move or
// change of expansion. While FUpdateCount is above zero it does nothing, so a further call is
// needed once the count is back at zero.
void TQorvMain::LayoutMethodFrames()
{
    if (!FMethodList || FUpdateCount > 0)
        return;
    lblNoMethodsFound->setVisible(FMethodList->Count() == 0);
    for (int I = 0; I < FMethodList->Count(); ++I)
        FMethodList->Entry(I)->SetIndex(I);
    FMethodList->Renumber();
    UpdateMethodBar();
}

// Works as a toggle. A second call on an open panel closes it and leaves no method selected, so a
// method added next goes to the end of the list. Opening a panel closes the others first.
void TQorvMain::ExpandMethodFrame(TMethodUI *UI)
{
    if (!FMethodList || FMethodList->IndexOf(UI) < 0)
        return;
    if (UI->Expanded()) {
        UI->SetExpanded(false);
    } else {
        for (int I = 0; I < FMethodList->Count(); ++I) {
            auto *Other = dynamic_cast<TMethodUI *>(FMethodList->Entry(I));
            if (Other && Other != UI)
                Other->SetExpanded(false);
        }
        UI->Expand();
        // Scrolling waits for the next turn of the event loop, when the layout can have given the
        // opened panel its new size. The panel may be deleted before then, so it is held by a
        // QPointer and checked.
        QTimer::singleShot(0, this, [this, Panel = QPointer<QFrame>(UI->Panel)] {
            if (Panel)
                pnlMethods->ensureWidgetVisible(Panel, 0, 0);
        });
    }
    LayoutMethodFrames();
}

// Deletes the method a given panel belongs to, which need not be the selected one. The panel is
// looked up in the list first, and one that is not in it is ignored.
void TQorvMain::DeleteMethodUI(TMethodUI *UI)
{
    if (!FMethodList || FRunning)
        return;
    const int P = FMethodList->IndexOf(UI);
    if (P < 0)
        return;
    DeleteMethod(P);
    RestartAutoTest();
}

void TQorvMain::MethodChange()
{
    RestartAutoTest();
}

// --- the method bar

void TQorvMain::BuildMethodMenus()
{
    // The layout casts here and for pnlMethodsAdd are unchecked: both panels must already have
    // layouts of exactly these types when this runs.
    auto *Outer = static_cast<QVBoxLayout *>(pnlMethodsOuter->layout());
    MethodBar = new QToolBar(pnlMethodsOuter);
    MethodBar->setObjectName(QStringLiteral("MethodBar"));
    MethodBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    MethodBar->setIconSize(QSize(16, 16));
    AddMethodPopup = new QMenu(this);
    AddMethodPopup->setObjectName(QStringLiteral("AddMethodPopup"));
    ChangeMethodPopup = new QMenu(Tr("Change Method to"), this);
    ChangeMethodPopup->setObjectName(QStringLiteral("mniChangeMethodTo"));
    auto *QuickAdd = static_cast<QHBoxLayout *>(pnlMethodsAdd->layout());
    // The quick-add bar: its caption, then one button per kind; those that
    // do not fit go behind the bar's extension button.
    auto *Flow = new QToolBar(pnlMethodsAdd);
    Flow->setObjectName(QStringLiteral("mnuAddBatchMethod"));
    Flow->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QuickAdd->insertWidget(1, Flow, 1);

    // Each entry of the method index yields one action in the add menu and one in the change menu,
    // so both menus list the kinds in the same order with the same separators.
    for (const TMethodIndexEntry &E : GetMethodIndex().Entries()) {
        if (E.IsSeparator()) {
            AddMethodPopup->addSeparator();
            ChangeMethodPopup->addSeparator();
            continue;
        }
        const TMethodClass Kind = E.MethodClass;
        const bool Usable = KindHasEditor(Kind);
        QAction *Add = AddMethodPopup->addAction(E.Caption);
        Add->setObjectName(QStringLiteral("mniAdd_") + Kind->MethodId);
        Add->setData(Kind->MethodId);
        QAction *Change = ChangeMethodPopup->addAction(E.Caption);
        Change->setObjectName(QStringLiteral("mniChange_") + Kind->MethodId);
        if (Usable) {
            connect(Add, &QAction::triggered, this, [this, Kind] {
                if (FRunning)
                    return;
                // The selected method's settings become its kind's defaults first.
                const int A = SelectedMethod();
                if (A >= 0) {
                    TBatchMethod *M = FMethodList->Method(A);
                    Config().SetMethodDefaults(M->GetMethodId(), M->SaveToJSON());
                    SaveConfigQuietly();
                }
                // Because the selected method's settings were stored just before, adding another
                // method of the same kind starts with those settings, while other kinds get their
                // own stored defaults.
                AddMethodOfKind(Kind, true);
                RestartAutoTest();
            });
            connect(Change, &QAction::triggered, this, [this, Kind] { ChangeSelectedMethodTo(Kind); });
            // The quick-add bar shares the menu's action object, so both run the same handler.
            // Kinds without an editor are left out of the bar and appear in the menus disabled.
            Flow->addAction(Add);
        } else {
            const QString Tip = E.Caption + QStringLiteral(" (") + Tr("not available yet") + QLatin1Char(')');
            for (QAction *A : {Add, Change}) {
                A->setEnabled(false);
                A->setToolTip(Tip);
            }
        }
    }
    // Qt menus do not show the tooltips of their actions unless told to, and the tip is what tells
    // the user why an entry is disabled.
    AddMethodPopup->setToolTipsVisible(true);
    ChangeMethodPopup->setToolTipsVisible(true);

    auto *AddButton = new QToolButton(MethodBar);
    AddButton->setObjectName(QStringLiteral("btnAddMethod"));
    AddButton->setText(Tr("Add method"));
    AddButton->setMenu(AddMethodPopup);
    AddButton->setPopupMode(QToolButton::InstantPopup);
    MethodBar->addWidget(AddButton);
    // Creates a bar action with a translated caption and a fixed object name, so the name does not
    // vary with the language. The bar owns the action.
    auto MakeAction = [this](const char *Name, const char *Caption, auto Slot) {
        QAction *A = MethodBar->addAction(Tr(Caption));
        A->setObjectName(QString::fromLatin1(Name));
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    actMethodRemove = MakeAction("actMethodRemove", "Remove method", [this] {
        // UpdateMethodBar does not look at FRunning, so an action can still be enabled during a
        // run and the handler has to check for itself.
        if (FRunning || SelectedMethod() < 0)
            return;
        DeleteMethod(SelectedMethod());
        RestartAutoTest();
    });
    actMethodClear = MakeAction("actMethodClear", "Clear", [this] { ClearMethodsAsk(); });
    MethodBar->addSeparator();
    // The four move commands pass their target unchecked; MoveSelectedMethod refuses those out of
    // range. Up on the first method asks for -1 and Down on the last asks for Count, and both do
    // nothing.
    actMethodTop = MakeAction("actMethodTop", "Top", [this] { MoveSelectedMethod(0); });
    actMethodUp = MakeAction("actMethodUp", "Up", [this] { MoveSelectedMethod(SelectedMethod() - 1); });
    actMethodDown = MakeAction("actMethodDown", "Down", [this] { MoveSelectedMethod(SelectedMethod() + 1); });
    actMethodBottom = MakeAction("actMethodBottom", "Bottom", [this] { MoveSelectedMethod(FMethodList->Count() - 1); });
    MethodBar->addSeparator();
    actMethodLoad = MakeAction("actMethodLoad", "Load Method List", [this] { mniBatchMethodsLoadClick(); });
    actMethodSave = MakeAction("actMethodSave", "Save Method List", [this] { mniBatchMethodsSaveClick(); });
    // The method popup: on a header's right click and behind the bar's "..." button.
    PopupMethod = new QMenu(this);
    PopupMethod->setObjectName(QStringLiteral("PopupMethod"));
    auto MakePopupAction = [this](QMenu *Menu, const char *Name, const char *Caption, auto Slot) {
        QAction *A = Menu->addAction(Tr(Caption));
        A->setObjectName(QString::fromLatin1(Name));
        connect(A, &QAction::triggered, this, Slot);
        return A;
    };
    actMethodDescription = MakePopupAction(
        PopupMethod, "actMethodDescription", "Change description...", [this] { mniChangeDescriptionClick(); });
    actMethodHelp = MakePopupAction(PopupMethod, "actMethodHelp", "Help...", [this] { mniMethodHelpClick(); });
    PopupMethod->addSeparator();
    QMenu *Move = PopupMethod->addMenu(Tr("Move"));
    Move->setObjectName(QStringLiteral("mniMethodMove"));
    // These are the bar's own action objects, so enabling or disabling one takes effect in the bar
    // and in this submenu together.
    Move->addActions({actMethodTop, actMethodUp, actMethodDown, actMethodBottom});
    PopupMethod->addMenu(ChangeMethodPopup);
    // The title becomes the entry's text once the menu hangs inside another; the bar's button has
    // its own text and did not need it.
    AddMethodPopup->setTitle(Tr("Add Method"));
    PopupMethod->addMenu(AddMethodPopup);
    actMethodDuplicate
        = MakePopupAction(PopupMethod, "actMethodDuplicate", "Duplicate", [this] { DuplicateSelectedMethod(); });
    PopupMethod->addSeparator();
    actMethodCheckAll
        = MakePopupAction(PopupMethod, "actMethodCheckAll", "Check all", [this] { SetAllMethodsActive(true); });
    actMethodUncheckAll
        = MakePopupAction(PopupMethod, "actMethodUncheckAll", "Uncheck all", [this] { SetAllMethodsActive(false); });
    PopupMethod->addSeparator();
    // Goes through the bar's action so that both commands share one set of checks.
    actMethodDelete = MakePopupAction(PopupMethod, "actMethodDelete", "Delete", [this] { actMethodRemove->trigger(); });
    actMethodClearPopup = MakePopupAction(PopupMethod, "actMethodClearPopup", "Clear", [this] { ClearMethodsAsk(); });
    // Refreshes the enabled states just before the menu opens, in case the list or the selection
    // changed without a layout call.
    connect(PopupMethod, &QMenu::aboutToShow, this, [this] { UpdateMethodBar(); });
    connect(pnlMethodList, &TMethodContainer::HeaderMenuRequested, this, &TQorvMain::MethodHeaderMenu);
    auto *ExtraButton = new QToolButton(MethodBar);
    ExtraButton->setObjectName(QStringLiteral("btnMethodMore"));
    ExtraButton->setText(QStringLiteral("..."));
    ExtraButton->setToolTip(Tr("More method commands"));
    ExtraButton->setMenu(PopupMethod);
    ExtraButton->setPopupMode(QToolButton::InstantPopup);
    MethodBar->addWidget(ExtraButton);
    Outer->insertWidget(1, MethodBar);

    PresetsCombo = new QComboBox(pnlMethodsOuter);
    PresetsCombo->setObjectName(QStringLiteral("PresetsCombo"));
    PresetsCombo->setToolTip(Tr("Recently used presets"));
    PresetsCombo->setPlaceholderText(Tr("Presets"));
    // The activated signal comes from a user's choice, not from setCurrentIndex, so selecting an
    // entry in code does not load a file.
    connect(PresetsCombo, qOverload<int>(&QComboBox::activated), this, &TQorvMain::PresetsComboSelect);
    Outer->insertWidget(2, PresetsCombo);
    FillPresetsCombo(QString());
    UpdateMethodBar();
}

// Derives the enabled state of the commands from the selection and the count alone. With three
// methods and index 0 selected, Top and Up are off and Down and Bottom are on; at index 2 it is
// the reverse; with none selected all four are off.
void TQorvMain::UpdateMethodBar()
{
    // LayoutMethodFrames may call this before BuildMethodMenus has made the bar and its actions.
    if (!MethodBar || !FMethodList)
        return;
    const int A = SelectedMethod();
    const int Count = FMethodList->Count();
    actMethodRemove->setEnabled(A != -1);
    actMethodClear->setEnabled(Count > 0);
    actMethodSave->setEnabled(Count > 0);
    actMethodTop->setEnabled(A > 0);
    actMethodUp->setEnabled(A > 0);
    actMethodDown->setEnabled(A != -1 && A < Count - 1);
    actMethodBottom->setEnabled(A != -1 && A < Count - 1);
    actMethodDuplicate->setEnabled(A != -1);
    ChangeMethodPopup->setEnabled(A != -1);
    actMethodDescription->setEnabled(A != -1);
    actMethodHelp->setEnabled(A != -1);
    actMethodDelete->setEnabled(A != -1);
    actMethodClearPopup->setEnabled(Count > 0);
    actMethodCheckAll->setEnabled(Count > 0);
    actMethodUncheckAll->setEnabled(Count > 0);
}

// ExpandMethodFrame toggles, so it must be called for a closed panel only; on the open one it
// would collapse the method and leave the menu with nothing to work on.
void TQorvMain::MethodHeaderMenu(TMethodUI *UI, const QPoint &GlobalPos)
{
    if (!FMethodList || FMethodList->IndexOf(UI) < 0)
        return;
    // The menu's commands work on the selected method: a right click on
    // another header selects that one first, so nothing happens to a method
    // the user did not point at.
    if (!UI->Expanded())
        ExpandMethodFrame(UI);
    PopupMethod->popup(GlobalPos);
}

void TQorvMain::mniChangeDescriptionClick()
{
    const int A = SelectedMethod();
    if (FRunning || A < 0)
        return;
    TBatchMethod *M = FMethodList->Method(A);
    bool Ok = false;
    const QString Text = QInputDialog::getText(
        this, Tr("Description"), Tr("Change method description"), QLineEdit::Normal, M->Description, &Ok);
    // Ok separates a cancelled dialog from an emptied text: confirming an empty text does clear
    // the description.
    if (!Ok)
        return;
    M->Description = Text;
    FMethodList->Entry(A)->UpdateTitle();
    RestartAutoTest();
}

void TQorvMain::mniMethodHelpClick()
{
    const int A = SelectedMethod();
    if (A < 0)
        return;
    if (auto *UI = dynamic_cast<TMethodUI *>(FMethodList->Entry(A)))
        TAppGuiHelper::HandleHelpKey(UI->MethodFrame, UI->MethodFrame);
}

// Creates a method of the given kind, fills in its settings and inserts it after the selection.
// Settings come from Json if given, otherwise from the stored defaults of the kind, otherwise from
// an empty object. Returns the new position and throws when the kind cannot be created.
int TQorvMain::AddMethodOfKind(TMethodClass Kind, bool Expand, const nlohmann::ordered_json *Json)
{
    if (!Kind || !Kind->Create)
        throw ENimbrelException(QStringLiteral("Cannot resolve batch method from UI component"));
    std::unique_ptr<TBatchMethod> M = Kind->Create();
    if (!Json)
        Json = Config().GetMethodDefaults(M->GetMethodId());
    // Without stored defaults a new method takes the values its stored form
    // reads for missing keys, so what its frame stores loads back the same.
    static const nlohmann::ordered_json NoSettings = nlohmann::ordered_json::object();
    M->LoadFromJSON(Json ? *Json : NoSettings);
    // Settings are loaded before this point because the move hands the method to the list; M is
    // empty afterwards.
    const int P = AddMethodFrame(std::move(M), Expand);
    if (auto *UI = dynamic_cast<TMethodUI *>(FMethodList->Entry(P)))
        QTimer::singleShot(0, this, [this, Panel = QPointer<QFrame>(UI->Panel)] {
            if (Panel)
                pnlMethods->ensureWidgetVisible(Panel, 0, 0);
        });
    return P;
}

// To is the wanted final position. Targets outside the list or equal to the present position
// return early, so the automatic test is not restarted for nothing.
void TQorvMain::MoveSelectedMethod(int To)
{
    const int A = SelectedMethod();
    if (FRunning || A < 0 || To < 0 || To >= FMethodList->Count() || To == A)
        return;
    FMethodList->Move(A, To);
    LayoutMethodFrames();
    RestartAutoTest();
}

void TQorvMain::DuplicateSelectedMethod()
{
    const int A = SelectedMethod();
    if (FRunning || A < 0)
        return;
    TBatchMethod *Source = FMethodList->Method(A);
    const nlohmann::ordered_json Json = Source->SaveToJSON();
    const TMethodClass Kind = MethodKindById(Source->GetMethodId());
    // The source is still the selected method, so the copy goes right behind it: with A = 1 it
    // arrives at 2. Passing Json makes the copy take the source's settings and not the kind's
    // defaults.
    const int P = AddMethodOfKind(Kind, true, &Json);
    if (P != A + 1 && P != FMethodList->Count() - 1)
        FMethodList->Move(P, A + 1);
    LayoutMethodFrames();
    RestartAutoTest();
}

// Replaces the selected method by a new one at the same place. The kind is checked before the
// delete, so an unusable kind cannot cost the user the old method.
void TQorvMain::ChangeSelectedMethodTo(TMethodClass Kind)
{
    const int A = SelectedMethod();
    if (FRunning || A < 0 || !KindHasEditor(Kind))
        return;
    // The replaced method's settings are not kept as defaults.
    FMethodList->Delete(A);
    // With every panel closed nothing is selected, so AddMethodOfKind appends at the end. Changing
    // index 1 of four leaves three, the new method arrives at 3 and is then moved to 1; if the
    // last one was changed, P equals A and no move is needed.
    for (int I = 0; I < FMethodList->Count(); ++I)
        if (auto *UI = dynamic_cast<TMethodUI *>(FMethodList->Entry(I)))
            UI->SetExpanded(false);
    const int P = AddMethodOfKind(Kind, true);
    if (P != A)
        FMethodList->Move(P, A);
    LayoutMethodFrames();
    RestartAutoTest();
}

void TQorvMain::ClearMethodsAsk()
{
    if (FRunning || !FMethodList || FMethodList->Count() == 0)
        return;
    if (QMessageBox::question(this, Tr("Confirm"), Tr("Clear method list?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    ClearMethods();
    RestartAutoTest();
}

void TQorvMain::SetAllMethodsActive(bool Active)
{
    if (!FMethodList)
        return;
    for (int I = 0; I < FMethodList->Count(); ++I) {
        FMethodList->Method(I)->Active = Active;
        // Active is set directly on the method, so the header has to be told to show it.
        FMethodList->Entry(I)->UpdateTitle();
    }
    // A change of which methods run is a change like any other.
    RestartAutoTest();
}

// Lets the user edit rule, separator and pattern in one dialog and copies the result back into the
// main window's controls. Returns true when the dialog was confirmed, false on cancel, during a
// run or without the rule combo.
bool TQorvMain::EditNameCollisionRule()
{
    if (FRunning || !mnNameCollisionRule)
        return false;
    TfrmNameCollisionRule::TChoice Choice {mnNameCollisionRule->currentIndex(), mnuNameCollisionRuleSeparator->text(),
        mnuNameCollisionRulePattern->text()};
    // Captions are passed in combo order, so the index chosen in the dialog is valid for the combo
    // as it stands.
    QStringList Captions;
    for (int I = 0; I < mnNameCollisionRule->count(); ++I)
        Captions << mnNameCollisionRule->itemText(I);
    if (!TfrmNameCollisionRule::Edit(this, Captions, Choice))
        return false;
    // The edits' own handlers hand the texts to the manager; the rule object
    // is made afterwards, with them.
    mnuNameCollisionRuleSeparator->setText(Choice.Separator);
    mnuNameCollisionRulePattern->setText(Choice.Pattern);
    {
        // The combo's signal is held back so that its handler does not run here as well as in the
        // explicit call below. That call is needed because an unchanged index would emit nothing,
        // and a new separator or pattern would then not reach the rule.
        const QSignalBlocker Block(mnNameCollisionRule);
        mnNameCollisionRule->setCurrentIndex(Choice.Index);
    }
    mnNameCollisionRuleChange(Choice.Index);
    return true;
}

// --- method-set files and presets

void TQorvMain::LoadMethodList(const QString &Path, bool AddToRecent)
{
    // If loading throws, the next lines are skipped and the file does not enter the recent list.
    LoadMethodSetFile(Path);
    if (AddToRecent)
        AddRecentMethodFile(Path);
}

void TQorvMain::SaveMethodList(const QString &Path, bool AddToRecent)
{
    // Without an output folder method an empty folder is written.
    TBatchMethodPersist::SaveToFile(Path, RunMethods(), FCollisionRule, FBatchMode,
        FOutputFolderMethod ? FOutputFolderMethod->OutputFolder : QString(), Config().RenamePairRename);
    if (AddToRecent)
        AddRecentMethodFile(Path);
}

void TQorvMain::AddRecentMethodFile(const QString &Path)
{
    QStringList &Recent = Config().MethodsRecent;
    // Removing first and then prepending moves a known path to the front without a duplicate: b
    // added to a, b, c gives b, a, c. Paths are compared as exact text.
    Recent.removeAll(Path);
    Recent.prepend(Path);
    while (Recent.size() > MaxRecentMethodFiles)
        Recent.removeLast();
    FillPresetsCombo(QFileInfo(Path).completeBaseName());
}

// Rebuilds the combo from the recent list. An empty Text means keep the present choice if it is
// still there.
void TQorvMain::FillPresetsCombo(const QString &Text)
{
    if (!PresetsCombo)
        return;
    // Must be read before clear() wipes the current text.
    const QString Select = Text.isEmpty() ? PresetsCombo->currentText() : Text;
    const QSignalBlocker Block(PresetsCombo);
    PresetsCombo->clear();
    const QStringList &Recent = Config().MethodsRecent;
    // The single entry here is a notice, not a preset; PresetsComboSelect recognises it by the
    // empty recent list.
    if (Recent.isEmpty()) {
        PresetsCombo->addItem(Tr("No recently used presets"));
        PresetsCombo->setCurrentIndex(-1);
        return;
    }
    // Items are added in the order of the recent list, because other methods use the combo index
    // directly as an index into it. The folder and last suffix are dropped, so sets/a.b.qorv shows
    // as a.b.
    for (const QString &P : Recent)
        PresetsCombo->addItem(QFileInfo(P).completeBaseName());
    // A name that is not found gives -1, which clears the selection.
    PresetsCombo->setCurrentIndex(PresetsCombo->findText(Select));
}

void TQorvMain::PresetsComboSelect(int Index)
{
    QStringList &Recent = Config().MethodsRecent;
    if (Recent.isEmpty()) {
        PresetsCombo->setCurrentIndex(-1);
        return;
    }
    if (Index < 0 || Index >= Recent.size() || FRunning)
        return;
    // A copy, not a reference: loading reorders the recent list, and the failure branch removes
    // the entry from it.
    const QString Path = Recent.at(Index);
    if (QFileInfo(Path).isFile()) {
        try {
            LoadMethodList(Path, true);
        } catch (const std::exception &E) {
            AppException(this, QString::fromUtf8(E.what()));
        }
    } else {
        AppException(this, Tr("File not found") + QStringLiteral(": ") + Path);
        // A file that is gone is dropped from the list, and the combo is refilled so its indexes
        // match the paths again.
        Recent.removeAll(Path);
        FillPresetsCombo(QString());
    }
    RestartAutoTest();
}

namespace {

// Picks the folder for the file dialogs: the last one used, then the application's own method
// folder, then the home folder. The first two count only if they still exist.
QString MethodsStartFolder()
{
    const QString Folder = Config().MainMethodsFolder;
    if (!Folder.isEmpty() && QFileInfo(Folder).isDir())
        return Folder;
    const QString Presets = GetAppPath(apBatchMethods);
    return QFileInfo(Presets).isDir() ? Presets : QDir::homePath();
}

QString MethodSetFilter()
{
    return Tr("Method sets") + QStringLiteral(" (*.qorv);;") + Tr("All files") + QStringLiteral(" (*)");
}

}  // namespace

void TQorvMain::mniBatchMethodsLoadClick()
{
    if (FRunning)
        return;
    const QString File
        = QFileDialog::getOpenFileName(this, Tr("Load Method List"), MethodsStartFolder(), MethodSetFilter());
    if (File.isEmpty() || !QFileInfo(File).isFile())
        return;
    // Remembered before loading, so the next dialog opens here even if this file turns out to be
    // unreadable.
    Config().MainMethodsFolder = QFileInfo(File).absolutePath();
    try {
        LoadMethodList(File, true);
    } catch (const std::exception &E) {
        // The methods in use stay as they were.
        AppException(this, QString::fromUtf8(E.what()));
    }
    RestartAutoTest();
}

void TQorvMain::mniBatchMethodsSaveClick()
{
    if (FRunning || !FMethodList || FMethodList->Count() == 0)
        return;
    QString Start = MethodsStartFolder();
    const int Preset = PresetsCombo ? PresetsCombo->currentIndex() : -1;
    // Starting from the selected preset's full path proposes its own name for saving. The size
    // test also rules out the notice entry, since the recent list is then empty.
    if (Preset >= 0 && Preset < Config().MethodsRecent.size())
        Start = Config().MethodsRecent.at(Preset);
    // The dialog asks before it lets an existing file be replaced.
    const QString File = QFileDialog::getSaveFileName(this, Tr("Save Method List"), Start, MethodSetFilter());
    if (File.isEmpty())
        return;
    Config().MainMethodsFolder = QFileInfo(File).absolutePath();
    try {
        // On success the file moves to the front of the recent list and the combo shows its name;
        // if saving throws, the recent list stays unchanged.
        SaveMethodList(File, true);
    } catch (const std::exception &E) {
        AppException(this, QString::fromUtf8(E.what()));
    }
}
