/*
 * Checks the header strip of a method entry: its title, hint and italics, its colours, and what
 * clicks on it do. The fixture ties a TMethodList to a TMethodContainer, builds methods from JSON,
 * and reads the results back through the HeaderFrame of the entry. Titles depend on three things
 * together: the position in the list, how many frames of the same class exist, and the description
 * mode in the shared Config(). Tests of the summary therefore set the mode, fill the list, call
 * Renumber and only then compare.
 */
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/MethodList.h"
#include "ui/dialogs/MethodFrameListReplaceU.h"
#include "ui/dialogs/MethodFrameReplaceU.h"
#include "ui/dialogs/MethodFrameSwapU.h"
#include "ui/dialogs/MethodHeaderFrameU.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/helpers/GuiHelper.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <gtest/gtest.h>

using json = nlohmann::ordered_json;

namespace {

class MethodHeader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The mode a test assigns lives in the shared configuration and would outlast it, so
        // defaults are set both before and after each test.
        Config().SetDefaults();
        List.Container = &Container;
    }
    void TearDown() override { Config().SetDefaults(); }
    TMethodUI *Add(const char *Id, const json &In)
    {
        auto M = TBatchMethodPersist::CreateMethod(QString::fromLatin1(Id));
        M->LoadFromJSON(In);
        // The cast is unchecked: it relies on a list with a Container creating its entries as
        // TMethodUI. Count() as the index appends, so entries keep the order of the Add calls.
        return static_cast<TMethodUI *>(List.AddMethod(std::move(M), List.Count()));
    }
    QString Title(int I) { return static_cast<TMethodUI *>(List.Entry(I))->HeaderFrame->Title(); }
    QString Hint(int I) { return static_cast<TMethodUI *>(List.Entry(I))->HeaderFrame->Hint(); }
    // Declared before List, so it is destroyed after it, and the list's entries go while their
    // container still exists.
    TMethodContainer Container;
    TMethodList List;
};

}  // namespace

TEST_F(MethodHeader, SummaryFollowsTheDescriptionSetting)
{
    // In automatic mode the summary serves to tell entries of one kind apart: one Replace stays
    // "1: Replace", two become "1: Replace: abc". The other two modes ignore the count, which is
    // why mdAlways is tried with one entry and mdNever with two.
    struct TCase
    {
        TMethodDescriptionMode Mode;
        int Replaces;  // Replace methods in the list
        QString First;  // title of the first one
        QString FirstHint;
    } Cases[] = {
        {mdAuto, 1, "1: Replace", ""},
        {mdAuto, 2, "1: Replace: abc", "abc"},
        {mdAlways, 1, "1: Replace: abc", "abc"},
        {mdNever, 2, "1: Replace", ""},
    };
    for (const TCase &C : Cases) {
        // Entries of the previous row would otherwise add to the count that automatic mode looks
        // at.
        List.Clear();
        Config().MainMethodDescription = C.Mode;
        for (int I = 0; I < C.Replaces; ++I)
            Add("replace", {{"replace", "abc"}});
        List.Renumber();
        EXPECT_EQ(Title(0), C.First) << int(C.Mode) << " " << C.Replaces;
        EXPECT_EQ(Hint(0), C.FirstHint) << int(C.Mode) << " " << C.Replaces;
        // Only the number may differ between the two entries, so "1: Replace: abc" must read "2:
        // Replace: abc". The copy is needed because QString::replace changes its object and C is
        // const.
        if (C.Replaces == 2)
            EXPECT_EQ(Title(1), QString(C.First).replace("1:", "2:"));
    }
}

TEST_F(MethodHeader, DescriptionShowsUnderEveryMode)
{
    for (TMethodDescriptionMode Mode : {mdAuto, mdAlways, mdNever}) {
        List.Clear();
        Config().MainMethodDescription = Mode;
        // A description the user wrote takes the place of the summary: "abc" must not appear, and
        // neither mdNever nor a lone entry in automatic mode hides the text.
        Add("replace", {{"replace", "abc"}, {"description", "Fix dashes"}});
        List.Renumber();
        EXPECT_EQ(Title(0), "1: Replace: Fix dashes");
        EXPECT_EQ(Hint(0), "Fix dashes");
    }
}

TEST_F(MethodHeader, FramesWithoutSummaryAddNothing)
{
    // The mode that would show a summary if there were one, so a bare title can only come from the
    // kind of frame.
    Config().MainMethodDescription = mdAlways;
    Add("listreplace", {{"replace", {"a"}}, {"replacewith", {"b"}}});
    Add("listreplace", {{"replace", {"a"}}, {"replacewith", {"b"}}});
    List.Renumber();
    EXPECT_EQ(Title(0), "1: List replace");
    EXPECT_EQ(Title(1), "2: List replace");
}

TEST_F(MethodHeader, KindCountsAreKeptPerFrameClass)
{
    Add("replace", {{"replace", "a"}});
    // Placed between the two Replace entries to show that counting goes by frame class, not by
    // neighbours or by the length of the list: three entries give counts of 2 and 1.
    Add("swap", {{"separator", "-"}});
    Add("replace", {{"replace", "b"}});
    List.Renumber();
    EXPECT_EQ(TMethodFrameReplace::ClassKindCount(), 2);
    EXPECT_EQ(TMethodFrameSwap::ClassKindCount(), 1);
    EXPECT_EQ(Title(1), "2: Swap");
    EXPECT_EQ(Title(2), "3: Replace: b");
}

TEST_F(MethodHeader, EditingTheFrameUpdatesTheSummary)
{
    Add("replace", {{"replace", "a"}});
    Add("replace", {{"replace", "b"}});
    List.Renumber();
    auto *UI = static_cast<TMethodUI *>(List.Entry(0));
    // No Renumber follows, so the edit itself has to reach the header.
    static_cast<TMethodFrameReplace *>(UI->MethodFrame)->edtReplace->setText("zz");
    EXPECT_EQ(Title(0), "1: Replace: zz");
}

TEST_F(MethodHeader, ActiveConditionMakesTheTitleItalic)
{
    TMethodUI *UI = Add("replace", {{"replace", "a"}});
    EXPECT_FALSE(UI->HeaderFrame->TitleItalic());
    // Set on the method directly, past the user interface; the header must still show it without a
    // Renumber.
    UI->Method()->Condition.SetActive(true);
    EXPECT_TRUE(UI->HeaderFrame->TitleItalic());
}

TEST_F(MethodHeader, CheckImagesSwitchActiveAndColours)
{
    TMethodUI *UI = Add("replace", {{"replace", "a"}});
    TMethodHeaderFrame *H = UI->HeaderFrame;
    // Created after Add, so that only changes caused by the clicks below are counted.
    QSignalSpy Changes(UI, &TMethodUI::MethodChanged);
    // Taken from the running application, so the expected colours hold under a light and a dark
    // desktop alike.
    const bool Dark = TAppGuiHelper::Colors().DarkMode;
    EXPECT_EQ(H->CurrentColors().Brush, HeaderColors(true, Dark).Brush);
    // The entry is never put on screen, where isVisible would be false for both images; isHidden
    // tells which one was hidden on purpose.
    EXPECT_FALSE(H->btnChecked->isHidden());
    EXPECT_TRUE(H->btnUnchecked->isHidden());

    // The image that is showing acts as the switch: clicking it turns the method off and brings up
    // the other one. Each click must report exactly one change, hence 1 here and 2 after the way
    // back.
    H->btnChecked->click();
    EXPECT_FALSE(UI->Method()->Active);
    EXPECT_EQ(Changes.count(), 1);
    EXPECT_TRUE(H->btnChecked->isHidden());
    EXPECT_FALSE(H->btnUnchecked->isHidden());
    EXPECT_EQ(H->CurrentColors().Brush, HeaderColors(false, Dark).Brush);
    EXPECT_EQ(H->CurrentColors().Font, HeaderColors(false, Dark).Font);

    H->btnUnchecked->click();
    EXPECT_TRUE(UI->Method()->Active);
    EXPECT_EQ(Changes.count(), 2);
}

TEST_F(MethodHeader, ColourTableLightAndDark)
{
    EXPECT_EQ(HeaderColors(false, false).Brush, QColor(221, 221, 221));
    EXPECT_EQ(HeaderColors(true, false).Pen, QColor(126, 175, 232));
    // Dark brushes are the pen less 32 in each channel.
    for (bool Active : {false, true}) {
        const THeaderColors C = HeaderColors(Active, true);
        EXPECT_EQ(C.Brush, QColor(C.Pen.red() - 32, C.Pen.green() - 32, C.Pen.blue() - 32));
    }
}

TEST_F(MethodHeader, TitleAndDeleteClicksAreSignalled)
{
    TMethodUI *UI = Add("swap", {{"separator", "-"}});
    // The spies sit on the container, not on the entry: a click has to travel from the header up
    // to the object that the owner of the list listens to.
    QSignalSpy Titles(&Container, &TMethodContainer::TitleClicked);
    QSignalSpy Deletes(&Container, &TMethodContainer::DeleteClicked);
    UI->HeaderFrame->pnlTitleClick();
    UI->HeaderFrame->btnDelete->click();
    // Fatal, because reading the first recorded signal below would be out of range if none had
    // arrived.
    ASSERT_EQ(Titles.count(), 1);
    ASSERT_EQ(Deletes.count(), 1);
    EXPECT_EQ(Titles.at(0).at(0).value<TMethodUI *>(), UI);
}
