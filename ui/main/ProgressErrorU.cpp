/*
 * Lists the failing items of a batch and records whether the user wants to skip them. FillErrors()
 * builds one row per failing item, then a button sets FSkip and closes the window. Both buttons
 * accept the dialog, so the dialog result does not tell them apart and the caller has to read
 * Skip().
 */
#include "ui/main/ProgressErrorU.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/ProgressU.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The hints leave out the close button, so the choice is made with the two buttons or Escape.
// FSkip starts as false, which makes stopping the outcome unless btnSkipClick() runs.
TProgressError::TProgressError(QWidget *Owner, QWidget *MainForm)
    : QDialog(Owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , FMainForm(MainForm)
{
    setObjectName(QStringLiteral("ProgressError"));
    setWindowTitle(tr("Errors has been found"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    lblMessage = new QLabel(tr("Errors has been found in the files selected for the batch. The following files "
                               "cannot be renamed. Choose an action below. No files have been renamed yet."),
                            this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    ListView1 = new QTreeWidget(Panel1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    // The name first and the folder in its own column: full paths cut at a
    // fixed width all read "/tmp/...". The columns size to their contents.
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({tr("Filename"), tr("Error"), tr("Folder")});
    ListView1->header()->setSectionsClickable(false);
    ListView1->setColumnWidth(0, 188);
    ListView1->setColumnWidth(1, 363);
    ListView1->setTextElideMode(Qt::ElideMiddle);
    panelLayout->addWidget(ListView1, 1);
    auto *statusRow = new QHBoxLayout;
    StatusBar1[0] = new QLabel(tr("Total files: "), Panel1);
    StatusBar1[1] = new QLabel(tr("Errors:"), Panel1);
    for (int i = 0; i < 2; ++i) {
        StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1_%1").arg(i));
        StatusBar1[i]->setFixedWidth(150);
        statusRow->addWidget(StatusBar1[i]);
    }
    statusRow->addStretch();
    panelLayout->addLayout(statusRow);
    layout->addWidget(Panel1, 1);

    auto *buttons = new QHBoxLayout;
    btnStop = new QPushButton(tr("Stop batch"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    // Enter stops the batch; skipping takes a deliberate click, which is why btnSkip also gives up
    // auto-default below.
    btnStop->setDefault(true);
    btnSkip = new QPushButton(tr("Skip erroneous files"), this);
    btnSkip->setObjectName(QStringLiteral("btnSkip"));
    btnSkip->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnStop);
    buttons->addWidget(btnSkip);
    layout->addLayout(buttons);

    connect(btnStop, &QPushButton::clicked, this, &TProgressError::btnStopClick);
    connect(btnSkip, &QPushButton::clicked, this, &TProgressError::btnSkipClick);
    resize(720, 380);  // room for the folder column
    FTexts.Capture(this);
}

// Rebuilds the rows from the start, so it can be called again. ErrorCount is shown as given and is
// not derived from the rows.
void TProgressError::FillErrors(const TBatchList &List, int ErrorCount)
{
    ListView1->clear();
    for (TRenInfo *item : List.Items()) {
        if (IsSuccessCode(item->ErrorCode()))
            continue;
        // Trailing slashes go first, or a folder would get an empty name: "/tmp/dir/" becomes
        // "/tmp/dir" and splits into "dir" and "/tmp". The size check keeps a bare "/" from being
        // chopped to nothing.
        QString path = item->Filename();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const int slash = int(path.lastIndexOf(QLatin1Char('/')));
        auto *row = new QTreeWidgetItem(ListView1);
        row->setText(0, slash >= 0 ? path.mid(slash + 1) : path);
        row->setText(1, QStringLiteral("(%1) %2").arg(item->ErrorCode()).arg(StatusCodeText(item->ErrorCode())));
        // For "/a" the last slash is at 0 and the part before it is empty, so the root is written
        // out.
        row->setText(2, slash > 0 ? path.left(slash) : QStringLiteral("/"));
        for (int column = 0; column < 3; ++column)
            row->setToolTip(column, path);
    }
    // The folder column is left out because the last section of a tree view stretches over the
    // remaining width.
    for (int column = 0; column < 2; ++column)
        ListView1->resizeColumnToContents(column);
    StatusBar1[0]->setText(tr("Total files: ") + QString::number(List.Count()));
    StatusBar1[1]->setText(tr("Errors:") + QString::number(ErrorCount));
}

void TProgressError::showEvent(QShowEvent *Event)
{
    TAppGuiHelper::AdjustButtons(this);
    QDialog::showEvent(Event);
}

// Stopping ends the batch here, so the main window is enabled before the dialog closes.
void TProgressError::btnStopClick()
{
    FSkip = false;
    SetMainFormEnabled(FMainForm, true);
    accept();
}

// The main window is not enabled here, unlike in btnStopClick(), because the batch goes on without
// the failing items.
void TProgressError::btnSkipClick()
{
    FSkip = true;
    accept();
}

void TProgressError::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::LanguageChange) {
        FTexts.Apply();
        // The header labels are translated anew here, in the same order as in the constructor.
        ListView1->setHeaderLabels({tr("Filename"), tr("Error"), tr("Folder")});
    }
    QDialog::changeEvent(Event);
}
