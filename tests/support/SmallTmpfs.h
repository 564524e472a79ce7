#pragma once

// A tiny tmpfs mounted for one test, to make a full file system on demand.
// Mounting needs root (CAP_SYS_ADMIN); elsewhere Mount answers false and
// Why says so, and the test skips with that message.

#include <QString>
#include <QTemporaryDir>

class TSmallTmpfs
{
public:
    explicit TSmallTmpfs(qint64 Bytes);
    ~TSmallTmpfs();
    TSmallTmpfs(const TSmallTmpfs &) = delete;
    TSmallTmpfs &operator=(const TSmallTmpfs &) = delete;

    bool Mounted() const { return FMounted; }
    const QString &Why() const { return FWhy; }
    const QString &Path() const { return FPath; }
    // Fills the file system up to Leave bytes with one file; its path.
    QString Fill(qint64 Leave);

private:
    QTemporaryDir FDir {QStringLiteral("/tmp/nimbrel-tmpfs-XXXXXX")};
    QString FPath;
    QString FWhy;
    bool FMounted = false;
};
