/*
 * Lets the user pick, change, add or remove saved patterns and puts the one in the edit field into
 * the caller's line edit. The list widget is a working copy: it is filled from Config() at
 * construction and written back in accept(), so Cancel drops every list change. The caption of
 * btnAdd doubles as state, switched between add and edit as the selection changes and read back by
 * Editing(). An event filter handles Return in the field and Delete in the list before the widgets
 * see them.
 */
#include "ui/dialogs/PatternU.h"

#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Target is not owned and may be null; if given, it must outlive the dialog, because accept()
// writes to it.
TfrmPattern::TfrmPattern(QLineEdit *Target, QWidget *Parent)
    : QDialog(Parent)
    , FTarget(Target)
{
    setObjectName(QStringLiteral("frmPattern"));
    setWindowTitle(FrameText("Patterns"));
    setMinimumSize(300, 200);
    auto *G = new QGridLayout(this);
    lblPatterns = new QLabel(FrameText("Available &Patterns:"), this);
    lstPatterns = new QListWidget(this);
    lstPatterns->setObjectName(QStringLiteral("lstPatterns"));
    lstPatterns->setContextMenuPolicy(Qt::ActionsContextMenu);
    lblPatterns->setBuddy(lstPatterns);
    mniDelete = new QAction(FrameText("&Delete"), lstPatterns);
    mniDelete->setObjectName(QStringLiteral("mniDelete"));
    lstPatterns->addAction(mniDelete);
    lblPattern = new QLabel(FrameText("&Selected Pattern:"), this);
    edtPattern = new QLineEdit(this);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    lblPattern->setBuddy(edtPattern);
    btnAdd = new QPushButton(LangText("txtadd"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    // Push buttons in a dialog are auto-default and would take over Return while focused; with
    // this off, OK remains the default.
    btnAdd->setAutoDefault(false);
    btnNew = new QPushButton(FrameText("&New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnNew->setAutoDefault(false);
    btnOK = new QPushButton(FrameText("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(FrameText("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto *Edit = new QHBoxLayout;
    Edit->addWidget(edtPattern, 1);
    Edit->addWidget(btnAdd);
    Edit->addWidget(btnNew);
    auto *Bottom = new QHBoxLayout;
    Bottom->addStretch(1);
    Bottom->addWidget(btnCancel);
    Bottom->addWidget(btnOK);
    TAppGuiHelper::OrderButtons(btnOK, btnCancel);
    G->addWidget(lblPatterns, 0, 0);
    G->addWidget(lstPatterns, 1, 0);
    G->addWidget(lblPattern, 2, 0);
    G->addLayout(Edit, 3, 0);
    G->addLayout(Bottom, 4, 0);
    G->setRowStretch(1, 1);

    lstPatterns->addItems(Config().Patterns);
    // The field starts from the target rather than from a list row, so pressing OK straight away
    // writes the same text back.
    if (FTarget)
        edtPattern->setText(FTarget->text());
    edtPattern->installEventFilter(this);
    lstPatterns->installEventFilter(this);
    connect(lstPatterns, &QListWidget::itemSelectionChanged, this, &TfrmPattern::SelectionChanged);
    // Clicking the row already selected changes no selection, but through this link its text still
    // replaces whatever was typed.
    connect(lstPatterns, &QListWidget::itemClicked, this, &TfrmPattern::SelectionChanged);
    // The first click of the pair has already copied the row's text into the field, so accept()
    // hands over that pattern.
    connect(lstPatterns, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmPattern::btnAddClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmPattern::btnNewClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPattern::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPattern::reject);
    connect(mniDelete, &QAction::triggered, this, &TfrmPattern::DeleteSelected);
    resize(TAppGuiHelper::ScaleForDpi(460), TAppGuiHelper::ScaleForDpi(320));
}

bool TfrmPattern::Execute(QLineEdit *Target, QWidget *Parent)
{
    // With no field to write to, the window is not opened and the answer is the same as for
    // Cancel.
    if (!Target)
        return false;
    TfrmPattern W(Target, Parent ? Parent : Target->window());
    return W.exec() == QDialog::Accepted;
}

bool TfrmPattern::Editing() const
{
    // This works only while the captions are set from the same two language entries and those
    // texts differ.
    return btnAdd->text() == LangText("txtedit");
}

void TfrmPattern::SelectionChanged()
{
    QListWidgetItem *Item = lstPatterns->currentItem();
    // A row can be current without being selected, so both are tested. Losing the selection
    // changes only the caption and leaves the typed text alone.
    if (Item && Item->isSelected()) {
        edtPattern->setText(Item->text());
        btnAdd->setText(LangText("txtedit"));
    } else {
        btnAdd->setText(LangText("txtadd"));
    }
}

void TfrmPattern::btnAddClick()
{
    const QString Text = edtPattern->text();
    QListWidgetItem *Item = lstPatterns->currentItem();
    if (Editing() && Item) {
        Item->setText(Text);
    } else {
        lstPatterns->addItem(Text);
        // Selecting the new row raises SelectionChanged, which turns the button to edit: pressing
        // it again changes this entry and does not add a second one.
        lstPatterns->setCurrentRow(lstPatterns->count() - 1);
    }
    lstPatterns->setFocus();
}

void TfrmPattern::btnNewClick()
{
    lstPatterns->clearSelection();
    lstPatterns->setCurrentItem(nullptr);
    edtPattern->clear();
    // Clearing an already empty selection raises no signal, so the caption is set here as well.
    btnAdd->setText(LangText("txtadd"));
    edtPattern->setFocus();
}

void TfrmPattern::DeleteSelected()
{
    const int Row = lstPatterns->currentRow();
    if (Row < 0 || !lstPatterns->currentItem()->isSelected())
        return;
    // takeItem hands the item over to the caller, which must delete it.
    delete lstPatterns->takeItem(Row);
    // The selection stays at the same row where possible: of rows 0 to 4, deleting 2 selects 2
    // again, and deleting 4 selects 3. An empty list has no row to select, so the caption is reset
    // directly.
    if (lstPatterns->count() > 0)
        lstPatterns->setCurrentRow(qMin(Row, lstPatterns->count() - 1));
    else
        SelectionChanged();
}

// OK and a double click both end here. The edited text goes to the target but joins the saved list
// only if it was added there before.
void TfrmPattern::accept()
{
    QStringList List;
    for (int i = 0; i < lstPatterns->count(); ++i)
        List.append(lstPatterns->item(i)->text());
    Config().Patterns = List;
    if (FTarget)
        FTarget->setText(edtPattern->text());
    QDialog::accept();
}

bool TfrmPattern::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *Key = static_cast<QKeyEvent *>(Event);
        // Return acts as the add or edit button. Passed on, it would reach the dialog, press the
        // default OK and close the window.
        if (Watched == edtPattern && (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
            btnAdd->click();
            return true;
        }
        if (Watched == lstPatterns && Key->key() == Qt::Key_Delete) {
            DeleteSelected();
            // The key is consumed even when no row was selected to delete.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}
