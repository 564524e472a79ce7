/*
 * Builds the form for a method that changes a number found in a name, either to a new value or by
 * a difference. LoadControls() writes the method's numbers out as text, and StoreControls() parses
 * them back, keeping the old value where the text is not a number. UpdateDependents() swaps the
 * absolute and relative panels and shows the length field for manual padding. Unlike the widgets,
 * GetSummary() reflects what the method has stored.
 */
#include "ui/dialogs/MethodFrameRenumberU.h"

#include "core/lang.h"
#include "engine/BatchMethod_Renumber.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The edit's whole number; any other text keeps Current.
qint32 EditInt(const QLineEdit *Edit, qint32 Current)
{
    bool Ok = false;
    // Surrounding blanks are dropped, so " 12 " gives 12. An empty field, a lone "-" while typing,
    // or a value beyond the range of int fails to parse and leaves the stored number alone.
    const int V = Edit->text().trimmed().toInt(&Ok);
    return Ok ? qint32(V) : Current;
}

}  // namespace

TMethodFrameRenumber::TMethodFrameRenumber(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameRenumber"));
    setProperty("helpKeyword", QStringLiteral("method_renumber"));
    auto *V = new QVBoxLayout(this);
    // Makes an empty panel and returns its grid through the reference, so rows can be added and
    // the label columns aligned afterwards.
    auto Panel = [this](const char *Name, QGridLayout *&Grid) {
        auto *P = new QWidget(this);
        P->setObjectName(QLatin1String(Name));
        Grid = new QGridLayout(P);
        Grid->setContentsMargins(0, 0, 0, 0);
        Grid->setColumnStretch(1, 1);
        return P;
    };
    // Adds a captioned edit as row R of the given grid and stores both widgets in the fields
    // passed by reference. The signal is connected here too, which is why the edits are absent
    // from the connections at the end of the constructor.
    auto Edit = [this](QWidget *Owner, QGridLayout *G, int R, const QString &Caption, const char *Name, QLabel *&Label,
                    QLineEdit *&E) {
        Label = new QLabel(Caption, Owner);
        E = new QLineEdit(Owner);
        E->setObjectName(QLatin1String(Name));
        Label->setBuddy(E);
        G->addWidget(Label, R, 0);
        G->addWidget(E, R, 1);
        // Only this is captured: the reference parameters are gone by the time the signal fires.
        connect(E, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    };
    QGridLayout *GNumber, *GAbsolute, *GRelative, *GPadding;
    pnlNumber = Panel("pnlNumber", GNumber);
    Edit(pnlNumber, GNumber, 0, FrameText("Number position:"), "edtNumberPosition", lblNumberPosition,
        edtNumberPosition);
    lblChangeTo = new QLabel(FrameText("Change to:"), pnlNumber);
    cbChangeTo = new QComboBox(pnlNumber);
    cbChangeTo->setObjectName(QStringLiteral("cbChangeTo"));
    lblChangeTo->setBuddy(cbChangeTo);
    GNumber->addWidget(lblChangeTo, 1, 0);
    GNumber->addWidget(cbChangeTo, 1, 1);

    pnlAbsoluteNumber = Panel("pnlAbsoluteNumber", GAbsolute);
    Edit(pnlAbsoluteNumber, GAbsolute, 0, FrameText("New number:"), "edtNewNumber", lblNewNumber, edtNewNumber);
    Edit(pnlAbsoluteNumber, GAbsolute, 1, FrameText("Skip:"), "edtSkip", lblSkip, edtSkip);

    pnlRelativeNumber = Panel("pnlRelativeNumber", GRelative);
    Edit(pnlRelativeNumber, GRelative, 0, FrameText("Number difference:"), "edtNumberDifference", lblNumberDifference,
        edtNumberDifference);
    lblNumberDifference->setWordWrap(true);
    // With word wrap on, the cap lets a long caption run over two lines instead of widening the
    // label column.
    lblNumberDifference->setMaximumWidth(TAppGuiHelper::ScaleForDpi(120));

    // Outside the relative panel: negative numbers are found in both modes.
    QGridLayout *GNegative;
    // A local is enough, since UpdateDependents() never hides this panel; the frame owns it as its
    // parent.
    QWidget *pnlNegative = Panel("pnlNegative", GNegative);
    chkNegative = new QCheckBox(FrameText("Handle negative numbers"), pnlNegative);
    chkNegative->setObjectName(QStringLiteral("chkNegative"));
    GNegative->addWidget(chkNegative, 0, 1);

    pnlPadding = Panel("pnlPadding", GPadding);
    lblPadding = new QLabel(FrameText("Zero padding:"), pnlPadding);
    cbPadding = new QComboBox(pnlPadding);
    cbPadding->setObjectName(QStringLiteral("cbPadding"));
    lblPadding->setBuddy(cbPadding);
    GPadding->addWidget(lblPadding, 0, 0);
    GPadding->addWidget(cbPadding, 0, 1);
    // Sits in the padding panel but is shown for manual padding only, so label and edit are hidden
    // one by one and not with the panel.
    Edit(pnlPadding, GPadding, 1, FrameText("Number length:"), "edtLength", lblLength, edtLength);

    pnlApplyTo = new TApplyToPanel(this);
    // The relative panel takes the place of the absolute one, right below
    // the number panel: only one of them is shown.
    for (QWidget *P : {pnlNumber, pnlAbsoluteNumber, pnlRelativeNumber, pnlNegative, pnlPadding})
        V->addWidget(P);
    V->addWidget(pnlApplyTo);
    // The grids are independent of each other, so all five go into one call to have their label
    // columns treated together.
    AlignLabelColumns({GNumber, GAbsolute, GRelative, GNegative, GPadding});

    connect(chkNegative, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    for (QComboBox *C : {cbChangeTo, cbPadding, pnlApplyTo->cbApplyTo})
        connect(C, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

TBatchMethodRenumber *TMethodFrameRenumber::Method() const
{
    // Valid only while a renumber method is bound, as the cast is not checked.
    return static_cast<TBatchMethodRenumber *>(BoundMethod());
}

QString TMethodFrameRenumber::GetSummary() const
{
    const TBatchMethodRenumber *M = Method();
    // Without a bound method there is no number to show, and the summary is empty.
    if (!M)
        return QString();
    if (M->Change == TRenumberChange::Absolute)
        return QString::number(M->NewNumber);
    // QString::number() writes a minus sign but no plus, so the plus is added here: 5 gives "+5",
    // 0 gives "+0" and -3 gives "-3".
    return (M->NumberDifference >= 0 ? QStringLiteral("+") : QString()) + QString::number(M->NumberDifference);
}

void TMethodFrameRenumber::LoadControls()
{
    TBatchMethodRenumber *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    // Both lists must follow the order of their enums, TRenumberChange and TZeroPadMode, because
    // the indexes are cast directly to and from them.
    FillChoiceCombo(cbChangeTo, {"txtrenumberchangetypeabsolute", "txtrenumberchangetyperelative"});
    FillChoiceCombo(cbPadding, {"txtzeropadtypeauto", "txtzeropadtypemanual", "txtzeropadtypeno"});
    edtNumberPosition->setText(QString::number(M->NumberPosition));
    cbChangeTo->setCurrentIndex(int(M->Change));
    edtNewNumber->setText(QString::number(M->NewNumber));
    edtSkip->setText(QString::number(M->Skip));
    edtNumberDifference->setText(QString::number(M->NumberDifference));
    chkNegative->setChecked(M->NegativeNumbers);
    cbPadding->setCurrentIndex(int(M->ZeroPad));
    edtLength->setText(QString::number(M->NumberLength));
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameRenumber::StoreControls()
{
    TBatchMethodRenumber *M = Method();
    // The present value is passed as the fallback, so a half-typed number does not reset the
    // setting.
    M->NumberPosition = EditInt(edtNumberPosition, M->NumberPosition);
    // Without a selection the index is -1, which is stored as 0; the upper bound is the last value
    // of the enum.
    M->Change = TRenumberChange(qBound(0, cbChangeTo->currentIndex(), int(TRenumberChange::Relative)));
    M->NewNumber = EditInt(edtNewNumber, M->NewNumber);
    M->NumberDifference = EditInt(edtNumberDifference, M->NumberDifference);
    // Both modes are stored each time, so the values of the hidden panel are kept for when the
    // user switches back.
    M->Skip = EditInt(edtSkip, M->Skip);
    M->ZeroPad = TZeroPadMode(qBound(0, cbPadding->currentIndex(), int(TZeroPadMode::No)));
    M->NumberLength = EditInt(edtLength, M->NumberLength);
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
    M->NegativeNumbers = chkNegative->isChecked();
}

void TMethodFrameRenumber::UpdateDependents(bool)
{
    // With no selection the index is -1, which is not Relative, so the absolute panel is the one
    // shown.
    const bool Relative = cbChangeTo->currentIndex() == int(TRenumberChange::Relative);
    pnlAbsoluteNumber->setVisible(!Relative);
    pnlRelativeNumber->setVisible(Relative);
    const bool Manual = cbPadding->currentIndex() == int(TZeroPadMode::Manual);
    // The caption has to go with its edit, or it would be left standing alone in the padding
    // panel.
    lblLength->setVisible(Manual);
    edtLength->setVisible(Manual);
}
