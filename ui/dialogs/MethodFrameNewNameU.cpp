/*
 * Edits the mask of a new name and offers tabs of buttons that insert ready-made tags into it.
 * TagPages supplies the tabs, TInsertTag builds a button for each tag, and a click puts the tag
 * into the target edit, whose text change then reaches ControlChanged. The open tab is saved with
 * the method, so TInsertTag announces tab changes through its own signal. LoadControls and
 * StoreControls copy the mask, the apply-to choice and the tab number.
 */
#include "ui/dialogs/MethodFrameNewNameU.h"

#include "engine/BatchMethod_NewName.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// One tab of the picker. Title is untranslated and goes through FrameText when the tab is added,
// while the captions in Tags are translated already.
struct TTagPage
{
    const char *Title;
    QList<TTagChoice> Tags;
};

// Builds the list anew on each call, so the captions are looked up each time. The method stores a
// tab by its position, so changing the order of the pages changes which tab a stored number opens.
QList<TTagPage> TagPages()
{
    return {
        {"Name",
            {{FrameText("Name"), QStringLiteral("<name>")}, {FrameText("Extension"), QStringLiteral("<ext>")},
                {FrameText("Folder"), QStringLiteral("<folder name>")},
                {FrameText("Word"), QStringLiteral("<word:1>")}}},
        {"Date",
            {{FrameText("Date"), QStringLiteral("<date>")}, {FrameText("Time"), QStringLiteral("<time>")},
                {FrameText("Modified"), QStringLiteral("<date modified>")},
                {FrameText("Created"), QStringLiteral("<date created>")}}},
        {"Numbers",
            {{FrameText("Counter"), QStringLiteral("<inc nr>")},
                {FrameText("Per folder"), QStringLiteral("<inc nrdir>")},
                {FrameText("Items"), QStringLiteral("<num items>")},
                {FrameText("Size"), QStringLiteral("<filesize>")}}},
    };
}

}  // namespace

TInsertTag::TInsertTag(QWidget *Parent, QLineEdit *Target)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("TagPicker"));
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    Pages = new QTabWidget(this);
    Pages->setDocumentMode(true);
    L->addWidget(Pages);
    // The temporary list lives until the loop ends, so P and C may refer into it here but not
    // later.
    for (const TTagPage &P : TagPages()) {
        auto *Page = new QWidget(Pages);
        auto *G = new QGridLayout(Page);
        G->setContentsMargins(2, 4, 2, 2);
        G->setSpacing(3);
        int N = 0;
        for (const TTagChoice &C : P.Tags) {
            auto *B = new QToolButton(Page);
            B->setText(C.Caption);
            B->setToolTip(C.Tag);
            B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // A copy for the lambda, which runs long after the list behind C is gone.
            const QString Tag = C.Tag;
            // Target is also the context object: Qt drops the connection when the edit is
            // destroyed, so the lambda cannot run with a dangling pointer.
            connect(B, &QToolButton::clicked, Target, [Target, Tag] { InsertTagText(Target, Tag); });
            // Fills two columns row by row: the third tag has N = 2 and goes to row 1, column 0.
            G->addWidget(B, N / 2, N % 2);
            ++N;
        }
        Pages->addTab(Page, FrameText(P.Title));
    }
    // Connected only now because adding the first tab already changes the current index from -1 to
    // 0, which would otherwise be announced as a change.
    connect(Pages, &QTabWidget::currentChanged, this, &TInsertTag::Changed);
}

int TInsertTag::PageCount() const
{
    return Pages->count();
}

int TInsertTag::PageIndex() const
{
    return Pages->currentIndex();
}

void TInsertTag::SetPageIndex(int Index)
{
    Pages->setCurrentIndex(Index);
}

TMethodFrameNewName::TMethodFrameNewName(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameNewName"));
    setProperty("helpKeyword", QStringLiteral("method_newname"));
    auto *G = new QGridLayout(this);
    lblNewName = new QLabel(FrameText("New name:"), this);
    edtNewName = new QLineEdit(this);
    edtNewName->setObjectName(QStringLiteral("edtNewName"));
    lblNewName->setBuddy(edtNewName);
    btnPatterns = new QPushButton(QStringLiteral("..."), this);
    btnPatterns->setObjectName(QStringLiteral("btnPatterns"));
    btnPatterns->setEnabled(false);
    btnPatterns->setToolTip(FrameText("Pattern editor: not available yet"));
    btnPatterns->setFixedWidth(TAppGuiHelper::ScaleForDpi(28));
    pnlTags = new QWidget(this);
    pnlTags->setObjectName(QStringLiteral("pnlTags"));
    auto *TL = new QVBoxLayout(pnlTags);
    TL->setContentsMargins(0, 0, 0, 0);
    TagPicker = new TInsertTag(pnlTags, edtNewName);
    TL->addWidget(TagPicker);
    pnlApplyTo = new TApplyToPanel(this);
    G->addWidget(lblNewName, 0, 0);
    G->addWidget(edtNewName, 0, 1);
    G->addWidget(btnPatterns, 0, 2);
    G->addWidget(pnlTags, 1, 0, 1, 3);
    G->addWidget(pnlApplyTo, 2, 0, 1, 3);
    G->setColumnStretch(1, 1);
    connect(edtNewName, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    // Switching tabs leaves the mask alone, but it is a change to report because StoreControls
    // saves the tab number.
    connect(TagPicker, &TInsertTag::Changed, this, [this] { ControlChanged(); });
}

// Expects a bound TBatchMethodNewName; the cast does not verify it.
TBatchMethodNewName *TMethodFrameNewName::Method() const
{
    return static_cast<TBatchMethodNewName *>(BoundMethod());
}

QString TMethodFrameNewName::GetSummary() const
{
    return edtNewName->text();
}

// Sets no colour: it matches the button's height to the edit's preferred height, which depends on
// font and style and is therefore measured again on each call.
void TMethodFrameNewName::RefreshColors()
{
    btnPatterns->setFixedHeight(edtNewName->sizeHint().height());
}

void TMethodFrameNewName::LoadControls()
{
    TBatchMethodNewName *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    edtNewName->setText(M->Mask);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    // A stored number that fits no tab is ignored and the current tab stays open. With three tabs,
    // 0 to 2 are accepted, while -1 or 3 are not.
    if (M->TagPage >= 0 && M->TagPage < TagPicker->PageCount() && M->TagPage != TagPicker->PageIndex())
        TagPicker->SetPageIndex(M->TagPage);
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameNewName::StoreControls()
{
    TBatchMethodNewName *M = Method();
    M->Mask = edtNewName->text();
    // No selection (-1) is stored as 0, and nothing above 2 reaches the cast.
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
    M->TagPage = TagPicker->PageIndex();
}
