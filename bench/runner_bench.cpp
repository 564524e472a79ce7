// Test runs of the batch runner over large lists: a pattern, a replace and a
// case change, as the preview runs them after every edit. The items need not
// exist on disk for a test run; they lie in a folder that does not exist.
//
//   bench_runner                       25,000 and 100,000 items
//   bench_runner --benchmark_filter=/100000

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "engine/BatchMethod_NewCase.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/BatchRunner.h"
#include "engine/Batchmethod_Replace.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

std::unique_ptr<TBatchList> MakeList(int Count)
{
    auto list = std::make_unique<TBatchList>();
    for (int i = 0; i < Count; ++i) {
        // 100 folders, so the per-folder caches see more than one key.
        const QString path = QStringLiteral("/nonexistent-nimbrel-bench/folder%1/Holiday photo %2.jpg")
                                 .arg(i % 100, 3, 10, QChar(u'0'))
                                 .arg(i, 6, 10, QChar(u'0'));
        list->Add(new TRenInfo(path, true));
    }
    return list;
}

void BM_TestRun(benchmark::State &State)
{
    const int count = int(State.range(0));
    const std::unique_ptr<TBatchList> list = MakeList(count);

    TBatchMethodNewName pattern;
    pattern.Mask = QStringLiteral("img_<Name>_<Inc Nr:5>");
    TBatchMethodReplace replace;
    replace.Replace = QStringLiteral("img");
    replace.ReplaceWith = QStringLiteral("pic");
    TBatchMethodNewCase upper;
    upper.NewCaseType = TNewCaseType::Upper;

    TBatchRunner runner;
    runner.Items = list.get();
    runner.Methods = {&pattern, &replace, &upper};

    for (auto _ : State) {
        runner.Run(true);
        benchmark::DoNotOptimize(runner.SuccessCount);
    }
    if (runner.SuccessCount != count)
        State.SkipWithError("not every item passed");
    State.SetItemsProcessed(State.iterations() * count);
    State.counters["last_run_ms"] = runner.ElapsedMs;
}

BENCHMARK(BM_TestRun)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
