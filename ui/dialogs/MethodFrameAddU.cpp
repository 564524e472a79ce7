/*
 * Builds the editor for the add method and moves its values between the widgets and the bound
 * TBatchMethodAdd. LoadControls fills the widgets from the method and StoreControls writes them
 * back. A change to either edit box, either check box or the apply-to list goes to ControlChanged.
 * UpdateDependents then derives the state of the "Backwards" box from the regular-expression box.
 */
#include "ui/dialogs/MethodFrameAddU.h"

#include "engine/BatchMethod_Add.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TMethodFrameAdd::TMethodFrameAdd(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameAdd"));
    setProperty("helpKeyword", QStringLiteral("method_add"));
    auto *G = new QGridLayout(this);
    lblAdd = new QLabel(FrameText("Add:"), this);
    edtAdd = new QLineEdit(this);
    edtAdd->setObjectName(QStringLiteral("edtAdd"));
    lblAdd->setBuddy(edtAdd);
    btnInsertTagAdd = MakeTagButton(this, QStringLiteral("btnInsertTagAdd"), edtAdd, true);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), this);
    // The tag buttons find this box by its object name when clicked, so a changed name would leave
    // the tag window without it.
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    lblIndex = new QLabel(FrameText("At index:"), this);
    edtIndex = new QLineEdit(this);
    edtIndex->setObjectName(QStringLiteral("edtIndex"));
    lblIndex->setBuddy(edtIndex);
    // The arrows keep to 0 to 999, but typed text is not limited, since the box may hold a tag
    // instead of a number.
    upIndex = new TUpDown(edtIndex, this, 0, 999);
    upIndex->setObjectName(QStringLiteral("upIndex"));
    btnInsertTagStartingIndex = MakeTagButton(this, QStringLiteral("btnInsertTagStartingIndex"), edtIndex, true);
    chkBackwards = new QCheckBox(FrameText("Backwards"), this);
    chkBackwards->setObjectName(QStringLiteral("chkBackwards"));
    pnlApplyTo = new TApplyToPanel(this);

    G->addWidget(lblAdd, 0, 0);
    G->addWidget(edtAdd, 0, 1);
    G->addWidget(btnInsertTagAdd, 0, 3);
    G->addWidget(lblIndex, 1, 0);
    G->addWidget(edtIndex, 1, 1);
    G->addWidget(upIndex, 1, 2);
    G->addWidget(btnInsertTagStartingIndex, 1, 3);
    G->addWidget(chkRegularExpressions, 2, 1, 1, 3);
    G->addWidget(chkBackwards, 3, 1, 1, 3);
    G->addWidget(pnlApplyTo, 4, 0, 1, 4);
    G->setColumnStretch(1, 1);

    // textChanged, unlike textEdited, also fires for setText, so steps made with the arrows count
    // as edits too.
    for (QLineEdit *E : {edtAdd, edtIndex})
        connect(E, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    for (QCheckBox *C : {chkRegularExpressions, chkBackwards})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

TBatchMethodAdd *TMethodFrameAdd::Method() const
{
    // The cast is unchecked: the bound method must be a TBatchMethodAdd.
    return static_cast<TBatchMethodAdd *>(BoundMethod());
}

QString TMethodFrameAdd::GetSummary() const
{
    // Reads the edit box, not the method, so the summary follows text that is not stored yet.
    return edtAdd->text();
}

void TMethodFrameAdd::LoadControls()
{
    TBatchMethodAdd *M = Method();
    // The list needs its entries before setCurrentIndex below can select one.
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    edtAdd->setText(M->AddText);
    edtIndex->setText(M->Position);
    chkRegularExpressions->setChecked(M->RegularExpressions);
    chkBackwards->setChecked(M->Backwards);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameAdd::StoreControls()
{
    TBatchMethodAdd *M = Method();
    M->AddText = edtAdd->text();
    // Kept as text without conversion, so a tag in the index box survives.
    M->Position = edtIndex->text();
    M->RegularExpressions = chkRegularExpressions->isChecked();
    M->Backwards = chkBackwards->isChecked();
    // A combo box without a selection returns -1, which becomes 0; the bounds keep the cast within
    // 0 to 2.
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}

void TMethodFrameAdd::UpdateDependents(bool)
{
    // Also on filling, so a loaded regular-expression method never offers a
    // "Backwards" that the method ignores.
    chkBackwards->setEnabled(!chkRegularExpressions->isChecked());
}
