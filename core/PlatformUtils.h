#pragma once

// The few file-system calls the program needs directly. No instances: every
// operation is a class operation.
//
// Decisions:
// - TickCount is CLOCK_MONOTONIC in milliseconds.
// - Times are set with utimensat; a file is never opened for writing to set
//   its times.
// - The creation (birth) time cannot be set on Linux. SetFileTimes writes
//   access and modification times and then raises ECreationTimeNotSet
//   ("Could not change timestamp") when the caller asked for a creation time
//   other than the one the file has (or any, where the file system keeps no
//   birth time), so it is never reported as done. A Created of 0 means
//   "not asked": callers pass 0 when the creation time is unchanged.
// - MoveToRecycleBin uses the freedesktop trash (QFile::moveToTrash) and
//   never falls back to deleting.

#include "platform/Exceptions.h"
#include "platform/Types.h"

#include <QString>
#include <QtGlobal>

// "Could not change timestamp" and the recycle-bin failures.
class EPlatformUtilsError : public ENimbrelException
{
public:
    explicit EPlatformUtilsError(const QString &Message) : ENimbrelException(Message) {}
};

// Access and modification times were written, the creation time was not.
class ECreationTimeNotSet : public EPlatformUtilsError
{
public:
    ECreationTimeNotSet() : EPlatformUtilsError(QStringLiteral("Could not change timestamp")) {}
};

class TPlatformUtils
{
public:
    TPlatformUtils() = delete;

    // Milliseconds on a monotonic clock.
    static quint64 TickCount();

    // Folders the folder trees hide; the list stays empty, so always false.
    static bool InNameList(const QString &Path);

    // Copies a file; false when Target exists or the copy fails (no partial
    // file is left). Keeps the source's mode and modification time.
    static bool CopyFile(const QString &Source, const QString &Target);

    // Sets the times of a file (local date-times, 0 = leave as it is).
    // Raises EPlatformUtilsError "Could not change timestamp" when the times
    // cannot be set, ECreationTimeNotSet when only the creation time could
    // not be honoured.
    static void SetFileTimes(const QString &FileName, TDateTime Created, TDateTime Accessed,
                             TDateTime Modified);

    // Sets only the modification time of a file or folder, at the DOS
    // format's 2-second resolution (years 1980 to 2107). Reports nothing.
    static void SetFileDate(const QString &FileName, TDateTime Date);

    // Moves a file or folder to the trash. Raises EPlatformUtilsError.
    static void MoveToRecycleBin(const QString &Path);

    // Local date-time <-> seconds since the epoch (with fraction).
    static double DateTimeToUnix(TDateTime Date);
    static TDateTime UnixToDateTime(double Seconds);
};
