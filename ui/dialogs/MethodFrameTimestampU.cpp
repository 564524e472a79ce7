/*
 * Edits which file dates a timestamp method sets and where the new date comes from. The source
 * list carries the enum value as item data, so loading, storing and UpdateDependents work by value
 * and not by row. UpdateDependents shows the panel the chosen source needs, if it needs one, while
 * StoreControls also writes the fields of hidden panels, so switching sources loses nothing.
 * LoadControls relies on the loading flag of the base frame, because assigning a control can raise
 * a change signal.
 */
#include "ui/dialogs/MethodFrameTimestampU.h"

#include "core/lang.h"
#include "engine/BatchMethod_Timestamp.h"
#include "metadata/metadata.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <functional>

namespace {

// A combo box that refills its list just before it drops down.
class TDropDownCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Called on each drop-down before the base class opens the popup, so the list shown is the
    // refilled one. It may be left unset; the box then acts as a plain combo box.
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        QComboBox::showPopup();
    }
};

// One source choice: the language key of its caption and the value kept as item data.
struct TSetToRow
{
    const char *Key;
    TTimestampChange Change;
};

// The row order is the order on screen; rows are found by value, so moving one does not change
// what it stores. The first row has one more role: LoadControls falls back to it for a value not
// listed here.
const TSetToRow SetToRows[] = {
    {"txtnow", TTimestampChange::Now},
    {"txtcreateddatetime", TTimestampChange::Created},
    {"txtmodifieddatetime", TTimestampChange::Modified},
    {"txtaccesseddatetime", TTimestampChange::Accessed},
    {"txtimagedatetime", TTimestampChange::Image},
    {"txtabsolutedatetime", TTimestampChange::Absolute},
    {"txtrelativedatetime", TTimestampChange::Relative},
    {"txtfilenamepattern", TTimestampChange::FileNamePattern},
    {"txtparentfolderpattern", TTimestampChange::DirNamePattern},
    {"txtmetadatafield", TTimestampChange::Metadata},
};

// Text that is no integer keeps Current.
qint32 IntOr(const QLineEdit *Edit, qint32 Current)
{
    // toInt fails on empty, non-numeric and out-of-range text alike. Clearing a box that held 5 to
    // type 12 therefore keeps 5 until the first digit, then stores 1 and finally 12.
    bool Ok = false;
    const int V = Edit->text().trimmed().toInt(&Ok);
    return Ok ? qint32(V) : Current;
}

}  // namespace

TMethodFrameTimestamp::TMethodFrameTimestamp(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameTimestamp"));
    setProperty("helpKeyword", QStringLiteral("method_timestamp"));
    auto *L = new QVBoxLayout(this);

    pnlApplyTo = new QWidget(this);
    pnlApplyTo->setObjectName(QStringLiteral("pnlApplyTo"));
    auto *A = new QVBoxLayout(pnlApplyTo);
    A->setContentsMargins(0, 0, 0, 0);
    lblApplyTo = new QLabel(FrameText("Apply to:"), pnlApplyTo);
    chkApplyToCreated = new QCheckBox(FrameText("Created date and time"), pnlApplyTo);
    chkApplyToCreated->setObjectName(QStringLiteral("chkApplyToCreated"));
    chkApplyToModified = new QCheckBox(FrameText("Modified date and time"), pnlApplyTo);
    chkApplyToModified->setObjectName(QStringLiteral("chkApplyToModified"));
    chkApplyToAccessed = new QCheckBox(FrameText("Accessed date and time"), pnlApplyTo);
    chkApplyToAccessed->setObjectName(QStringLiteral("chkApplyToAccessed"));
    A->addWidget(lblApplyTo);
    for (QCheckBox *C : {chkApplyToCreated, chkApplyToModified, chkApplyToAccessed})
        A->addWidget(C);

    pnlSetTo = new QWidget(this);
    pnlSetTo->setObjectName(QStringLiteral("pnlSetTo"));
    auto *S = new QHBoxLayout(pnlSetTo);
    S->setContentsMargins(0, 0, 0, 0);
    lblSet = new QLabel(FrameText("Set to:"), pnlSetTo);
    cbSetTo = new QComboBox(pnlSetTo);
    cbSetTo->setObjectName(QStringLiteral("cbSetTo"));
    cbSetTo->setMaxVisibleItems(12);
    lblSet->setBuddy(cbSetTo);
    S->addWidget(lblSet);
    S->addWidget(cbSetTo, 1);

    pnlDateTimeParts = new QWidget(this);
    pnlDateTimeParts->setObjectName(QStringLiteral("pnlDateTimeParts"));
    auto *D = new QGridLayout(pnlDateTimeParts);
    D->setContentsMargins(0, 0, 0, 0);
    // Each entry points at the member that receives its edit, so one loop can create them all. The
    // order of the entries fixes their places in the grid.
    struct
    {
        const char *Caption;
        const char *Name;
        QLineEdit **Edit;
    } Parts[] = {
        {"Day:", "edtDay", &edtDay},
        {"Month:", "edtMonth", &edtMonth},
        {"Year:", "edtYear", &edtYear},
        {"Hour:", "edtHour", &edtHour},
        {"Min:", "edtMin", &edtMin},
        {"Sec:", "edtSec", &edtSec},
    };
    int I = 0;
    for (auto &P : Parts) {
        auto *Lbl = new QLabel(FrameText(P.Caption), pnlDateTimeParts);
        *P.Edit = new QLineEdit(pnlDateTimeParts);
        (*P.Edit)->setObjectName(QLatin1String(P.Name));
        (*P.Edit)->setMaximumWidth(TAppGuiHelper::ScaleForDpi(70));
        Lbl->setBuddy(*P.Edit);
        // Three pairs of label and edit fill a row: Year, with I = 2, lands in row 0, columns 4
        // and 5; Hour, with I = 3, starts row 1 at column 0.
        D->addWidget(Lbl, I / 3, (I % 3) * 2);
        D->addWidget(*P.Edit, I / 3, (I % 3) * 2 + 1);
        ++I;
    }
    // Column 6 holds nothing; it takes the spare width, so the boxes stay together at the left.
    D->setColumnStretch(6, 1);

    pnlPattern = new QWidget(this);
    pnlPattern->setObjectName(QStringLiteral("pnlPattern"));
    auto *P = new QHBoxLayout(pnlPattern);
    P->setContentsMargins(0, 0, 0, 0);
    auto *Label1 = new QLabel(FrameText("Pattern:"), pnlPattern);
    edtPattern = new QLineEdit(pnlPattern);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    Label1->setBuddy(edtPattern);
    P->addWidget(Label1);
    P->addWidget(edtPattern, 1);

    pnlMetadata = new QWidget(this);
    pnlMetadata->setObjectName(QStringLiteral("pnlMetadata"));
    auto *M = new QHBoxLayout(pnlMetadata);
    M->setContentsMargins(0, 0, 0, 0);
    lblMetadataField = new QLabel(FrameText("Field:"), pnlMetadata);
    auto *Field = new TDropDownCombo(pnlMetadata);
    // Set through the derived type, since cbMetadataField is a plain QComboBox pointer and does
    // not know the callback.
    Field->OnDropDown = [this] { cbMetadataFieldDropDown(); };
    cbMetadataField = Field;
    cbMetadataField->setObjectName(QStringLiteral("cbMetadataField"));
    cbMetadataField->setEditable(true);
    // Enter in the edit part must not add the typed text as an item; the list is for known keys.
    cbMetadataField->setInsertPolicy(QComboBox::NoInsert);
    lblMetadataField->setBuddy(cbMetadataField);
    M->addWidget(lblMetadataField);
    M->addWidget(cbMetadataField, 1);

    for (QWidget *W : {pnlApplyTo, pnlSetTo, pnlDateTimeParts, pnlPattern, pnlMetadata})
        L->addWidget(W);
    L->addStretch(1);
    // No method is bound yet; UpdateDependents shows the right panel once one is loaded.
    pnlDateTimeParts->hide();
    pnlPattern->hide();
    pnlMetadata->hide();

    for (QCheckBox *C : {chkApplyToCreated, chkApplyToModified, chkApplyToAccessed})
        connect(C, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    connect(cbSetTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    for (QLineEdit *E : {edtDay, edtMonth, edtYear, edtHour, edtMin, edtSec, edtPattern})
        connect(E, &QLineEdit::textChanged, this, [this] { ControlChanged(); });
    // Follows typing as well as picking, so a field that is not in the list is stored too.
    connect(cbMetadataField, &QComboBox::currentTextChanged, this, [this] { ControlChanged(); });
}

TBatchMethodTimestamp *TMethodFrameTimestamp::Method() const
{
    return static_cast<TBatchMethodTimestamp *>(BoundMethod());
}

QString TMethodFrameTimestamp::GetSummary() const
{
    return cbSetTo->currentText();
}

void TMethodFrameTimestamp::LoadControls()
{
    TBatchMethodTimestamp *M = Method();
    // The choices are fixed, so they are added on the first load only; later loads just move the
    // selection.
    if (cbSetTo->count() == 0)
        for (const TSetToRow &R : SetToRows)
            cbSetTo->addItem(LangText(R.Key), int(R.Change));
    chkApplyToCreated->setChecked(M->ApplyTo.Contains(TTimestampApplyTo::Created));
    chkApplyToModified->setChecked(M->ApplyTo.Contains(TTimestampApplyTo::Modified));
    chkApplyToAccessed->setChecked(M->ApplyTo.Contains(TTimestampApplyTo::Accessed));
    // findData gives -1 for a value without a row, and qMax turns that into row 0. The method
    // keeps its own value until an edit stores the controls.
    cbSetTo->setCurrentIndex(qMax(0, cbSetTo->findData(int(M->Change))));
    edtDay->setText(QString::number(M->Day));
    edtMonth->setText(QString::number(M->Month));
    edtYear->setText(QString::number(M->Year));
    edtHour->setText(QString::number(M->Hour));
    edtMin->setText(QString::number(M->Minute));
    edtSec->setText(QString::number(M->Second));
    edtPattern->setText(M->Pattern);
    cbMetadataField->setEditText(M->MetadataField);
}

void TMethodFrameTimestamp::StoreControls()
{
    TBatchMethodTimestamp *M = Method();
    // Built up from empty, so unchecking a box drops its date from the set.
    TTimestampApplyToSet Set;
    if (chkApplyToCreated->isChecked())
        Set.Include(TTimestampApplyTo::Created);
    if (chkApplyToAccessed->isChecked())
        Set.Include(TTimestampApplyTo::Accessed);
    if (chkApplyToModified->isChecked())
        Set.Include(TTimestampApplyTo::Modified);
    M->ApplyTo = Set;
    // With no row selected there is no item data to read, so the method's value stands.
    if (cbSetTo->currentIndex() >= 0)
        M->Change = TTimestampChange(cbSetTo->currentData().toInt());
    // Each part falls back on its own: with "x" as the day, the month and year are still stored.
    // Negative numbers pass as well, and no calendar range is applied here.
    M->Day = IntOr(edtDay, M->Day);
    M->Month = IntOr(edtMonth, M->Month);
    M->Year = IntOr(edtYear, M->Year);
    M->Hour = IntOr(edtHour, M->Hour);
    M->Minute = IntOr(edtMin, M->Minute);
    M->Second = IntOr(edtSec, M->Second);
    M->Pattern = edtPattern->text();
    M->MetadataField = cbMetadataField->currentText();
}

// Runs after a load and after each stored change, and does the same in both cases. Absolute and
// relative dates share the parts panel, and the two name patterns share the pattern box.
void TMethodFrameTimestamp::UpdateDependents(bool)
{
    const int Change = cbSetTo->currentIndex() >= 0 ? cbSetTo->currentData().toInt() : -1;
    pnlDateTimeParts->setVisible(
        Change == int(TTimestampChange::Absolute) || Change == int(TTimestampChange::Relative));
    pnlPattern->setVisible(
        Change == int(TTimestampChange::FileNamePattern) || Change == int(TTimestampChange::DirNamePattern));
    pnlMetadata->setVisible(Change == int(TTimestampChange::Metadata));
}

void TMethodFrameTimestamp::cbMetadataFieldDropDown()
{
    // Refilling must not change the typed field.
    const QString Text = cbMetadataField->currentText();
    // Clearing the list and adding the first item both change the text, and unblocked they would
    // reach ControlChanged and overwrite the method's field. The block lasts to the end of the
    // method, so it covers the final setEditText too; no signal is missed, as the text ends as it
    // began.
    const QSignalBlocker Block(cbMetadataField);
    cbMetadataField->clear();
    // The keys are asked for again at each drop-down, so the list follows what is known at that
    // moment.
    for (const QString &Key : GetKnownMetaKeys())
        if (Key.contains(QLatin1String("time"), Qt::CaseInsensitive)
            || Key.contains(QLatin1String("date"), Qt::CaseInsensitive))
            cbMetadataField->addItem(Key);
    cbMetadataField->setEditText(Text);
}
