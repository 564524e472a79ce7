/*
 * Lets the user edit the separator, the occurrence and the apply-to choice of a swap method.
 * Binding a method runs LoadControls, which fills the lists and then the values; a later change to
 * a control goes through ControlChanged to StoreControls. FUnlistedOccurrence links the two: it
 * keeps an occurrence the list cannot show from being overwritten by an edit elsewhere.
 */
#include "ui/dialogs/MethodFrameSwapU.h"

#include "engine/BatchMethod_Swap.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

TMethodFrameSwap::TMethodFrameSwap(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameSwap"));
    setProperty("helpKeyword", QStringLiteral("method_swap"));
    auto *G = new QGridLayout(this);
    lblSeparator = new QLabel(FrameText("Separator:"), this);
    edtSwap = new QLineEdit(this);
    edtSwap->setObjectName(QStringLiteral("edtSwap"));
    lblSeparator->setBuddy(edtSwap);
    lblOccurrence = new QLabel(FrameText("Occurrence:"), this);
    cbOccurrence = new QComboBox(this);
    cbOccurrence->setObjectName(QStringLiteral("cbOccurrence"));
    lblOccurrence->setBuddy(cbOccurrence);
    pnlApplyTo = new TApplyToPanel(this);
    G->addWidget(lblSeparator, 0, 0);
    G->addWidget(edtSwap, 0, 1);
    G->addWidget(lblOccurrence, 1, 0);
    G->addWidget(cbOccurrence, 1, 1);
    G->addWidget(pnlApplyTo, 2, 0, 1, 2);
    G->setColumnStretch(1, 1);
    connect(edtSwap, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    // Picking an occurrence, even the one shown for an unlisted value, stores it.
    connect(cbOccurrence, &QComboBox::currentIndexChanged, this, [this] {
        // Loading sets the flag and then selects item 0, so the signal from that selection must
        // not clear it.
        if (!Loading())
            FUnlistedOccurrence = false;
        ControlChanged();
    });
    // Picking the item already shown raises activated but no index change, so it is caught here.
    // For a different item the flag is already cleared and nothing is stored twice.
    connect(cbOccurrence, &QComboBox::activated, this, [this] {
        if (FUnlistedOccurrence) {
            FUnlistedOccurrence = false;
            ControlChanged();
        }
    });
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

TBatchMethodSwap *TMethodFrameSwap::Method() const
{
    return static_cast<TBatchMethodSwap *>(BoundMethod());
}

QString TMethodFrameSwap::GetSummary() const
{
    return edtSwap->text();
}

void TMethodFrameSwap::LoadControls()
{
    TBatchMethodSwap *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    FillOccurrenceCombo(cbOccurrence, false);
    edtSwap->setText(M->Separator);
    // An occurrence the list does not hold shows the first but stays stored
    // until the user picks one.
    const int I = M->Occurrence - 1;
    // With a list of 10 items, a stored 12 gives index 11: it is flagged, item 0 shows, and
    // editing the separator leaves 12 in place.
    FUnlistedOccurrence = I < 0 || I >= cbOccurrence->count();
    cbOccurrence->setCurrentIndex(FUnlistedOccurrence ? 0 : I);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameSwap::StoreControls()
{
    TBatchMethodSwap *M = Method();
    M->Separator = edtSwap->text();
    // A stored value below 1 is replaced even when flagged: 0 becomes 1 while item 0 shows.
    if (!FUnlistedOccurrence || M->Occurrence < 1)
        M->Occurrence = qMax(0, cbOccurrence->currentIndex()) + 1;
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}
