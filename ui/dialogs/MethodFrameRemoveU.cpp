/*
 * Builds a form whose visible part depends on the kind of removal picked. The constructor stacks
 * one panel per group of settings, and UpdateDependents() shows those that fit the current kind.
 * LoadControls() and StoreControls() copy the settings of every kind, shown or not, between
 * widgets and method, so switching kinds loses nothing. The combo index doubles as the TRemoveType
 * value throughout, which ties the order of its entries to that enum.
 */
#include "ui/dialogs/MethodFrameRemoveU.h"

#include "core/lang.h"
#include "engine/BatchMethod_Remove.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the panel and hands its grid back through Grid, so the caller can fill it and align it
// with the others later. Zero margins keep the stacked panels flush with each other, and column 1
// takes the spare width in each.
QWidget *MakePanel(QWidget *Parent, const char *Name, QGridLayout *&Grid)
{
    auto *P = new QWidget(Parent);
    P->setObjectName(QLatin1String(Name));
    Grid = new QGridLayout(P);
    Grid->setContentsMargins(0, 0, 0, 0);
    Grid->setColumnStretch(1, 1);
    return P;
}

}  // namespace

TMethodFrameRemove::TMethodFrameRemove(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameRemove"));
    setProperty("helpKeyword", QStringLiteral("method_remove"));
    auto *V = new QVBoxLayout(this);
    // The grids are kept in locals until AlignLabelColumns() has received them at the end; each
    // one belongs to its panel.
    QGridLayout *GType, *GPosition, *GPattern, *GCharList, *GOptions;
    auto *pnlType = MakePanel(this, "pnlRemoveType", GType);
    lblRemoveType = new QLabel(FrameText("Remove type:"), pnlType);
    cbRemoveType = new QComboBox(pnlType);
    cbRemoveType->setObjectName(QStringLiteral("cbRemoveType"));
    // The list has nine kinds, so it opens without a scroll bar.
    cbRemoveType->setMaxVisibleItems(12);
    lblRemoveType->setBuddy(cbRemoveType);
    GType->addWidget(lblRemoveType, 0, 0);
    // Spans columns 1 to 3, which in the position panel hold the edit, the up-down and the tag
    // button.
    GType->addWidget(cbRemoveType, 0, 1, 1, 3);

    pnlPosition = MakePanel(this, "pnlPosition", GPosition);
    // Builds one line of the position panel and stores the new widgets in the fields passed by
    // reference. Name is the common tail of the object names: "StartingAt" gives edtStartingAt,
    // upStartingAt and btnInsertTagStartingAt.
    auto Row = [&](int R, const QString &Caption, const QString &Name, QLabel *&Label, QLineEdit *&Edit, TUpDown *&Up,
                   QToolButton *&Tag) {
        Label = new QLabel(Caption, pnlPosition);
        Edit = new QLineEdit(pnlPosition);
        Edit->setObjectName(QStringLiteral("edt") + Name);
        Label->setBuddy(Edit);
        Up = new TUpDown(Edit, pnlPosition);
        Up->setObjectName(QStringLiteral("up") + Name);
        Tag = MakeTagButton(pnlPosition, QStringLiteral("btnInsertTag") + Name, Edit, true);
        GPosition->addWidget(Label, R, 0);
        GPosition->addWidget(Edit, R, 1);
        GPosition->addWidget(Up, R, 2);
        GPosition->addWidget(Tag, R, 3);
        // Captures only this, because the connection outlives the call and with it the reference
        // parameters of Row.
        connect(Edit, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    };
    Row(0, FrameText("Count:"), QStringLiteral("RemoveCount"), lblRemoveCount, edtRemoveCount, upRemoveCount,
        btnInsertTagRemoveCount);
    Row(1, FrameText("Starting at:"), QStringLiteral("StartingAt"), lblStartingAt, edtStartingAt, upStartingAt,
        btnInsertTagStartingAt);
    chkBackwards = new QCheckBox(FrameText("Backwards"), pnlPosition);
    chkBackwards->setObjectName(QStringLiteral("chkBackwards"));
    GPosition->addWidget(chkBackwards, 2, 1, 1, 3);

    pnlPattern = MakePanel(this, "pnlPattern", GPattern);
    lblPattern = new QLabel(FrameText("Pattern:"), pnlPattern);
    edtPattern = new QLineEdit(pnlPattern);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    lblPattern->setBuddy(edtPattern);
    btnInsertTagPattern = MakeTagButton(pnlPattern, QStringLiteral("btnInsertTagPattern"), edtPattern, true);
    GPattern->addWidget(lblPattern, 0, 0);
    GPattern->addWidget(edtPattern, 0, 1, 1, 2);
    GPattern->addWidget(btnInsertTagPattern, 0, 3);

    pnlCharList = MakePanel(this, "pnlCharList", GCharList);
    lblCharList = new QLabel(FrameText("Character list:"), pnlCharList);
    edtCharList = new QLineEdit(pnlCharList);
    edtCharList->setObjectName(QStringLiteral("edtCharList"));
    lblCharList->setBuddy(edtCharList);
    GCharList->addWidget(lblCharList, 0, 0);
    GCharList->addWidget(edtCharList, 0, 1, 1, 3);

    pnlPatternOptions = MakePanel(this, "pnlPatternOptions", GOptions);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), pnlPatternOptions);
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    chkCaseSensitive = new QCheckBox(FrameText("Case sensitive"), pnlPatternOptions);
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    GOptions->addWidget(chkRegularExpressions, 0, 1);
    GOptions->addWidget(chkCaseSensitive, 1, 1);

    pnlApplyTo = new TApplyToPanel(this);
    // pnlType has no field of its own: it stays visible for every kind, so nothing needs to reach
    // it later.
    for (QWidget *P : {pnlType, pnlPosition, pnlPattern, pnlCharList, pnlPatternOptions})
        V->addWidget(P);
    // Always below the panels of the kind shown.
    V->addWidget(pnlApplyTo);
    // Each panel has its own grid, which by itself would size its label column from its own
    // captions; this call takes the five together.
    AlignLabelColumns({GType, GPosition, GPattern, GCharList, GOptions});

    for (QLineEdit *E : {edtPattern, edtCharList})
        connect(E, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    for (QCheckBox *C : {chkBackwards, chkRegularExpressions, chkCaseSensitive})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    for (QComboBox *C : {cbRemoveType, pnlApplyTo->cbApplyTo})
        connect(C, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

TBatchMethodRemove *TMethodFrameRemove::Method() const
{
    // Unchecked cast: this frame must be bound to a TBatchMethodRemove. Null passes through as
    // null.
    return static_cast<TBatchMethodRemove *>(BoundMethod());
}

QString TMethodFrameRemove::GetSummary() const
{
    // Works from the widgets, not from the stored method. With nothing selected the index is -1,
    // which qMax raises to 0, the first kind.
    switch (TRemoveType(qMax(0, cbRemoveType->currentIndex()))) {
    // The start comes first, then the count: start 2 and count 5 give "2, 5". One arg() call fills
    // both places, so a "%2" typed into the first text is not replaced in turn.
    case TRemoveType::Position: return QStringLiteral("%1, %2").arg(edtStartingAt->text(), edtRemoveCount->text());
    case TRemoveType::Pattern: return edtPattern->text();
    case TRemoveType::CharList: return edtCharList->text();
    // The other kinds have no text of their own to show, so the caption of the kind serves as the
    // summary.
    default: return cbRemoveType->currentText();
    }
}

void TMethodFrameRemove::LoadControls()
{
    TBatchMethodRemove *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    // The order has to follow TRemoveType, because the index is cast to and from that enum. A new
    // kind needs its entry at the matching place, and the upper bound in StoreControls() has to
    // cover it.
    FillChoiceCombo(cbRemoveType,
        {"txtposition", "txtpattern", "txtdiacritics", "txtwordchars", "txtnonwordchars", "txtuppercase",
            "txtlowercase", "txtcharlist", "txtnumbers"});
    cbRemoveType->setCurrentIndex(int(M->RemoveType));
    // Count and start are kept as text, not converted to numbers, since their edits also accept
    // inserted tags.
    edtRemoveCount->setText(M->Count);
    edtStartingAt->setText(M->Start);
    chkBackwards->setChecked(M->Backwards);
    edtPattern->setText(M->Pattern);
    edtCharList->setText(M->CharList);
    chkRegularExpressions->setChecked(M->RegularExpressions);
    chkCaseSensitive->setChecked(M->CaseSensitive);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameRemove::StoreControls()
{
    TBatchMethodRemove *M = Method();
    // The clamp keeps the cast within the enum: -1, for no selection, becomes 0, and nothing
    // passes Numbers, the last kind.
    M->RemoveType = TRemoveType(qBound(0, cbRemoveType->currentIndex(), int(TRemoveType::Numbers)));
    // From here on the fields are stored whatever the kind, so the pattern survives while, for
    // example, the position kind is in use.
    M->Start = edtStartingAt->text();
    M->Count = edtRemoveCount->text();
    M->Pattern = edtPattern->text();
    M->Backwards = chkBackwards->isChecked();
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
    M->RegularExpressions = chkRegularExpressions->isChecked();
    M->CaseSensitive = chkCaseSensitive->isChecked();
    M->CharList = edtCharList->text();
}

void TMethodFrameRemove::UpdateDependents(bool)
{
    // Also on filling, as in the add frame: a loaded regular-expression
    // method never offers a "Backwards" that the method ignores.
    chkBackwards->setEnabled(!chkRegularExpressions->isChecked());
    // An index of -1 matches no kind and hides all the panels tested below.
    const int T = cbRemoveType->currentIndex();
    pnlPosition->setVisible(T == int(TRemoveType::Position));
    pnlPattern->setVisible(T == int(TRemoveType::Pattern));
    pnlCharList->setVisible(T == int(TRemoveType::CharList));
    // Kinds without a text or position to enter, such as the one for upper case, show no options
    // at all.
    pnlPatternOptions->setVisible(
        T == int(TRemoveType::Position) || T == int(TRemoveType::Pattern) || T == int(TRemoveType::CharList));
    // For a character list the options panel is visible, but only case sensitivity can be changed
    // there.
    chkRegularExpressions->setEnabled(T == int(TRemoveType::Position) || T == int(TRemoveType::Pattern));
}
