#pragma once

// Opening a file that a user or another program can name, for reading.
// The file is opened non-blocking and must be a regular file: a named pipe
// (or a device) under that name would otherwise hang the reader until a
// writer comes, or never end.

#include <QFile>
#include <QString>

// Opens Path read-only into File. False (with a message in Error) when it
// cannot be opened or is not a regular file.
bool OpenRegularFile(
    QFile &File, const QString &Path, QString *Error = nullptr, QIODevice::OpenMode Mode = QIODevice::ReadOnly);

// The same as a bare descriptor (the caller closes it), with the file's size
// in Size when given; -1 with the message in Error when it cannot be opened.
int OpenRegularFd(const QString &Path, QString *Error = nullptr, qint64 *Size = nullptr);

// True when Path (links followed) is a regular file.
bool IsRegularFile(const QString &Path);
// True when something is at Path (links followed) that is neither a regular
// file nor a folder: a named pipe, a device, a socket.
bool IsSpecialFile(const QString &Path);
