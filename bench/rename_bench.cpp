// Renaming empty files on a tmpfs: the batch's file-operation path against
// a plain loop of renameat2 calls, in the same run; and the same path with
// each pair recorded for undo as a real batch does, against the path alone;
// and the undo record alone, per pair.
//
//   bench_rename                              10,000 files
//   NIMBREL_BENCH_FILES=100000 bench_rename   any other count

#include "core/StuffFileOps.h"
#include "engine/Undo.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Times renames and undo recording over files it makes itself, on the steady clock. A benchmark's
// count comes from FileCount through Arg, which runs at static initialisation, so the environment
// variable must be set before the program starts. Each iteration works in a fresh temporary folder
// and times its own sections, passing the result to SetIterationTime, so setup stays out of the
// reported figure. Both rename benchmarks build their trees with MakeFiles, while the record-only
// one works on path strings alone.
int FileCount()
{
    const char *Env = std::getenv("NIMBREL_BENCH_FILES");
    // atoi gives 0 for text that is not a number, so "abc", "0" and "-5" all end up at the
    // default.
    const int N = Env ? std::atoi(Env) : 0;
    return N > 0 ? N : 10000;
}

QStringList MakeFiles(const QString &Folder, const QString &Prefix, int Count)
{
    QDir().mkpath(Folder);
    QStringList Paths;
    Paths.reserve(Count);
    for (int I = 0; I < Count; ++I) {
        const QString P = Folder + "/" + Prefix + QString::number(I);
        const int Fd = ::open(QFile::encodeName(P).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (Fd >= 0)
            ::close(Fd);
        Paths << P;
    }
    return Paths;
}

double Seconds(std::chrono::steady_clock::time_point From)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

// The thread's own CPU time: on a loaded machine it leaves out the time
// other processes had the core.
double CpuSeconds()
{
    timespec T {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the upper of
// the two middle values: {1, 2, 3, 4} picks index 2, which is 3.
double Median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

void BM_RenameEmptyFiles(benchmark::State &State)
{
    const int Count = int(State.range(0));
    if (::access("/dev/shm", W_OK) != 0) {
        State.SkipWithError("no writable /dev/shm");
        return;
    }
    // Overwritten in each iteration, not summed, so the counters and the printed line show the
    // last iteration.
    double PerformRate = 0, RawRate = 0;
    for (auto _ : State) {
        QTemporaryDir Dir(QStringLiteral("/dev/shm/nimbrel-bench-XXXXXX"));
        const QStringList Ours = MakeFiles(Dir.path() + "/ours", "f", Count);
        const QStringList Raw = MakeFiles(Dir.path() + "/raw", "f", Count);
        // Encoded and joined before the clock starts, so the raw loop pays for little beyond the
        // system calls, while the other loop includes building its target names.
        QList<QByteArray> RawFrom, RawTo;
        for (int I = 0; I < Count; ++I) {
            RawFrom << QFile::encodeName(Raw.at(I));
            RawTo << QFile::encodeName(Dir.path() + "/raw/g" + QString::number(I));
        }

        auto Start = std::chrono::steady_clock::now();
        for (int I = 0; I < Count; ++I) {
            const QString &From = Ours.at(I);
            // Keeps the folder with its slash and swaps the name: ".../ours/f7" with I = 7 becomes
            // ".../ours/g7".
            if (!PerformFileOperation(bmRename, From, From.left(From.lastIndexOf('/') + 1) + "g"
                                                          + QString::number(I)))
                State.SkipWithError("a rename failed");
        }
        const double OursSecs = Seconds(Start);

        Start = std::chrono::steady_clock::now();
        for (int I = 0; I < Count; ++I)
            if (::renameat2(AT_FDCWD, RawFrom.at(I).constData(), AT_FDCWD, RawTo.at(I).constData(),
                            RENAME_NOREPLACE) != 0)
                State.SkipWithError("a renameat2 failed");
        const double RawSecs = Seconds(Start);

        // Only the PerformFileOperation loop counts as the benchmark's time; the raw loop shows up
        // in the counters alone.
        State.SetIterationTime(OursSecs);
        PerformRate = Count / OursSecs;
        RawRate = Count / RawSecs;
    }
    State.counters["perform_files_per_s"] = PerformRate;
    State.counters["renameat2_files_per_s"] = RawRate;
    // Above 1 means the raw calls are faster: 500,000 against 250,000 files/s gives 2.
    State.counters["raw_over_perform"] = PerformRate > 0 ? RawRate / PerformRate : 0;
    std::printf("%d files: PerformFileOperation %.0f files/s, renameat2 %.0f files/s, ratio %.2f\n", Count,
                PerformRate, RawRate, PerformRate > 0 ? RawRate / PerformRate : 0.0);
}

BENCHMARK(BM_RenameEmptyFiles)->Arg(FileCount())->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The undo record's share of a real batch: rename + record against rename.
// On a shared machine the load changes from one iteration to the next: each
// iteration gives its own ratio (the two loops take turns to go first), and
// the median of those is the figure.
void BM_RenameWithUndoRecord(benchmark::State &State)
{
    const int Count = int(State.range(0));
    if (::access("/dev/shm", W_OK) != 0) {
        State.SkipWithError("no writable /dev/shm");
        return;
    }
    double PlainSecs = 0, RecordedSecs = 0;
    std::vector<double> Costs, CpuCosts, PerPair;
    for (auto _ : State) {
        QTemporaryDir Dir(QStringLiteral("/dev/shm/nimbrel-bench-XXXXXX"));
        const QStringList Plain = MakeFiles(Dir.path() + "/plain", "f", Count);
        const QStringList Recorded = MakeFiles(Dir.path() + "/recorded", "f", Count);
        // Both sides build their targets through this, so the string work is in both times and
        // drops out of the difference.
        const auto Target = [](const QString &From, int I) {
            return From.left(From.lastIndexOf('/') + 1) + "g" + QString::number(I);
        };
        // Both lambdas leave their CPU time here, so it must be copied out before the other one
        // runs.
        double Cpu = 0;
        const auto RunPlain = [&] {
            const double Cpu0 = CpuSeconds();
            const auto Start = std::chrono::steady_clock::now();
            for (int I = 0; I < Count; ++I)
                if (!PerformFileOperation(bmRename, Plain.at(I), Target(Plain.at(I), I)))
                    State.SkipWithError("a rename failed");
            Cpu = CpuSeconds() - Cpu0;
            return Seconds(Start);
        };
        const auto RunRecorded = [&] {
            const double Cpu0 = CpuSeconds();
            const auto Start = std::chrono::steady_clock::now();
            // Built inside the timed section, so setting up the record counts towards its cost;
            // its destructor runs after the time is taken.
            TUndoList Undo;
            Undo.ReserveFile(Dir.path() + "/undo");
            for (int I = 0; I < Count; ++I) {
                const QString To = Target(Recorded.at(I), I);
                if (!PerformFileOperation(bmRename, Recorded.at(I), To))
                    State.SkipWithError("a rename failed");
                Undo.Record(Recorded.at(I), To);
            }
            // Flushed before the clocks are read, so finishing the record is part of the measured
            // cost.
            Undo.Flush();
            Cpu = CpuSeconds() - Cpu0;
            return Seconds(Start);
        };
        double P = 0, R = 0, PCpu = 0, RCpu = 0;
        // Costs grows by one per iteration, so its size is the iteration's index: even ones run
        // the plain loop first, odd ones the recorded loop.
        if (Costs.size() % 2 == 0) {
            P = RunPlain();
            PCpu = Cpu;
            R = RunRecorded();
            RCpu = Cpu;
        } else {
            R = RunRecorded();
            RCpu = Cpu;
            P = RunPlain();
            PCpu = Cpu;
        }
        CpuCosts.push_back((RCpu - PCpu) / PCpu * 100);
        State.SetIterationTime(R);
        PlainSecs += P;
        RecordedSecs += R;
        // With P = 0.100 s and R = 0.125 s this is 25 %, and for 10,000 files the line below gives
        // 2.5 us per pair. Noise can make R smaller than P, and the cost then comes out negative.
        Costs.push_back((R - P) / P * 100);
        PerPair.push_back((R - P) * 1e6 / Count);
    }
    const double Cost = Median(Costs);
    State.counters["undo_cost_percent"] = Cost;
    State.counters["undo_cost_cpu_percent"] = Median(CpuCosts);
    State.counters["undo_us_per_pair"] = Median(PerPair);
    // The two millisecond figures are means over the iterations but the costs are medians, so the
    // percentage need not match their quotient.
    std::printf("%d files: rename %.1f ms, rename + undo record %.1f ms, undo record costs %.1f %%, %.2f us per pair "
                "(medians of %zu; in CPU time %.1f %%)\n",
                Count, PlainSecs * 1000 / State.iterations(), RecordedSecs * 1000 / State.iterations(), Cost,
                Median(PerPair), Costs.size(), Median(CpuCosts));
}

// An odd number of iterations gives Median a true middle value.
BENCHMARK(BM_RenameWithUndoRecord)->Arg(FileCount())->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The undo record alone, without renames: the journal line per pair and the
// finished record at the end, each per pair.
void BM_UndoRecordOnly(benchmark::State &State)
{
    const int Count = int(State.range(0));
    if (::access("/dev/shm", W_OK) != 0) {
        State.SkipWithError("no writable /dev/shm");
        return;
    }
    QStringList From, To;
    for (int I = 0; I < Count; ++I) {
        // Same length as the paths the recorded run above uses, since mkdtemp-style names also end
        // in six characters, so the recorded strings are of like size.
        From << QStringLiteral("/dev/shm/nimbrel-bench-abcdef/recorded/f") + QString::number(I);
        To << QStringLiteral("/dev/shm/nimbrel-bench-abcdef/recorded/g") + QString::number(I);
    }
    double RecordSecs = 0, FlushSecs = 0;
    std::vector<double> RecordCpu, FlushCpu;
    for (auto _ : State) {
        QTemporaryDir Dir(QStringLiteral("/dev/shm/nimbrel-bench-XXXXXX"));
        const double Cpu0 = CpuSeconds();
        auto Start = std::chrono::steady_clock::now();
        TUndoList Undo;
        Undo.ReserveFile(Dir.path() + "/undo");
        for (int I = 0; I < Count; ++I)
            Undo.Record(From.at(I), To.at(I));
        const double R = Seconds(Start);
        // Ends the recording's CPU span and starts that of the flush.
        const double Cpu1 = CpuSeconds();
        Start = std::chrono::steady_clock::now();
        Undo.Flush();
        const double F = Seconds(Start);
        RecordCpu.push_back((Cpu1 - Cpu0) * 1e6 / Count);
        FlushCpu.push_back((CpuSeconds() - Cpu1) * 1e6 / Count);
        State.SetIterationTime(R + F);
        RecordSecs += R;
        FlushSecs += F;
    }
    // Pairs over all iterations, for example 10,000 * 5 = 50,000, which turns the summed seconds
    // into means.
    const double Pairs = double(Count) * double(State.iterations());
    std::printf("%d pairs: recording %.2f us per pair, finished record %.2f us per pair (medians in CPU time: "
                "%.2f and %.2f us)\n",
                Count, RecordSecs * 1e6 / Pairs, FlushSecs * 1e6 / Pairs, Median(RecordCpu), Median(FlushCpu));
}

BENCHMARK(BM_UndoRecordOnly)->Arg(FileCount())->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
