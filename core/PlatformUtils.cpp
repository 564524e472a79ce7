/*
 * Converts day-count date-times to and from Unix time and uses them to stamp files; it also copies
 * and trashes them. Both stampers go through ToQDateTime, SetFileTimes by way of ToTimespec and
 * DateTimeToUnix, so dates are read as local time. Nothing is kept between calls. Failures surface
 * differently: SetFileTimes and MoveToRecycleBin throw, CopyFile returns false and SetFileDate
 * stays silent.
 */
#include "core/PlatformUtils.h"

#include "core/PascalDate.h"
#include "platform/NoReplace.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTime>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

QDateTime ToQDateTime(TDateTime Date)
{
    // Whole days from 1899-12-30, the fraction as the time of day.
    const double Days = std::floor(Date);
    // floor keeps the fraction at 0 or above even before day 0: -0.25 becomes day -1 plus 0.75. A
    // Date of 1.5 gives day 1 and 43200000 ms.
    const qint64 Ms = qint64(std::llround((Date - Days) * double(MSecsPerDay)));
    const QDate D = DayNumberToDate(qint64(Days));
    // Added to midnight rather than built as a QTime, so a fraction that rounds up to a full day
    // carries into the next date.
    return QDateTime(D, QTime(0, 0), Qt::LocalTime).addMSecs(Ms);
}

struct timespec ToTimespec(TDateTime Date)
{
    const double Secs = TPlatformUtils::DateTimeToUnix(Date);
    struct timespec Ts;
    Ts.tv_sec = time_t(std::floor(Secs));
    // floor keeps tv_nsec from going negative before 1970: -0.25 s becomes -1 s plus 750000000 ns.
    // Rounding to whole milliseconds drops the noise of the double.
    Ts.tv_nsec = long(std::llround((Secs - std::floor(Secs)) * 1e3)) * 1000000L;
    if (Ts.tv_nsec >= 1000000000L) {
        Ts.tv_sec += 1;
        Ts.tv_nsec -= 1000000000L;
    }
    return Ts;
}

[[noreturn]] void RaiseTimestamp()
{
    throw EPlatformUtilsError(QStringLiteral("Could not change timestamp"));
}

} // namespace

quint64 TPlatformUtils::TickCount()
{
    struct timespec Ts;
    ::clock_gettime(CLOCK_MONOTONIC, &Ts);
    // 5 s and 250999999 ns give 5250. The clock's starting point is arbitrary, so only the
    // difference of two readings has a meaning.
    return quint64(Ts.tv_sec) * 1000u + quint64(Ts.tv_nsec / 1000000);
}

bool TPlatformUtils::InNameList(const QString &)
{
    return false;   // nothing ever adds names to the list
}

bool TPlatformUtils::CopyFile(const QString &Source, const QString &Target)
{
    return NoReplaceCopyFile(Source, Target) == 0;
}

double TPlatformUtils::DateTimeToUnix(TDateTime Date)
{
    return double(ToQDateTime(Date).toMSecsSinceEpoch()) / 1000.0;
}

TDateTime TPlatformUtils::UnixToDateTime(double Seconds)
{
    const QDateTime Local =
        QDateTime::fromMSecsSinceEpoch(qint64(std::llround(Seconds * 1000.0)), Qt::LocalTime);
    const qint64 Days = DateToDayNumber(Local.date());
    return double(Days) + double(Local.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
}

void TPlatformUtils::SetFileTimes(const QString &FileName, TDateTime Created, TDateTime Accessed,
                                  TDateTime Modified)
{
    const QByteArray Path = QFile::encodeName(FileName);
    struct timespec Times[2];
    // utimensat takes the access time first and the modification time second; UTIME_OMIT leaves
    // that one untouched.
    Times[0] = Accessed != 0 ? ToTimespec(Accessed) : timespec{0, UTIME_OMIT};
    Times[1] = Modified != 0 ? ToTimespec(Modified) : timespec{0, UTIME_OMIT};
    if (Path.isEmpty() || ::utimensat(AT_FDCWD, Path.constData(), Times, 0) != 0)
        RaiseTimestamp();
    if (Created == 0)
        return;
    // Linux cannot set a birth time; say so unless the file already has it.
    struct statx Sx;
    // statx can succeed on a file system that keeps no birth time, so the mask must be checked
    // before stx_btime is used.
    if (::statx(AT_FDCWD, Path.constData(), 0, STATX_BTIME, &Sx) != 0 || !(Sx.stx_mask & STATX_BTIME))
        throw ECreationTimeNotSet();
    const double Birth = double(Sx.stx_btime.tv_sec) + double(Sx.stx_btime.tv_nsec) / 1e9;
    // A gap under one second counts as the same time: 0.9 s passes, 1.0 s throws.
    if (std::fabs(Birth - DateTimeToUnix(Created)) >= 1.0)
        throw ECreationTimeNotSet();
}

void TPlatformUtils::SetFileDate(const QString &FileName, TDateTime Date)
{
    QDateTime Dt = ToQDateTime(Date);
    const int Year = Dt.date().year();
    if (Year < 1980 || Year > 2107)
        return;   // outside what the DOS date holds
    const QTime T = Dt.time();
    // Rounds down to an even second and drops the milliseconds: 13:45:31.700 becomes 13:45:30.
    Dt.setTime(QTime(T.hour(), T.minute(), T.second() - T.second() % 2));
    struct timespec Times[2];
    Times[0] = timespec{0, UTIME_OMIT};
    Times[1].tv_sec = time_t(Dt.toSecsSinceEpoch());
    Times[1].tv_nsec = 0;
    const QByteArray Path = QFile::encodeName(FileName);
    if (!Path.isEmpty())
        ::utimensat(AT_FDCWD, Path.constData(), Times, 0);
}

void TPlatformUtils::MoveToRecycleBin(const QString &Path)
{
    if (!PathEntryExists(Path))
        throw EPlatformUtilsError(QStringLiteral("File or directory does not exist: ") + Path);
    // Without the data folder Qt would "trash" into ./files of the current folder.
    const QString DataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (DataHome.isEmpty() || !QDir().mkpath(DataHome))
        throw EPlatformUtilsError(QStringLiteral("Failed to move file to recycle bin. Error code: %1")
                                      .arg(int(QFileDevice::OpenError)));
    QFile File(Path);
    if (!File.moveToTrash())
        throw EPlatformUtilsError(QStringLiteral("Failed to move file to recycle bin. Error code: %1")
                                      .arg(int(File.error())));
    // After a successful move QFile holds the path inside the trash, no longer the one it was made
    // with.
    const QString InTrash = File.fileName();
    if (!QDir::isAbsolutePath(InTrash)) {
        // Not a trash the user can find: put it back.
        NoReplaceRename(InTrash, Path);
        throw EPlatformUtilsError(QStringLiteral("Failed to move file to recycle bin. Error code: %1")
                                      .arg(int(QFileDevice::RenameError)));
    }
}
