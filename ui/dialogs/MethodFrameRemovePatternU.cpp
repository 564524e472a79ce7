/*
 * Builds the form for a method that deletes text patterns, and moves values between its widgets
 * and the bound method object. LoadControls() copies the method into the widgets and
 * StoreControls() copies them back. Signals connected in the constructor report edits through
 * ControlChanged(), while UpdateDependents() shows or hides the separator hint. Method() gives the
 * load and store steps the typed method.
 */
#include "ui/dialogs/MethodFrameRemovePatternU.h"

#include "engine/Batchmethod_RemovePattern.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TMethodFrameRemovePattern::TMethodFrameRemovePattern(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameRemovePattern"));
    setProperty("helpKeyword", QStringLiteral("method_removepattern"));
    auto *G = new QGridLayout(this);
    lblPattern = new QLabel(FrameText("Pattern:"), this);
    edtPattern = new QLineEdit(this);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    lblPattern->setBuddy(edtPattern);
    btnInsertTagPattern = MakeTagButton(this, QStringLiteral("btnInsertTagPattern"), edtPattern, false);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), this);
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    chkCaseSensitive = new QCheckBox(FrameText("Case sensitive"), this);
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    lblDescription = new QLabel(
        FrameText("To remove more than one pattern use \\ or / to separate the different patterns."), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);
    // The cap makes the wrapped hint break into lines instead of widening the whole frame.
    lblDescription->setMaximumWidth(TAppGuiHelper::ScaleForDpi(325));
    pnlApplyTo = new TApplyToPanel(this);

    G->addWidget(lblPattern, 0, 0);
    G->addWidget(edtPattern, 0, 1);
    G->addWidget(btnInsertTagPattern, 0, 2);
    G->addWidget(chkRegularExpressions, 1, 1, 1, 2);
    G->addWidget(chkCaseSensitive, 2, 1, 1, 2);
    G->addWidget(lblDescription, 3, 0, 1, 3);
    G->addWidget(pnlApplyTo, 4, 0, 1, 3);
    G->setColumnStretch(1, 1);

    connect(edtPattern, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    for (QCheckBox *C : {chkRegularExpressions, chkCaseSensitive})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    // Like textChanged and toggled, this signal also fires on changes made by code, so
    // LoadControls() can reach ControlChanged() too.
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
}

TBatchMethodRemovePattern *TMethodFrameRemovePattern::Method() const
{
    // The cast is unchecked, so the bound method has to be a TBatchMethodRemovePattern; a null
    // pointer stays null.
    return static_cast<TBatchMethodRemovePattern *>(BoundMethod());
}

QString TMethodFrameRemovePattern::GetSummary() const
{
    return edtPattern->text();
}

void TMethodFrameRemovePattern::LoadControls()
{
    TBatchMethodRemovePattern *M = Method();
    // The items have to be there first, since setCurrentIndex() below can select only an existing
    // entry.
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    edtPattern->setText(M->Pattern);
    chkRegularExpressions->setChecked(M->RegularExpressions);
    chkCaseSensitive->setChecked(M->CaseSensitive);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    UpdateConditionButton(pnlApplyTo->btnCondition, M);
}

void TMethodFrameRemovePattern::StoreControls()
{
    TBatchMethodRemovePattern *M = Method();
    M->Pattern = edtPattern->text();
    M->CaseSensitive = chkCaseSensitive->isChecked();
    M->RegularExpressions = chkRegularExpressions->isChecked();
    // A combo without a selection reports -1, which the clamp turns into 0; an index of 2 stays 2.
    M->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}

void TMethodFrameRemovePattern::UpdateDependents(bool)
{
    lblDescription->setVisible(!chkRegularExpressions->isChecked());
}
