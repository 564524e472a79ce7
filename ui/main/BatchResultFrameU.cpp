/*
 * Shows the outcome of one batch from four path lists that are copied in the constructor and not
 * changed afterwards. Counts, tooltips, colours and the visibility of the error link are therefore
 * worked out once, and another batch needs a new panel. The four add links send their list out
 * through AddItems, and the close button is passed on as CloseClicked. The error and undo links
 * open modal windows directly, the first through the current TProgress.
 */
#include "ui/main/BatchResultFrameU.h"

#include "core/lang.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/ProgressU.h"
#include "ui/main/UndoBatchU.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TBatchResultFrame::TBatchResultFrame(QWidget *Owner, const QStringList &WithoutErrors, const QStringList &WithErrors,
    const QStringList &All, const QStringList &Unchanged)
    : QWidget(Owner)
    , FWithoutErrors(WithoutErrors)
    , FWithErrors(WithErrors)
    , FAll(All)
    , FUnchanged(Unchanged)
{
    setObjectName(QStringLiteral("BatchResultFrame"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 4, 4, 4);

    auto *counts = new QGridLayout;
    lblLastResult = new QLabel(tr("Last result"), this);
    lblLastResult->setObjectName(QStringLiteral("lblLastResult"));
    // font() gives the label's present font, so only the weight changes in this copy; the label
    // takes it over with setFont.
    QFont bold = lblLastResult->font();
    bold.setBold(true);
    lblLastResult->setFont(bold);
    lblTotalFiles = new QLabel(tr("Total number of items: "), this);
    lblTotalNumber = new QLabel(QString::number(FAll.size()), this);
    lblTotalNumber->setObjectName(QStringLiteral("lblTotalNumber"));
    lblTotalNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblErrorsFound = new QLabel(tr("Errors found:"), this);
    lblNumberErrors = new QLabel(QString::number(FWithErrors.size()), this);
    lblNumberErrors->setObjectName(QStringLiteral("lblNumberErrors"));
    lblNumberErrors->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    counts->addWidget(lblLastResult, 0, 0, 1, 2);
    counts->addWidget(lblTotalFiles, 1, 0);
    counts->addWidget(lblTotalNumber, 1, 1);
    counts->addWidget(lblErrorsFound, 2, 0);
    counts->addWidget(lblNumberErrors, 2, 1);
    outer->addLayout(counts);
    outer->addSpacing(24);

    auto *links = new QGridLayout;
    links->setVerticalSpacing(0);
    linkAddSuccessfulItems = MakeLink(QStringLiteral("linkAddSuccessfulItems"), tr("Add successful items"));
    linkAddErrors = MakeLink(QStringLiteral("linkAddErrors"), tr("Add items with errors"));
    linkAddAll = MakeLink(QStringLiteral("linkAddAll"), tr("Add all items"));
    linkAddUnchangedItems = MakeLink(QStringLiteral("linkAddUnchangedItems"), tr("Add unchanged items"));
    btnUndoBatch = MakeLink(QStringLiteral("btnUndoBatch"), tr("Undo last batch..."));
    btnShowErrors = MakeLink(QStringLiteral("btnShowErrors"), tr("Show errors..."));
    links->addWidget(linkAddSuccessfulItems, 0, 0);
    links->addWidget(linkAddErrors, 1, 0);
    links->addWidget(linkAddAll, 2, 0);
    links->addWidget(linkAddUnchangedItems, 0, 1);
    links->addWidget(btnUndoBatch, 1, 1);
    links->addWidget(btnShowErrors, 2, 1);
    outer->addLayout(links);
    outer->addStretch(1);

    btnClose = new QPushButton(QStringLiteral("X"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFlat(true);
    btnClose->setFixedSize(24, 24);
    btnClose->setToolTip(tr("Close"));
    outer->addWidget(btnClose, 0, Qt::AlignTop | Qt::AlignRight);

    const bool errors = !FWithErrors.isEmpty();
    if (errors) {
        // Only the text colour is replaced in a copy of each palette, so the label's other colours
        // stay as they were.
        for (QLabel *label : {lblErrorsFound, lblNumberErrors}) {
            QPalette p = label->palette();
            p.setColor(QPalette::WindowText, TAppGuiHelper::Colors().Error);
            label->setPalette(p);
        }
    }
    // Without errors this link is hidden, while "Add items with errors" stays visible and its
    // tooltip shows a count of 0.
    btnShowErrors->setVisible(errors);
    const QString items = LangText("txtitems");
    // The tooltip is the list size followed by the translated word: 12 paths give "12", a space
    // and the text of txtitems.
    linkAddSuccessfulItems->setToolTip(QStringLiteral("%1 %2").arg(FWithoutErrors.size()).arg(items));
    linkAddErrors->setToolTip(QStringLiteral("%1 %2").arg(FWithErrors.size()).arg(items));
    linkAddAll->setToolTip(QStringLiteral("%1 %2").arg(FAll.size()).arg(items));
    linkAddUnchangedItems->setToolTip(QStringLiteral("%1 %2").arg(FUnchanged.size()).arg(items));

    // The signal passes a reference to the member list, not a copy. A directly connected receiver
    // must therefore not delete this panel while it still reads Paths; deferring the deletion or
    // copying the list first avoids that. The same holds for the three links below.
    connect(linkAddSuccessfulItems, &QPushButton::clicked, this, [this] { emit AddItems(FWithoutErrors); });
    connect(linkAddErrors, &QPushButton::clicked, this, [this] { emit AddItems(FWithErrors); });
    connect(linkAddAll, &QPushButton::clicked, this, [this] { emit AddItems(FAll); });
    connect(linkAddUnchangedItems, &QPushButton::clicked, this, [this] { emit AddItems(FUnchanged); });
    connect(btnShowErrors, &QPushButton::clicked, this, &TBatchResultFrame::btnShowErrorsClick);
    connect(btnUndoBatch, &QPushButton::clicked, this, &TBatchResultFrame::btnUndoBatchClick);
    // One signal is connected to another, so the panel does not close itself; it stays until the
    // receiver acts.
    connect(btnClose, &QPushButton::clicked, this, &TBatchResultFrame::CloseClicked);
}

QPushButton *TBatchResultFrame::MakeLink(const QString &Name, const QString &Caption)
{
    auto *link = new QPushButton(Caption, this);
    link->setObjectName(Name);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    // The style is chosen when the link is made, so a later change between dark and light mode
    // does not reach an existing panel. Outside dark mode no colour is set and the text keeps its
    // normal one.
    link->setStyleSheet(TAppGuiHelper::Colors().DarkMode
            ? QStringLiteral("QPushButton { color: white; text-decoration: underline; "
                             "text-align: left; border: none; padding: 1px 2px; }")
            : QStringLiteral("QPushButton { text-decoration: underline; text-align: left; "
                             "border: none; padding: 1px 2px; }"));
    return link;
}

void TBatchResultFrame::btnShowErrorsClick()
{
    // The newest batch's window: an older one was freed when it came.
    TProgress *progress = TProgress::Current();
    // There may be no current window, as TBatchRunnerGUI::DropProgress resets it when a run is
    // abandoned; the click then does nothing.
    if (!progress)
        return;
    // The switch to the errors comes first, because exec() blocks until the window is closed.
    progress->btnSeeErrorsClick();
    progress->exec();
}

void TBatchResultFrame::btnUndoBatchClick()
{
    // The form lives on the stack and is gone when exec() returns. Its parent is the top-level
    // window and not this small panel, so it is modal to the whole window.
    TUndoBatchForm form(window());
    form.exec();
}
