/*
 * Shows the progress of an add and passes the user's wish to cancel back through a shared bool.
 * The adding code drives the text, range and position. Showing the window disables the main window
 * and hiding it enables it again. Button, Escape and close request all end in btnCancelClick(),
 * which sets the bool and leaves the window up.
 */
#include "ui/main/ProgressAddU.h"

#include "ui/main/ProgressU.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the window is destroyed, so Current() returns no dangling
// pointer.
QPointer<TProgressAdd> &CurrentProgressAdd()
{
    static QPointer<TProgressAdd> window;
    return window;
}

} // namespace

// Cancel may be null; otherwise the bool must outlive this window, which keeps writing to it.
TProgressAdd::TProgressAdd(QWidget *MainForm, bool *Cancel)
    : QDialog(MainForm, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FMainForm(MainForm)
    , FCancel(Cancel)
{
    CurrentProgressAdd() = this;
    setObjectName(QStringLiteral("ProgressAdd"));
    setWindowTitle(tr("Please Wait"));
    if (FCancel)
        *FCancel = false;
    auto *layout = new QVBoxLayout(this);
    lblAddingFiles = new QLabel(tr("Adding files..."), this);
    lblAddingFiles->setObjectName(QStringLiteral("lblAddingFiles"));
    lblAddingFiles->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblAddingFiles);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, &TProgressAdd::btnCancelClick);
    resize(340, 120);
    FTexts.Capture(this);
}

TProgressAdd::~TProgressAdd()
{
    // Freed while shown: the hide event no longer reaches this class.
    if (isVisible())
        SetMainFormEnabled(FMainForm, true);
    // A newer window may have taken the slot already, and its entry must stay.
    if (CurrentProgressAdd().data() == this)
        CurrentProgressAdd() = nullptr;
}

TProgressAdd *TProgressAdd::Current()
{
    return CurrentProgressAdd().data();
}

void TProgressAdd::SetText(const QString &Text)
{
    lblAddingFiles->setText(Text);
}

// A negative maximum becomes 0, and the range 0 to 0 makes Qt draw a busy bar.
void TProgressAdd::SetMaximum(int Maximum)
{
    ProgressBar1->setRange(0, qMax(Maximum, 0));
}

// QProgressBar ignores values outside its range, so they are clamped: with a maximum of 10,
// position 15 shows as 10.
void TProgressAdd::SetPosition(int Position)
{
    ProgressBar1->setValue(qBound(ProgressBar1->minimum(), Position, ProgressBar1->maximum()));
}

void TProgressAdd::btnCancelClick()
{
    if (FCancel)
        *FCancel = true;
}

// QDialog::reject() would hide the window and so enable the main window too early.
void TProgressAdd::reject()
{
    btnCancelClick();
}

void TProgressAdd::showEvent(QShowEvent *Event)
{
    ProgressBar1->setValue(0);
    SetMainFormEnabled(FMainForm, false, this);
    QDialog::showEvent(Event);
}

void TProgressAdd::hideEvent(QHideEvent *Event)
{
    SetMainFormEnabled(FMainForm, true);
    QDialog::hideEvent(Event);
}

void TProgressAdd::closeEvent(QCloseEvent *Event)
{
    // Closing by the user cancels; the adding code hides the window itself.
    btnCancelClick();
    Event->ignore();
}

void TProgressAdd::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
