/*
 * Writes, reads and probes files for tests through Qt and lstat.
 */
#include "support/FileFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

void WriteFile(const QString &Path, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile F(Path);
    // A failed assertion returns from this function only, so the calling test keeps running.
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Data);
}

QByteArray ReadFile(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

bool Exists(const QString &Path)
{
    struct stat St;
    return ::lstat(QFile::encodeName(Path).constData(), &St) == 0;
}
