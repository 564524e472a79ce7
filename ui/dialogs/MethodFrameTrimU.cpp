/*
 * Edits the characters a trim method works with, the place it trims, and its case, inverse and
 * apply-to options. LoadControls copies the bound method into the controls, and a later change
 * makes StoreControls write all the values back together. Both combo boxes are tied to their enums
 * by item position, so the order of the items matters. An empty character box stands for the
 * default set.
 */
#include "ui/dialogs/MethodFrameTrimU.h"

#include "core/lang.h"
#include "engine/BatchMethod_Trim.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TMethodFrameTrim::TMethodFrameTrim(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameTrim"));
    setProperty("helpKeyword", QStringLiteral("method_trim"));
    auto *G = new QGridLayout(this);
    lblTrim = new QLabel(FrameText("Trim characters:"), this);
    edtTrim = new QLineEdit(this);
    edtTrim->setObjectName(QStringLiteral("edtTrim"));
    // An empty set is stored and read as the default one.
    edtTrim->setPlaceholderText(QString::fromLatin1(DefaultTrimCharacters));
    lblTrim->setBuddy(edtTrim);
    chkCaseSensitive = new QCheckBox(FrameText("Case sensitive"), this);
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    lblLocation = new QLabel(FrameText("Location:"), this);
    cbLocation = new QComboBox(this);
    cbLocation->setObjectName(QStringLiteral("cbLocation"));
    lblLocation->setBuddy(cbLocation);
    chkInverseMatch = new QCheckBox(FrameText("Inverse match"), this);
    chkInverseMatch->setObjectName(QStringLiteral("chkInverseMatch"));
    pnlApplyTo = new TApplyToPanel(this);

    G->addWidget(lblTrim, 0, 0);
    G->addWidget(edtTrim, 0, 1);
    G->addWidget(chkCaseSensitive, 1, 1);
    G->addWidget(lblLocation, 2, 0);
    G->addWidget(cbLocation, 2, 1);
    G->addWidget(chkInverseMatch, 3, 1);
    G->addWidget(pnlApplyTo, 4, 0, 1, 2);
    G->setColumnStretch(1, 1);

    connect(edtTrim, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    for (QCheckBox *C : {chkCaseSensitive, chkInverseMatch})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    for (QComboBox *C : {cbLocation, pnlApplyTo->cbApplyTo})
        connect(C, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

TBatchMethodTrim *TMethodFrameTrim::Method() const
{
    // The cast is unchecked: this frame must only be bound to a trim method.
    return static_cast<TBatchMethodTrim *>(BoundMethod());
}

void TMethodFrameTrim::LoadControls()
{
    TBatchMethodTrim *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    // A list of any other length is emptied first, so the fill does not start from leftover items.
    if (cbLocation->count() != 4)
        cbLocation->clear();
    // The item position is used as the TTrimLocation value when loading and storing, so these keys
    // must stay in the order of that enum.
    FillChoiceCombo(cbLocation, {"txtstartandend", "txtstart", "txtend", "txtall"});
    edtTrim->setText(M->Characters);
    chkCaseSensitive->setChecked(M->CaseSensitive);
    cbLocation->setCurrentIndex(int(M->Location));
    chkInverseMatch->setChecked(M->InverseMatch);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameTrim::StoreControls()
{
    TBatchMethodTrim *M = Method();
    // The stored forms read an empty set as the default one; the method
    // trims by it at once, so the preview matches what loads back.
    const QString T = edtTrim->text();
    // After the box is cleared, the method holds the default characters while the box stays blank
    // and shows them as its placeholder. A single space is not empty and is kept as typed.
    M->Characters = T.isEmpty() ? QString::fromLatin1(DefaultTrimCharacters) : T;
    // With nothing selected the index is -1; the bounds turn it into 0 and keep the cast within
    // the enum.
    M->Location = TTrimLocation(qBound(0, cbLocation->currentIndex(), int(TTrimLocation::All)));
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
    M->CaseSensitive = chkCaseSensitive->isChecked();
    M->InverseMatch = chkInverseMatch->isChecked();
}
