/*
 * Edits the condition of one batch method in a modal dialog. The condition is copied into the
 * widgets, the dialog runs, and the widgets are copied back only after OK. While the user works,
 * changes of the match kind, the pattern or the active box rerun one check whose answer appears
 * under the pattern; closing with OK asks the same check again and stays open if it refuses. Combo
 * box positions are cast directly to the condition's enums, so the order of the entry tables is
 * part of the logic.
 */
#include "ui/dialogs/BatchMethodConditionU.h"

#include "core/lang.h"
#include "engine/BatchMethod.h"
#include "engine/BatchMethodCondition.h"
#include "engine/Regex.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The position in this table is the TConditionField value, since FillFrom and WriteTo cast between
// index and enum without a mapping. Seven entries give a highest index of 6, the bound used in
// both methods, so table, enum and bound have to change together.
const char *const FieldEntries[]
    = {"txtname", "txtnewname", "txtextension", "txtnewextension", "txtpath", "txtpathandname", "txtnewpathandname"};
// Ordered like TConditionMatchType for the same reason; CheckText also compares the bare index
// with cmRegex and the two length values.
const char *const MatchEntries[] = {"txtcontains", "txtstartswith", "txtendswith", "txtequals", "txtregularexpression",
    "txtlengthshorter", "txtlengthlonger"};

}  // namespace

// Height only grows here; when the text disappears again the dialog keeps its size.
void GrowToFit(QWidget *Dialog)
{
    // A wrapped text that appears needs more height than the dialog had.
    if (!Dialog->isVisible() || !Dialog->layout())
        return;
    // Applies the pending layout change of a label that was just shown or hidden, so the heights
    // read next include it.
    Dialog->layout()->activate();
    // A wrapped label makes the needed height depend on the width. A dialog of 400 x 200 that
    // needs 230 at width 400 becomes 400 x 230; one that needs 180 stays as it is.
    const int H = Dialog->layout()->hasHeightForWidth() ? Dialog->layout()->totalHeightForWidth(Dialog->width())
                                                        : Dialog->sizeHint().height();
    if (H > Dialog->height())
        Dialog->resize(Dialog->width(), H);
}

TfrmBatchMethodCondition::TfrmBatchMethodCondition(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmBatchMethodCondition"));
    setProperty("helpKeyword", QStringLiteral("batchmethod_condition"));
    setWindowTitle(FrameText("Condition"));
    auto *L = new QVBoxLayout(this);

    lblInfo = new QLabel(
        FrameText("Any item not matching the condition below will be ignored. Comparison is case insensitive. "), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    L->addWidget(lblInfo);

    chkActive = new QCheckBox(FrameText("Apply condition"), this);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    L->addWidget(chkActive);

    auto *G = new QGridLayout;
    lblField = new QLabel(FrameText("Field:"), this);
    cbField = new QComboBox(this);
    cbField->setObjectName(QStringLiteral("cbField"));
    lblField->setBuddy(cbField);
    lblMatch = new QLabel(FrameText("Match:"), this);
    cbMatch = new QComboBox(this);
    cbMatch->setObjectName(QStringLiteral("cbMatch"));
    lblMatch->setBuddy(cbMatch);
    lblPattern = new QLabel(FrameText("Pattern:"), this);
    edtPattern = new QLineEdit(this);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    lblPattern->setBuddy(edtPattern);
    lblCheck = new QLabel(this);
    lblCheck->setObjectName(QStringLiteral("lblCheck"));
    lblCheck->setWordWrap(true);
    // The text can contain the regex engine's reason, which must appear literally and not be
    // detected as rich text.
    lblCheck->setTextFormat(Qt::PlainText);
    chkNotMatching = new QCheckBox(FrameText("Not matching"), this);
    chkNotMatching->setObjectName(QStringLiteral("chkNotMatching"));
    G->addWidget(lblField, 0, 0);
    G->addWidget(cbField, 0, 1);
    G->addWidget(lblMatch, 1, 0);
    G->addWidget(cbMatch, 1, 1);
    G->addWidget(lblPattern, 2, 0);
    G->addWidget(edtPattern, 2, 1);
    G->addWidget(lblCheck, 3, 1);
    G->addWidget(chkNotMatching, 4, 1);
    G->setColumnStretch(1, 1);
    G->setColumnMinimumWidth(1, TAppGuiHelper::ScaleForDpi(260));
    L->addLayout(G);
    L->addStretch(1);

    L->addLayout(TAppGuiHelper::MakeOkCancelRow(this, FrameText("OK"), FrameText("Cancel"), btnOK, btnCancel));

    // The combo boxes are filled before the signals are connected, so filling them does not run
    // the check.
    for (const char *E : FieldEntries)
        cbField->addItem(LangText(E));
    for (const char *E : MatchEntries)
        cbMatch->addItem(LangText(E));
    cbField->setCurrentIndex(0);
    cbMatch->setCurrentIndex(0);

    connect(chkActive, &QCheckBox::toggled, this, [this] { chkActiveChange(); });
    connect(cbMatch, &QComboBox::currentIndexChanged, this, [this] { UpdateCheck(); });
    connect(edtPattern, &QLineEdit::textChanged, this, [this] { UpdateCheck(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    TAppGuiHelper::RestoreFormBounds(this);
    // toggled fires only on a change, so the enabled state that belongs to the unchecked box is
    // set once by hand.
    chkActiveChange();
}

void TfrmBatchMethodCondition::FillFrom(const TBatchMethodCondition &Condition)
{
    chkActive->setChecked(Condition.Active());
    // A value outside the table is clamped to its ends: 9 selects entry 6 and -1 selects entry 0.
    cbField->setCurrentIndex(qBound(0, int(Condition.Field()), 6));
    cbMatch->setCurrentIndex(qBound(0, int(Condition.MatchType()), 6));
    edtPattern->setText(Condition.Pattern());
    chkNotMatching->setChecked(Condition.NotMatching());
    // Needed when the box already had the condition's state, because setChecked then emits
    // nothing.
    chkActiveChange();
}

void TfrmBatchMethodCondition::WriteTo(TBatchMethodCondition &Condition) const
{
    Condition.SetActive(false);
    // A combo box without a selection reports -1, which is written as 0.
    Condition.SetField(TConditionField(qBound(0, cbField->currentIndex(), 6)));
    Condition.SetMatchType(TConditionMatchType(qBound(0, cbMatch->currentIndex(), 6)));
    Condition.SetPattern(edtPattern->text());
    Condition.SetNotMatching(chkNotMatching->isChecked());
    Condition.SetActive(chkActive->isChecked());
}

// Shared by the live check and by done, so both judge alike. Only a regular expression that does
// not compile sets Refused; the other texts are advice and OK still accepts the settings.
QString TfrmBatchMethodCondition::CheckText(bool *Refused) const
{
    // Set first, so each early return below leaves a defined answer.
    if (Refused)
        *Refused = false;
    // A condition that is not applied is not checked, so OK keeps even an unfinished expression in
    // it.
    if (!chkActive->isChecked())
        return QString();
    const QString Pattern = edtPattern->text();
    if (Pattern.isEmpty())
        return FrameText("An empty pattern lets every item through.");
    const int Match = cbMatch->currentIndex();
    if (Match == cmRegex) {
        TRegex R(Pattern, true);
        if (R.IsValid())
            return QString();
        if (Refused)
            *Refused = true;
        // Without a reason the colon is left off too, so the message never ends in a dangling
        // separator.
        const QString Reason = StripRegexCompilePrefix(R.ErrorText());
        return LangText("err_117") + (Reason.isEmpty() ? QString() : QStringLiteral(": ") + Reason);
    }
    if (Match == cmLengthShorter || Match == cmLengthLonger) {
        bool Ok = false;
        // " 12 " is trimmed and passes, "12a" leaves Ok false, and "0" fails the N < 1 test. A
        // number too large for int also leaves Ok false.
        const int N = Pattern.trimmed().toInt(&Ok);
        if (!Ok || N < 1)
            return FrameText("A length is a whole number of bytes above 0; this pattern reads as 0.");
    }
    return QString();
}

void TfrmBatchMethodCondition::chkActiveChange()
{
    const bool On = chkActive->isChecked();
    for (QWidget *W :
        std::initializer_list<QWidget *> {lblField, cbField, cbMatch, lblPattern, edtPattern, chkNotMatching})
        W->setEnabled(On);
    UpdateCheck();
}

void TfrmBatchMethodCondition::UpdateCheck()
{
    bool Refused = false;
    const QString Text = CheckText(&Refused);
    lblCheck->setText(Text);
    lblCheck->setVisible(!Text.isEmpty());
    // Starting from the dialog's palette each time removes the error colour once the expression
    // compiles again; advice texts keep the normal colour.
    QPalette P = palette();
    if (Refused)
        P.setColor(QPalette::WindowText, TAppGuiHelper::Colors().Error);
    lblCheck->setPalette(P);
    GrowToFit(this);
}

// Both OK and Cancel arrive here. Returning without calling QDialog::done keeps the dialog open,
// which is how a refused pattern stops OK; Cancel skips the check.
void TfrmBatchMethodCondition::done(int Result)
{
    if (Result == QDialog::Accepted) {
        bool Refused = false;
        const QString Text = CheckText(&Refused);
        if (Refused) {
            TAppGuiHelper::ShowError(this, Text);
            edtPattern->setFocus();
            edtPattern->selectAll();
            return;
        }
    }
    // Reached only when the dialog really closes, so a refused OK stores no bounds.
    TAppGuiHelper::SaveFormBounds(this);
    QDialog::done(Result);
}

void TfrmBatchMethodCondition::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    TAppGuiHelper::AdjustButtons(this);
    QDialog::showEvent(Event);
    // Repeated after the base call because GrowToFit does nothing while the dialog is hidden; a
    // text produced by FillFrom gets its height only now.
    chkActiveChange();
}

void TfrmBatchMethodCondition::keyPressEvent(QKeyEvent *Event)
{
    // Only plain F1 is taken; other keys go on to QDialog, which handles Escape and Enter.
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::HandleHelpKey(this, focusWidget() ? focusWidget() : this);
        return;
    }
    QDialog::keyPressEvent(Event);
}

bool TfrmBatchMethodCondition::EditBatchMethodCondition(TBatchMethod *Method, QWidget *Owner)
{
    if (!Method)
        return false;
    TfrmBatchMethodCondition Dialog(Owner ? Owner->window() : nullptr);
    // The dialog works on its widgets alone and Method->Condition is written only after OK, so
    // Cancel has nothing to undo.
    Dialog.FillFrom(Method->Condition);
    if (Dialog.exec() != QDialog::Accepted)
        return false;
    Dialog.WriteTo(Method->Condition);
    return true;
}
