#pragma once

// The update check: one GET of "softwareupdate.php" on the maker's service,
// positive when the answer holds "[UPDATE]". The automatic check at start
// runs on a TUpdaterThread; what the last check found is kept in the
// "update" ini of the data folder (UTF-16), written by the window thread.

#include <QDateTime>
#include <QString>
#include <QThread>
#include <QtGlobal>

inline constexpr int UpdateProductNumber = 16;

// This program's version number: "4.13.0" gives 4130000.
qint64 ProgramVersionNumber();

enum class TUpdateAnswer
{
    uaNewVersion,  // the answer holds "[UPDATE]"
    uaNoNewVersion,
    uaFailed,  // no answer
};

class TUpdater
{
public:
    explicit TUpdater(const QString &Client)
        : FClient(Client)
    {
    }
    // False also when the download fails.
    bool CheckForUpdate();
    // The Help menu's check: on the calling thread, with a short time-out,
    // telling a failed download apart.
    TUpdateAnswer CheckOnThisThread(int TimeoutMs);

    static QString RequestUrl(const QString &Client, qint64 Version);
    static TUpdateAnswer AnswerOf(const QString &Text);

private:
    QString FClient;
};

class TUpdaterThread : public QThread
{
public:
    explicit TUpdaterThread(const QString &Client, QObject *Parent = nullptr)
        : QThread(Parent)
        , FClient(Client)
    {
    }
    bool Result() const { return FResult; }

protected:
    void run() override;

private:
    QString FClient;
    bool FResult = false;  // written by run only, read after it ended
};

// Section "update" of the update ini.
struct TUpdateState
{
    bool HasUpdate = false;
    qint64 CurrentVersion = 0;
    QDateTime Time;  // invalid: never checked
    QString Client;
};

// Missing keys take their defaults (CurrentVersion: this program's version).
TUpdateState LoadUpdateState(const QString &FileName);
// Writes the four keys in UTF-16 little endian; false when the file cannot be written.
bool SaveUpdateState(const QString &FileName, const TUpdateState &State);
// "update" in the data folder.
QString UpdateIniFileName();
// A new GUID with everything but letters, digits and '_' removed.
QString NewUpdateClient();

enum class TUpdateStartAction
{
    usShowNotice,  // the last check (less than a day ago) found an update
    usNothing,  // checked less than a day ago by this version
    usCheck,
};
TUpdateStartAction UpdateActionAtStart(const TUpdateState &State, qint64 Version, const QDateTime &Now);
