// The program's main block: maintenance switches without a window, else the
// windowed program.

#include "core/ExifToolItems.h"
#include "core/CommandLineController.h"
#include "core/LangTranslator.h"
#include "core/uConfig.h"
#include "core/uGPSCacher.h"
#include "engine/BatchRunner.h"
#include "metadata/ExifToolUtil.h"
#include "core/StuffPaths.h"
#include "platform/AtomicFile.h"
#include "platform/LockFile.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/MainU.h"
#include "ui/main/WaitForOtherCopyU.h"
#include "ui/helpers/column.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen"));
}

// "clearsettings" waits for other copies in a window that can cancel the wait.
void WaitInWindow(TCommandLineController &Controller, bool &Cancelled)
{
    Controller.WaitForOtherCopies = [&Cancelled] {
        const auto Outcome = TWaitForOtherCopy::Wait(
            QString::fromLatin1(TCommandLineController::LockName), TCommandLineController::ClearSettingsWaitMs);
        Cancelled = Outcome == TWaitForOtherCopy::woCancelled;
        return Outcome == TWaitForOtherCopy::woFree;
    };
    Controller.ClearSettingsCancelled = [&Cancelled] { return Cancelled; };
}

}  // namespace

int main(int argc, char **argv)
{
    QStringList Params;
    for (int I = 1; I < argc; ++I)
        Params << QFile::decodeName(argv[I]);

    // A command line of switches only never starts the window system.
    // Only a "clearsettings" that has to wait for another copy shows a window.
    if (TCommandLineController::AllSwitches(Params)) {
        const bool Window = Params.contains(QStringLiteral("clearsettings")) && HasDisplay()
            && TLockFile::IsLockedByOthers(QString::fromLatin1(TCommandLineController::LockName));
        std::unique_ptr<QCoreApplication> App;
        if (Window)
            App = std::make_unique<QApplication>(argc, argv);
        else
            App = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Nimbrel"));
        Config();   // the settings object with its defaults; no file is read
        TCommandLineController Controller;
        bool Cancelled = false;
        if (Window)
            WaitInWindow(Controller, Cancelled);
        Controller.Execute(Params);
        return Controller.ExitCode();
    }

    TQorvApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nimbrel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nimbrel"));
    // Window texts follow the language; a switch retranslates every open window.
    TLangTranslator::Install();
    Config();

    // Switches among other parameters are carried out too; the rest are paths.
    if (!Params.isEmpty()) {
        TCommandLineController Controller;
        bool Cancelled = false;
        WaitInWindow(Controller, Cancelled);
        Controller.Execute(Params);
    }

    // Held while the window is open so that other programs can tell it runs.
    TLockFile Lock(QString::fromLatin1(TCommandLineController::LockName));
    if (!Lock.LockShared())
        std::fprintf(stderr, "Could not take the lock file %s\n", Lock.FileName().toLocal8Bit().constData());

    QString Error;
    QString SettingsError;
    // No settings file yet: the first start, which shows the first-use dialog.
    const bool FirstStart = !QFileInfo::exists(GetAppPath(apConfigJson));
    if (!Config().Load(&Error) && !Error.isEmpty()) {
        std::fprintf(stderr, "%s\n", Error.toLocal8Bit().constData());
        SettingsError = Error;
    }
    LoadConfigColumns(&Error);

    // Half-written files of a copy of the program that died before it could
    // finish them; only those whose writer is gone, so a running copy keeps its own.
    for (const QString &Folder : {GetAppPath(apDataFolder), GetAppPath(apUndoLists)})
        for (const QString &Name : RemoveStaleNimbrelTemps(Folder))
            std::fprintf(stderr, "Removed a temporary file left by a crash: %s\n",
                         QFile::encodeName(QDir(Folder).filePath(Name)).constData());

    // ExifTool's formats are learnt once; a run loads the values of all its
    // items in one ExifTool process when a tag first asks for one.
    try {
        TExifToolUtil().GetInfo();
    } catch (const std::exception &E) {
        std::fprintf(stderr, "%s\n", E.what());
    }
    TBatchRunner::SetExifToolLoadHandler(&LoadExifToolRunList);
    // Place names come from the geocoding service, all pending items of a run at once.
    TBatchRunner::SetGpsLookupHandler(&FetchGpsLocations);
    TAppGuiHelper::ApplyTheme(App, ThemeModeFromText(Config().ColorMode));

    int Result = 0;
    try {
        TQorvMain Window(Params);
        Window.show();
        if (FirstStart)
            Window.ShowFirstUse();
        if (!SettingsError.isEmpty()) {
            // Said in the window too: the defaults are in use, and a copy of the file was kept.
            QTimer::singleShot(0, &Window, [&Window, SettingsError] {
                QMessageBox::warning(&Window, QStringLiteral("Settings"),
                                     QStringLiteral("The settings could not be read; the defaults are used.\n\n")
                                         + SettingsError);
            });
        }
        Result = App.exec();
    } catch (const std::exception &E) {
        std::fprintf(stderr, "Error\n\n%s\n", E.what());
        Result = 1;
    }
    Lock.Unlock();
    return Result;
}
