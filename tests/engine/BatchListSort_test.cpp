/*
 * Checks that a list is sorted in place by the value of a tag expression, that numbers inside
 * names compare by value in both directions, and that a bad expression raises and leaves the order
 * as it was.
 */
#include <gtest/gtest.h>

#include "core/BatchList.h"
#include "platform/Exceptions.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "engine/BatchListSort.h"

namespace {

QStringList Names(const TBatchList &List)
{
    QStringList Result;
    for (TRenInfo *Item : List.Items())
        Result << Item->Name();
    return Result;
}

void Fill(TBatchList &List)
{
    for (const char *Name : {"b10", "a", "b9", "c"})
        List.Add(new TRenInfo(QStringLiteral("/nonexistent-nimbrel/%1.txt").arg(QLatin1String(Name)), true));
}

} // namespace

TEST(SortItemsByTag, SortsNaturallyAndReversesWhenDescending)
{
    TBatchList List;
    Fill(List);
    SortItemsByTag(List, QStringLiteral("<Name>"), false);
    // b9 comes before b10 because 9 is less than 10; by plain characters b10 would come first.
    EXPECT_EQ(Names(List), (QStringList{"a", "b9", "b10", "c"}));
    SortItemsByTag(List, QStringLiteral("<Name>"), true);
    EXPECT_EQ(Names(List), (QStringList{"c", "b10", "b9", "a"}));
}

TEST(SortItemsByTag, AnInvalidExpressionRaisesItsStatusTextAndKeepsTheOrder)
{
    TBatchList List;
    Fill(List);
    try {
        // The closing bracket of the tag is absent, which makes the expression invalid.
        SortItemsByTag(List, QStringLiteral("<Name"), false);
        FAIL() << "no exception";
    } catch (const ENimbrelException &E) {
        EXPECT_EQ(E.Message(), LangText("err_116"));
    }
    EXPECT_EQ(Names(List), (QStringList{"b10", "a", "b9", "c"}));
}
