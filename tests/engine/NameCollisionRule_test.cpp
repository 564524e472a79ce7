/*
 * Runs the rules that settle several items wanting the same new path, and the manager that finds
 * and creates them. Add builds items with a chosen target, Rule prepares a rule on the shared
 * list, and Resolve gets the colliding item together with its index. The tests then read names and
 * error codes to see which items were changed: the handed one, the sharers after it, or none. The
 * manager test covers the table order, the lookups and their fallback to "fail".
 */
#include "engine/NameCollisionRule.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

class NameCollisionRuleTest : public ::testing::Test
{
protected:
    // An item of the list whose new full path is Target.
    TRenInfo *Add(const QString &Path, const QString &Target, bool IsFile = true)
    {
        auto *item = new TRenInfo(Path, IsFile);
        // The path keeps its slash: "/x/photo.jpg" is split into "/x/" and "photo.jpg".
        const qsizetype slash = Target.lastIndexOf(u'/');
        item->SetNewPath(Target.left(slash + 1));
        item->SetNewName(Target.mid(slash + 1));
        // A known starting code, so that a rule which writes a code can be told from one that
        // leaves the item alone.
        item->SetErrorCode(100);
        List.Add(item);
        return item;
    }

    // Sets what a rule needs before Resolve. The returned pointer may be a temporary, as it lives
    // until the end of the calling statement.
    template <class T> std::unique_ptr<T> Rule(const QString &Separator = QStringLiteral("_"))
    {
        auto rule = std::make_unique<T>();
        rule->Items = &List;
        rule->Separator = Separator;
        return rule;
    }

    TBatchList List;
};

TEST_F(NameCollisionRuleTest, AppendNumberNumbersThisAndLaterSharersInListOrder)
{
    TRenInfo *before = Add(QStringLiteral("/x/z.jpg"), QStringLiteral("/x/photo.jpg"));
    TRenInfo *a = Add(QStringLiteral("/x/a.jpg"), QStringLiteral("/x/photo.jpg"));
    TRenInfo *other = Add(QStringLiteral("/x/o.jpg"), QStringLiteral("/x/other.jpg"));
    TRenInfo *b = Add(QStringLiteral("/x/b.jpg"), QStringLiteral("/x/Photo.JPG"));   // A to Z fold
    TRenInfo *c = Add(QStringLiteral("/x/c.jpg"), QStringLiteral("/x/photo.jpg"));
    c->SetChecked(false);   // unmarked items are numbered too
    // The index is that of a in the list. Numbering starts there, so the earlier sharer at index 0
    // keeps its name and code.
    Rule<TNameCollisionRuleAppendNumber>()->Resolve(a, 1);

    EXPECT_EQ(before->NewName(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(before->ErrorCode(), 100);
    EXPECT_EQ(a->NewName(), QStringLiteral("photo_001.jpg"));
    // The fold serves only the comparison; the item keeps its own spelling, and the number goes
    // before the extension.
    EXPECT_EQ(b->NewName(), QStringLiteral("Photo_002.JPG"));
    EXPECT_EQ(c->NewName(), QStringLiteral("photo_003.jpg"));
    EXPECT_EQ(other->NewName(), QStringLiteral("other.jpg"));
    for (TRenInfo *item : {a, b, c})
        EXPECT_EQ(item->ErrorCode(), 130);
    EXPECT_EQ(other->ErrorCode(), 100);
}

TEST_F(NameCollisionRuleTest, AppendNumberAloneAndPastAThousand)
{
    TRenInfo *a = Add(QStringLiteral("/x/a.jpg"), QStringLiteral("/x/photo.jpg"));
    Rule<TNameCollisionRuleAppendNumber>(QStringLiteral(" - "))->Resolve(a, 0);
    // The handed item gets a number even when no other item shares its target.
    EXPECT_EQ(a->NewName(), QStringLiteral("photo - 001.jpg"));

    TBatchList many;
    for (int i = 0; i < 1001; ++i) {
        auto *item = new TRenInfo(QStringLiteral("/y/%1.txt").arg(i), true);
        item->SetNewPath(QStringLiteral("/y/"));
        item->SetNewName(QStringLiteral("n.txt"));
        item->SetErrorCode(100);
        many.Add(item);
    }
    // Made without the helper, so the separator in the expected names is the rule's own default.
    TNameCollisionRuleAppendNumber rule;
    rule.Items = &many;
    rule.Resolve(many.GetItem(0), 0);
    // Index 998 is the 999th sharer. Three digits are the least width and not a limit: index 1000
    // becomes 1001 without being cut or starting over.
    EXPECT_EQ(many.GetItem(998)->NewName(), QStringLiteral("n_999.txt"));
    EXPECT_EQ(many.GetItem(1000)->NewName(), QStringLiteral("n_1001.txt"));
}

TEST_F(NameCollisionRuleTest, NumberingRulesLeaveFailedItemsAlone)
{
    TRenInfo *a = Add(QStringLiteral("/x/a.jpg"), QStringLiteral("/x/photo.jpg"));
    TRenInfo *bad = Add(QStringLiteral("/x/b.jpg"), QStringLiteral("/x/photo.jpg"));
    // Unlike the starting code 100, this one makes the numbering rules pass over the item.
    bad->SetErrorCode(116);
    TRenInfo *c = Add(QStringLiteral("/x/c.jpg"), QStringLiteral("/x/photo.jpg"));
    Rule<TNameCollisionRuleAppendNumber>()->Resolve(a, 0);
    EXPECT_EQ(bad->ErrorCode(), 116);
    EXPECT_EQ(bad->NewName(), QStringLiteral("photo.jpg"));
    // The skipped item uses up no number: a gets 001 and c gets 002, not 003.
    EXPECT_EQ(c->NewName(), QStringLiteral("photo_002.jpg"));

    // The first rule has renamed a and c, so the shared name is put back to give the second rule
    // the same collision.
    bad->SetNewName(QStringLiteral("photo.jpg"));
    c->SetNewName(QStringLiteral("photo.jpg"));
    a->SetNewName(QStringLiteral("photo.jpg"));
    Rule<TNameCollisionRuleAppendImgSubsec>()->Resolve(a, 0);
    EXPECT_EQ(bad->NewName(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(bad->ErrorCode(), 116);
}

TEST_F(NameCollisionRuleTest, AppendImageSubSecond)
{
    TRenInfo *a = Add(QStringLiteral("/x/a.jpg"), QStringLiteral("/x/photo.jpg"));
    TRenInfo *b = Add(QStringLiteral("/x/b.jpg"), QStringLiteral("/x/photo.jpg"));
    TRenInfo *c = Add(QStringLiteral("/x/c.jpg"), QStringLiteral("/x/photo.jpg"));
    a->SetSubsecond(7);
    b->SetSubsecond(123);
    Rule<TNameCollisionRuleAppendImgSubsec>()->Resolve(a, 0);
    // The value is padded to at least two digits, so 7 becomes 07 while 123 stays as it is.
    EXPECT_EQ(a->NewName(), QStringLiteral("photo_07.jpg"));
    EXPECT_EQ(b->NewName(), QStringLiteral("photo_123.jpg"));
    // No subsecond was set on c, and that reads as 00 instead of dropping the suffix.
    EXPECT_EQ(c->NewName(), QStringLiteral("photo_00.jpg"));
    EXPECT_EQ(b->ErrorCode(), 130);
}

TEST_F(NameCollisionRuleTest, IgnoreGivesLaterSharersTheirOwnNameBack)
{
    // These items are not files, so ".final" belongs to the name and must not be treated as an
    // extension.
    TRenInfo *first = Add(QStringLiteral("/x/a"), QStringLiteral("/x/release.final"), false);
    TRenInfo *later = Add(QStringLiteral("/x/release.final"), QStringLiteral("/x/release.final.final"), false);
    // Replaces the target given to Add, so that the item's new path is the same as its present
    // one.
    later->SetNewName(QStringLiteral("release.final"));
    later->SetNewPath(QStringLiteral("/x/"));
    TRenInfo *moved = Add(QStringLiteral("/y/b"), QStringLiteral("/x/Release.final"), false);
    // The target differs only in case and still counts as shared. The code 116 does not protect
    // the item here, unlike in the numbering rules.
    moved->SetErrorCode(116);
    Rule<TNameCollisionRuleIgnore>()->Resolve(first, 0);

    EXPECT_EQ(first->NewName(), QStringLiteral("release.final"));
    EXPECT_EQ(first->ErrorCode(), 100);
    EXPECT_EQ(later->NewName(), QStringLiteral("release.final"));
    // The code is set although the name stays the same, because the item was a sharer after the
    // first.
    EXPECT_EQ(later->ErrorCode(), 127);
    // Both folder and name go back. Restoring only the name would leave the item at /x/b.
    EXPECT_EQ(moved->GetNewFullPath(), QStringLiteral("/y/b"));
    EXPECT_EQ(moved->ErrorCode(), 127);
}

TEST_F(NameCollisionRuleTest, PatternRulesChangeOnlyTheHandedItem)
{
    TRenInfo *a = Add(QStringLiteral("/x/a.jpg"), QStringLiteral("/x/photo.jpg"));
    TRenInfo *b = Add(QStringLiteral("/x/b.jpg"), QStringLiteral("/x/photo.jpg"));

    auto append = Rule<TNameCollisionRuleAppendPattern>(QStringLiteral("-"));
    // Tag names ignore case. The tag gives the item's present name without extension, so the
    // result is "photo", "-", "a" and ".jpg".
    append->Pattern = QStringLiteral("<NAME>");
    append->Resolve(a, 0);
    EXPECT_EQ(a->NewName(), QStringLiteral("photo-a.jpg"));
    EXPECT_EQ(a->ErrorCode(), 130);
    EXPECT_EQ(b->NewName(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(b->ErrorCode(), 100);

    auto rename = Rule<TNameCollisionRuleNewName>();
    // The pattern replaces the whole base name instead of adding to it. No separator appears, and
    // the extension of the target is kept.
    rename->Pattern = QStringLiteral("copy of <name>");
    rename->Resolve(b, 1);
    EXPECT_EQ(b->NewName(), QStringLiteral("copy of b.jpg"));
    EXPECT_EQ(b->ErrorCode(), 130);

    // An invalid pattern changes nothing and sets no code.
    for (TNameCollisionRule *rule : {static_cast<TNameCollisionRule *>(append.get()),
                                     static_cast<TNameCollisionRule *>(rename.get())}) {
        // The count is read before Add, so the two rounds make c2.jpg and c3.jpg, each of which
        // lands at the index its name carries.
        TRenInfo *c = Add(QStringLiteral("/x/c%1.jpg").arg(List.Count()), QStringLiteral("/x/photo.jpg"));
        // The tag is never closed, which makes the pattern invalid.
        rule->Pattern = QStringLiteral("<name");
        rule->Resolve(c, List.Count() - 1);
        EXPECT_EQ(c->NewName(), QStringLiteral("photo.jpg"));
        EXPECT_EQ(c->ErrorCode(), 100);
    }
}

TEST_F(NameCollisionRuleTest, FailChangesNothing)
{
    TRenInfo *a = Add(QStringLiteral("/x/a.jpg"), QStringLiteral("/x/photo.jpg"));
    TRenInfo *b = Add(QStringLiteral("/x/b.jpg"), QStringLiteral("/x/photo.jpg"));
    // The rule leaves even the handed item as it was, so the collision remains for the caller to
    // deal with.
    Rule<TNameCollisionRuleFail>()->Resolve(a, 0);
    EXPECT_EQ(a->NewName(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(b->NewName(), QStringLiteral("photo.jpg"));
    EXPECT_EQ(a->ErrorCode(), 100);
}

TEST(NameCollisionRuleManager, LookupsAndTheirFallbacks)
{
    TNameCollisionRuleManager manager;
    // Both arrays follow the order of the manager's table, as the loop uses one index for keys,
    // captions and rules.
    const char *keys[] = {"fail", "ignore", "append_number", "append_imgsubsec", "append_pattern", "newname"};
    const char *captions[] = {"txtnamecollisionrule_fail", "txtnamecollisionrule_ignore",
                              "txtnamecollisionrule_appendnumber", "txtnamecollisionrule_appendimgsubsec",
                              "txtnamecollisionrule_appendpattern", "txtnamecollisionrule_newname"};
    // Set before CreateRule is called, as the manager hands both values to the rules it creates.
    manager.Separator = QStringLiteral("#");
    manager.Pattern = QStringLiteral("<name>");
    ASSERT_EQ(manager.GetCaptions().size(), 6);
    for (int i = 0; i < 6; ++i) {
        const TNameCollisionRuleEntry &entry = manager.GetEntry(i);
        EXPECT_EQ(entry.Key, QString::fromLatin1(keys[i]));
        EXPECT_EQ(manager.GetCaptions().at(i), LangText(captions[i]));
        // Keys are matched without regard to case, and the address shows that the same table entry
        // is returned.
        EXPECT_EQ(&manager.GetEntryByKey(entry.Key.toUpper()), &entry);
        const std::unique_ptr<TNameCollisionRule> rule = manager.CreateRule(entry);
        EXPECT_EQ(manager.IndexOfRule(rule.get()), i);
        EXPECT_EQ(&manager.GetEntryByRule(rule.get()), &entry);
        EXPECT_EQ(rule->Separator, QStringLiteral("#"));
        EXPECT_EQ(rule->Pattern, QStringLiteral("<name>"));
    }
    // Everything that finds nothing gives "fail", an index outside the table included.
    EXPECT_EQ(manager.GetEntryByKey(QStringLiteral("append number")).Key, QStringLiteral("fail"));
    EXPECT_EQ(manager.GetEntryByKey(QString()).Key, QStringLiteral("fail"));
    EXPECT_EQ(manager.GetEntry(-1).Key, QStringLiteral("fail"));
    // The six entries have indexes 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(manager.GetEntry(6).Key, QStringLiteral("fail"));
    struct TOtherRule : TNameCollisionRule
    {
        void Resolve(TRenInfo *, int) override {}
    } other;
    // The 0 is the index of "fail", so the result alone does not tell an unknown or null rule from
    // a real "fail" rule.
    EXPECT_EQ(manager.IndexOfRule(&other), 0);
    EXPECT_EQ(manager.IndexOfRule(nullptr), 0);
}

} // namespace
