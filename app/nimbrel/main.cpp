// The program's main block: maintenance switches without a window, else the
// windowed program.

#include "core/ExifToolItems.h"
#include "core/CommandLineController.h"
#include "core/uConfig.h"
#include "engine/BatchRunner.h"
#include "metadata/ExifToolUtil.h"
#include "platform/LockFile.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/MainU.h"
#include "ui/helpers/column.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QStringList Params;
    for (int I = 1; I < argc; ++I)
        Params << QFile::decodeName(argv[I]);

    // A command line of switches only never starts the window system.
    if (TCommandLineController::AllSwitches(Params)) {
        QCoreApplication App(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Nimbrel"));
        Config();   // the settings object with its defaults; no file is read
        TCommandLineController Controller;
        Controller.Execute(Params);
        return Controller.ExitCode();
    }

    TQorvApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Nimbrel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Nimbrel"));
    Config();

    // Switches among other parameters are carried out too; the rest are paths.
    if (!Params.isEmpty()) {
        TCommandLineController Controller;
        Controller.Execute(Params);
    }

    // Held while the window is open so that other programs can tell it runs.
    TLockFile Lock(QString::fromLatin1(TCommandLineController::LockName));
    if (!Lock.LockShared())
        std::fprintf(stderr, "Could not take the lock file %s\n", Lock.FileName().toLocal8Bit().constData());

    QString Error;
    QString SettingsError;
    if (!Config().Load(&Error) && !Error.isEmpty()) {
        std::fprintf(stderr, "%s\n", Error.toLocal8Bit().constData());
        SettingsError = Error;
    }
    LoadConfigColumns(&Error);

    // ExifTool's formats are learnt once; a run loads the values of all its
    // items in one ExifTool process when a tag first asks for one.
    try {
        TExifToolUtil().GetInfo();
    } catch (const std::exception &E) {
        std::fprintf(stderr, "%s\n", E.what());
    }
    TBatchRunner::SetExifToolLoadHandler(&LoadExifToolRunList);
    TAppGuiHelper::ApplyTheme(App, ThemeModeFromText(Config().ColorMode));

    int Result = 0;
    try {
        TQorvMain Window(Params);
        Window.show();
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
