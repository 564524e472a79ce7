// The script method over large lists, as the preview runs it after every
// edit: the default script and an upper-casing one, against the built-in
// case change doing the same upper-casing natively in the same run (the
// floor). Prints the time per item and the ratio to the floor.
//
//   bench_script                                   10,000 and 100,000 items
//   bench_script --benchmark_filter=/100000

#include "core/RenInfo.h"
#include "engine/BatchMethod_NewCase.h"
#include "engine/BatchMethod_Script.h"
#include "engine/BatchMethod_Script_QuickJS.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Owned keeps the items alive while List carries the raw pointers that Apply takes. Holding each
// item by unique_ptr keeps its address fixed when the vector grows, so pointers already in List
// stay valid.
struct TItems
{
    std::vector<std::unique_ptr<TRenInfo>> Owned;
    TRenInfoList List;

    explicit TItems(int Count)
    {
        for (int i = 0; i < Count; ++i) {
            // The full index keeps every path distinct, while the folder number wraps at 100: item
            // 1234 becomes folder034/Holiday photo 001234.jpg.
            const QString path = QStringLiteral("/nonexistent-nimbrel-bench/folder%1/Holiday photo %2.jpg")
                                     .arg(i % 100, 3, 10, QChar(u'0'))
                                     .arg(i, 6, 10, QChar(u'0'));
            Owned.push_back(std::make_unique<TRenInfo>(path, true));
            List.append(Owned.back().get());
        }
    }
    // Puts the new name back to the original and clears the error state, so that each timed pass
    // starts from the same input and not from the previous result.
    void Reset()
    {
        for (TRenInfo *item : List) {
            item->SetNewName(item->Name() + item->Extension());
            item->SetErrorCode(scOk);
        }
    }
};

double Seconds(std::chrono::steady_clock::time_point From)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}

void RunScript(benchmark::State &State, const QString &Script, const char *Label)
{
    const int count = int(State.range(0));
    TItems items(count);
    TBatchMethodScript script;
    script.Script = Script;
    TBatchMethodNewCase upper;
    upper.NewCaseType = TNewCaseType::Upper;

    // Declared outside the loop because the figures after it use the last iteration's times, not
    // an average.
    double scriptSecs = 0, floorSecs = 0;
    for (auto _ : State) {
        items.Reset();
        auto start = std::chrono::steady_clock::now();
        upper.Apply(items.List, true);
        floorSecs = Seconds(start);

        // The native pass has just written new names; the reset comes before the clock starts, so
        // its cost is not counted.
        items.Reset();
        start = std::chrono::steady_clock::now();
        script.Apply(items.List, true);
        scriptSecs = Seconds(start);
        if (!TBatchMethod_Script_QuickJS::LastError().isEmpty())
            State.SkipWithError("the script failed");
        // Only the script's time is reported; the native pass and both resets stay out of it.
        State.SetIterationTime(scriptSecs);
    }
    // For example, 0.5 s over 100,000 items gives 5 us per item.
    const double perItemUs = scriptSecs * 1e6 / count;
    State.counters["us_per_item"] = perItemUs;
    // A native time of zero gives a ratio of 0 instead of a division by zero.
    State.counters["ratio_to_native"] = floorSecs > 0 ? scriptSecs / floorSecs : 0;
    std::printf("%s, %d items: script %.3f s (%.2f us/item), native upper-case %.3f s, ratio %.1f\n", Label, count,
        scriptSecs, perItemUs, floorSecs, floorSecs > 0 ? scriptSecs / floorSecs : 0.0);
}

void BM_DefaultScript(benchmark::State &State)
{
    // Returns a property unchanged, so this mostly measures the cost of calling the script per
    // item.
    RunScript(State, QStringLiteral("return item.newBasename;"), "default script");
}

void BM_UpperCaseScript(benchmark::State &State)
{
    RunScript(State, QStringLiteral("return item.name.toUpperCase();"), "upper-casing script");
}

// UseManualTime makes the library take the value given to SetIterationTime.
BENCHMARK(BM_DefaultScript)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpperCaseScript)->Arg(10000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
