/*
 * Waits for a named lock to come free, polling it every 100 ms behind a small modal countdown.
 * Wait looks at the lock first and builds the window only when it is held. The constructor starts
 * the clock and timer, and Poll then ends the wait on release or timeout, while reject ends it on
 * cancel. Release and timeout both go through accept, so callers must read Outcome, not the dialog
 * result.
 */
#include "ui/main/WaitForOtherCopyU.h"

#include "core/lang.h"
#include "platform/LockFile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString Tr(const char *English)
{
    const QString E = QString::fromUtf8(English);
    const QString T = TLang::TranslateText(E);
    // An empty translation falls back to the English text, so no label is left blank.
    return T.isEmpty() ? E : T;
}

}  // namespace

TWaitForOtherCopy::TWaitForOtherCopy(const QString &LockName, int TimeoutMs, QWidget *Parent)
    : QDialog(Parent)
    , FLockName(LockName)
    , FTimeoutMs(qMax(0, TimeoutMs))
{
    setObjectName(QStringLiteral("WaitForOtherCopy"));
    setWindowTitle(QStringLiteral("Nimbrel"));
    auto *Layout = new QVBoxLayout(this);
    lblMessage = new QLabel(Tr("Another copy of Nimbrel is still open. The settings are cleared as soon as it "
                               "closes.\n\nPlease close the other copy, or cancel to keep the settings."),
        this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setWordWrap(true);
    Layout->addWidget(lblMessage);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // At least 1, because a 0 to 0 range turns QProgressBar into a busy indicator.
    ProgressBar1->setRange(0, qMax(1, FTimeoutMs / 1000));
    ProgressBar1->setTextVisible(false);
    Layout->addWidget(ProgressBar1);
    lblRemaining = new QLabel(this);
    lblRemaining->setObjectName(QStringLiteral("lblRemaining"));
    Layout->addWidget(lblRemaining);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    btnCancel = new QPushButton(Tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    Buttons->addWidget(btnCancel);
    Layout->addLayout(Buttons);
    connect(btnCancel, &QPushButton::clicked, this, &TWaitForOtherCopy::reject);
    setMinimumWidth(420);

    FTimer = new QTimer(this);
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, &TWaitForOtherCopy::Poll);
    FClock.start();
    FTimer->start();
    // The clock must already run here, since Poll reads it. This first look fills in the label
    // before the window shows, and may already decide the outcome.
    Poll();
}

void TWaitForOtherCopy::Poll()
{
    if (!TLockFile::IsLockedByOthers(FLockName)) {
        FTimer->stop();
        FOutcome = woFree;
        FDecided = true;
        accept();
        return;
    }
    const qint64 Left = FTimeoutMs - FClock.elapsed();
    if (Left <= 0) {
        FTimer->stop();
        FOutcome = woTimedOut;
        FDecided = true;
        accept();
        return;
    }
    // Rounds up, so 1 ms left still shows 1 s. With a 2500 ms timeout the bar's maximum is 2 but
    // Seconds starts at 3; the qMin below keeps the value at 0 instead of -1.
    const int Seconds = int((Left + 999) / 1000);
    ProgressBar1->setValue(ProgressBar1->maximum() - qMin(ProgressBar1->maximum(), Seconds));
    lblRemaining->setText(Tr("Waiting for the other copy to close... (%1 s)").arg(Seconds));
}

void TWaitForOtherCopy::reject()
{
    FTimer->stop();
    FOutcome = woCancelled;
    QDialog::reject();
}

TWaitForOtherCopy::TOutcome TWaitForOtherCopy::Wait(const QString &LockName, int TimeoutMs)
{
    if (!TLockFile::IsLockedByOthers(LockName))
        return woFree;
    TWaitForOtherCopy Window(LockName, TimeoutMs);
    // Once decided, the timer is stopped, so exec would open a window that no poll closes.
    if (!Window.FDecided)  // the copy may have ended between the two looks
        Window.exec();
    return Window.Outcome();
}
