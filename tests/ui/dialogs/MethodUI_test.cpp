/*
 * Checks how a batch method gets its user interface and how that interface follows the list. A
 * factory chooses a frame by method id; adding a method to a list with a container then produces a
 * TMethodUI with that frame, a header and a panel. The tests act on the list and look at the
 * container, whose panels must match the list in number and order after adding, moving and
 * deleting. The last part covers lifetimes: panels freed late, and a container that dies before
 * its list.
 */
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/MethodList.h"
#include "engine/MethodRegistry.h"
#include "ui/dialogs/MethodFrameAddU.h"
#include "ui/dialogs/MethodFrameListReplaceU.h"
#include "ui/dialogs/MethodFrameListU.h"
#include "ui/dialogs/MethodFrameMoveU.h"
#include "ui/dialogs/MethodFrameNewCaseU.h"
#include "ui/dialogs/MethodFrameNewNameU.h"
#include "ui/dialogs/MethodFrameRemovePatternU.h"
#include "ui/dialogs/MethodFrameRemoveU.h"
#include "ui/dialogs/MethodFrameRenumberU.h"
#include "ui/dialogs/MethodFrameReplaceU.h"
#include "ui/dialogs/MethodFrameScriptU.h"
#include "ui/dialogs/MethodFrameSwapU.h"
#include "ui/dialogs/MethodFrameTimestampU.h"
#include "ui/dialogs/MethodFrameTrimU.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/dialogs/MethodUI.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<TBatchMethod> Make(const char *Id)
{
    return TBatchMethodPersist::CreateMethod(QString::fromLatin1(Id));
}

// As a template it gives one plain function per frame class, which the rows below can store as a
// function pointer. A null frame yields false, so a factory that returned nothing would fail the
// check too.
template <typename T> bool Is(TMethodFrame *F)
{
    return dynamic_cast<T *>(F) != nullptr;
}

}  // namespace

TEST(MethodUI, FactoryPicksTheFrameByMethodId)
{
    struct
    {
        const char *Id;
        bool (*Check)(TMethodFrame *);
    } Rows[] = {
        {"newname", Is<TMethodFrameNewName>},
        {"replace", Is<TMethodFrameReplace>},
        {"listreplace", Is<TMethodFrameListReplace>},
        {"add", Is<TMethodFrameAdd>},
        {"move", Is<TMethodFrameMove>},
        {"swap", Is<TMethodFrameSwap>},
        {"remove", Is<TMethodFrameRemove>},
        {"removepattern", Is<TMethodFrameRemovePattern>},
        {"trim", Is<TMethodFrameTrim>},
        {"newcase", Is<TMethodFrameNewCase>},
        {"renumber", Is<TMethodFrameRenumber>},
        {"list", Is<TMethodFrameList>},
        {"timestamp", Is<TMethodFrameTimestamp>},
        {"script", Is<TMethodFrameScript>},
    };
    QWidget Owner;
    for (const auto &R : Rows) {
        auto M = Make(R.Id);
        TMethodFrame *F = TMethodUI::CreateMethodFrame(M.get(), &Owner);
        EXPECT_TRUE(R.Check(F)) << R.Id;
        EXPECT_EQ(F->BoundMethod(), M.get());
        EXPECT_EQ(F->parent(), &Owner);
        // The frame is bound to M, which ends with this pass of the loop, so it goes first.
        // Deleting a child also takes it off Owner, which will not free it again.
        delete F;
    }
    // One frame row per kind of the method registry, and none besides.
    QStringList Kinds;
    // Both lists are sorted because only their contents matter; comparing lists rather than sets
    // also catches an id entered twice. The rows above take no part in this, so a new kind needs a
    // row there as well.
    for (const TMethodClassInfo &Kind : MethodKinds())
        Kinds.append(Kind.MethodId);
    QStringList Frames = TMethodUI::FrameMethodIds();
    Kinds.sort();
    Frames.sort();
    EXPECT_EQ(Frames, Kinds);
}

TEST(MethodUI, KindWithoutFrameIsRefused)
{
    auto M = std::make_unique<TBatchMethodOutputFolder>();
    try {
        TMethodUI::CreateMethodFrame(M.get(), nullptr);
        // Reached only if the call above did not throw; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no exception";
    } catch (const EUnknownMethodError &E) {
        EXPECT_STREQ(E.what(), "Unknown batch method: outputfolder");
    }
    TMethodContainer C;
    TMethodList L;
    L.Container = &C;
    // The refusal has to leave things as they were: neither an entry in the list nor a panel in
    // the container.
    EXPECT_THROW(L.AddMethod(std::make_unique<TBatchMethodOutputFolder>(), 0), EUnknownMethodError);
    EXPECT_EQ(L.Count(), 0);
    EXPECT_TRUE(C.Panels().isEmpty());
}

TEST(MethodUI, NewEntryIsCollapsedAndExpandsOnRequest)
{
    TMethodContainer C;
    TMethodList L;
    L.Container = &C;
    auto *UI = static_cast<TMethodUI *>(L.AddMethod(Make("swap"), 0));
    EXPECT_TRUE(UI->IsCollapsed());
    EXPECT_TRUE(UI->MethodFrame->isHidden());
    // -1 means that no entry is expanded.
    EXPECT_EQ(L.GetExpandedIndex(), -1);
    UI->Expand();
    EXPECT_FALSE(UI->MethodFrame->isHidden());
    EXPECT_TRUE(UI->HeaderFrame->Expanded());
    EXPECT_EQ(L.GetExpandedIndex(), 0);
}

TEST(MethodUI, ContainerOrderFollowsTheList)
{
    TMethodContainer C;
    TMethodList L;
    L.Container = &C;
    for (const char *Id : {"add", "move", "swap"})
        L.AddMethod(Make(Id), L.Count());
    // Inserted in front, giving replace, add, move, swap. The old entries shift by one, so swap
    // ends at index 3 with the title "4: Swap", without the test calling Renumber.
    auto *First = static_cast<TMethodUI *>(L.AddMethod(Make("replace"), 0));
    ASSERT_EQ(C.Panels().size(), 4);
    EXPECT_EQ(C.Panels().first(), First->Panel);
    EXPECT_EQ(First->HeaderFrame->Title(), "1: Replace");
    EXPECT_EQ(static_cast<TMethodUI *>(L.Entry(3))->HeaderFrame->Title(), "4: Swap");

    // Index 3 is the place after the move, so the first of four entries becomes the last and its
    // number goes from 1 to 4.
    L.Move(0, 3);
    EXPECT_EQ(C.Panels().last(), First->Panel);
    EXPECT_EQ(First->HeaderFrame->Title(), "4: Replace");

    // A deleted entry's panel leaves at once and is freed after the event.
    QPointer<QFrame> Panel = First->Panel;
    L.Delete(3);
    EXPECT_EQ(C.Panels().size(), 3);
    // No event loop runs in the test, so the pending deletion is carried out by hand; the QPointer
    // turns null once the panel is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Panel.isNull());
}

TEST(MethodUI, EntriesOutliveTheirContainerSafely)
{
    // Held by pointer so that it can be destroyed ahead of the list, the reverse of the usual
    // order.
    auto C = std::make_unique<TMethodContainer>();
    TMethodList L;
    L.Container = C.get();
    L.AddMethod(Make("add"), 0);
    C.reset();
    // The list would otherwise keep a dangling pointer and could follow it in Clear.
    L.Container = nullptr;
    L.Clear();  // must not touch the panels the container freed
    EXPECT_EQ(L.Count(), 0);
}
