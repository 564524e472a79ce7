#pragma once

// The lock file other programs look at to tell that the windowed program
// runs: a file named after the lock (such as "QorvBatchDiredov") in the
// per-user runtime folder ($XDG_RUNTIME_DIR, else Qt's runtime folder), held
// with flock(LOCK_SH) while a window is open. Shared locks never exclude one
// another, so a second copy of the program starts normally; a process that
// wants all copies gone waits until it can take the lock exclusively.

#include <QString>

class TLockFile
{
public:
    explicit TLockFile(const QString &Name);
    ~TLockFile();   // releases the lock
    TLockFile(const TLockFile &) = delete;
    TLockFile &operator=(const TLockFile &) = delete;

    // Opens (creating, mode 0600) and takes the shared lock; false when the
    // file cannot be opened or locked. Never blocks.
    bool LockShared();
    void Unlock();
    bool IsHeld() const { return FFd >= 0; }
    const QString &FileName() const { return FFileName; }

    // The full path of the lock file Name.
    static QString PathFor(const QString &Name);
    // True when some process holds a lock on Name now.
    static bool IsLockedByOthers(const QString &Name);
    // Waits, polling every PollMs, until no process holds Name; false when
    // TimeoutMs passed first.
    static bool WaitUntilFree(const QString &Name, int TimeoutMs, int PollMs = 50);

private:
    QString FFileName;
    int FFd = -1;
};

// The per-user runtime folder, with no trailing "/".
QString RuntimeFolder();
