#pragma once

// The program folder: the executable's folder when it holds the program's
// files ("Lang", "BatchMethods", "globalsettings" or "writeable.txt": a build
// tree or a portable copy); otherwise <prefix>/share/nimbrel, where <prefix>
// is the folder above the executable's (an installed /usr/bin/nimbrel reads
// /usr/share/nimbrel). When neither holds them the executable's folder is used.
// Resolved once per process and returned with a trailing "/".

#include <QString>

QString ProgramFolder();

// Points the program folder elsewhere (tests, portable-copy checks); an empty
// text returns to the automatic choice. Callers that cache paths below the
// program folder use SetProgramFolderOverride of core/StuffPaths instead.
void SetProgramFolderPath(const QString &Folder);

// Path with one trailing "/" added when it has none; an empty text stays empty.
QString WithTrailingSlash(const QString &Path);
