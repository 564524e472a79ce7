/*
 * Checks the columns of the file list from storage to display: reading and writing them as JSON,
 * the built-in sets, the text of a cell and sorting by a column. Columns are identified by a kind
 * number, and most checks on sets compare just the sequence of kinds. Loading is all or nothing:
 * one bad element makes the whole set fail, and at the level of the settings the minimal set then
 * takes its place. The last test works on the global configuration and has to put it back.
 */
#include "ui/helpers/column.h"

#include "core/BatchList.h"
#include "platform/Exceptions.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

QList<int> Kinds(const TColumnList &L)
{
    QList<int> K;
    for (const TColumn *C : L.Items())
        K << C->Kind();
    return K;
}

// The new name and path start out equal to the present ones, so that the columns for new values
// have something to show. Name() comes without the extension, which is why both parts are joined.
TRenInfo *MakeItem(const QString &Path, bool IsFile = true)
{
    auto *I = new TRenInfo(Path, IsFile);
    I->SetNewName(I->Name() + I->Extension());
    I->SetNewPath(I->Path());
    return I;
}

} // namespace

TEST(ColumnJson, WidthsAlignmentAndFieldsReadAsStored)
{
    struct Case { const char *Json; int Kind; int Width; TColumnAlignment Align; const char *Field; };
    // Widths are held between 30 and 1000, so 5 becomes 30 and 5000 becomes 1000. A missing width
    // or one that is not a number gives 100. The alignment is matched exactly, so "Right" falls
    // back to left.
    const Case Cases[] = {
        {R"({"type":5,"width":5})", 5, 30, caLeft, ""},
        {R"({"type":5,"width":5000})", 5, 1000, caLeft, ""},
        {R"({"type":9})", 9, 100, caLeft, ""},
        {R"({"type":9,"width":120,"align":"right"})", 9, 120, caRight, ""},
        {R"({"type":9,"width":120,"align":"Right"})", 9, 120, caLeft, ""},
        {R"({"type":3,"field":"exif_model","width":"wide"})", 3, 100, caLeft, "exif_model"},
    };
    for (const Case &C : Cases) {
        TColumn Col;
        Col.LoadFromJSON(ordered_json::parse(C.Json));
        EXPECT_EQ(Col.Kind(), C.Kind) << C.Json;
        EXPECT_EQ(Col.Width(), C.Width) << C.Json;
        EXPECT_EQ(Col.Alignment(), C.Align) << C.Json;
        EXPECT_EQ(Col.Field(), QString::fromLatin1(C.Field)) << C.Json;
    }
}

TEST(ColumnJson, InvalidTypesAreRefusedWithTheirNumber)
{
    struct Case { const char *Json; const char *Message; };
    // 16 lies just past the highest kind used in the default sets. A type that is absent or a
    // string, or an element that is no object, is reported as -1.
    const Case Cases[] = {
        {R"({"type":16})", "Invalid column type: 16"},
        {R"({"type":-3})", "Invalid column type: -3"},
        {R"({"width":100})", "Invalid column type: -1"},
        {R"({"type":"5"})", "Invalid column type: -1"},
        {R"([5])", "Invalid column type: -1"},
    };
    for (const Case &C : Cases) {
        TColumn Col;
        try {
            Col.LoadFromJSON(ordered_json::parse(C.Json));
            // Reached only if nothing was thrown; without it a wrongly accepted type would pass
            // unnoticed.
            ADD_FAILURE() << "no exception for " << C.Json;
        } catch (const ENimbrelException &E) {
            EXPECT_EQ(E.Message(), QString::fromLatin1(C.Message));
        }
    }
}

TEST(ColumnJson, WritesOnlyWhatDiffersFromTheDefaultsAndReadsItBack)
{
    TColumnList L;
    L.Add(new TColumn(ckFilename));
    auto *Field = new TColumn(ckField, QStringLiteral("id3_artist"));
    Field->SetWidth(220);
    L.Add(Field);
    auto *Size = new TColumn(ckSize);
    Size->SetAlignment(caRight);
    L.Add(Size);
    const ordered_json J = L.ToJSON();
    // The text can be compared as a whole because ordered_json keeps the order of insertion. The
    // width is written for each column, here 150 for a new one, while an empty field and left
    // alignment are left out.
    EXPECT_EQ(J.dump(), R"([{"type":5,"width":150},{"type":3,"field":"id3_artist","width":220},)"
                        R"({"type":9,"width":150,"align":"right"}])");

    TColumnList Back;
    Back.LoadFromJSON(&J);
    EXPECT_EQ(Back.ToJSON(), J);
    // The field name serves as the caption of a field column.
    EXPECT_EQ(Back.Get(1)->Caption(), QStringLiteral("id3_artist"));
}

TEST(ColumnJson, ABadElementLeavesTheSetAsItWas)
{
    TColumnList L;
    L.AssignMinimal();
    // The first element is valid on purpose: the new set must be complete before it replaces the
    // old one, or the list would end up with a single column.
    const ordered_json Bad = ordered_json::parse(R"([{"type":5},{"type":99}])");
    EXPECT_THROW(L.LoadFromJSON(&Bad), ENimbrelException);
    EXPECT_EQ(Kinds(L), (QList<int>{ckFilename, ckNewFilename, ckPath, ckError}));
    L.LoadFromJSON(nullptr);   // missing member: unchanged
    EXPECT_EQ(L.Count(), 4);
}

TEST(ColumnSets, DefaultAndMinimalSets)
{
    std::unique_ptr<TColumnList> Files(TColumnList::CreateDefault(false));
    std::unique_ptr<TColumnList> Folders(TColumnList::CreateDefault(true));
    // The file set has kinds 14 and 9 (size) in addition to those of the folder set.
    EXPECT_EQ(Kinds(*Files), (QList<int>{5, 6, 7, 8, 4, 14, 10, 11, 12, 13, 15, 9}));
    EXPECT_EQ(Kinds(*Folders), (QList<int>{5, 6, 7, 8, 4, 10, 11, 12, 13, 15}));
    EXPECT_EQ(Files->Get(Files->Count() - 1)->Alignment(), caRight);
    std::unique_ptr<TColumnList> Minimal(TColumnList::CreateMinimal());
    EXPECT_EQ(Kinds(*Minimal), (QList<int>{5, 6, 7, 4}));
    EXPECT_EQ(Minimal->ToJSON(), TConfig::MinimalColumns());

    // Called twice to show that a second call adds nothing. The column goes right behind the path
    // column.
    Minimal->AddNewPathColumn();
    Minimal->AddNewPathColumn();
    EXPECT_EQ(Kinds(*Minimal), (QList<int> {5, 6, 7, 8, 4}));
    std::unique_ptr<TColumnList> NoPath(TColumnList::CreateMinimal());
    // With no path column to follow, the new one lands between the new name and the error column.
    NoPath->Delete(NoPath->IndexOfKind(ckPath));
    NoPath->AddNewPathColumn();
    EXPECT_EQ(Kinds(*NoPath), (QList<int> {5, 6, 8, 4}));
    Minimal->RemoveNewPathColumn();
    EXPECT_EQ(Minimal->IndexOfKind(ckNewPath), -1);
}

TEST(ColumnText, CellTextsFollowTheItem)
{
    QTemporaryDir Dir;
    QFile F(Dir.filePath("Song.mp3"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("12345");
    F.close();
    std::unique_ptr<TRenInfo> File(MakeItem(Dir.filePath("Song.mp3")));
    File->SetNewName(QStringLiteral("Track 01.mp3"));
    File->SetSize(5);
    // The stored index counts from 0 and the cell from 1, so 6 is shown as 7.
    File->FOriginalIndex = 6;
    std::unique_ptr<TRenInfo> Folder(MakeItem(Dir.filePath("Album.2020"), false));

    EXPECT_EQ(TColumn(ckFilename).GetText(File.get()), QStringLiteral("Song.mp3"));
    EXPECT_EQ(TColumn(ckFilename).GetText(Folder.get()), Folder->Name());
    EXPECT_EQ(TColumn(ckExtension).GetText(File.get()), QStringLiteral(".mp3"));
    EXPECT_EQ(TColumn(ckNewFilename).GetText(File.get()), QStringLiteral("Track 01.mp3"));
    EXPECT_EQ(TColumn(ckIndex).GetText(File.get()), QStringLiteral("7"));
    // The sort text is the bare number of bytes, without a unit.
    EXPECT_EQ(TColumn(ckSize).GetSortText(File.get()), QStringLiteral("5"));

    // The new values of an unmarked item are not shown, even after a run.
    File->SetChecked(false);
    // Unchecking alone must blank these cells: the item still holds its new name and path.
    for (int K : {ckNewFilename, ckNewPath, ckNewCreatedDate, ckNewModifiedDate})
        EXPECT_TRUE(TColumn(K).GetText(File.get()).isEmpty()) << K;
    EXPECT_FALSE(TColumn(ckPath).GetText(File.get()).isEmpty());
}

TEST(ColumnSort, SortsNaturallyBySortTextAndRefusesRunColumns)
{
    TBatchList List;
    const QStringList Names = {"/x/b10.txt", "/x/b2.txt", "/x/A1.txt"};
    // In the order of Names: b10 has 900 bytes, b2 has 1100 and A1 has 50, so sorting by size
    // gives a different order from sorting by name.
    const qint64 Sizes[] = {900, 1100, 50};
    for (int I = 0; I < Names.size(); ++I) {
        TRenInfo *Item = MakeItem(Names[I]);
        Item->SetSize(Sizes[I]);
        List.Add(Item);
    }
    auto Order = [&] {
        QStringList O;
        for (TRenInfo *I : List.Items())
            O << I->Name();
        return O;
    };
    EXPECT_TRUE(SortItemsByColumn(List, TColumn(ckFilename), false));
    // Natural order puts b2 before b10; a plain comparison of characters would do the opposite.
    EXPECT_EQ(Order(), (QStringList{"A1", "b2", "b10"}));
    EXPECT_TRUE(SortItemsByColumn(List, TColumn(ckFilename), true));
    EXPECT_EQ(Order(), (QStringList{"b10", "b2", "A1"}));
    // Size sorts by bytes, not by "1.1 kb" against "900 b".
    EXPECT_TRUE(SortItemsByColumn(List, TColumn(ckSize), false));
    EXPECT_EQ(Order(), (QStringList{"A1", "b10", "b2"}));
    // A refused column returns false and leaves the list in the order of the last successful sort.
    EXPECT_FALSE(SortItemsByColumn(List, TColumn(ckNewFilename), false));
    EXPECT_EQ(Order(), (QStringList{"A1", "b10", "b2"}));
}

TEST(ColumnSets, AStoredSetThatCannotBeReadGivesTheMinimalSet)
{
    TConfig &C = Config();
    // Copies of the global settings, put back at the end so that later tests do not see the broken
    // sets.
    const ordered_json Files = C.ColumnsFiles, Folders = C.ColumnsFolders;
    // Kind 14 is valid but is dropped together with 42, because the file set falls back as a
    // whole. The folder set is read on its own and is not affected.
    C.ColumnsFiles = ordered_json::parse(R"([{"type":14,"width":80},{"type":42}])");
    C.ColumnsFolders = ordered_json::parse(R"([{"type":7,"width":300}])");
    QString Error;
    LoadConfigColumns(&Error);
    EXPECT_EQ(Error, QStringLiteral("Invalid column type: 42"));
    EXPECT_EQ(Kinds(ConfigColumns(false)), (QList<int>{5, 6, 7, 4}));
    EXPECT_EQ(Kinds(ConfigColumns(true)), (QList<int>{7}));

    // Changes to the live columns reach the configuration only through StoreConfigColumns().
    ConfigColumns(true).Get(0)->SetWidth(444);
    StoreConfigColumns();
    EXPECT_EQ(C.ColumnsFolders.dump(), R"([{"type":7,"width":444}])");
    C.ColumnsFiles = Files;
    C.ColumnsFolders = Folders;
    // Restoring the JSON is not enough: the live column sets have to be read from it again.
    LoadConfigColumns();
}
