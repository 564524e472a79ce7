// Speed and memory at scale, each against a floor measured in the same run:
//
//   real_batch         N renames (undo record included) vs fstatat + renameat2(RENAME_NOREPLACE),
//                      each side once first and once second
//   real_batch_linear  the N batch against an N/10 batch of the same run (N >= 1,000,000 or
//                      NIMBREL_BENCH_LINEAR=1)
//   add_items          adding N files as the window does (construct, list, analysis) vs one fstatat each
//   memory_per_item    heap bytes per added item (plain names, no media extension)
//   preview            a test run of a 4-tag pattern over the N listed files vs one fstatat each (median of 3)
//   exif_dates         adding 2,000 JPEGs and reading their EXIF date vs one exiv2 -g run (median of 5)
//
// One line per row: "ratio NAME N ours X s floor Y s ratio R goal >= G met|not met". Time ratios
// are floor / ours, so higher is better; the linear row and the memory row are lower-is-better.
//
//   build/bench/bench_scale                                  N = 100,000
//   NIMBREL_BENCH_ITEMS=1000000 build/bench/bench_scale      N = 1,000,000 (adds the linear row)
//   NIMBREL_BENCH_LINEAR=1                                   the linear row at any N
//   NIMBREL_BENCH_LIMIT=360                                  seconds a real batch may take
//   NIMBREL_BENCH_ROWS=add_items                             only the rows named (and those measured with them)
//
// Everything lives in one folder on /dev/shm that is removed at the end, the program's data,
// config and runtime folders included (the undo records go there). A run stopped by a signal
// (Ctrl-C) leaves /dev/shm/nimbrel-scale-XXXXXX behind. Each real batch runs in a child process
// (this program with --real-batch), so one that overruns the limit is stopped and reported
// while the other rows go on.

#include "core/BatchList.h"
#include "core/ItemAnalysis.h"
#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "core/StuffSearch.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/BatchRunner.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <initializer_list>
#include <malloc.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Since(TClock::time_point From)
{
    return std::chrono::duration<double>(TClock::now() - From).count();
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

long EnvNumber(const char *Name, long Default)
{
    const char *Text = std::getenv(Name);
    const long Value = Text ? std::atol(Text) : 0;
    return Value > 0 ? Value : Default;
}

void PrintTimeRow(const char *Name, long N, double Ours, double Floor, double Goal)
{
    const double Ratio = Ours > 0 ? Floor / Ours : 0;
    std::printf("ratio %s %ld ours %.3f s floor %.3f s ratio %.2f goal >= %.1f %s\n", Name, N, Ours, Floor, Ratio, Goal,
        Ratio >= Goal ? "met" : "not met");
    std::fflush(stdout);
}

// Heap in use, the large blocks malloc maps on their own included.
size_t HeapInUse()
{
    const struct mallinfo2 Info = mallinfo2();
    return Info.uordblks + Info.hblkhd;
}

QString NameOf(const char *Prefix, long I, const char *Ext)
{
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%s%06ld%s", Prefix, I, Ext);
    return QString::fromLatin1(Buf);
}

// N empty files; their paths in order.
QStringList MakeEmptyFiles(const QString &Folder, long N, const char *Prefix, const char *Ext)
{
    QDir().mkpath(Folder);
    QStringList Paths;
    Paths.reserve(N);
    for (long I = 1; I <= N; ++I) {
        const QString P = Folder + u'/' + NameOf(Prefix, I, Ext);
        const int Fd = ::open(QFile::encodeName(P).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (Fd < 0) {
            std::perror("create");
            std::exit(1);
        }
        ::close(Fd);
        Paths << P;
    }
    return Paths;
}

std::vector<QByteArray> Encoded(const QStringList &Paths)
{
    std::vector<QByteArray> Out;
    Out.reserve(size_t(Paths.size()));
    for (const QString &P : Paths)
        Out.push_back(QFile::encodeName(P));
    return Out;
}

double FstatatEach(const std::vector<QByteArray> &Paths)
{
    const auto Start = TClock::now();
    struct stat St;
    for (const QByteArray &P : Paths)
        if (::fstatat(AT_FDCWD, P.constData(), &St, 0) != 0) {
            std::perror("fstatat");
            std::exit(1);
        }
    return Since(Start);
}

// The window's add path for files: each path checked as the window checks it,
// made an item, listed, and then every new item analysed.
int AddLikeTheWindow(TBatchList &List, const QStringList &Paths)
{
    QList<TRenInfo *> Added;
    TAddSession Session;
    for (const QString &Path : Paths) {
        if (Path.isEmpty() || IsShortcutFile(Path))
            continue;
        const QString Full = CleanAddedPath(Path);
        if (!IsUtf8SafePath(Full))
            continue;
        auto *Item = new TRenInfo(Full, true);
        if (!Session.ReadAddedFileFacts(*Item)) {
            delete Item;
            continue;
        }
        try {
            List.Add(Item);
            Added.append(Item);
        } catch (const EAlreadyInListException &) {
            delete Item;
        }
    }
    if (!Added.isEmpty())
        for (int I = List.IndexOf(Added.first()); I < List.Count(); ++I)
            Analyze(*List.GetItem(I));
    return int(Added.size());
}

// --- real batch (child process)

volatile sig_atomic_t GLimitSeconds = 0;

void OnAlarm(int)
{
    char Msg[80];
    const int Len = std::snprintf(Msg, sizeof Msg, "unfinished %d\n", int(GLimitSeconds));
    if (Len > 0)
        (void)!::write(STDOUT_FILENO, Msg, size_t(Len));
    ::_exit(3);
}

// Prints "floor S" and "ours S" (or "unfinished LIMIT"), in the order they ran.
// Whichever runs second finds the first one's renamed names in the kernel's
// caches, which costs more the more files there are: the parent takes turns.
int RealBatchChild(long N, const QString &Folder, int LimitSeconds, bool OursFirst)
{
    const QStringList Floor = MakeEmptyFiles(Folder + QStringLiteral("/floor"), N, "IMG_", ".dat");
    const QStringList Ours = MakeEmptyFiles(Folder + QStringLiteral("/ours"), N, "IMG_", ".dat");

    std::vector<QByteArray> From = Encoded(Floor);
    std::vector<QByteArray> To;
    To.reserve(size_t(N));
    for (const QString &P : Floor)
        To.push_back(QFile::encodeName(P.left(P.size() - 4) + QStringLiteral("_r.dat")));
    auto FloorLoop = [&From, &To]() {
        const auto Start = TClock::now();
        struct stat St;
        for (size_t I = 0; I < From.size(); ++I) {
            if (::fstatat(AT_FDCWD, To[I].constData(), &St, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT
                || ::renameat2(AT_FDCWD, From[I].constData(), AT_FDCWD, To[I].constData(), RENAME_NOREPLACE) != 0) {
                std::perror("floor rename");
                return false;
            }
        }
        std::printf("floor %.6f\n", Since(Start));
        std::fflush(stdout);
        return true;
    };

    TBatchList List;
    if (AddLikeTheWindow(List, Ours) != N) {
        std::fprintf(stderr, "not every file was added\n");
        return 1;
    }
    if (!OursFirst && !FloorLoop())
        return 1;
    TBatchMethodNewName Method;
    Method.Mask = QStringLiteral("<Name>_r");
    TBatchRunner Runner;
    Runner.Items = &List;
    Runner.Methods = {&Method};
    Runner.UndoFolder = Folder + QStringLiteral("/undo");

    GLimitSeconds = LimitSeconds;
    std::signal(SIGALRM, OnAlarm);
    ::alarm(unsigned(LimitSeconds));
    const auto Start = TClock::now();
    Runner.Run(false);
    const double Secs = Since(Start);
    ::alarm(0);
    if (Runner.SuccessCount != N || Runner.UndoFileName.isEmpty() || !QFile::exists(Runner.UndoFileName)) {
        std::fprintf(stderr, "batch: %d of %ld renamed, record \"%s\"\n", int(Runner.SuccessCount), N,
            qPrintable(Runner.UndoFileName));
        return 1;
    }
    std::printf("ours %.6f\n", Secs);
    std::fflush(stdout);
    if (OursFirst && !FloorLoop())
        return 1;
    return 0;
}

struct TBatchResult
{
    std::optional<double> Floor, Ours;
    bool Unfinished = false;
    bool Failed = false;
};

TBatchResult RunRealBatch(long N, const QString &Base, int LimitSeconds, bool OursFirst)
{
    TBatchResult Result;
    const QString Folder = Base + QStringLiteral("/batch-") + QString::number(N);
    QDir().mkpath(Folder);
    QProcess Child;
    Child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Child.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--real-batch"), QString::number(N), Folder, QString::number(LimitSeconds),
            QString::number(OursFirst ? 1 : 0)});
    // Making the files and adding the items come before the limit starts; allow them plenty.
    if (!Child.waitForFinished((LimitSeconds + 900) * 1000)) {
        Child.kill();
        Child.waitForFinished();
        Result.Unfinished = true;
    }
    for (const QByteArray &Line : Child.readAllStandardOutput().split('\n')) {
        if (Line.startsWith("floor "))
            Result.Floor = Line.mid(6).toDouble();
        else if (Line.startsWith("ours "))
            Result.Ours = Line.mid(5).toDouble();
        else if (Line.startsWith("unfinished "))
            Result.Unfinished = true;
    }
    if (!Result.Unfinished
        && (Child.exitStatus() != QProcess::NormalExit || Child.exitCode() != 0 || !Result.Ours || !Result.Floor))
        Result.Failed = true;
    QDir(Folder).removeRecursively();
    return Result;
}

// Both sides of N renames, each once first and once second in its own child;
// the sums of the two. False when a run did not finish or failed.
struct TBatchPair
{
    double Ours = 0, Floor = 0;
    bool Unfinished = false, Done = false;
};

TBatchPair RunRealBatchBothWays(long N, const QString &Base, int LimitSeconds)
{
    TBatchPair Pair;
    for (const bool OursFirst : {false, true}) {
        const TBatchResult R = RunRealBatch(N, Base, LimitSeconds, OursFirst);
        if (!R.Ours || !R.Floor) {
            Pair.Unfinished = R.Unfinished;
            return Pair;
        }
        Pair.Ours += *R.Ours;
        Pair.Floor += *R.Floor;
    }
    Pair.Done = true;
    return Pair;
}

void RealBatchRows(long N, const QString &Base, int LimitSeconds)
{
    const auto Unfinished = [LimitSeconds](const TBatchPair &P) {
        return P.Unfinished ? QStringLiteral("not finished in %1 s").arg(LimitSeconds) : QStringLiteral("failed");
    };
    // Times are per run: the mean of the two turns.
    const TBatchPair Big = RunRealBatchBothWays(N, Base, LimitSeconds);
    if (Big.Done)
        PrintTimeRow("real_batch", N, Big.Ours / 2, Big.Floor / 2, 0.8);
    else
        std::printf("ratio real_batch %ld %s goal >= 0.8 not met\n", N, qPrintable(Unfinished(Big)));
    std::fflush(stdout);

    if (N < 1000000 && EnvNumber("NIMBREL_BENCH_LINEAR", 0) != 1)
        return;
    // The small runs are over in a second or two, where one quick or slow run
    // moves the ratio most: the median of three pairs of turns.
    const long Small = N / 10;
    std::vector<double> PartOurs, PartFloor;
    TBatchPair Part;
    for (int Turn = 0; Turn < 3; ++Turn) {
        Part = RunRealBatchBothWays(Small, Base, LimitSeconds);
        if (!Part.Done)
            break;
        PartOurs.push_back(Part.Ours / 2);
        PartFloor.push_back(Part.Floor / 2);
    }
    if (Big.Done && Part.Done) {
        const double Ours = Median(PartOurs);
        const double Ratio = Big.Ours / 2 / Ours;
        // How the floor loop itself grows on this file system, for reading the ratio.
        const double FloorRatio = Big.Floor / 2 / Median(PartFloor);
        std::printf("ratio real_batch_linear %ld ours %.3f s at %ld %.3f s ratio %.2f (floor loop %.2f) goal <= 11 %s\n",
            N, Big.Ours / 2, Small, Ours, Ratio, FloorRatio, Ratio <= 11 ? "met" : "not met");
    } else {
        std::printf("ratio real_batch_linear %ld %s at %ld %s goal <= 11 not met\n", N,
            Big.Done ? qPrintable(QStringLiteral("ours %1 s").arg(Big.Ours / 2, 0, 'f', 3)) : qPrintable(Unfinished(Big)),
            Small, Part.Done ? "measured" : qPrintable(Unfinished(Part)));
    }
    std::fflush(stdout);
}

// --- adding, memory and preview over the same N plain files

void AddAndPreviewRows(long N, const QString &Base)
{
    const QString Folder = Base + QStringLiteral("/plain");
    {
        // The first item of a kind sets up readers and caches once per process.
        TBatchList Warm;
        AddLikeTheWindow(Warm, MakeEmptyFiles(Base + QStringLiteral("/warm"), 10, "IMG_", ".dat"));
    }
    ClearItemCounters();
    MakeEmptyFiles(Folder, N, "IMG_", ".dat");

    // The heap from before the paths are named to after the window would have
    // let go of them: what the list and its items keep.
    auto List = std::make_unique<TBatchList>();
    const size_t HeapBefore = HeapInUse();
    QStringList Paths;
    Paths.reserve(N);
    for (long I = 1; I <= N; ++I)
        Paths << Folder + u'/' + NameOf("IMG_", I, ".dat");
    const auto Start = TClock::now();
    const int Added = AddLikeTheWindow(*List, Paths);
    const double Ours = Since(Start);
    Paths = QStringList();
    const size_t HeapAfter = HeapInUse();
    if (Added != N) {
        std::printf("ratio add_items %ld failed: %d added\n", N, Added);
        return;
    }

    std::vector<QByteArray> Raw;
    Raw.reserve(size_t(N));
    for (const TRenInfo *Item : List->Items())
        Raw.push_back(QFile::encodeName(Item->Filename()));
    PrintTimeRow("add_items", N, Ours, FstatatEach(Raw), 0.4);

    const double PerItem = (double(HeapAfter) - double(HeapBefore)) / double(N);
    std::printf(
        "ratio memory_per_item %ld ours %.0f B goal <= 1024 %s\n", N, PerItem, PerItem <= 1024 ? "met" : "not met");
    std::fflush(stdout);

    // One test run is over in well under a second, where other work on the
    // machine moves a single figure most: the median of three turns, each
    // with its own floor.
    TBatchMethodNewName Method;
    Method.Mask = QStringLiteral("<Name>_<Ext>_<Inc Nr:5>_<Date Modified:yyyy>");
    std::vector<double> PreviewOurs, PreviewFloors;
    for (int Turn = 0; Turn < 3; ++Turn) {
        TBatchRunner Runner;
        Runner.Items = List.get();
        Runner.Methods = {&Method};
        Runner.UndoFolder = Base + QStringLiteral("/undo");
        PreviewFloors.push_back(FstatatEach(Raw));
        const auto PreviewStart = TClock::now();
        Runner.Run(true);
        PreviewOurs.push_back(Since(PreviewStart));
        const QString Last = List->GetItem(int(N - 1))->NewName();
        // Name, extension, the counter (padded as the settings say) and the year of the file.
        const QStringList Parts = Last.split(u'_');
        const bool Right = Parts.size() == 5 && Parts[0] == QLatin1String("IMG") && Parts[1].toLong() == N
            && Parts[2] == QLatin1String("dat") && Parts[3].toLong() == N + 4
            && Parts[4] == QString::number(QDate::currentDate().year()) + QStringLiteral(".dat");
        if (Runner.SuccessCount != N || !Right) {
            std::printf("ratio preview %ld failed: %d passed, last name \"%s\"\n", N, int(Runner.SuccessCount),
                qPrintable(Last));
            return;
        }
    }
    PrintTimeRow("preview", N, Median(PreviewOurs), Median(PreviewFloors), 0.6);

    List.reset();
    ClearItemCounters();
    QDir(Folder).removeRecursively();
}

// --- EXIF dates of 2,000 JPEGs

bool RunTool(const QString &Program, const QStringList &Args)
{
    QProcess P;
    P.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    P.start(Program, Args);
    if (!P.waitForFinished(120000)) {
        P.kill();
        P.waitForFinished();
        return false;
    }
    P.readAllStandardOutput();
    return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

void ExifRow(const QString &Base)
{
    constexpr int Count = 2000;
    constexpr int Variants = 4;  // a few different dates, each copied alike
    const QString Exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    if (Exiv2.isEmpty()) {
        std::printf("ratio exif_dates %d skipped: exiv2 not installed\n", Count);
        return;
    }
    const QString Convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    const QString ExifTool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (Convert.isEmpty() || ExifTool.isEmpty()) {
        std::printf(
            "ratio exif_dates %d skipped: %s not installed\n", Count, Convert.isEmpty() ? "ImageMagick" : "exiftool");
        return;
    }
    const QString Folder = Base + QStringLiteral("/exif");
    QDir().mkpath(Folder + QStringLiteral("/seed"));
    for (int V = 1; V <= Variants; ++V) {
        const QString Seed = Folder + QStringLiteral("/seed/%1.jpg").arg(V);
        const QString Date = QStringLiteral("2019:%1:15 10:20:30").arg(V, 2, 10, QChar(u'0'));
        if (!RunTool(Convert, {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("xc:gray"), Seed})
            || !RunTool(ExifTool,
                {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                    QStringLiteral("-DateTimeOriginal=") + Date, QStringLiteral("-CreateDate=") + Date,
                    QStringLiteral("--"), Seed})) {
            std::printf("ratio exif_dates %d failed: the seed JPEG could not be made\n", Count);
            return;
        }
    }
    QStringList Paths;
    for (int I = 1; I <= Count; ++I) {
        const QString P = Folder + u'/' + NameOf("IMG_", I, ".jpg");
        if (!QFile::copy(Folder + QStringLiteral("/seed/%1.jpg").arg((I - 1) % Variants + 1), P)) {
            std::printf("ratio exif_dates %d failed: copy\n", Count);
            return;
        }
        Paths << P;
    }

    // Ours: the items added as the window adds them, then each item's image date.
    auto Ours = [&Paths]() -> std::optional<double> {
        ClearItemCounters();
        TBatchList List;
        const auto Start = TClock::now();
        AddLikeTheWindow(List, Paths);
        int Right = 0;
        for (int I = 0; I < List.Count(); ++I) {
            int Y = 0, M = 0, D = 0;
            const TRenInfo *Item = List.GetItem(I);
            if (DecodeDate(Item->MediaDate(), Y, M, D) && Y == 2019 && M == I % Variants + 1 && D == 15)
                ++Right;
        }
        const double Secs = Since(Start);
        if (Right != Count)
            return std::nullopt;
        return Secs;
    };
    auto Floor = [&Paths, &Exiv2]() -> std::optional<double> {
        QProcess P;
        const auto Start = TClock::now();
        P.start(Exiv2,
            QStringList {QStringLiteral("-g"), QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("-Pv")}
                + Paths);
        if (!P.waitForFinished(120000)) {
            P.kill();
            P.waitForFinished();
            return std::nullopt;
        }
        const QByteArray Out = P.readAllStandardOutput();
        const double Secs = Since(Start);
        if (Out.count("2019:") != Count)
            return std::nullopt;
        return Secs;
    };
    // Each side once untimed first, so both read from a warm page cache.
    if (!Ours() || !Floor()) {
        std::printf("ratio exif_dates %d failed: not every date was read\n", Count);
        return;
    }
    // A fraction of a second each: the median of a few turns, taken in turn, evens out the noise.
    constexpr int Turns = 5;
    std::vector<double> OursSecs, FloorSecs;
    for (int T = 0; T < Turns; ++T) {
        const std::optional<double> O = Ours();
        const std::optional<double> F = Floor();
        if (!O || !F) {
            std::printf("ratio exif_dates %d failed: not every date was read\n", Count);
            return;
        }
        OursSecs.push_back(*O);
        FloorSecs.push_back(*F);
    }
    PrintTimeRow("exif_dates", Count, Median(OursSecs), Median(FloorSecs), 2.0);
    QDir(Folder).removeRecursively();
}

// The run's folder, removed however the run ends by exit (a failed step exits).
char GBase[64] = {};
pid_t GBaseOwner = 0;

int RemoveEntry(const char *Path, const struct stat *, int, struct FTW *)
{
    return ::remove(Path);
}

void RemoveBase()
{
    if (GBase[0] && ::getpid() == GBaseOwner)
        ::nftw(GBase, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// A fresh home for the program's own folders, set before Qt reads them.
bool MakeHome(const QByteArray &Base)
{
    for (const char *Sub : {"home", "config", "data", "cache", "runtime"})
        if (::mkdir((Base + '/' + Sub).constData(), 0700) != 0)
            return false;
    ::setenv("HOME", (Base + "/home").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (Base + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (Base + "/data").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (Base + "/cache").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (Base + "/runtime").constData(), 1);
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--real-batch") == 0) {
        // The parent has set the folders up already.
        QCoreApplication App(argc, argv);
        return RealBatchChild(
            std::atol(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]) == 1);
    }

    const long N = EnvNumber("NIMBREL_BENCH_ITEMS", 100000);
    const int Limit = int(EnvNumber("NIMBREL_BENCH_LIMIT", 360));
    if (::access("/dev/shm", W_OK) != 0) {
        std::printf("skipped: /dev/shm is not writable\n");
        return 0;
    }
    char Template[] = "/dev/shm/nimbrel-scale-XXXXXX";
    if (!::mkdtemp(Template) || !MakeHome(QByteArray(Template))) {
        std::printf("skipped: no folder could be made on /dev/shm\n");
        return 0;
    }
    const QString Base = QString::fromLocal8Bit(Template);
    std::snprintf(GBase, sizeof GBase, "%s", Template);
    GBaseOwner = ::getpid();
    std::atexit(RemoveBase);
    // Output piped into a reader that quits early must not cut the clean-up short.
    std::signal(SIGPIPE, SIG_IGN);

    {
        QCoreApplication App(argc, argv);
        QFile Load(QStringLiteral("/proc/loadavg"));
        const QByteArray LoadText = Load.open(QIODevice::ReadOnly) ? Load.readLine().trimmed() : QByteArray("?");
        std::printf("load %s\nitems %ld\n", LoadText.constData(), N);
        std::fflush(stdout);

        // NIMBREL_BENCH_ROWS=add_items,exif_dates runs only the groups of the rows named.
        const char *Rows = std::getenv("NIMBREL_BENCH_ROWS");
        const auto Wanted = [Rows](std::initializer_list<const char *> Names) {
            return !Rows
                || std::any_of(Names.begin(), Names.end(), [Rows](const char *N) { return std::strstr(Rows, N); });
        };
        if (Wanted({"real_batch"}))
            RealBatchRows(N, Base, Limit);
        if (Wanted({"add_items", "memory_per_item", "preview"}))
            AddAndPreviewRows(N, Base);
        if (Wanted({"exif_dates"}))
            ExifRow(Base);
    }
    RemoveBase();
    return QFileInfo::exists(Base) ? 1 : 0;
}
