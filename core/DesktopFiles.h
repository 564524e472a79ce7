#pragma once

// What the desktop registrations share: files written only where nothing of
// somebody else's is in the way, removed only when they are ours, folders
// removed again only when a registration made them, Exec values quoted as
// desktop entries require, and the desktop's cache tools run
// when they are installed.
//
// A file of ours carries the line marker Marker(): a comment in every form
// we write (desktop entries, MIME packages, scripts).

#include <QString>
#include <QStringList>

namespace TDesktopFiles {

QString Marker();  // "Written by Nimbrel"
bool IsOurs(const QString &Path);

// Writes Text to Path (atomically, Mode) after creating its folder (each
// folder made is remembered). Refuses, with false and the reason in Error,
// when Path exists and is not ours.
bool WriteOwnFile(const QString &Path, const QByteArray &Text, int Mode, QString *Error);
// Removes Path when it is ours (true); a missing file is fine (true); a file
// that is not ours stays (false, reason in Error).
bool RemoveOwnFile(const QString &Path, QString *Error);
// Removes the remembered folders at and below Root that are empty now, deepest first.
void RemoveMadeFolders(const QString &Root);
void ForgetMadeFolder(const QString &Folder);
bool WasMadeByUs(const QString &Folder);

// One argument of an Exec key: quoted when it holds a reserved character,
// with '"', '`', '$' and '\' escaped inside the quotes, then escaped for a
// desktop-file string value ('\' doubled) and '%' doubled. Empty for a text
// holding a line break or a control character, which no Exec line can carry.
QString ExecArgument(const QString &Argument);
// A text for a single-quoted POSIX shell word.
QString ShellQuote(const QString &Text);

// Runs Program with Arguments when it is on PATH (at most 10 s); false when it
// is not installed or fails.
bool RunIfPresent(const QString &Program, const QStringList &Arguments);

}  // namespace TDesktopFiles
