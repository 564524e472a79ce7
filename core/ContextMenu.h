#pragma once

// The file managers' "Add to Nimbrel" entry: an action for Dolphin (a service
// menu), Nautilus (a script) and Nemo (an action), each running the sender
// program qorvcm with the selected paths as its arguments. Registration also
// stores the program's path for the sender (platform/Registry). Only files
// these routines wrote are replaced or removed; one of the same name that is
// somebody else's stays and is reported.

#include <QString>
#include <QStringList>

class TContextMenu
{
public:
    // SenderPath: the qorvcm the actions run (default: beside this program).
    explicit TContextMenu(const QString &SenderPath = QString());

    // Both answer what could not be done, one line each (empty: all done).
    QStringList Register();
    QStringList Unregister();
    // True when every action of ours is in place.
    bool IsRegistered() const;

    QString DolphinPath() const;
    QString NautilusPath() const;
    QString NemoPath() const;

    QByteArray DolphinAction() const;
    QByteArray NautilusScript() const;
    QByteArray NemoAction() const;

    static QString DefaultSenderPath();

private:
    QString FSender;
};
