#pragma once

// The JavaScript run-time of the script method: runs a prelude that models
// the items and an "app" object, the pre-script, the user's item function
// and a loop calling it for every item, in one QuickJS context. Scripts
// reach the items only through six native functions.
//
// Scripts come in method-set files anyone can send and the preview runs
// them at once, so a run is boxed in: no std or os module, a time limit
// checked by the engine's interrupt handler, a memory limit, a stack limit,
// and capped logs. Whatever the script does, the run ends with LastError
// set or empty, never with a crash or a hang.
//
// The run state is process-wide: one run at a time, on the calling thread;
// LastError, LastStack and the script log outlive the run for the console.

#include "engine/BatchMethod.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstddef>
#include <functional>

class TBatchMethod_Script_QuickJS
{
public:
    // Limits of one run.
    static constexpr std::size_t MemoryLimit = std::size_t(256) << 20;  // bytes the engine may allocate
    static constexpr std::size_t MemoryPerItem = 1024;  // and more for each item's proxy
    static constexpr std::size_t StackLimit = std::size_t(1) << 20;  // bytes of C stack the engine may use
    static constexpr int MaxLogLines = 10000;  // lines of the script log per run
    static constexpr int MaxItemLogChars = 100000;  // characters of one item's log per run
    static constexpr int MaxLogLineChars = 100000;  // characters of one logged line

    // Milliseconds a run over ItemCount items may take: 10 per item over 3000.
    static qint64 TimeLimitFor(qsizetype ItemCount) { return qint64(ItemCount) * 10 + 3000; }
    static std::size_t MemoryLimitFor(qsizetype ItemCount)
    {
        return MemoryLimit + std::size_t(ItemCount) * MemoryPerItem;
    }

    // Filled by the creator before Execute; Items are not owned.
    TRenInfoList Items;
    QString PreScript;
    QString Script;
    TApplyTo ApplyTo = TApplyTo::Name;

    // Runs the four texts over Items; afterwards LastError tells whether it failed.
    void Execute();

    // Text of the first error of the last run, empty when it succeeded.
    static const QString &LastError();
    // The JavaScript stack of that error.
    static const QString &LastStack();
    // Every line the last run logged.
    static const QStringList &ScriptLog();

    // Called every PumpInterval milliseconds while a script runs, so that a
    // window stays painted and its timers run; null: none. The pump must not
    // start another run (a nested call is not pumped again).
    static constexpr qint64 PumpInterval = 50;
    static void SetEventPump(std::function<void()> Pump);
    // A run is under way (Execute does nothing then: the run state is shared).
    static bool Running();

    // The source texts of a run: the items and the app object, the user's
    // body wrapped in a function (its closing brace on a line of its own, so
    // a last line comment cannot hide it), the loop over the items.
    static QString BuildPrelude(qsizetype ItemCount);
    static QString BuildItemFunction(const QString &Script);
    static QString BuildMainLoop(TApplyTo ApplyTo);
};

// The folder a script's "newpath" names, as the runner expects new folders:
// absolute (a relative one counts from Base, the item's folder), without
// "." or ".." parts, doubled separators or control characters, with one
// trailing '/'.
QString ScriptNewPath(const QString &Value, const QString &Base);
