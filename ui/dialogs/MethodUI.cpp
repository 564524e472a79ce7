/*
 * Builds the panel for one batch method, a title bar with an editor frame under it, and stacks
 * such panels in a vertical layout. A method handed to CreateEntry becomes an entry whose frame
 * comes from a table searched by method id; PlaceEntry then puts its panel into the layout and
 * shows it. Edits travel upward as signals, from frame or header to the entry and from there to
 * the container's listeners. The entry owns the method while its widgets hold plain pointers, so
 * the destructor unbinds them before the method goes.
 */
#include "ui/dialogs/MethodUI.h"

#include "engine/BatchMethod.h"
#include "ui/dialogs/MethodFrameAddU.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/dialogs/MethodFrameListReplaceU.h"
#include "ui/dialogs/MethodFrameListU.h"
#include "ui/dialogs/MethodFrameMoveU.h"
#include "ui/dialogs/MethodFrameNewCaseU.h"
#include "ui/dialogs/MethodFrameNewNameU.h"
#include "ui/dialogs/MethodFrameRemovePatternU.h"
#include "ui/dialogs/MethodFrameRemoveU.h"
#include "ui/dialogs/MethodFrameRenumberU.h"
#include "ui/dialogs/MethodFrameReplaceU.h"
#include "ui/dialogs/MethodFrameScriptU.h"
#include "ui/dialogs/MethodFrameSwapU.h"
#include "ui/dialogs/MethodFrameTimestampU.h"
#include "ui/dialogs/MethodFrameTrimU.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/helpers/GuiHelper.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The frame of a kind whose editor is not built yet: the header still
// turns the method on and off and removes it.
class TMethodFramePending : public TMethodFrameKind<TMethodFramePending>
{
public:
    explicit TMethodFramePending(QWidget *Parent)
        : TMethodFrameKind(Parent)
    {
        setObjectName(QStringLiteral("MethodFramePending"));
        auto *L = new QVBoxLayout(this);
        auto *Note = new QLabel(FrameText("This method is applied as loaded; its editor is not available yet."), this);
        Note->setWordWrap(true);
        Note->setEnabled(false);
        L->addWidget(Note);
    }
    QString GetSummary() const override { return QString(); }

protected:
    // Both stay empty because no control is bound to the method, so its loaded settings are left
    // untouched.
    void LoadControls() override { }
    void StoreControls() override { }
};

// Ties a method id to the function that builds its frame. Ids are compared whole and with case, so
// "replace" never picks the "listreplace" row.
struct TFrameRow
{
    const char *MethodId;
    TMethodFrame *(*Create)(QWidget *Owner);
};

// Gives every frame class a plain function of one signature, so the table can hold its address.
template <typename T> TMethodFrame *Make(QWidget *Owner)
{
    return new T(Owner);
}

// One row per method kind.
const TFrameRow FrameRows[] = {
    {"add", Make<TMethodFrameAdd>},
    {"list", Make<TMethodFrameList>},
    {"listreplace", Make<TMethodFrameListReplace>},
    {"move", Make<TMethodFrameMove>},
    {"newcase", Make<TMethodFrameNewCase>},
    {"newname", Make<TMethodFrameNewName>},
    {"remove", Make<TMethodFrameRemove>},
    {"replace", Make<TMethodFrameReplace>},
    {"removepattern", Make<TMethodFrameRemovePattern>},
    {"trim", Make<TMethodFrameTrim>},
    {"renumber", Make<TMethodFrameRenumber>},
    {"swap", Make<TMethodFrameSwap>},
    {"script", Make<TMethodFrameScript>},
    {"timestamp", Make<TMethodFrameTimestamp>},
};

}  // namespace

// --- TMethodUI

TMethodUI::TMethodUI(QWidget *ParentControl, std::unique_ptr<TBatchMethod> Method)
    : TMethodListEntry(std::move(Method))
    , Parent(ParentControl)
{
    // The parameter has been handed to the base and hides the accessor of the same name, hence the
    // explicit this.
    TBatchMethod *M = this->Method();
    Panel = new QFrame(ParentControl);
    // The guarded copy turns null if the container deletes the panel first; the destructor tests
    // it before touching any widget.
    FPanel = Panel;
    Panel->setObjectName(QStringLiteral("MethodPanel"));
    auto *L = new QVBoxLayout(Panel);
    L->setContentsMargins(0, 0, 0, TAppGuiHelper::ScaleForDpi(1));
    L->setSpacing(0);
    HeaderFrame = new TMethodHeaderFrame(Panel);
    try {
        MethodFrame = CreateMethodFrame(M, Panel);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the panel would stay
        // behind as a child of the container. Deleting it takes the header along.
        delete Panel;
        throw;
    }
    HeaderFrame->MethodFrame = MethodFrame;
    HeaderFrame->SetMethod(M);
    L->addWidget(HeaderFrame);
    L->addWidget(MethodFrame);
    // A new entry starts collapsed, in step with FExpanded being false.
    MethodFrame->hide();
    connect(HeaderFrame, &TMethodHeaderFrame::OnTitleClick, this, [this] { emit TitleClicked(this); });
    connect(HeaderFrame, &TMethodHeaderFrame::OnDelete, this, [this] { emit DeleteClicked(this); });
    connect(HeaderFrame, &TMethodHeaderFrame::OnChanged, this, [this] { emit MethodChanged(this); });
    HeaderFrame->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(HeaderFrame, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &Pos) { emit HeaderMenuRequested(this, HeaderFrame->mapToGlobal(Pos)); });
    connect(MethodFrame, &TMethodFrame::OnChanged, this, [this] {
        // The summary in the title follows the edit.
        HeaderFrame->UpdateTitle();
        emit MethodChanged(this);
    });
}

TMethodUI::~TMethodUI()
{
    // The method goes with this entry; the panel may still be inside one of
    // its own signals (the delete image), so it is released afterwards.
    if (!FPanel)
        return;
    // The panel lives on until the event loop carries out deleteLater, and by then the method is
    // freed, so neither widget may still point to it.
    MethodFrame->DetachMethod();
    HeaderFrame->SetMethod(nullptr);
    MethodFrame->disconnect(this);
    HeaderFrame->disconnect(this);
    Panel->hide();
    // Without a parent the panel leaves the layout and Panels() at once, not only when it is
    // finally deleted.
    Panel->setParent(nullptr);
    Panel->deleteLater();
}

// The frame comes back already filled, since SetMethod loads its controls. An id without a row
// throws before any widget is made.
TMethodFrame *TMethodUI::CreateMethodFrame(TBatchMethod *Method, QWidget *Owner)
{
    const QString Id = Method->GetMethodId();
    for (const TFrameRow &R : FrameRows) {
        if (Id == QLatin1String(R.MethodId)) {
            TMethodFrame *F = R.Create(Owner);
            F->setObjectName(QString());
            F->SetMethod(Method);
            return F;
        }
    }
    throw EUnknownMethodError(QStringLiteral("Unknown batch method: ") + Id);
}

QStringList TMethodUI::FrameMethodIds()
{
    QStringList R;
    for (const TFrameRow &Row : FrameRows)
        R.append(QLatin1String(Row.MethodId));
    return R;
}

QStringList TMethodUI::EditorMethodIds()
{
    QStringList R;
    // Comparing the factory address tells a pending kind apart without building a frame to ask it.
    for (const TFrameRow &Row : FrameRows)
        if (Row.Create != &Make<TMethodFramePending>)
            R.append(QLatin1String(Row.MethodId));
    return R;
}

void TMethodUI::SetExpanded(bool Value)
{
    // A title click does not lead here by itself: it only raises TitleClicked, and the receiver
    // decides whether to expand.
    FExpanded = Value;
    HeaderFrame->SetExpanded(Value);
    MethodFrame->setVisible(Value);
}

void TMethodUI::SetIndex(int Index)
{
    TMethodListEntry::SetIndex(Index);
    // The header keeps its own copy of the index and would show the old number if it were not
    // told.
    HeaderFrame->SetIndex(Index);
}

void TMethodUI::ResetKindCount()
{
    // The count is shared by the frame class, so a recount must reset all entries before adding
    // any. For two "add" entries, reset, reset, add, add ends at 2, but reset, add, reset, add
    // ends at 1.
    MethodFrame->SetKindCount(0);
}

void TMethodUI::AddKindCount()
{
    MethodFrame->SetKindCount(MethodFrame->KindCount() + 1);
}

void TMethodUI::UpdateTitle()
{
    HeaderFrame->UpdateTitle();
}

void TMethodUI::RefreshFrame()
{
    HeaderFrame->update();
    HeaderFrame->pnlTitle->update();
    HeaderFrame->pnlButtons->update();
    MethodFrame->RefreshColors();
}

// --- TMethodContainer

TMethodContainer::TMethodContainer(QWidget *Parent)
    : QWidget(Parent)
{
    // Always as wide as the place it is shown in: a narrow side panel
    // squeezes the editors, never pushes the header images off the edge.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(2, 2, 3, 2);
    FLayout->setSpacing(TAppGuiHelper::ScaleForDpi(1));
    // This stretch stays the last item and takes up spare height, which keeps the panels at the
    // top.
    FLayout->addStretch(1);
}

// The panel is already a child of the container here, but joins the layout only with PlaceEntry.
std::unique_ptr<TMethodListEntry> TMethodContainer::CreateEntry(std::unique_ptr<TBatchMethod> Method)
{
    auto UI = std::make_unique<TMethodUI>(this, std::move(Method));
    connect(UI.get(), &TMethodUI::TitleClicked, this, &TMethodContainer::TitleClicked);
    connect(UI.get(), &TMethodUI::DeleteClicked, this, &TMethodContainer::DeleteClicked);
    connect(UI.get(), &TMethodUI::MethodChanged, this, &TMethodContainer::MethodChanged);
    connect(UI.get(), &TMethodUI::HeaderMenuRequested, this, &TMethodContainer::HeaderMenuRequested);
    return UI;
}

// Entry must come from CreateEntry, as the cast is unchecked. The index is clamped to the panels
// present: with three of them, 7 becomes 3, behind the last panel but still before trailing
// widgets.
void TMethodContainer::PlaceEntry(TMethodListEntry *Entry, int Index)
{
    auto *UI = static_cast<TMethodUI *>(Entry);
    FLayout->insertWidget(qBound(0, Index, int(Panels().size())), UI->Panel);
    UI->Panel->show();
}

// To is the position after the move. With A, B, C, moving 0 to 2 first leaves B, C and then
// inserts at 2, giving B, C, A. An index outside the panels changes nothing.
void TMethodContainer::MoveEntry(int From, int To)
{
    QList<QWidget *> P = Panels();
    if (From < 0 || From >= P.size() || To < 0 || To >= P.size())
        return;
    QWidget *W = P[From];
    FLayout->removeWidget(W);
    FLayout->insertWidget(To, W);
}

void TMethodContainer::AddTrailingWidget(QWidget *Widget)
{
    // Going in just before the stretch keeps the panels first, so a panel's index is also its
    // layout index.
    FLayout->insertWidget(FLayout->count() - 1, Widget);
}

QList<QWidget *> TMethodContainer::Panels() const
{
    QList<QWidget *> R;
    for (int I = 0; I < FLayout->count(); ++I) {
        QWidget *W = FLayout->itemAt(I)->widget();
        // The stretch has no widget, and trailing widgets are told apart by name, so none of them
        // may be called MethodPanel.
        if (W && W->objectName() == QLatin1String("MethodPanel") && W->parent() == this)
            R.append(W);
    }
    return R;
}
