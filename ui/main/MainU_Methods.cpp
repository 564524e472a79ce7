// The method container: one panel per method of the list, at most one of
// them expanded. The method bar (adding, moving, presets) builds on these.

#include "core/uConfig.h"
#include "engine/MethodList.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/main/MainU.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>

namespace {

// Storing defaults is a convenience: a settings file that cannot be written
// must not stop a delete or a load.
void SaveConfigQuietly()
{
    try {
        Config().Save();
    } catch (const std::exception &E) {
        std::fprintf(stderr, "Error\n\n%s\n", E.what());
    }
}

}  // namespace

int TQorvMain::AddMethodFrame(std::unique_ptr<TBatchMethod> Method, bool Expand)
{
    TMethodListEntry *E = FMethodList->AddMethod(std::move(Method), FMethodList->Count());
    if (Expand) {
        for (int I = 0; I < FMethodList->Count(); ++I)
            if (auto *Other = dynamic_cast<TMethodUI *>(FMethodList->Entry(I)))
                Other->SetExpanded(Other == E);
    }
    LayoutMethodFrames();
    return E->Index();
}

void TQorvMain::DeleteMethod(int Position)
{
    if (!FMethodList || Position < 0 || Position >= FMethodList->Count())
        return;
    TBatchMethod *M = FMethodList->Method(Position);
    Config().SetMethodDefaults(M->GetMethodId(), M->SaveToJSON());
    SaveConfigQuietly();
    FMethodList->Delete(Position);
    if (FMethodList->Count() > 0) {
        const int Next = qMin(Position, FMethodList->Count() - 1);
        for (int I = 0; I < FMethodList->Count(); ++I)
            if (auto *UI = dynamic_cast<TMethodUI *>(FMethodList->Entry(I)))
                UI->SetExpanded(I == Next);
    }
    LayoutMethodFrames();
}

void TQorvMain::ClearMethods()
{
    if (!FMethodList)
        return;
    if (FMethodList->Count() > 0) {
        for (TBatchMethod *M : FMethodList->Methods())
            Config().SetMethodDefaults(M->GetMethodId(), M->SaveToJSON());
        FMethodList->Clear();
        SaveConfigQuietly();
    }
    LayoutMethodFrames();
}

void TQorvMain::LayoutMethodFrames()
{
    if (!FMethodList || FUpdateCount > 0)
        return;
    lblNoMethodsFound->setVisible(FMethodList->Count() == 0);
    for (int I = 0; I < FMethodList->Count(); ++I)
        FMethodList->Entry(I)->SetIndex(I);
    FMethodList->Renumber();
}

void TQorvMain::ExpandMethodFrame(TMethodUI *UI)
{
    if (!FMethodList || FMethodList->IndexOf(UI) < 0)
        return;
    if (UI->Expanded()) {
        UI->SetExpanded(false);
    } else {
        for (int I = 0; I < FMethodList->Count(); ++I) {
            auto *Other = dynamic_cast<TMethodUI *>(FMethodList->Entry(I));
            if (Other && Other != UI)
                Other->SetExpanded(false);
        }
        UI->Expand();
        QTimer::singleShot(0, this, [this, Panel = QPointer<QFrame>(UI->Panel)] {
            if (Panel)
                pnlMethods->ensureWidgetVisible(Panel, 0, 0);
        });
    }
    LayoutMethodFrames();
}

void TQorvMain::DeleteMethodUI(TMethodUI *UI)
{
    if (!FMethodList || FRunning)
        return;
    const int P = FMethodList->IndexOf(UI);
    if (P < 0)
        return;
    DeleteMethod(P);
    RestartAutoTest();
}

void TQorvMain::MethodChange()
{
    RestartAutoTest();
}
