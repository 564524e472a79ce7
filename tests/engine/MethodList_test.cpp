/*
 * Drives TMethodList through a container and entries without widgets, so that order, numbering and
 * stored defaults can be checked without a window. Adding a method makes the list ask its
 * container for an entry and then for a place to put it; a move is passed on in the same way.
 * Renumber works through the counting and title hooks of the entries. The fixture points the
 * configuration at a temporary folder, because clearing the list can write the settings file.
 */
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_Swap.h"
#include "engine/MethodList.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Entries without widgets: they count their kind per method id and record
// what the list asks of them.
struct TFakeEntry : TMethodListEntry
{
    using TMethodListEntry::TMethodListEntry;
    // Shared by all entries and kept between tests, so a count is meaningful only after Renumber
    // has reset its kind.
    static inline QHash<QString, int> Counts;
    bool Expanded = false;
    QString Title;
    bool IsExpanded() const override { return Expanded; }
    void ResetKindCount() override { Counts[Method()->GetMethodId()] = 0; }
    void AddKindCount() override { ++Counts[Method()->GetMethodId()]; }
    void UpdateTitle() override
    {
        // Index is zero-based and the title one-based: the entry at index 0 whose kind was counted
        // twice reads "1: Replace 2".
        Title = QString::number(Index() + 1) + QStringLiteral(": ") + Method()->GetDisplayName() + u' '
            + QString::number(Counts[Method()->GetMethodId()]);
    }
};

struct TFakeContainer : TMethodListContainer
{
    // Plain pointers in display order; the container does not own the entries. Deleting an entry
    // from the list does not take it out here, so Order is compared only in a test that deletes
    // nothing.
    QList<TMethodListEntry *> Order;
    std::unique_ptr<TMethodListEntry> CreateEntry(std::unique_ptr<TBatchMethod> Method) override
    {
        return std::make_unique<TFakeEntry>(std::move(Method));
    }
    void PlaceEntry(TMethodListEntry *Entry, int Index) override { Order.insert(Index, Entry); }
    // To is the index after the move, as in QList::move, and the list has to use the same meaning
    // for both orders to agree.
    void MoveEntry(int From, int To) override { Order.move(From, To); }
};

// Creates the method by its id, as loading code would, instead of naming the class.
std::unique_ptr<TBatchMethod> Make(const char *Id, bool Active = true)
{
    auto M = TBatchMethodPersist::CreateMethod(QString::fromLatin1(Id));
    M->Active = Active;
    return M;
}

class MethodList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldXdg = qgetenv("XDG_CONFIG_HOME");
        // The folder must be redirected before the cache is cleared, and the cache cleared before
        // the configuration is used. Otherwise a path found earlier would still lead to the real
        // settings.
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        ClearDataFolderCache();
        Config().SetDefaults();
        List.Container = &Container;
    }
    void TearDown() override
    {
        // The same order as in SetUp, now leading back to the former folder, before Root removes
        // its directory.
        qputenv("XDG_CONFIG_HOME", OldXdg);
        ClearDataFolderCache();
        Config().SetDefaults();
    }
    QTemporaryDir Root;
    QByteArray OldXdg;
    TFakeContainer Container;
    // Declared after Container and therefore destroyed before it, so the pointer to the container
    // stays valid for the whole life of the list.
    TMethodList List;
};

}  // namespace

TEST_F(MethodList, AddingWithoutContainerIsRefused)
{
    TMethodList Bare;
    try {
        Bare.AddMethod(Make("add"), 0);
        // Reached only when AddMethod returns normally, which would otherwise let the test pass
        // without checking the message.
        FAIL() << "no exception";
    } catch (const EMethodListError &E) {
        EXPECT_STREQ(E.what(), "Container is not assigned");
    }
}

TEST_F(MethodList, ContainerOrderFollowsAddsAndMoves)
{
    for (const char *Id : {"add", "move", "swap"})
        List.AddMethod(Make(Id), List.Count());
    // Inserting at 0 shifts the three earlier entries, which gives replace, add, move, swap. Swap
    // therefore has index 3 below.
    TMethodListEntry *First = List.AddMethod(Make("replace"), 0);
    EXPECT_EQ(Container.Order.first(), First);
    EXPECT_EQ(List.Method(0)->GetMethodId(), "replace");
    EXPECT_EQ(List.Entry(3)->Index(), 3);
    // Replace is taken out at 0 and put back at 2, giving add, move, replace, swap. The container
    // and the list must agree on this.
    List.Move(0, 2);
    EXPECT_EQ(Container.Order.at(2), First);
    EXPECT_EQ(List.IndexOf(First), 2);
    EXPECT_EQ(First->Index(), 2);
    QStringList Ids;
    for (TBatchMethod *M : List.Methods())
        Ids << M->GetMethodId();
    EXPECT_EQ(Ids, (QStringList {"add", "move", "replace", "swap"}));
}

TEST_F(MethodList, RenumberCountsEachKind)
{
    List.AddMethod(Make("replace"), 0);
    List.AddMethod(Make("swap"), 1);
    List.AddMethod(Make("replace"), 2);
    List.Renumber();
    // The first title already shows 2, so titles are made after all entries have been counted.
    // Titling while counting would give 1 here.
    EXPECT_EQ(static_cast<TFakeEntry *>(List.Entry(0))->Title, "1: Replace 2");
    EXPECT_EQ(static_cast<TFakeEntry *>(List.Entry(1))->Title, "2: Swap 1");
    List.Delete(0);
    List.Renumber();
    // One replace is left. Without the reset the old count of 2 would grow to 3.
    EXPECT_EQ(static_cast<TFakeEntry *>(List.Entry(1))->Title, "2: Replace 1");
}

TEST_F(MethodList, ActiveCountAndExpandedIndex)
{
    List.AddMethod(Make("add", false), 0);
    List.AddMethod(Make("move", false), 1);
    EXPECT_EQ(List.ActiveCount(), 0);
    // No expanded entry is reported as -1, since 0 is a valid index.
    EXPECT_EQ(List.GetExpandedIndex(), -1);
    static_cast<TFakeEntry *>(List.Entry(1))->Expanded = true;
    EXPECT_EQ(List.GetExpandedIndex(), 1);
    // Set directly on the method, so the count has to be taken from the methods when asked and not
    // kept by the list.
    List.Method(0)->Active = true;
    EXPECT_EQ(List.ActiveCount(), 1);
}

TEST_F(MethodList, ClearStoresTheLaterMethodsSettingsAsDefaults)
{
    const QString SettingsFile = GetAppPath(apConfigJson);
    List.ClearAndStoreDefaults();
    EXPECT_FALSE(QFileInfo::exists(SettingsFile)) << "an empty list saves nothing";

    auto A = Make("swap");
    // Two methods of one kind compete for a single set of defaults; different separators show
    // which one was stored.
    static_cast<TBatchMethodSwap *>(A.get())->Separator = QStringLiteral("-");
    auto B = Make("swap");
    static_cast<TBatchMethodSwap *>(B.get())->Separator = QStringLiteral("_");
    List.AddMethod(std::move(A), 0);
    List.AddMethod(std::move(B), 1);
    List.ClearAndStoreDefaults();
    EXPECT_EQ(List.Count(), 0);
    const nlohmann::ordered_json *D = Config().GetMethodDefaults(QStringLiteral("swap"));
    ASSERT_NE(D, nullptr);
    // Methods are stored in list order, so the "_" at index 1 replaces the "-" at index 0.
    EXPECT_EQ(D->value("separator", std::string()), "_");
    EXPECT_TRUE(QFileInfo::exists(SettingsFile));
}
