#pragma once

// The main window's buttons and menu entries whose window is not built yet.
// A user reads a silent button as a hang, so each of these stays disabled
// with a tool tip saying it is not available yet. This is the one list: when
// a window lands, its entries leave it and the control works.

#include <QString>
#include <QStringList>

class QObject;

class TNotYetAvailable
{
public:
    // Object names of the waiting controls (widgets and actions).
    static const QStringList &Names();
    static bool Contains(const QObject *Control);
    // "<caption> (not available yet)", or the bare notice without a caption.
    static QString ToolTip(const QString &Caption);
    // Disables every listed control under Root and gives it the tool tip;
    // may run again (after a change of language).
    static void Apply(QObject *Root);
    // Enables or disables Control; a listed one stays disabled.
    static void SetEnabled(QObject *Control, bool Enabled);
};
