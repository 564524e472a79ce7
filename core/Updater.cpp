/*
 * Asks the web service whether a newer version exists and loads or stores the outcome in an ini
 * file. TUpdater builds the address, downloads the answer and maps its text to a TUpdateAnswer;
 * TUpdaterThread runs the same check in the background. UpdateActionAtStart decides from an
 * already loaded TUpdateState whether a new check is due.
 */
#include "core/Updater.h"

#include "core/StuffPaths.h"
#include "core/StuffWeb.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

namespace {

const QString Section = QStringLiteral("update");
// The service's answer is a short text; anything long is not it.
constexpr qint64 MaxAnswerBytes = 64 * 1024;

}  // namespace

qint64 ProgramVersionNumber()
{
    // Missing parts count as 0. "4.13.2" gives 4000000 + 130000 + 200 = 4130200, so the second and
    // third parts must stay below 100 for the numbers to keep their order.
    const QStringList P = QString::fromLatin1(NIMBREL_VERSION).split(QLatin1Char('.'));
    return P.value(0).toLongLong() * 1000000 + P.value(1).toLongLong() * 10000 + P.value(2).toLongLong() * 100;
}

QString TUpdater::RequestUrl(const QString &Client, qint64 Version)
{
    QString Cli = Client;
    // With only these characters left, the client text cannot add a parameter to the query or need
    // escaping.
    Cli.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")));
    const QString Query = QStringLiteral("obj=%1&ver=%2&cli=%3").arg(UpdateProductNumber).arg(Version).arg(Cli);
    return WebServiceUrl(QStringLiteral("softwareupdate.php"), Query).toString(QUrl::FullyEncoded);
}

TUpdateAnswer TUpdater::AnswerOf(const QString &Text)
{
    if (Text.isEmpty())
        return TUpdateAnswer::uaFailed;
    // Any other non-empty text, such as an error page sent with status 200, counts as no new
    // version.
    return Text.contains(QLatin1String("[UPDATE]"), Qt::CaseSensitive) ? TUpdateAnswer::uaNewVersion
                                                                       : TUpdateAnswer::uaNoNewVersion;
}

bool TUpdater::CheckForUpdate()
{
    const QString Text
        = DownloadUrlText(RequestUrl(FClient, ProgramVersionNumber()), DefaultDownloadTimeoutMs, MaxAnswerBytes);
    return AnswerOf(Text) == TUpdateAnswer::uaNewVersion;
}

TUpdateAnswer TUpdater::CheckOnThisThread(int TimeoutMs)
{
    return AnswerOf(DownloadUrlTextHere(RequestUrl(FClient, ProgramVersionNumber()), TimeoutMs, MaxAnswerBytes));
}

void TUpdaterThread::run()
{
    FResult = false;
    TUpdater Updater(FClient);
    FResult = Updater.CheckForUpdate();
}

TUpdateState LoadUpdateState(const QString &FileName)
{
    TIniFile Ini;
    Ini.LoadFromFile(FileName);
    TUpdateState State;
    State.HasUpdate = Ini.ReadBool(Section, QStringLiteral("has_update"), false);
    State.CurrentVersion = Ini.ReadInteger(Section, QStringLiteral("currentversion"), int(ProgramVersionNumber()));
    State.Time = QDateTime::fromString(Ini.ReadString(Section, QStringLiteral("time")), Qt::ISODate);
    State.Client = Ini.ReadString(Section, QStringLiteral("client"));
    return State;
}

bool SaveUpdateState(const QString &FileName, const TUpdateState &State)
{
    TIniFile Ini;
    // The existing file is loaded first so that whatever else it holds is not lost by the save.
    Ini.LoadFromFile(FileName);
    Ini.SetEncoding(TIniFile::TEncoding::Utf16LE);
    Ini.WriteBool(Section, QStringLiteral("has_update"), State.HasUpdate);
    Ini.WriteInteger(Section, QStringLiteral("currentversion"), int(State.CurrentVersion));
    // An invalid time is stored as "0", which is no ISO date and so loads as invalid again.
    Ini.WriteString(
        Section, QStringLiteral("time"), State.Time.isValid() ? State.Time.toString(Qt::ISODate) : QStringLiteral("0"));
    Ini.WriteString(Section, QStringLiteral("client"), State.Client);
    return Ini.SaveToFile(FileName);
}

QString UpdateIniFileName()
{
    return QDir(GetAppPath(apDataFolder)).filePath(QStringLiteral("update"));
}

QString NewUpdateClient()
{
    // The Id128 form is 32 hexadecimal digits without braces or hyphens, so the filter in
    // RequestUrl leaves it whole.
    return QUuid::createUuid().toString(QUuid::Id128);
}

TUpdateStartAction UpdateActionAtStart(const TUpdateState &State, qint64 Version, const QDateTime &Now)
{
    const QDateTime DayAgo = Now.addDays(-1);
    // A state saved under another version leads to a new check, even within the same day.
    const bool SameVersion = State.CurrentVersion == Version;
    const bool Recent = State.Time.isValid() && State.Time > DayAgo;
    if (State.HasUpdate && SameVersion && Recent)
        return TUpdateStartAction::usShowNotice;
    if (State.Time.isValid() && State.Time >= DayAgo && SameVersion)
        return TUpdateStartAction::usNothing;
    return TUpdateStartAction::usCheck;
}
