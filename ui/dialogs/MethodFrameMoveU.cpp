/*
 * Shows the start, length and target of a move as three like rows, with three check boxes and an
 * apply-to panel below them. LoadControls fills the controls from the bound TBatchMethodMove and
 * StoreControls writes them back. The edits, check boxes and apply-to combo all report through
 * ControlChanged. The three positions stay text all the way, as each edit also has a button that
 * inserts tags.
 */
#include "ui/dialogs/MethodFrameMoveU.h"

#include "engine/BatchMethod_Move.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TMethodFrameMove::TMethodFrameMove(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameMove"));
    setProperty("helpKeyword", QStringLiteral("method_move"));
    auto *G = new QGridLayout(this);
    // The last four parameters are references to the member pointers, so one call both creates a
    // row and sets the members. The name is shared too: "MoveFrom" gives the object names
    // edtMoveFrom, upMoveFrom and btnInsertTagMoveFrom.
    auto Row = [&](int R, const QString &Caption, const QString &Name, QLabel *&Label, QLineEdit *&Edit, TUpDown *&Up,
                   QToolButton *&Tag) {
        Label = new QLabel(Caption, this);
        Edit = new QLineEdit(this);
        Edit->setObjectName(QStringLiteral("edt") + Name);
        Label->setBuddy(Edit);
        Up = new TUpDown(Edit, this);
        Up->setObjectName(QStringLiteral("up") + Name);
        Tag = MakeTagButton(this, QStringLiteral("btnInsertTag") + Name, Edit, true);
        G->addWidget(Label, R, 0);
        G->addWidget(Edit, R, 1);
        G->addWidget(Up, R, 2);
        G->addWidget(Tag, R, 3);
        // The up-down control and the tag button get no connection here. Both are given the edit,
        // and it is a change of the edit's text that is reported.
        connect(Edit, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    };
    Row(0, FrameText("Move from:"), QStringLiteral("MoveFrom"), lblMoveFrom, edtMoveFrom, upMoveFrom,
        btnInsertTagMoveFrom);
    Row(1, FrameText("Move count:"), QStringLiteral("MoveCount"), lblMoveCount, edtMoveCount, upMoveCount,
        btnInsertTagMoveCount);
    Row(2, FrameText("Move to:"), QStringLiteral("MoveTo"), lblMoveTo, edtMoveTo, upMoveTo, btnInsertTagMoveTo);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), this);
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    chkBackwards = new QCheckBox(FrameText("Backwards"), this);
    chkBackwards->setObjectName(QStringLiteral("chkBackwards"));
    chkRelative = new QCheckBox(FrameText("Move relative"), this);
    chkRelative->setObjectName(QStringLiteral("chkRelative"));
    pnlApplyTo = new TApplyToPanel(this);
    G->addWidget(chkRegularExpressions, 3, 1, 1, 3);
    G->addWidget(chkBackwards, 4, 1, 1, 3);
    G->addWidget(chkRelative, 5, 1, 1, 3);
    G->addWidget(pnlApplyTo, 6, 0, 1, 4);
    G->setColumnStretch(1, 1);
    for (QCheckBox *C : {chkRegularExpressions, chkBackwards, chkRelative})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

// Valid only while a TBatchMethodMove is bound, as the static_cast does not check the type.
TBatchMethodMove *TMethodFrameMove::Method() const
{
    return static_cast<TBatchMethodMove *>(BoundMethod());
}

QString TMethodFrameMove::GetSummary() const
{
    // Built from the controls, so it shows what is typed now: "1" and "5" give "1, 5". The
    // two-argument arg() replaces both places in one pass, so a "%2" typed into the first edit is
    // left as it is.
    return QStringLiteral("%1, %2").arg(edtMoveFrom->text(), edtMoveTo->text());
}

void TMethodFrameMove::LoadControls()
{
    TBatchMethodMove *M = Method();
    // The combo needs its entries before an index can be set further down.
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    edtMoveFrom->setText(M->MoveFrom);
    edtMoveCount->setText(M->MoveCount);
    edtMoveTo->setText(M->MoveTo);
    chkRegularExpressions->setChecked(M->RegularExpressions);
    chkBackwards->setChecked(M->Backwards);
    chkRelative->setChecked(M->Relative);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameMove::StoreControls()
{
    TBatchMethodMove *M = Method();
    M->MoveFrom = edtMoveFrom->text();
    M->MoveCount = edtMoveCount->text();
    M->MoveTo = edtMoveTo->text();
    M->RegularExpressions = chkRegularExpressions->isChecked();
    M->Backwards = chkBackwards->isChecked();
    M->Relative = chkRelative->isChecked();
    // Limits the index to 0 to 2 before the cast; -1, meaning no selection, becomes 0.
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}

// The two boxes are only disabled for regular expressions, not unchecked. StoreControls still
// saves their state, and it is there again when regular expressions are switched off.
void TMethodFrameMove::UpdateDependents(bool)
{
    const bool Plain = !chkRegularExpressions->isChecked();
    chkBackwards->setEnabled(Plain);
    chkRelative->setEnabled(Plain);
}
