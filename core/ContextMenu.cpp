/*
 * Puts an entry that runs the sender program into three file managers and takes it out again. Each
 * manager has a pair of methods, one for a path below the user's data folder and one for the
 * file's content; Register pairs them up and hands them to TDesktopFiles, which writes them and
 * guards foreign files. Unregister and IsRegistered work from the paths alone. The only state is
 * the sender's path, fixed at construction and quoted anew for each format.
 */
#include "core/ContextMenu.h"

#include "core/DesktopFiles.h"
#include "core/QorvContextMenuHandler.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QFileInfo>

TContextMenu::TContextMenu(const QString &SenderPath)
    : FSender(SenderPath.isEmpty() ? DefaultSenderPath() : SenderPath)
{
}

QString TContextMenu::DefaultSenderPath()
{
    // With the program at /opt/nimbrel/nimbrel this gives /opt/nimbrel/qorvcm. Qt needs a
    // QCoreApplication object to exist before it can tell the path.
    return QFileInfo(QCoreApplication::applicationFilePath()).path() + QStringLiteral("/qorvcm");
}

QString TContextMenu::DolphinPath() const
{
    return XdgDataHome() + QStringLiteral("/kio/servicemenus/nimbrel-add.desktop");
}

QString TContextMenu::NautilusPath() const
{
    // Nautilus shows a script under its file name, so the caption itself is the name. Register and
    // Unregister must see the same caption to meet the same file.
    return XdgDataHome() + QStringLiteral("/nautilus/scripts/") + TQorvContextMenuHandler::GetCaption();
}

QString TContextMenu::NemoPath() const
{
    return XdgDataHome() + QStringLiteral("/nemo/actions/nimbrel-add.nemo_action");
}

QByteArray TContextMenu::DolphinAction() const
{
    const QString Exec = TDesktopFiles::ExecArgument(FSender);
    if (Exec.isEmpty())
        return QByteArray();
    // Both values go in through one arg() call, so a %1 or %2 inside the path is not taken for a
    // placeholder. %F is not a numbered marker and stays for Dolphin to fill with the selected
    // files.
    return QStringLiteral("[Desktop Entry]\n"
                          "# Written by Nimbrel\n"
                          "Type=Service\n"
                          "MimeType=all/all;\n"
                          "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                          "Actions=addToNimbrel;\n"
                          "\n"
                          "[Desktop Action addToNimbrel]\n"
                          "Name=%1\n"
                          "Exec=%2 %F\n")
        .arg(TQorvContextMenuHandler::GetCaption(), Exec)
        .toUtf8();
}

QByteArray TContextMenu::NautilusScript() const
{
    // The selected paths arrive as arguments and go on as arguments.
    return QStringLiteral("#!/bin/sh\n# Written by Nimbrel\nexec %1 \"$@\"\n")
        .arg(TDesktopFiles::ShellQuote(FSender))
        .toUtf8();
}

QByteArray TContextMenu::NemoAction() const
{
    const QString Exec = TDesktopFiles::ExecArgument(FSender);
    if (Exec.isEmpty())
        return QByteArray();
    return QStringLiteral("[Nemo Action]\n"
                          "# Written by Nimbrel\n"
                          "Name=%1\n"
                          "Comment=%2\n"
                          "Exec=%3 %F\n"
                          "Selection=notnone\n"
                          "Extensions=any;\n"
                          "Quote=double\n")
        .arg(TQorvContextMenuHandler::GetCaption(), TQorvContextMenuHandler::GetHelpText(), Exec)
        .toUtf8();
}

QStringList TContextMenu::Register()
{
    QStringList Problems;
    try {
        TRegistry::WriteString(QLatin1String(TRegistry::ProgramKey), QLatin1String(TRegistry::PathName),
            QCoreApplication::applicationFilePath());
    } catch (const std::exception &E) {
        Problems << QString::fromUtf8(E.what());
    }
    // Nemo's action is refused for the same paths as Dolphin's, so one test covers both. It stands
    // before the loop so that none of the three files is written for such a path.
    if (DolphinAction().isEmpty()) {
        Problems << QStringLiteral("The sender's path cannot be written into an action: %1").arg(FSender);
        return Problems;
    }
    const struct
    {
        QString Path;
        QByteArray Text;
        int Mode;
    } Files[] = {
        // Service menus outside the system folders must be executable to be offered.
        {DolphinPath(), DolphinAction(), 0755},
        {NautilusPath(), NautilusScript(), 0755},
        {NemoPath(), NemoAction(), 0644},
    };
    // One failed file does not stop the others; each adds its own line.
    for (const auto &F : Files) {
        QString Error;
        if (!TDesktopFiles::WriteOwnFile(F.Path, F.Text, F.Mode, &Error))
            Problems << Error;
    }
    return Problems;
}

QStringList TContextMenu::Unregister()
{
    QStringList Problems;
    for (const QString &Path : {DolphinPath(), NautilusPath(), NemoPath()}) {
        QString Error;
        if (!TDesktopFiles::RemoveOwnFile(Path, &Error))
            Problems << Error;
    }
    // After the files, since a folder must be empty to be removed.
    TDesktopFiles::RemoveMadeFolders(XdgDataHome());
    return Problems;
}

bool TContextMenu::IsRegistered() const
{
    return TDesktopFiles::IsOurs(DolphinPath()) && TDesktopFiles::IsOurs(NautilusPath())
        && TDesktopFiles::IsOurs(NemoPath());
}
