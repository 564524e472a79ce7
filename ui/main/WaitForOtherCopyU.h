#pragma once

// Shown by "clearsettings" while another copy of the program still runs: the
// settings can only be cleared once every copy has closed, and a silent wait
// of up to half a minute reads as a hang. The window says what it waits for,
// counts down and can be cancelled; it closes by itself when the copy ends.

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TWaitForOtherCopy : public QDialog
{
    Q_OBJECT

public:
    enum TOutcome
    {
        woFree,
        woTimedOut,
        woCancelled
    };

    TWaitForOtherCopy(const QString &LockName, int TimeoutMs, QWidget *Parent = nullptr);

    // Free at once (no window) when no other copy holds LockName; otherwise
    // shows the window until the copy ends, the time runs out or Cancel.
    static TOutcome Wait(const QString &LockName, int TimeoutMs);

    TOutcome Outcome() const { return FOutcome; }

    QLabel *lblMessage = nullptr;
    QLabel *lblRemaining = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnCancel = nullptr;

    void reject() override;  // Cancel, Escape and the close box

private:
    void Poll();

    QString FLockName;
    int FTimeoutMs;
    QElapsedTimer FClock;
    QTimer *FTimer = nullptr;
    TOutcome FOutcome = woCancelled;
    bool FDecided = false;
};
