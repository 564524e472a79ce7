/*
 * Shows the figures of a batch about to start and lets the user go ahead or turn back. The caller
 * hands them over with SetInfo before exec, because the list is filled from them when the window
 * is shown. Start accepts only after its checks; accepting and rejecting both end in done, which
 * saves the bounds, gives up the place as current window and schedules the deletion.
 */
#include "ui/main/PreRenamingU.h"

#include "core/RenInfo.h"
#include "core/lang.h"
#include "ui/helpers/GuiHelper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Returned by reference so that the callers can assign to it. The QPointer becomes null by itself
// once the window is destroyed.
QPointer<TPreRenaming> &CurrentPreRenaming()
{
    static QPointer<TPreRenaming> window;
    return window;
}

} // namespace

TPreRenaming::TPreRenaming(QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    CurrentPreRenaming() = this;
    setObjectName(QStringLiteral("PreRenaming"));
    setWindowTitle(tr("Start Renaming"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    lblMessage = new QLabel(tr("Make sure your renaming settings are correct before hitting the Start button."), this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderHidden(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setFrameShape(QFrame::NoFrame);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setColumnWidth(0, 225);
    ListView1->setColumnWidth(1, 300);
    layout->addWidget(ListView1, 1);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(0, 0, 0, 0);
    btnStart = new QPushButton(tr("Start"), Panel1);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStart->setDefault(true);
    QFont bold = btnStart->font();
    bold.setBold(true);
    btnStart->setFont(bold);
    btnCancel = new QPushButton(tr("Cancel"), Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Otherwise Cancel would become the default button on getting the focus, and Enter would no
    // longer go to Start.
    btnCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnCancel);
    layout->addWidget(Panel1);
    connect(btnStart, &QPushButton::clicked, this, &TPreRenaming::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Set before RestoreFormBounds, so that it is only the size used when no stored bounds replace
    // it.
    resize(560, 340);
    TAppGuiHelper::RestoreFormBounds(this);
    // Has to come after the widgets are built, since changeEvent later applies what was captured
    // here.
    FTexts.Capture(this);
}

TPreRenaming::~TPreRenaming()
{
    // Compared first because a closed window is deleted later: by then a newer one may be
    // registered, and its entry must stay.
    if (CurrentPreRenaming().data() == this)
        CurrentPreRenaming() = nullptr;
}

TPreRenaming *TPreRenaming::Current()
{
    return CurrentPreRenaming().data();
}

void TPreRenaming::showEvent(QShowEvent *Event)
{
    FormShow();
    QDialog::showEvent(Event);
}

void TPreRenaming::FormShow()
{
    TAppGuiHelper::OrderButtons(btnStart, btnCancel);
    // Cleared first, or a second showing would append the same rows again.
    ListView1->clear();
    auto addRow = [this](const QString &caption, const QString &value) {
        auto *row = new QTreeWidgetItem(ListView1);
        row->setText(0, caption);
        row->setText(1, value);
    };
    addRow(LangText("txtmethods") + u':', QString::number(FInfo.ActiveMethodCount));
    addRow(LangText("txtitems") + u':', QString::number(FInfo.MarkedCount));
    addRow(FInfo.BatchModeCaption, BatchModeToCaption(FInfo.BatchMode));
    if (FInfo.BatchMode == bmMove || FInfo.BatchMode == bmCopy)
        addRow(FInfo.OutputFolderCaption, FInfo.OutputFolder);
    addRow(QString(), QString());
    const QString items = LangText("txtitems").toLower();
    for (int i = 0; i < int(FInfo.CodeCounts.size()); ++i) {
        const qint32 count = FInfo.CodeCounts[size_t(i)];
        // The counts are indexed from StatusFirstCode, so index 2 holds the count of code
        // StatusFirstCode + 2. Codes with a count of zero are left out, except scOk, whose row
        // appears even with 0.
        const qint32 code = StatusFirstCode + i;
        if (count != 0 || code == scOk)
            addRow(StatusCodeText(code), QStringLiteral("%1 %2").arg(count).arg(items));
    }
}

void TPreRenaming::btnStartClick()
{
    if (FInfo.ItemCount == 0) {
        QMessageBox::critical(this, LangText("msgtitle_error"), LangText("msg_error_renamingnofilesinlist"));
        return;
    }
    // Only a plain rename insists on a method; move and copy may go ahead without one. As with the
    // empty list above, the window stays open after the message.
    if (FInfo.MethodCount == 0 && FInfo.BatchMode == bmRename) {
        QMessageBox::critical(this, LangText("msgtitle_error"), LangText("msg_error_nomethods"));
        return;
    }
    accept();
}

void TPreRenaming::done(int Result)
{
    // Every start creates a new window: this one forgets itself when it closes.
    TAppGuiHelper::SaveFormBounds(this);
    if (CurrentPreRenaming().data() == this)
        CurrentPreRenaming() = nullptr;
    QDialog::done(Result);
    // Not a plain delete, because exec is still on the call stack and has to return its result.
    // The window must therefore be created with new, and its pointer must not be kept after exec.
    deleteLater();
}

void TPreRenaming::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange)
        FTexts.Apply();
    QDialog::changeEvent(Event);
}
