/*
 * Edits which case to apply and to which part of a name. The controls sit in stacked panels, and
 * UpdateDependents shows the pattern or the position panel only when the chosen location needs it.
 * LoadControls and StoreControls copy every value, whether its panel is visible or not. Both
 * combos are tied to their enums by index alone, so the order of their entries matters.
 */
#include "ui/dialogs/MethodFrameNewCaseU.h"

#include "core/lang.h"
#include "engine/BatchMethod_NewCase.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TMethodFrameNewCase::TMethodFrameNewCase(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameNewCase"));
    setProperty("helpKeyword", QStringLiteral("method_newcase"));
    auto *V = new QVBoxLayout(this);
    // Returns the new panel and hands its grid back through the reference. The zero margins keep
    // nested panels flush with each other, and column 1, which holds the inputs, takes the spare
    // width.
    auto Panel = [this](const char *Name, QGridLayout *&Grid) {
        auto *P = new QWidget(this);
        P->setObjectName(QLatin1String(Name));
        Grid = new QGridLayout(P);
        Grid->setContentsMargins(0, 0, 0, 0);
        Grid->setColumnStretch(1, 1);
        return P;
    };
    // Left unset here; each Panel call below sets its grid before the grid is used.
    QGridLayout *GCase, *GPattern, *GPosition;
    QWidget *pnlCase = Panel("pnlNewCase", GCase);
    lblNewCase = new QLabel(FrameText("New case:"), pnlCase);
    cbNewCase = new QComboBox(pnlCase);
    cbNewCase->setObjectName(QStringLiteral("cbNewCase"));
    lblNewCase->setBuddy(cbNewCase);
    lblLocation = new QLabel(FrameText("Location:"), pnlCase);
    cbLocation = new QComboBox(pnlCase);
    cbLocation->setObjectName(QStringLiteral("cbLocation"));
    lblLocation->setBuddy(cbLocation);
    GCase->addWidget(lblNewCase, 0, 0);
    GCase->addWidget(cbNewCase, 0, 1, 1, 3);
    GCase->addWidget(lblLocation, 1, 0);
    GCase->addWidget(cbLocation, 1, 1, 1, 3);

    pnlPattern = Panel("pnlPattern", GPattern);
    lblPattern = new QLabel(FrameText("Pattern:"), pnlPattern);
    edtPattern = new QLineEdit(pnlPattern);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    lblPattern->setBuddy(edtPattern);
    btnInsertTag = MakeTagButton(pnlPattern, QStringLiteral("btnInsertTag"), edtPattern, false);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), pnlPattern);
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    GPattern->addWidget(lblPattern, 0, 0);
    GPattern->addWidget(edtPattern, 0, 1, 1, 2);
    GPattern->addWidget(btnInsertTag, 0, 3);
    GPattern->addWidget(chkRegularExpressions, 1, 1, 1, 3);

    pnlPosition = Panel("pnlPosition", GPosition);
    pnlPosition->hide();
    // Creates one row of the position panel and sets the members through the references, so
    // "Count" yields edtCount and upCount.
    auto Row = [&](int R, const QString &Caption, const QString &Name, QLabel *&Label, QLineEdit *&Edit, TUpDown *&Up) {
        Label = new QLabel(Caption, pnlPosition);
        Edit = new QLineEdit(pnlPosition);
        Edit->setObjectName(QStringLiteral("edt") + Name);
        Label->setBuddy(Edit);
        // 0 and 999 are passed to the up-down control. StoreControls copies the edit's text as it
        // stands, with no range check of its own.
        Up = new TUpDown(Edit, pnlPosition, 0, 999);
        Up->setObjectName(QStringLiteral("up") + Name);
        GPosition->addWidget(Label, R, 0);
        GPosition->addWidget(Edit, R, 1);
        GPosition->addWidget(Up, R, 2);
        connect(Edit, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    };
    Row(0, FrameText("Position:"), QStringLiteral("Position"), lblPosition, edtPosition, upPosition);
    Row(1, FrameText("Count:"), QStringLiteral("Count"), lblCount, edtCount, upCount);

    pnlApplyTo = new TApplyToPanel(this);
    for (QWidget *P : {pnlCase, pnlPattern, pnlPosition})
        V->addWidget(P);
    // Always below the panels of the location shown.
    V->addWidget(pnlApplyTo);
    // Each panel has its own grid, which would size its label column by its own captions alone.
    // The three are passed together so that the inputs line up.
    AlignLabelColumns({GCase, GPattern, GPosition});

    connect(edtPattern, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    connect(chkRegularExpressions, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    // A new location must be reported like any other change, although it also decides which panel
    // is visible.
    for (QComboBox *C : {cbNewCase, cbLocation, pnlApplyTo->cbApplyTo})
        connect(C, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

// The type of the bound method is taken for granted by this cast, so only a TBatchMethodNewCase
// may be bound.
TBatchMethodNewCase *TMethodFrameNewCase::Method() const
{
    return static_cast<TBatchMethodNewCase *>(BoundMethod());
}

QString TMethodFrameNewCase::GetSummary() const
{
    // Uses the visible, translated entries, so the summary follows the language of the combos.
    return cbNewCase->currentText() + QStringLiteral(", ") + cbLocation->currentText();
}

void TMethodFrameNewCase::LoadControls()
{
    TBatchMethodNewCase *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    // Entries are chosen by casting the enum to an index, so the keys must stand in the order of
    // TNewCaseType, and those below in the order of TNewCaseLocation. An entry added or moved in
    // one place only would make the editor show and store the wrong choice.
    FillChoiceCombo(cbNewCase, {"txtlowercase", "txtuppercase", "txtinvertedcase", "txttitlecase"});
    FillChoiceCombo(cbLocation, {"txtall", "txtfirstletter", "txtfirstlettereveryword", "txtpattern", "txtposition"});
    // Indexes are set only after the combos have been filled, since an empty combo has nothing to
    // select.
    cbNewCase->setCurrentIndex(int(M->NewCaseType));
    cbLocation->setCurrentIndex(int(M->NewCaseLocation));
    edtPattern->setText(M->Pattern);
    chkRegularExpressions->setChecked(M->RegularExpressions);
    edtPosition->setText(M->PosStart);
    edtCount->setText(M->PosCount);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameNewCase::StoreControls()
{
    TBatchMethodNewCase *M = Method();
    // The last enum value is the upper limit, so an enum that grows at its end needs this limit
    // raised. A combo without a selection gives -1 and is stored as 0, the first entry.
    M->NewCaseType = TNewCaseType(qBound(0, cbNewCase->currentIndex(), int(TNewCaseType::Title)));
    M->NewCaseLocation = TNewCaseLocation(qBound(0, cbLocation->currentIndex(), int(TNewCaseLocation::Position)));
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
    // The pattern and the position range are stored even when their panel is hidden, so switching
    // the location back and forth does not lose them.
    M->Pattern = edtPattern->text();
    M->RegularExpressions = chkRegularExpressions->isChecked();
    M->PosStart = edtPosition->text();
    M->PosCount = edtCount->text();
}

// At most one of the two panels is visible, and for the first three locations neither is. The
// comparison uses the combo's index, so it relies on the entry order set in LoadControls.
void TMethodFrameNewCase::UpdateDependents(bool)
{
    const int L = cbLocation->currentIndex();
    pnlPattern->setVisible(L == int(TNewCaseLocation::Pattern));
    pnlPosition->setVisible(L == int(TNewCaseLocation::Position));
}
