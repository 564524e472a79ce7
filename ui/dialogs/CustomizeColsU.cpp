/*
 * Runs a modal dialog that splits the known columns between an available and a selected list and
 * lets the user move, reorder, size and align them. The constructor fills the available list with
 * private copies, then moves across those found in the caller's set. List items carry only a
 * pointer; the columns themselves stay in FOwned until the dialog is destroyed. Edits reach the
 * copies through SelectedColumn, and btnOKClick rebuilds the caller's set from them, so cancelling
 * leaves that set as it was. After a change of list or selection, lstColumnsSelect and
 * UpdateButtons bring the fields and buttons in line.
 */
#include "ui/dialogs/CustomizeColsU.h"

#include "metadata/metadata.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/helpers/column.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *Button(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *B = new QPushButton(Caption, Parent);
    B->setObjectName(QString::fromLatin1(Name));
    // In a QDialog an auto-default button takes over Enter when it has the focus. Switching that
    // off leaves Enter to btnOK, the default button.
    B->setAutoDefault(false);
    return B;
}

QListWidget *List(QWidget *Parent, const char *Name)
{
    auto *L = new QListWidget(Parent);
    L->setObjectName(QString::fromLatin1(Name));
    L->setSelectionMode(QAbstractItemView::SingleSelection);
    L->setMinimumSize(TAppGuiHelper::ScaleForDpi(200), TAppGuiHelper::ScaleForDpi(260));
    return L;
}

}  // namespace

TCustomizeCols::TCustomizeCols(QWidget *Owner, TColumnList &Columns, bool FileMode)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FColumns(Columns)
    , FFileMode(FileMode)
{
    setObjectName(QStringLiteral("CustomizeCols"));
    setWindowTitle(tr("Columns"));
    setProperty("helpKeyword", QStringLiteral("columns"));
    setModal(true);

    auto *Layout = new QVBoxLayout(this);
    // Grid columns: 0 available list, 1 move buttons, 2 selected list, 3 order buttons. The two
    // lists share the spare width through their equal stretch.
    auto *Grid = new QGridLayout;
    lstUnselected = List(this, "lstUnselected");
    lblUnselected = new QLabel(tr("Available columns:"), this);
    lblUnselected->setBuddy(lstUnselected);
    lstColumns = List(this, "lstColumns");
    lblColumns = new QLabel(tr("Selected columns:"), this);
    lblColumns->setBuddy(lstColumns);
    Grid->addWidget(lblUnselected, 0, 0);
    Grid->addWidget(lstUnselected, 1, 0);
    Grid->addWidget(lblColumns, 0, 2);
    Grid->addWidget(lstColumns, 1, 2);

    auto *Middle = new QVBoxLayout;
    btnAdd = Button(this, "btnAdd", QStringLiteral(">"));
    btnRemove = Button(this, "btnRemove", QStringLiteral("<"));
    btnRemoveAll = Button(this, "btnRemoveAll", QStringLiteral("<<"));
    btnDefault = Button(this, "btnDefault", tr("Default"));
    Middle->addStretch(1);
    for (QPushButton *B : {btnAdd, btnRemove, btnRemoveAll})
        Middle->addWidget(B);
    Middle->addSpacing(12);
    Middle->addWidget(btnDefault);
    Middle->addStretch(1);
    Grid->addLayout(Middle, 1, 1);

    auto *Right = new QVBoxLayout;
    btnTop = Button(this, "btnTop", tr("&Top"));
    btnUp = Button(this, "btnUp", tr("&Up"));
    btnDown = Button(this, "btnDown", tr("&Down"));
    btnBottom = Button(this, "btnBottom", tr("&Bottom"));
    for (QPushButton *B : {btnTop, btnUp, btnDown, btnBottom})
        Right->addWidget(B);
    Right->addStretch(1);
    Grid->addLayout(Right, 1, 3);
    Grid->setColumnStretch(0, 1);
    Grid->setColumnStretch(2, 1);

    auto *Props = new QHBoxLayout;
    edtColumnWidth = new QLineEdit(this);
    edtColumnWidth->setObjectName(QStringLiteral("edtColumnWidth"));
    edtColumnWidth->setMaxLength(3);
    edtColumnWidth->setValidator(new QIntValidator(0, 999, edtColumnWidth));
    edtColumnWidth->setMaximumWidth(TAppGuiHelper::ScaleForDpi(60));
    // An empty menu: nothing is pasted through the context menu.
    edtColumnWidth->setContextMenuPolicy(Qt::CustomContextMenu);
    lblColumnWidth = new QLabel(tr("Column &Width:"), this);
    lblColumnWidth->setBuddy(edtColumnWidth);
    cbAlignment = new QComboBox(this);
    cbAlignment->setObjectName(QStringLiteral("cbAlignment"));
    // The order matters: index 0 is left and index 1 is right, and both lstColumnsSelect and
    // cbAlignmentChange rely on it.
    cbAlignment->addItems({tr("Left"), tr("Right")});
    lblAlignment = new QLabel(tr("Alignment:"), this);
    lblAlignment->setBuddy(cbAlignment);
    Props->addStretch(1);
    Props->addWidget(lblColumnWidth);
    Props->addWidget(edtColumnWidth);
    Props->addSpacing(12);
    Props->addWidget(lblAlignment);
    Props->addWidget(cbAlignment);
    Grid->addLayout(Props, 2, 2, 1, 2);
    Layout->addLayout(Grid, 1);

    auto *Buttons = new QHBoxLayout;
    btnOK = new QPushButton(tr("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    Buttons->addStretch(1);
    Buttons->addWidget(btnOK);
    Buttons->addWidget(btnCancel);
    Layout->addLayout(Buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TCustomizeCols::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TCustomizeCols::btnRemoveClick);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TCustomizeCols::btnRemoveAllClick);
    connect(btnDefault, &QPushButton::clicked, this, &TCustomizeCols::btnDefaultClick);
    connect(btnTop, &QPushButton::clicked, this, [this] { MoveSelected(0); });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(lstColumns->currentRow() - 1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(lstColumns->currentRow() + 1); });
    connect(btnBottom, &QPushButton::clicked, this, [this] { MoveSelected(lstColumns->count() - 1); });
    connect(lstColumns, &QListWidget::currentRowChanged, this, &TCustomizeCols::lstColumnsSelect);
    connect(lstUnselected, &QListWidget::currentRowChanged, this, &TCustomizeCols::UpdateButtons);
    connect(lstUnselected, &QListWidget::itemDoubleClicked, this, &TCustomizeCols::btnAddClick);
    connect(lstColumns, &QListWidget::itemDoubleClicked, this, &TCustomizeCols::btnRemoveClick);
    // textEdited and activated report user input only, not setText or setCurrentIndex. This lets
    // lstColumnsSelect fill both fields without writing the values back to a column.
    connect(edtColumnWidth, &QLineEdit::textEdited, this, &TCustomizeCols::edtColumnWidthChange);
    connect(cbAlignment, qOverload<int>(&QComboBox::activated), this, &TCustomizeCols::cbAlignmentChange);
    connect(btnOK, &QPushButton::clicked, this, &TCustomizeCols::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // FormShow: the available columns, then the edited set moved across.
    TAppGuiHelper::RestoreFormBounds(this);
    // The default list is freed when the constructor ends, so the entries below must be copies.
    std::unique_ptr<TColumnList> Defaults(TColumnList::CreateDefault(!FFileMode));
    for (const TColumn *C : Defaults->Items())
        AddEntry(lstUnselected, TColumn::CreateCopy(*C));
    if (FFileMode)
        for (const QString &Key : GetKnownMetaKeys())
            AddEntry(lstUnselected, new TColumn(ckField, Key));
    // The order of FColumns becomes the order of lstColumns, as each match goes to the end. The
    // available entry takes over the stored width and alignment before it moves. A column without
    // a match, such as a metadata key that is not known here or a repeat of one already moved,
    // gets its own new entry, so it is not lost on OK.
    for (const TColumn *C : FColumns.Items()) {
        const int I = FindColumn(lstUnselected, C->Kind(), C->Field());
        if (I >= 0) {
            TColumn *Available = ColumnOf(lstUnselected, I);
            Available->SetWidth(C->Width());
            Available->SetAlignment(C->Alignment());
            MoveColumnItem(lstUnselected, I, lstColumns);
        } else {
            AddEntry(lstColumns, TColumn::CreateCopy(*C));
        }
    }
    if (lstColumns->count() > 0)
        lstColumns->setCurrentRow(0);
    // Needed for an empty selection, where no row change fires: it disables the width and
    // alignment fields and sets the buttons.
    lstColumnsSelect();
    // The capture comes last, when all labels and buttons exist; changeEvent applies the texts
    // again later.
    FTexts.Capture(this);
}

// Defined here because the header only forward-declares TColumn, and destroying FOwned needs the
// complete type.
TCustomizeCols::~TCustomizeCols() = default;

// Takes ownership of Column, so callers pass a new object and must not delete it. The item keeps
// the bare address as a number in its user data. Growth of FOwned moves the unique_ptrs but not
// the columns, so stored addresses stay valid.
void TCustomizeCols::AddEntry(QListWidget *List, TColumn *Column)
{
    FOwned.emplace_back(Column);
    auto *Item = new QListWidgetItem(Column->Caption(), List);
    Item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(Column)));
}

// Gives null for a row outside the list, including the -1 that currentRow returns when nothing is
// current. SelectedColumn and its callers depend on that.
TColumn *TCustomizeCols::ColumnOf(QListWidget *List, int Row) const
{
    QListWidgetItem *Item = List->item(Row);
    return Item ? reinterpret_cast<TColumn *>(Item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

TColumn *TCustomizeCols::SelectedColumn() const
{
    return ColumnOf(lstColumns, lstColumns->currentRow());
}

// The field test counts only when a field is given. For a standard column with an empty field the
// kind alone decides, while metadata columns share the kind ckField and differ by their field.
int TCustomizeCols::FindColumn(QListWidget *List, int Kind, const QString &Field) const
{
    for (int I = 0; I < List->count(); ++I) {
        const TColumn *C = ColumnOf(List, I);
        if (C && C->Kind() == Kind && (Field.isEmpty() || C->Field().compare(Field, Qt::CaseInsensitive) == 0))
            return I;
    }
    return -1;
}

void TCustomizeCols::MoveColumnItem(QListWidget *From, int Index, QListWidget *To)
{
    // takeItem hands the item over without deleting it, and addItem gives it to the other list.
    // The column pointer travels along, so FOwned needs no change and the edited width and
    // alignment are kept.
    QListWidgetItem *Item = From->takeItem(Index);
    if (Item)
        To->addItem(Item);
}

void TCustomizeCols::btnAddClick()
{
    const int I = lstUnselected->currentRow();
    if (I < 0)
        return;
    MoveColumnItem(lstUnselected, I, lstColumns);
    // The added column is now the last row; making it current lets the user set its width and
    // alignment at once.
    lstColumns->setCurrentRow(lstColumns->count() - 1);
    if (I < lstUnselected->count())
        lstUnselected->setCurrentRow(I);
    UpdateButtons();
}

void TCustomizeCols::btnRemoveClick()
{
    const int I = lstColumns->currentRow();
    if (I < 0)
        return;
    MoveColumnItem(lstColumns, I, lstUnselected);
    if (I < lstColumns->count())
        lstColumns->setCurrentRow(I);
    lstColumnsSelect();
}

void TCustomizeCols::btnRemoveAllClick()
{
    while (lstColumns->count() > 0)
        MoveColumnItem(lstColumns, 0, lstUnselected);
    lstColumnsSelect();
}

void TCustomizeCols::btnDefaultClick()
{
    // Emptying the selection first puts all entries in lstUnselected, so the search below finds a
    // minimal column even if it was already selected. The result follows the order of the minimal
    // set, and entries move with the width and alignment they have now.
    btnRemoveAllClick();
    std::unique_ptr<TColumnList> Minimal(TColumnList::CreateMinimal());
    for (const TColumn *C : Minimal->Items()) {
        const int I = FindColumn(lstUnselected, C->Kind(), C->Field());
        if (I >= 0)
            MoveColumnItem(lstUnselected, I, lstColumns);
    }
    if (lstColumns->count() > 0)
        lstColumns->setCurrentRow(0);
    lstColumnsSelect();
}

// Target is the row the entry shall have afterwards. The Up and Down handlers may pass -1 or
// count, and both are turned away here. With A, B, C, D and B current, Down gives Target 2: taking
// B leaves A, C, D, and inserting at 2 gives A, C, B, D.
void TCustomizeCols::MoveSelected(int Target)
{
    const int I = lstColumns->currentRow();
    if (I < 0 || Target < 0 || Target >= lstColumns->count() || Target == I)
        return;
    QListWidgetItem *Item = lstColumns->takeItem(I);
    lstColumns->insertItem(Target, Item);
    // The selection follows the moved entry; the row change also runs lstColumnsSelect, so no
    // direct call is needed.
    lstColumns->setCurrentRow(Target);
}

void TCustomizeCols::lstColumnsSelect()
{
    const TColumn *C = SelectedColumn();
    edtColumnWidth->setEnabled(C != nullptr);
    cbAlignment->setEnabled(C != nullptr);
    edtColumnWidth->setText(C ? QString::number(C->Width()) : QString());
    cbAlignment->setCurrentIndex(C && C->Alignment() == caRight ? 1 : 0);
    UpdateButtons();
}

// Up and Top need a row above, Down and Bottom a row below. With three rows, row 0 enables only
// the downward pair, row 1 all four and row 2 only the upward pair; with no current row all four
// are off.
void TCustomizeCols::UpdateButtons()
{
    const int I = lstColumns->currentRow();
    btnAdd->setEnabled(lstUnselected->currentRow() >= 0);
    btnRemove->setEnabled(I >= 0);
    btnRemoveAll->setEnabled(lstColumns->count() > 0);
    btnTop->setEnabled(I > 0);
    btnUp->setEnabled(I > 0);
    btnDown->setEnabled(I >= 0 && I < lstColumns->count() - 1);
    btnBottom->setEnabled(I >= 0 && I < lstColumns->count() - 1);
}

void TCustomizeCols::edtColumnWidthChange(const QString &Text)
{
    TColumn *C = SelectedColumn();
    bool Ok = false;
    const int Width = Text.toInt(&Ok);
    // Runs at each keystroke: typing 120 sets 1, then 12, then 120. An emptied field does not
    // convert and leaves the last width in place. The field itself is not rewritten here.
    if (C && Ok)
        C->SetWidth(Width);
}

void TCustomizeCols::cbAlignmentChange(int Index)
{
    if (TColumn *C = SelectedColumn())
        C->SetAlignment(Index == 1 ? caRight : caLeft);
}

void TCustomizeCols::btnOKClick()
{
    // Clearing is possible first because the lists show private copies, not the objects in
    // FColumns.
    FColumns.Clear();
    // The filename column cannot be left out: if the user removed it, it is put in front of the
    // others.
    if (FindColumn(lstColumns, ckFilename) < 0)
        FColumns.Add(new TColumn(ckFilename));
    // FColumns gets copies, since the originals belong to FOwned and go away with the dialog.
    for (int I = 0; I < lstColumns->count(); ++I)
        FColumns.Add(TColumn::CreateCopy(*ColumnOf(lstColumns, I)));
    if (FColumns.Count() == 0)
        FColumns.AssignMinimal();
    accept();
}

// accept and reject both end here, so the window position is saved on OK and on Cancel alike.
void TCustomizeCols::done(int Result)
{
    TAppGuiHelper::SaveFormBounds(this);
    QDialog::done(Result);
}

void TCustomizeCols::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    // Set after AdjustButtons, so that this smaller minimum is the one that remains for the narrow
    // arrow buttons.
    for (QPushButton *B : {btnAdd, btnRemove, btnRemoveAll})
        B->setMinimumWidth(TAppGuiHelper::ScaleForDpi(40));
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    QDialog::showEvent(Event);
}

void TCustomizeCols::keyPressEvent(QKeyEvent *Event)
{
    // Plain F1 is handled here, with the focused widget passed along for the help. Other keys must
    // reach QDialog, which handles Escape and Enter.
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::HandleHelpKey(this, focusWidget());
        return;
    }
    QDialog::keyPressEvent(Event);
}

void TCustomizeCols::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
