// The hash tags on a large file: a sparse file of 4 GiB (NIMBREL_BENCH_HASH_MIB
// sets another size) is hashed through the MD5 and SHA-1 tags. Bytes per
// second is the speed; "rss_growth_mib" (peak resident memory added by the
// run) must stay near zero whatever the size. Run build/bench/bench_hash.

#include "core/RenInfo.h"
#include "engine/uTagParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

qint64 FileBytes()
{
    bool Ok = false;
    const qint64 Mib = qEnvironmentVariable("NIMBREL_BENCH_HASH_MIB").toLongLong(&Ok);
    return (Ok && Mib > 0 ? Mib : 4096) << 20;
}

long PeakRssKib()
{
    struct rusage Usage
    {
    };
    ::getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

void HashTag(benchmark::State &State, const char *Pattern)
{
    static int Argc = 1;
    static char Name[] = "bench_hash";
    static char *Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);

    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("big.bin"));
    const qint64 Bytes = FileBytes();
    {
        QFile F(Path);
        if (!F.open(QIODevice::WriteOnly) || !F.resize(Bytes)) {
            State.SkipWithError("cannot make the sparse file");
            return;
        }
    }
    TTagParser &Parser = TagParser();
    const QString Normalized = Parser.Normalize(QString::fromLatin1(Pattern));
    const long Before = PeakRssKib();
    for (auto _ : State) {
        // A fresh item each time: the digest is kept once computed.
        TRenInfo Item(Path, true);
        Item.SetSize(Bytes);
        QString Digest = Parser.Expand(Normalized, 0, Item);
        benchmark::DoNotOptimize(Digest);
    }
    State.SetBytesProcessed(State.iterations() * Bytes);
    State.counters["rss_growth_mib"] = double(PeakRssKib() - Before) / 1024.0;
}

void BM_Md5Tag(benchmark::State &State)
{
    HashTag(State, "<MD5>");
}
void BM_Sha1Tag(benchmark::State &State)
{
    HashTag(State, "<SHA1>");
}

}  // namespace

BENCHMARK(BM_Md5Tag)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Sha1Tag)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
