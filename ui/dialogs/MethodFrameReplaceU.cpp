/*
 * Builds the form for a method that replaces text, and copies its settings between the widgets and
 * the bound method. The occurrence needs extra care, because a method can hold a number that the
 * combo has no entry for. FUnlistedOccurrence marks that case: LoadControls() sets it,
 * StoreControls() then leaves the stored number alone, and the combo's signal handlers clear it
 * when the user picks an entry.
 */
#include "ui/dialogs/MethodFrameReplaceU.h"

#include "engine/Batchmethod_Replace.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TMethodFrameReplace::TMethodFrameReplace(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameReplace"));
    setProperty("helpKeyword", QStringLiteral("method_replace"));
    auto *G = new QGridLayout(this);
    lblReplace = new QLabel(FrameText("Replace:"), this);
    lblReplace->setWordWrap(true);
    // Limits the first column, so a long caption wraps instead of taking width from the edits.
    lblReplace->setMaximumWidth(TAppGuiHelper::ScaleForDpi(120));
    edtReplace = new QLineEdit(this);
    edtReplace->setObjectName(QStringLiteral("edtReplace"));
    lblReplace->setBuddy(edtReplace);
    btnInsertTagReplace = MakeTagButton(this, QStringLiteral("btnInsertTagReplace"), edtReplace, false);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), this);
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    lblReplaceWith = new QLabel(FrameText("Replace with:"), this);
    edtReplaceWith = new QLineEdit(this);
    edtReplaceWith->setObjectName(QStringLiteral("edtReplaceWith"));
    lblReplaceWith->setBuddy(edtReplaceWith);
    btnInsertTagReplaceWith = MakeTagButton(this, QStringLiteral("btnInsertTagReplaceWith"), edtReplaceWith, false);
    chkCaseSensitive = new QCheckBox(FrameText("Case sensitive"), this);
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    lblOccurrence = new QLabel(FrameText("Occurrence:"), this);
    cbOccurrence = new QComboBox(this);
    cbOccurrence->setObjectName(QStringLiteral("cbOccurrence"));
    lblOccurrence->setBuddy(cbOccurrence);
    lblDescription = new QLabel(
        FrameText("To replace more than one pattern use \\ or / to separate the different patterns."), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    // The hint spans all three columns; without a cap its long text could set the width of the
    // frame.
    lblDescription->setMaximumWidth(TAppGuiHelper::ScaleForDpi(325));
    pnlApplyTo = new TApplyToPanel(this);

    G->addWidget(lblReplace, 0, 0);
    G->addWidget(edtReplace, 0, 1);
    G->addWidget(btnInsertTagReplace, 0, 2);
    G->addWidget(chkRegularExpressions, 1, 1, 1, 2);
    G->addWidget(lblReplaceWith, 2, 0);
    G->addWidget(edtReplaceWith, 2, 1);
    G->addWidget(btnInsertTagReplaceWith, 2, 2);
    G->addWidget(chkCaseSensitive, 3, 1, 1, 2);
    G->addWidget(lblOccurrence, 4, 0);
    G->addWidget(cbOccurrence, 4, 1, 1, 2);
    G->addWidget(lblDescription, 5, 0, 1, 3);
    G->addWidget(pnlApplyTo, 6, 0, 1, 3);
    G->setColumnStretch(1, 1);

    for (QLineEdit *E : {edtReplace, edtReplaceWith})
        connect(E, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    for (QCheckBox *C : {chkRegularExpressions, chkCaseSensitive})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    // Picking an occurrence, even the one shown for an unlisted value, stores it.
    connect(cbOccurrence, &QComboBox::currentIndexChanged, this, [this] {
        // LoadControls() sets the flag and then moves the combo, which can fire this signal.
        // Without the check the flag would be cleared at once, and a later store would overwrite
        // the unlisted number with 0.
        if (!Loading())
            FUnlistedOccurrence = false;
        ControlChanged();
    });
    // This signal also fires when the user picks the entry that is already current, where
    // currentIndexChanged stays silent. That is how "All" can be chosen on purpose while it stands
    // in for an unlisted number.
    connect(cbOccurrence, &QComboBox::activated, this, [this] {
        // After a real change of index the handler above has already cleared the flag, so
        // ControlChanged() does not run a second time.
        if (FUnlistedOccurrence) {
            FUnlistedOccurrence = false;
            ControlChanged();
        }
    });
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

TBatchMethodReplace *TMethodFrameReplace::Method() const
{
    // No check at run time: the frame must be bound to a replace method.
    return static_cast<TBatchMethodReplace *>(BoundMethod());
}

QString TMethodFrameReplace::GetSummary() const
{
    // Shows the search text alone, as it stands in the edit.
    return edtReplace->text();
}

void TMethodFrameReplace::LoadControls()
{
    TBatchMethodReplace *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    // Has to run before the flag is worked out below, which compares the stored number with the
    // count of entries.
    FillOccurrenceCombo(cbOccurrence, true);
    edtReplace->setText(M->Replace);
    edtReplaceWith->setText(M->ReplaceWith);
    chkRegularExpressions->setChecked(M->RegularExpressions);
    chkCaseSensitive->setChecked(M->CaseSensitive);
    // An occurrence the list does not hold shows "All" but stays stored
    // until the user picks one.
    FUnlistedOccurrence = M->Occurrence < 0 || M->Occurrence >= cbOccurrence->count();
    // With four entries, indexes 0 to 3 are listed. A stored 7 sets the flag and shows entry 0,
    // and the method keeps 7 until the user picks an entry.
    cbOccurrence->setCurrentIndex(FUnlistedOccurrence ? 0 : M->Occurrence);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameReplace::StoreControls()
{
    TBatchMethodReplace *M = Method();
    M->Replace = edtReplace->text();
    M->ReplaceWith = edtReplaceWith->text();
    M->RegularExpressions = chkRegularExpressions->isChecked();
    M->CaseSensitive = chkCaseSensitive->isChecked();
    // While the flag is set, changes to other fields are stored without touching the occurrence.
    // Otherwise the index is the value, with -1 for no selection raised to 0.
    if (!FUnlistedOccurrence)
        M->Occurrence = qMax(0, cbOccurrence->currentIndex());
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}

void TMethodFrameReplace::UpdateDependents(bool)
{
    // Separators are explained for plain text only, so the hint is hidden for regular expressions,
    // both on loading and on editing.
    lblDescription->setVisible(!chkRegularExpressions->isChecked());
}
