/*
 * Runs the maintenance switches given on the command line. Execute finds each parameter's position
 * in Switches and calls the matching handler; handlers pass their messages to Report, which stores
 * them, prints them and records failures in the exit code. A failed registration does not keep
 * later switches from running.
 */
#include "core/CommandLineController.h"

#include "core/ContextMenu.h"
#include "core/FileAssociation.h"
#include "core/StuffPaths.h"
#include "core/lang.h"
#include "platform/LockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdio>

const QStringList &TCommandLineController::Switches()
{
    // The positions are the case numbers in Execute, so both must change together.
    static const QStringList S = {QStringLiteral("registercontextmenu"), QStringLiteral("unregistercontextmenu"),
                                  QStringLiteral("addfileassociation"), QStringLiteral("removefileassociation"),
                                  QStringLiteral("clearsettings")};
    return S;
}

bool TCommandLineController::IsSwitch(const QString &Parameter)
{
    return Switches().contains(Parameter, Qt::CaseSensitive);
}

bool TCommandLineController::AllSwitches(const QStringList &Parameters)
{
    if (Parameters.isEmpty())
        return false;
    for (const QString &P : Parameters)
        if (!IsSwitch(P))
            return false;
    return true;
}

bool TCommandLineController::Execute(const QStringList &Parameters)
{
    // An unknown parameter, for which indexOf gives -1, only turns the answer to false; the
    // remaining ones are still carried out. An empty list gives true here but false in
    // AllSwitches.
    bool Result = true;
    for (const QString &P : Parameters) {
        const int I = int(Switches().indexOf(P));
        switch (I) {
        case 0: RegisterContextMenu(); break;
        case 1: UnregisterContextMenu(); break;
        case 2: AddFileAssociation(); break;
        case 3: RemoveFileAssociation(); break;
        case 4: ClearSettings(); break;
        default: Result = false; break;
        }
    }
    return Result;
}

void TCommandLineController::Report(const QString &Message, bool Failure)
{
    FMessages << Message;
    std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    // Nothing sets the code back to 0, so one failure outlasts later successes.
    if (Failure)
        FExitCode = 1;
}

void TCommandLineController::RegisterContextMenu()
{
    // Problems count as notes, not failures, and leave the exit code alone.
    for (const QString &Problem : TContextMenu().Register())
        Report(Problem, false);
}

void TCommandLineController::UnregisterContextMenu()
{
    for (const QString &Problem : TContextMenu().Unregister())
        Report(Problem, false);
}

void TCommandLineController::AddFileAssociation()
{
    // Catching here lets Execute go on with the next switch.
    try {
        TFileAssociation().Add();
    } catch (const std::exception &E) {
        Report(LangText("msg_error_addfileassociation") + QStringLiteral(": ") + QString::fromUtf8(E.what()), true);
    }
}

void TCommandLineController::RemoveFileAssociation()
{
    try {
        TFileAssociation().Remove();
    } catch (const std::exception &E) {
        Report(LangText("msg_error_removefileassociation") + QStringLiteral(": ") + QString::fromUtf8(E.what()),
               true);
    }
}

void TCommandLineController::ClearSettings()
{
    const bool Ended = WaitForOtherCopies
                           ? WaitForOtherCopies()
                           : TLockFile::WaitUntilFree(QString::fromLatin1(LockName), ClearSettingsWaitMs);
    // Asked before Ended is looked at, so a cancelled wait reports only the cancellation, and
    // before the deletions, so the settings survive. A wait that merely ran out is reported and
    // the work goes on.
    if (ClearSettingsCancelled && ClearSettingsCancelled()) {
        Report(QStringLiteral("clearsettings: cancelled; the settings were kept."), false);
        return;
    }
    if (!Ended)
        Report(QStringLiteral("clearsettings: another copy of the program is still running."), false);
    // Failures to delete are ignored; the restart happens in any case.
    QFile::remove(GetAppPath(apConfigJson));
    QFile::remove(GetAppPath(apMethodsQorv));
    // The empty argument list matters: passing the parameters on would make the new process clear
    // the settings again.
    const bool Started = StartProgram ? StartProgram()
                                      : QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    if (!Started)
        Report(QStringLiteral("clearsettings: the program could not be started again."), true);
}
