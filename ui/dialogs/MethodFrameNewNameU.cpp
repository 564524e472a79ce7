#include "ui/dialogs/MethodFrameNewNameU.h"

#include "engine/BatchMethod_NewName.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/dialogs/PatternU.h"
#include "ui/helpers/GuiHelper.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    btnPatterns->setToolTip(FrameText("Patterns"));
    btnPatterns->setFixedWidth(TAppGuiHelper::ScaleForDpi(28));
    pnlTags = new QWidget(this);
    pnlTags->setObjectName(QStringLiteral("pnlTags"));
    auto *TL = new QVBoxLayout(pnlTags);
    TL->setContentsMargins(0, 0, 0, 0);
    TagPicker = new TInsertTag(pnlTags, edtNewName);
    // A method frame stays compact in the method list; the tabs scroll.
    pnlTags->setFixedHeight(TAppGuiHelper::ScaleForDpi(210));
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
    connect(TagPicker, &TInsertTag::Changed, this, [this] { ControlChanged(); });
    connect(btnPatterns, &QPushButton::clicked, this, [this] { TfrmPattern::Execute(edtNewName, this); });
}

TBatchMethodNewName *TMethodFrameNewName::Method() const
{
    return static_cast<TBatchMethodNewName *>(BoundMethod());
}

QString TMethodFrameNewName::GetSummary() const
{
    return edtNewName->text();
}

void TMethodFrameNewName::RefreshColors()
{
    TagPicker->ApplyColors();
    btnPatterns->setFixedHeight(edtNewName->sizeHint().height());
}

void TMethodFrameNewName::LoadControls()
{
    TBatchMethodNewName *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    edtNewName->setText(M->Mask);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    // The method's page wins over the page the picker remembers; one out of range is ignored.
    TagPicker->SetPageIndex(M->TagPage);
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameNewName::StoreControls()
{
    TBatchMethodNewName *M = Method();
    M->Mask = edtNewName->text();
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
    M->TagPage = TagPicker->PageIndex();
}
