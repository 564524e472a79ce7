#pragma once

// Opening method-set files (".qorv") with the program, the desktop's way:
// a shared-mime-info package for the type, a desktop entry for the program
// and the type's default in mimeapps.list, all in the user's XDG folders;
// then the desktop's caches are refreshed when their tools are installed.
// Only files this class wrote are replaced or removed; in mimeapps.list only
// the type's own lines are touched.

#include <QString>
#include <QStringList>

class TFileAssociation
{
public:
    static constexpr const char *MimeType = "application/x-nimbrel-methods";
    static constexpr const char *DesktopFileName = "nimbrel.desktop";

    // ProgramPath: the executable the association opens (default: this one).
    explicit TFileAssociation(const QString &ProgramPath = QString());

    // Raise ENimbrelException with the reason; what was written stays consistent.
    void Add();
    void Remove();
    bool IsAssociated() const;

    QString MimePackagePath() const;
    QString DesktopEntryPath() const;
    QString MimeAppsPath() const;
    // The desktop entry Add writes for ProgramPath; empty when the path
    // cannot be put into an Exec line.
    QByteArray DesktopEntry() const;
    static QByteArray MimePackage();

private:
    QString FProgram;
};
