// Tag expansion speed: new-name patterns over 100,000 items (five tags, the
// preview pattern of bench_scale, the part forms of one date).
// Items per second is the figure to watch; run build/bench/bench_tags.

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "engine/RunContext.h"
#include "engine/uTagParser.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int ItemCount = 100000;

const std::vector<std::unique_ptr<TRenInfo>> &Items()
{
    static int Argc = 1;
    static char Name[] = "bench_tags";
    static char *Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);

    static std::vector<std::unique_ptr<TRenInfo>> List = [] {
        std::vector<std::unique_ptr<TRenInfo>> Result;
        Result.reserve(ItemCount);
        // Paths only: the tags used here read the item's fields, not the disk.
        const QString Base = QDir::tempPath() + QStringLiteral("/nimbrel-bench/");
        for (int I = 0; I < ItemCount; ++I) {
            auto Item = std::make_unique<TRenInfo>(
                Base + QStringLiteral("folder%1/IMG_%2.txt").arg(I / 500).arg(I, 6, 10, QChar(u'0')), true);
            Item->SetFilesInDir(500);
            Item->SetSize(1000 + I);
            Item->SetNewModifiedDate(45000.5 + I * 0.37);
            Result.push_back(std::move(Item));
        }
        return Result;
    }();
    RunContext().StartTime = Now();
    RunContext().ItemCount = ItemCount;
    return List;
}

const QString FivePattern = QStringLiteral("<Name>_<Date:yyyymmdd>_<Num Files:4>_<Folder Name>.<Ext>");

void BM_ExpandFiveTags(benchmark::State &State)
{
    const auto &List = Items();
    TTagParser &Parser = TagParser();
    const QString Pattern = Parser.Normalize(FivePattern);
    for (auto _ : State) {
        for (int I = 0; I < ItemCount; ++I) {
            QString Name = Parser.Expand(Pattern, I, *List[size_t(I)]);
            benchmark::DoNotOptimize(Name);
        }
    }
    State.SetItemsProcessed(State.iterations() * ItemCount);
}
BENCHMARK(BM_ExpandFiveTags)->Unit(benchmark::kMillisecond);

// The same with the split pattern held by the caller.
void BM_ExpandFiveTagsPrepared(benchmark::State &State)
{
    const auto &List = Items();
    TTagParser &Parser = TagParser();
    const TTagPattern Pattern = Parser.Prepare(Parser.Normalize(FivePattern));
    for (auto _ : State) {
        for (int I = 0; I < ItemCount; ++I) {
            QString Name = Parser.Expand(Pattern, I, *List[size_t(I)]);
            benchmark::DoNotOptimize(Name);
        }
    }
    State.SetItemsProcessed(State.iterations() * ItemCount);
}
BENCHMARK(BM_ExpandFiveTagsPrepared)->Unit(benchmark::kMillisecond);

// The preview's pattern of bench_scale, and the part forms of one date.
void ExpandPattern(benchmark::State &State, const QString &Text)
{
    const auto &List = Items();
    TTagParser &Parser = TagParser();
    const TTagPattern Pattern = Parser.Prepare(Parser.Normalize(Text));
    for (auto _ : State) {
        for (int I = 0; I < ItemCount; ++I) {
            QString Name = Parser.Expand(Pattern, I, *List[size_t(I)]);
            benchmark::DoNotOptimize(Name);
        }
    }
    State.SetItemsProcessed(State.iterations() * ItemCount);
}
BENCHMARK_CAPTURE(ExpandPattern, Preview, QStringLiteral("<Name>_<Ext>_<Inc Nr:5>_<Date Modified:yyyy>"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExpandPattern, DateParts,
    QStringLiteral("<Year Modified>-<Month Modified>-<Day Modified>_<Hour Modified><Min Modified><Sec Modified>"))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
