/*
 * Tests the batch list: how files that share folder and stem form pair groups, how duplicates are
 * refused, who frees the items, and how moves, marks and patterns work. The mask matcher is tested
 * by itself at the end. AddPath hands a new item to the list, and GroupOf finds a group through
 * its pair key and renders it as names in group order, so a test can compare lead, order and flags
 * in one step. Several tests walk a table of cases.
 */
#include "core/BatchList.h"

#include "core/MaskMatch.h"
#include "core/RenInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct TItemSpec
{
    QString path;
    bool isFile = true;
};

// Names of a group's members, in group order, with their pair-member flags.
QStringList GroupOf(const TBatchList &list, const QString &anyMemberPath)
{
    QStringList out;
    // In /a/photo.jpg the last slash is at index 2, so mid(3) leaves photo.jpg, and a flagged
    // member reads photo.jpg+. A path without a slash gives -1 + 1 = 0 and stays whole.
    for (const TRenInfo *i : list.PairGroups().value(TBatchList::PairKey(anyMemberPath)))
        out << i->Filename().mid(i->Filename().lastIndexOf(u'/') + 1) + (i->FPairMember ? "+" : "");
    return out;
}

TRenInfo *AddPath(TBatchList &list, const QString &path, bool isFile = true)
{
    auto item = std::make_unique<TRenInfo>(path, isFile);
    // Throws on a duplicate; the unique_ptr still owns the item then and frees it. Releasing it
    // before this call would leak it.
    list.Add(item.get());
    return item.release();
}

} // namespace

// --- pair groups ----------------------------------------------------------------

TEST(BatchListPairs, LeadAndMembers)
{
    // "+" marks a pair member: a non-lead member of a group led by a media file.
    struct Case { QStringList adds; QStringList group; };
    // A video or sound file takes the lead from an image, and a newer image takes it from an older
    // one, but a later video or sound file does not displace one of its own kind. In the first
    // case photo.jpg leads until photo.mov moves in front, and photo.xmp joins at the end.
    const Case cases[] = {
        {{"photo.jpg", "photo.mov", "photo.xmp"}, {"photo.mov", "photo.jpg+", "photo.xmp+"}},
        {{"photo.xmp", "photo.jpg"}, {"photo.jpg", "photo.xmp+"}},
        {{"photo.jpg", "photo.png"}, {"photo.png", "photo.jpg+"}},          // the image added last leads
        {{"photo.mov", "photo.mp4"}, {"photo.mov", "photo.mp4+"}},          // the first video stays lead
        {{"song.jpg", "song.mp3", "song.flac"}, {"song.mp3", "song.jpg+", "song.flac+"}},
        {{"notes.txt", "notes.xmp"}, {"notes.txt", "notes.xmp"}},           // no media lead: no pair members
        {{"photo.JPG", "Photo.xmp"}, {"photo.JPG", "Photo.xmp+"}},          // stems fold case
    };
    for (const Case &c : cases) {
        TBatchList list;
        for (const QString &name : c.adds)
            AddPath(list, "/a/" + name);
        EXPECT_EQ(GroupOf(list, "/a/" + c.adds.first()), c.group) << c.adds.join(' ').toStdString();
        EXPECT_EQ(list.PairGroups().size(), 1);
        // List order stays the order of adding.
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.GetItem(i)->Filename(), "/a/" + c.adds[i]);
    }
}

TEST(BatchListPairs, KeysInAnyOrderAndAnyScript)
{
    // The key is the lower-cased path without its last suffix; a leading dot, or a dot in a folder
    // name, does not start one. In /a/İ.txt the dot is at index 4, but lower-casing turns İ into
    // two units and moves it to 5, so cutting the lowered text at 4 would lose U+0307.
    const struct
    {
        const char *path, *key;
    } keys[] = {
        {"/A/Photo.JPG", "/a/photo"}, {"/a/.bashrc", "/a/.bashrc"}, {"/a/v1.2/README", "/a/v1.2/readme"},
        {"/Ä/Été.JPG", "/ä/été"}, {"/a/İ.txt", "/a/i\u0307"},  // lower-cased, a letter may grow longer
    };
    for (const auto &k : keys)
        EXPECT_EQ(TBatchList::PairKey(QString::fromUtf8(k.path)), QString::fromUtf8(k.key)) << k.path;

    // Adds out of key order find their groups as those in order do.
    TBatchList list;
    for (const char *name : {"b.jpg", "a.jpg", "c.jpg", "B.xmp", "Ä.JPG", "ä.xmp", "a.xmp"})
        AddPath(list, "/a/" + QString::fromUtf8(name));
    EXPECT_EQ(GroupOf(list, "/a/b.jpg"), (QStringList {"b.jpg", "B.xmp+"}));
    EXPECT_EQ(GroupOf(list, "/a/a.jpg"), (QStringList {"a.jpg", "a.xmp+"}));
    EXPECT_EQ(GroupOf(list, QString::fromUtf8("/a/ä.xmp")),
        (QStringList {QString::fromUtf8("Ä.JPG"), QString::fromUtf8("ä.xmp+")}));
    // Keys come out sorted, whatever the order of adding; ä, U+00E4, follows the ASCII letters.
    EXPECT_EQ(list.PairGroups().keys(), (QStringList {"/a/a", "/a/b", "/a/c", QString::fromUtf8("/a/ä")}));
}

TEST(BatchListPairs, FolderBesideFileAndOtherFolders)
{
    TBatchList list;
    AddPath(list, "/a/photo.jpg");
    // Without a suffix to drop, the folder gets the same key as /a/photo.jpg and is flagged as a
    // pair member just as a file would be.
    AddPath(list, "/a/photo", false);
    AddPath(list, "/b/photo.jpg");
    EXPECT_EQ(GroupOf(list, "/a/photo.jpg"), QStringList({"photo.jpg", "photo+"}));
    EXPECT_EQ(GroupOf(list, "/b/photo.jpg"), QStringList({"photo.jpg"}));
    EXPECT_EQ(list.PairGroups().size(), 2);
}

TEST(BatchListPairs, RemovingTheLeadPromotesTheNextMember)
{
    TBatchList list;
    TRenInfo *mov = AddPath(list, "/a/photo.mov");
    AddPath(list, "/a/photo.xmp");
    AddPath(list, "/a/photo.txt");
    ASSERT_EQ(GroupOf(list, "/a/photo.mov"), QStringList({"photo.mov", "photo.xmp+", "photo.txt+"}));

    list.Remove(mov);
    // The new lead is no media file, yet member 2 keeps its flag.
    EXPECT_EQ(GroupOf(list, "/a/photo.xmp"), QStringList({"photo.xmp", "photo.txt+"}));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Contains(mov));
    // Remove gives the item back to the caller, so the test has to free it.
    delete mov;

    list.Delete(list.GetItem(0));
    // The second item has moved up to index 0. With its last member gone the group must vanish
    // too, not stay as an empty entry.
    list.Delete(list.GetItem(0));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.PairGroups().isEmpty());
}

// --- duplicates --------------------------------------------------------------

TEST(BatchListDuplicates, ExactPathRefusedCaseVariantsAccepted)
{
    TBatchList list;
    AddPath(list, "/a/Photo.jpg");
    AddPath(list, "/a/photo.jpg");   // another file on Linux
    AddPath(list, "/A/photo.JPG");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(GroupOf(list, "/a/photo.jpg").size(), 3);   // stems fold the whole path

    auto dup = std::make_unique<TRenInfo>(QStringLiteral("/a/photo.jpg"), true);
    try {
        list.Add(dup.get());
        FAIL() << "duplicate accepted";
    } catch (const EAlreadyInListException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File already in list"));
    }
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(GroupOf(list, "/a/photo.jpg").size(), 3);   // stems fold the whole path
    EXPECT_FALSE(list.Contains(dup.get()));   // still the caller's; unique_ptr frees it

    // The same object twice is a duplicate too, and is caught as the common base.
    TRenInfo *first = list.GetItem(0);
    EXPECT_THROW(list.Add(first), ENimbrelException);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Contains(first));   // refusing it again keeps it listed
}

TEST(BatchListDuplicates, RemovedPathCanBeAddedAgain)
{
    TBatchList list;
    TRenInfo *item = AddPath(list, "/a/x.jpg");
    // Has to clear the path from the duplicate check as well, or the next Add would throw.
    list.Delete(item);
    EXPECT_NO_THROW(AddPath(list, "/a/x.jpg"));
    EXPECT_EQ(list.Count(), 1);
}

// --- list operations -------------------------------------------------------------

TEST(BatchListOps, RemoveOrDeleteOfAForeignItemDoesNothing)
{
    TBatchList list, other;
    AddPath(list, "/a/x.jpg");
    TRenInfo *foreign = AddPath(other, "/a/y.jpg");
    list.Remove(foreign);
    // The other list still owns this item; freeing it here would leave that list a dangling
    // pointer and cause a second delete later.
    list.Delete(foreign);
    list.Remove(nullptr);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(other.Contains(foreign));
    EXPECT_EQ(foreign->Filename(), QStringLiteral("/a/y.jpg"));   // not freed
}

TEST(BatchListOps, RemoveFindsAnItemRenamedInPlace)
{
    TBatchList list;
    TRenInfo *photo = AddPath(list, "/a/photo.jpg");
    AddPath(list, "/a/photo.xmp");
    // The item's key would now be /a/other, but it was filed under /a/photo. A removal that looked
    // up the current name would miss the old group and leave a pointer to a freed item in it.
    photo->SetFilename("/a/other.jpg");
    list.Delete(photo);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(GroupOf(list, "/a/photo.xmp"), QStringList {"photo.xmp"});
    EXPECT_EQ(list.PairGroups().size(), 1);
}

TEST(BatchListOps, TheListFreesItsItems)
{
    // Each item holds a token in a callback; the token dies with the item.
    auto tokenIn = [](TRenInfo *item) {
        // On return the local shared_ptr is gone and the copy in the callback is the sole owner,
        // so the weak_ptr expires together with the item.
        auto token = std::make_shared<int>(0);
        item->FOnExifToolLoad = [token](TRenInfo *) {};
        return std::weak_ptr<int>(token);
    };
    std::weak_ptr<int> kept, deleted, cleared, destroyed;
    // Declared outside the block so that it outlives the list. Between Add and Remove the list
    // would free the item too, so Remove has to run before the block ends.
    auto removed = std::make_unique<TRenInfo>(QStringLiteral("/a/removed.jpg"), true);
    {
        TBatchList list;
        list.Add(removed.get());
        kept = tokenIn(removed.get());
        deleted = tokenIn(AddPath(list, "/a/deleted.jpg"));
        list.Remove(removed.get());
        list.Delete(list.GetItem(0));
        cleared = tokenIn(AddPath(list, "/a/cleared.jpg"));
        list.Clear();
        destroyed = tokenIn(AddPath(list, "/a/destroyed.jpg"));
        EXPECT_FALSE(destroyed.expired());
    }
    EXPECT_FALSE(kept.expired()) << "Remove must not free";
    EXPECT_TRUE(deleted.expired());
    EXPECT_TRUE(cleared.expired());
    EXPECT_TRUE(destroyed.expired()) << "the list's destructor frees what it holds";
}

TEST(BatchListOps, MarksAndMove)
{
    TBatchList list;
    for (const char *n : {"a.jpg", "b.jpg", "c.png", "d.jpg"})
        AddPath(list, QStringLiteral("/f/") + n);
    EXPECT_EQ(list.CheckedCount(), 4);
    list.GetItem(1)->SetChecked(false);
    EXPECT_EQ(list.CheckedCount(), 3);

    auto names = [&list] {
        QString s;
        for (const TRenInfo *i : list.Items())
            s += i->Name();
        return s;
    };
    // The target is the index the item has afterwards: a goes from 0 to 3, which gives bcda, then
    // from 3 to 1, which gives bacd.
    list.Move(0, 3);
    EXPECT_EQ(names(), "bcda");
    list.Move(3, 1);
    EXPECT_EQ(names(), "bacd");
    // With four items, -1 and 4 are out of range; such moves are ignored, as is a move onto
    // itself. Spelling out the first std::pair lets the compiler deduce the type of the list.
    for (auto [from, to] : {std::pair{-1, 0}, {0, 4}, {4, 0}, {2, 2}})
        list.Move(from, to);
    EXPECT_EQ(names(), "bacd");
    EXPECT_EQ(list.IndexOf(list.GetItem(2)), 2);

    EXPECT_FALSE(list.AllSameExtension());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.PairGroups().isEmpty());
    EXPECT_TRUE(list.AllSameExtension());
}

TEST(BatchListOps, AllSameExtensionIsCaseSensitive)
{
    TBatchList list;
    AddPath(list, "/a/1.jpg");
    EXPECT_TRUE(list.AllSameExtension());
    AddPath(list, "/a/2.jpg");
    EXPECT_TRUE(list.AllSameExtension());
    // Pair keys fold case, but this comparison does not: .JPG and .jpg count as two extensions.
    AddPath(list, "/a/3.JPG");
    EXPECT_FALSE(list.AllSameExtension());
}

// --- check by pattern --------------------------------------------------------------

TEST(BatchListCheck, ByPattern)
{
    const QStringList names = {"photo.jpg", "Photo.JPG", "README", "notes.txt", "a1.png", "b2.png"};
    struct Case
    {
        const char *what;
        QString startChecked;   // one '1'/'0' per item
        bool uncheck, notMatching;
        QString pattern;
        bool regex;
        QString expect;
    };
    // In check mode a hit checks an item and the rest keep their marks. In uncheck mode each item
    // is set anew, hits unchecked and the others checked, so 101010 with *.png ends as 111100. A
    // mask without a star matches as if one stood at both ends: ?.png finds a1.png, while ?.png*
    // is taken as it is and does not.
    const Case cases[] = {
        {"mask without star matches anywhere, any case", "000000", false, false, "jpg", false, "110000"},
        {"checked items are not visited", "001100", false, false, "jpg", false, "111100"},
        {"name without a dot gets one", "000000", false, false, "README", false, "001000"},
        {"README.* matches README", "000000", false, false, "README.*", false, "001000"},
        {"negated set", "000000", false, false, "[!a]?.png", false, "000001"},
        {"range, any case", "000000", false, false, "[A-B]1*", false, "000010"},
        {"a mask with a star is not wrapped", "000000", false, false, "?.png*", false, "000000"},
        {"mask without star is wrapped", "000000", false, false, "?.png", false, "000011"},
        {"not matching", "000000", false, true, "*.png", false, "111100"},
        {"uncheck mode: matches unchecked, others checked", "101010", true, false, "*.png", false, "111100"},
        {"uncheck mode matching nothing checks all", "000000", true, false, "zzz", false, "111111"},
        {"regex is case-sensitive", "000000", false, false, "JP", true, "010000"},
        {"regex searches anywhere", "000000", false, false, "[a-z][0-9]\\.", true, "000011"},
        {"regex not matching in uncheck mode", "111111", true, true, "^[ab]", true, "000011"},
    };
    for (const Case &c : cases) {
        TBatchList list;
        for (int i = 0; i < names.size(); ++i)
            AddPath(list, "/d/" + names[i])->SetChecked(c.startChecked[i] == u'1');
        list.CheckByPattern(c.uncheck, c.notMatching, c.pattern, c.regex);
        QString got;
        for (const TRenInfo *i : list.Items())
            got += i->Checked() ? u'1' : u'0';
        EXPECT_EQ(got.toStdString(), c.expect.toStdString()) << c.what;
    }
}

TEST(BatchListCheck, InvalidRegexRaisesAndChangesNothing)
{
    TBatchList list;
    // New items start out checked, so the mark is cleared first; a pass that checked items despite
    // the bad pattern would then show.
    AddPath(list, "/d/a.txt")->SetChecked(false);
    EXPECT_THROW(list.CheckByPattern(false, false, QStringLiteral("(unclosed"), true), ENimbrelException);
    EXPECT_FALSE(list.GetItem(0)->Checked());
}

// --- masks -------------------------------------------------------------------

TEST(MaskMatch, Cases)
{
    struct Case { const char *name; const char *mask; bool match; };
    // Here the mask has to cover the whole name, without the wrapping seen in CheckByPattern, so
    // photo.jp fails on photo.jpg. For *a*b on xaybzb the second star must pass the b at index 3
    // and reach the one at 5. The last name holds no b, so a matcher that retries every star goes
    // through a huge number of splits before it gives up.
    const Case cases[] = {
        {"photo.jpg", "*.JPG", true},
        {"photo.jpg", "photo.jp", false},
        {"photo.jpg", "p?oto.*", true},
        {"ÄRGER.txt", "ärger.TXT", true},           // case-insensitive beyond ASCII
        {"😀.txt", "?.txt", true},                   // '?' is one code point
        {"b.txt", "[abc].txt", true},
        {"d.txt", "[abc].txt", false},
        {"B.txt", "[a-c].txt", true},
        {"b.txt", "[A-C].txt", true},
        {"a.txt", "[!a].txt", false},
        {"x.txt", "[!a-c].txt", true},
        {"].txt", "[]].txt", true},                 // ']' first in a set is a member
        {"photo [1", "photo [1", true},             // an unclosed '[' stands for itself
        {"-.txt", "[a-].txt", true},                // a trailing '-' is a member
        {"xaybzb", "*a*b", true},
        {"xaybzc", "*a*b", false},
        {"", "*", true},
        {"", "?", false},
        {"abc", "", false},
        {"a*b", "a[*]b", true},                     // no escape, but a set holds '*'
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac", "*a*a*a*a*a*a*a*a*b", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
}
