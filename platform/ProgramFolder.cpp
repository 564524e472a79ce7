/*
 * Finds the folder that holds the program's data and remembers it. ProgramFolder returns the
 * override when one is set, otherwise a cached result that ResolveProgramFolder works out when the
 * cache is still empty. One mutex guards both texts. Results pass through WithTrailingSlash, so a
 * caller can append a relative name directly.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex FolderMutex;
QString FolderCache;
QString FolderOverride;

bool HoldsProgramFiles(const QString &Folder)
{
    const QDir D(Folder);
    return D.exists(QStringLiteral("Lang")) || D.exists(QStringLiteral("BatchMethods"))
        || D.exists(QStringLiteral("globalsettings")) || D.exists(QStringLiteral("writeable.txt"));
}

QString ResolveProgramFolder()
{
    // Without an application object Qt cannot say where the executable is.
    QString ExeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (ExeDir.isEmpty())
        ExeDir = QDir::currentPath();
    if (HoldsProgramFiles(ExeDir))
        return WithTrailingSlash(QDir::cleanPath(ExeDir));
    const QString Shared = QDir::cleanPath(ExeDir + QStringLiteral("/../share/nimbrel"));
    if (QFileInfo(Shared).isDir())
        return WithTrailingSlash(Shared);
    return WithTrailingSlash(QDir::cleanPath(ExeDir));
}

} // namespace

QString ProgramFolder()
{
    QMutexLocker Lock(&FolderMutex);
    if (!FolderOverride.isEmpty())
        return FolderOverride;
    if (FolderCache.isEmpty())
        FolderCache = ResolveProgramFolder();
    return FolderCache;
}

void SetProgramFolderPath(const QString &Folder)
{
    QMutexLocker Lock(&FolderMutex);
    // The path is made absolute now, so a later change of the working directory cannot shift it.
    // The cache is left alone: clearing the override brings back the automatic result already
    // found.
    FolderOverride = Folder.isEmpty() ? QString() : WithTrailingSlash(QDir::cleanPath(QDir(Folder).absolutePath()));
}

QString WithTrailingSlash(const QString &Path)
{
    if (Path.isEmpty() || Path.endsWith(QLatin1Char('/')))
        return Path;
    return Path + QLatin1Char('/');
}
