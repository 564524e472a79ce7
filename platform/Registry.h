#pragma once

// Values the program keeps for itself where the desktop has no registry (the
// program's path for the file-manager sender, what a desktop registration
// created): one INI file per user, "$XDG_CONFIG_HOME/Plovance/registry.ini",
// mode 0600, written atomically. A key is a section, a name a key in it.

#include <QString>

namespace TRegistry {

QString FileName();
QString ReadString(const QString &Key, const QString &Name, const QString &Default = QString());
// Raises EAtomicFileError when the file cannot be written.
void WriteString(const QString &Key, const QString &Name, const QString &Value);
void DeleteValue(const QString &Key, const QString &Name);

// The program's own key and the name of its path value.
inline constexpr const char *ProgramKey = "software\\Plovance\\Nimbrel\\";
inline constexpr const char *PathName = "path";

}  // namespace TRegistry

// The per-user XDG base folders: the variable when it holds an absolute path,
// else the default under the home folder. No trailing slash.
QString XdgConfigHome();
QString XdgDataHome();
