#pragma once

// The maintenance switches of the command line. Each parameter equal to one
// of the five switches (exactly, case-sensitive) is carried out at once, in
// the order given; Execute answers whether every parameter was a switch.
//
// On Linux:
// - The switches run without a window and without elevation: registrations
//   are per user.
// - The context-menu switches install or remove the file managers' actions
//   (core/ContextMenu) and print what they had to leave alone; the
//   file-association switches (core/FileAssociation) print the error and
//   set a non-zero exit code when they fail.
// - "clearsettings" waits until every windowed copy has ended (they hold the
//   lock file "QorvBatchDiredov") instead of a fixed pause, at most
//   ClearSettingsWaitMs; then it deletes "config.json" and "methods.qorv"
//   and starts the program again without parameters. The windowed program
//   shows that wait in a window that can cancel it.

#include <QString>
#include <QStringList>
#include <functional>

class TCommandLineController
{
public:
    static constexpr int ClearSettingsWaitMs = 30000;
    static constexpr const char *LockName = "QorvBatchDiredov";

    // The five switches, in the order they are compared.
    static const QStringList &Switches();
    static bool IsSwitch(const QString &Parameter);
    // True when Parameters is not empty and every one is a switch.
    static bool AllSwitches(const QStringList &Parameters);

    // Parameters without the program name.
    bool Execute(const QStringList &Parameters);

    void RegisterContextMenu();
    void UnregisterContextMenu();
    void AddFileAssociation();
    void RemoveFileAssociation();
    void ClearSettings();

    // 0 when every switch carried out worked; 1 when one failed.
    int ExitCode() const { return FExitCode; }
    // What the switches reported, one line each (also written to stderr).
    const QStringList &Messages() const { return FMessages; }

    // Tests replace the two outside effects of "clearsettings".
    std::function<bool()> WaitForOtherCopies;   // default: the lock file, ClearSettingsWaitMs
    std::function<bool()> StartProgram;         // default: this executable, detached, no parameters
    // Asked after the wait: true when the user cancelled it (the waiting
    // window), and then nothing is deleted and nothing started.
    std::function<bool()> ClearSettingsCancelled;

private:
    void Report(const QString &Message, bool Failure);

    int FExitCode = 0;
    QStringList FMessages;
};
