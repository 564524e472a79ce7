// The batch runner over empty files on /dev/shm, each against its floor in
// the same run:
// - a real batch (every name changed, undo record included) against a C
//   loop of fstatat(target) + renameat2(RENAME_NOREPLACE) over as many other
//   files;
// - a test run with a four-tag pattern over the listed files against one
//   fstatat per file.
// A ratio is floor time / our time (1 = as fast as the floor).
// - collisions: test runs where every item gets one name and a collision
//   rule sorts it out (append number, append pattern), and pairs of items
//   sharing a name (append number); time per run, median of 3.
//
//   bench_batch                  100,000 files, median of 3; then 1,000,000 once, limited to 600 s
//   bench_batch collisions [N [CASE]]  the collision cases over N items (20,000); CASE 1-3: that one only
//   bench_batch N [REPEATS] [LIMIT_S]
//                                N files; REPEATS runs (median); LIMIT_S > 0: one run in a child
//                                process that is stopped after LIMIT_S seconds
//
// NIMBREL_BENCH_SKIP_UNCHECKED=1: the numbering skips unmarked items (the
// setting), which makes every counter value count the marks before it.
//
// Profiling one phase only: perf record -D -1 --control=fifo:CTL,ACK with
// NIMBREL_PERF_CTL=CTL NIMBREL_PERF_ACK=ACK NIMBREL_PERF_PHASE=batch|preview.

#include "core/BatchList.h"
#include "core/ItemAnalysis.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/BatchRunner.h"
#include "engine/NameCollisionRule.h"
#include "tests/support/TestMethods.h"
#include "engine/Batchmethod_Replace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point From)
{
    return std::chrono::duration<double>(TClock::now() - From).count();
}

// CPU time of this thread (user and system): on a shared machine it varies
// less than the wall clock, as time spent waiting for a core is left out.
double CpuSeconds()
{
    timespec ts {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Count empty files "f<i>" in Folder; their paths.
QList<QByteArray> MakeFiles(const QString &Folder, int Count)
{
    QDir().mkpath(Folder);
    QList<QByteArray> paths;
    paths.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        QByteArray path = QFile::encodeName(Folder + QStringLiteral("/f") + QString::number(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        paths.append(std::move(path));
    }
    return paths;
}

std::unique_ptr<TBatchList> ListFiles(const QList<QByteArray> &Paths)
{
    auto list = std::make_unique<TBatchList>();
    for (const QByteArray &path : Paths) {
        auto *item = new TRenInfo(QFile::decodeName(path), true);
        list->Add(item);
        Analyze(*item);
    }
    return list;
}

// Turns perf's recording on and off around one phase (see the top).
void PerfControl(const char *Phase, bool On)
{
    const char *ctl = std::getenv("NIMBREL_PERF_CTL");
    const char *wanted = std::getenv("NIMBREL_PERF_PHASE");
    if (!ctl || (wanted && std::strcmp(wanted, Phase) != 0))
        return;
    const int fd = ::open(ctl, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    const char *command = On ? "enable\n" : "disable\n";
    if (::write(fd, command, std::strlen(command)) < 0)
        std::printf("perf control failed\n");
    ::close(fd);
    if (const char *ack = std::getenv("NIMBREL_PERF_ACK")) {
        const int afd = ::open(ack, O_RDONLY | O_CLOEXEC);
        char buffer[8];
        if (afd >= 0) {
            if (::read(afd, buffer, sizeof buffer) < 0)
                std::printf("perf acknowledgement failed\n");
            ::close(afd);
        }
    }
}

struct TFigures
{
    double Batch = 0, BatchFloor = 0, Preview = 0, PreviewFloor = 0;  // wall clock
    double BatchCpu = 0, BatchFloorCpu = 0, PreviewCpu = 0, PreviewFloorCpu = 0;
    bool Ok = true;
};

TFigures MeasureOnce(const QString &Root, int Count)
{
    TFigures f;

    // The real batch.
    {
        const QList<QByteArray> ours = MakeFiles(Root + QStringLiteral("/ours"), Count);
        const QList<QByteArray> floorFrom = MakeFiles(Root + QStringLiteral("/floor"), Count);
        QList<QByteArray> floorTo;
        floorTo.reserve(Count);
        for (const QByteArray &from : floorFrom) {
            QByteArray to = from;
            to[to.lastIndexOf('/') + 1] = 'g';
            floorTo.append(to);
        }
        std::unique_ptr<TBatchList> list = ListFiles(ours);
        TBatchMethodReplace replace;
        replace.Replace = QStringLiteral("f");
        replace.ReplaceWith = QStringLiteral("g");
        TBatchRunner runner;
        runner.Items = list.get();
        runner.Methods = {&replace};
        runner.UndoFolder = Root + QStringLiteral("/undo");
        QDir().mkpath(runner.UndoFolder);

        PerfControl("batch", true);
        auto start = TClock::now();
        double cpu = CpuSeconds();
        runner.Run(false);
        f.Batch = Seconds(start);
        f.BatchCpu = CpuSeconds() - cpu;
        PerfControl("batch", false);
        if (runner.SuccessCount != Count || runner.ErrorCount != 0) {
            std::printf("  real batch: %d renamed, %d failed\n", runner.SuccessCount, runner.ErrorCount);
            f.Ok = false;
        }

        start = TClock::now();
        cpu = CpuSeconds();
        struct stat st;
        for (int i = 0; i < Count; ++i) {
            if (::fstatat(AT_FDCWD, floorTo.at(i).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                || ::renameat2(
                       AT_FDCWD, floorFrom.at(i).constData(), AT_FDCWD, floorTo.at(i).constData(), RENAME_NOREPLACE)
                    != 0) {
                f.Ok = false;
                break;
            }
        }
        f.BatchFloor = Seconds(start);
        f.BatchFloorCpu = CpuSeconds() - cpu;
    }

    // The preview: the renamed files, listed again.
    {
        QList<QByteArray> paths;
        paths.reserve(Count);
        for (int i = 0; i < Count; ++i)
            paths.append(QFile::encodeName(Root + QStringLiteral("/ours/g") + QString::number(i)));
        std::unique_ptr<TBatchList> list = ListFiles(paths);
        TBatchMethodNewName pattern;
        pattern.Mask = QStringLiteral("<Name>_<Ext>_<Inc Nr:5>_<Date Modified:yyyy>");
        TBatchRunner runner;
        runner.Items = list.get();
        runner.Methods = {&pattern};
        Config().RenameIncNrSkipUnchecked = std::getenv("NIMBREL_BENCH_SKIP_UNCHECKED") != nullptr;

        PerfControl("preview", true);
        auto start = TClock::now();
        double cpu = CpuSeconds();
        runner.Run(true);
        f.Preview = Seconds(start);
        f.PreviewCpu = CpuSeconds() - cpu;
        PerfControl("preview", false);
        Config().RenameIncNrSkipUnchecked = false;
        if (runner.SuccessCount != Count) {
            std::printf("  preview: %d of %d passed\n", runner.SuccessCount, Count);
            f.Ok = false;
        }

        start = TClock::now();
        cpu = CpuSeconds();
        struct stat st;
        for (int i = 0; i < Count; ++i)
            if (::fstatat(AT_FDCWD, paths.at(i).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                f.Ok = false;
        f.PreviewFloor = Seconds(start);
        f.PreviewFloorCpu = CpuSeconds() - cpu;
    }
    return f;
}

void Print(int Count, const TFigures &F, const char *What)
{
    std::printf("%d files (%s):\n", Count, What);
    const auto ratio = [](double Floor, double Ours) { return Ours > 0 ? Floor / Ours : 0.0; };
    std::printf("  real batch %.3f s, floor %.3f s, ratio %.2f (CPU %.3f s, floor %.3f s, ratio %.2f)\n", F.Batch,
        F.BatchFloor, ratio(F.BatchFloor, F.Batch), F.BatchCpu, F.BatchFloorCpu, ratio(F.BatchFloorCpu, F.BatchCpu));
    std::printf("  preview    %.3f s, floor %.3f s, ratio %.2f (CPU %.3f s, floor %.3f s, ratio %.2f)\n", F.Preview,
        F.PreviewFloor, ratio(F.PreviewFloor, F.Preview), F.PreviewCpu, F.PreviewFloorCpu,
        ratio(F.PreviewFloorCpu, F.PreviewCpu));
    std::fflush(stdout);
}

QString MakeRoot()
{
    QByteArray templ("/dev/shm/nimbrel-batch-XXXXXX");
    if (!::mkdtemp(templ.data()))
        return QString();
    return QFile::decodeName(templ);
}

// Median of Repeats runs, each in a fresh folder.
bool RunMedian(int Count, int Repeats)
{
    std::vector<TFigures> runs;
    for (int r = 0; r < Repeats; ++r) {
        const QString root = MakeRoot();
        if (root.isEmpty())
            return false;
        runs.push_back(MeasureOnce(root, Count));
        QDir(root).removeRecursively();
        Print(Count, runs.back(), "one run");
        if (!runs.back().Ok)
            return false;
    }
    const auto median = [&](double TFigures::*Field) {
        std::vector<double> v;
        for (const TFigures &f : runs)
            v.push_back(f.*Field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // The ratios' medians, each ratio taken within its own run.
    std::vector<double> batch, preview, batchCpu, previewCpu;
    for (const TFigures &f : runs) {
        batch.push_back(f.BatchFloor / f.Batch);
        preview.push_back(f.PreviewFloor / f.Preview);
        batchCpu.push_back(f.BatchFloorCpu / f.BatchCpu);
        previewCpu.push_back(f.PreviewFloorCpu / f.PreviewCpu);
    }
    for (std::vector<double> *v : {&batch, &preview, &batchCpu, &previewCpu})
        std::sort(v->begin(), v->end());
    const size_t mid = size_t(Repeats) / 2;
    std::printf("%d files, median of %d: real batch %.3f s (ratio %.2f, CPU ratio %.2f), preview %.3f s (ratio %.2f, "
                "CPU ratio %.2f)\n",
        Count, Repeats, median(&TFigures::Batch), batch[mid], batchCpu[mid], median(&TFigures::Preview), preview[mid],
        previewCpu[mid]);
    std::fflush(stdout);
    return true;
}

// One run in a child process, stopped after LimitSeconds.
bool RunLimited(int Count, int LimitSeconds)
{
    const QString root = MakeRoot();
    if (root.isEmpty())
        return false;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const TFigures f = MeasureOnce(root, Count);
        Print(Count, f, "once");
        ::_exit(f.Ok ? 0 : 1);
    }
    const auto start = TClock::now();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (Seconds(start) > LimitSeconds) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            std::printf(
                "%d files: not finished in %d s (making the files and listing them included)\n", Count, LimitSeconds);
            QDir(root).removeRecursively();
            return false;
        }
        ::usleep(100 * 1000);
    }
    QDir(root).removeRecursively();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One collision case: a test run over Count files where item i gets the
// name "same" or, with Pairs, "same<i / 2>", under Rule.
double CollisionRun(const QString &Root, int Count, TNameCollisionRule &Rule, bool Pairs, QString &Last)
{
    std::unique_ptr<TBatchList> list = ListFiles(MakeFiles(Root, Count));
    TMapNameMethod names;
    for (int i = 0; i < Count; ++i)
        names.NewNames.insert(QStringLiteral("f") + QString::number(i),
            Pairs ? QStringLiteral("same") + QString::number(i / 2) : QStringLiteral("same"));
    TBatchRunner runner;
    runner.Items = list.get();
    runner.Methods = {&names};
    runner.CollisionRule = &Rule;
    PerfControl("collisions", true);
    const double cpu = CpuSeconds();
    runner.Run(true);
    const double used = CpuSeconds() - cpu;
    PerfControl("collisions", false);
    Last = list->GetItem(Count - 1)->NewName() + QStringLiteral(" ") + QString::number(runner.ErrorCount);
    return used;
}

bool RunCollisions(int Count, int Only)
{
    TNameCollisionRuleAppendNumber number;
    TNameCollisionRuleAppendPattern appendPattern;
    appendPattern.Pattern = QStringLiteral("<Inc Nr:5>");
    const struct
    {
        const char *Name;
        TNameCollisionRule *Rule;
        bool Pairs;
    } cases[] = {
        {"one name, append number", &number, false},
        {"one name, append pattern", &appendPattern, false},
        {"pairs, append number", &number, true},
    };
    for (const auto &c : cases) {
        if (Only > 0 && &c - cases != Only - 1)
            continue;
        std::vector<double> times;
        QString last;
        for (int r = 0; r < 3; ++r) {
            const QString root = MakeRoot();
            if (root.isEmpty())
                return false;
            times.push_back(CollisionRun(root + QStringLiteral("/c"), Count, *c.Rule, c.Pairs, last));
            QDir(root).removeRecursively();
        }
        std::sort(times.begin(), times.end());
        std::printf("collisions %d items, %s: CPU %.3f s (median of 3; last item \"%s\")\n", Count, c.Name,
            times[1], qPrintable(last));
        std::fflush(stdout);
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (::access("/dev/shm", W_OK) != 0) {
        std::printf("skipped: no writable /dev/shm\n");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "collisions") == 0) {
        const int count = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20000;
        return RunCollisions(count, argc > 3 ? std::atoi(argv[3]) : 0) ? 0 : 1;
    }
    if (argc > 1) {
        const int count = std::max(1, std::atoi(argv[1]));
        const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
        const int limit = argc > 3 ? std::atoi(argv[3]) : 0;
        return (limit > 0 ? RunLimited(count, limit) : RunMedian(count, repeats)) ? 0 : 1;
    }
    const bool ok = RunMedian(100000, 3);
    return RunLimited(1000000, 600) && ok ? 0 : 1;
}
