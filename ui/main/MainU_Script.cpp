// The script tools of the main window: the console of the last run's script
// log, the item list the list method's editor fills itself from, and the
// event pump that keeps the window painted while a script runs.
//
// The pump leaves user input for after the run (at most the script's time
// limit): a click could otherwise remove the items or methods the run is
// working on.

#include "engine/BatchMethod_Script_QuickJS.h"
#include "ui/dialogs/JSConsoleU.h"
#include "ui/dialogs/MethodFrameListU.h"
#include "ui/main/MainU.h"

#include <QCoreApplication>
#include <QToolButton>

void TQorvMain::SetupScriptTools()
{
    if (mniJSConsole)
        connect(mniJSConsole, &QToolButton::clicked, this, &TQorvMain::mniJSConsoleClick);
    TMethodFrameList::CurrentItems = [this]() -> const TBatchList * { return FCurrentList; };
    TBatchMethod_Script_QuickJS::SetEventPump(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void TQorvMain::ReleaseScriptTools()
{
    TMethodFrameList::CurrentItems = nullptr;
    TBatchMethod_Script_QuickJS::SetEventPump(nullptr);
}

void TQorvMain::mniJSConsoleClick()
{
    // The console reads the items' logs: not while a run changes them.
    if (FRunning)
        return;
    TfrmJSConsole Console(FCurrentList, this);
    Console.exec();
}
