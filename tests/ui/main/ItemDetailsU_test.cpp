// The item details panel: groups by source, the group kept across items, the filter, the tag of a row,
// a folder's "File" group, repeat focus, the empty state and the double click that hands a tag on.

#include "core/RenInfo.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "metadata/ExifToolUtil.h"
#include "metadata/exif.h"
#include "metadata/iptc.h"
#include "metadata/xmp.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/ItemDetailsU.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// gtest finds this through the argument's namespace, which for QString is the global one, so it
// cannot move into the unnamed namespace below.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

// Builds items whose metadata is filled in by hand, so the panel can be tested without real
// photos. The item must outlive the panel's use of it, since SetItem is given a plain pointer.
class ItemDetails : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The data folder is moved into the temporary one and its cached path dropped, both before
        // the settings are reset and a panel is made.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Dir.path() + "/config"));
        ClearDataFolderCache();
        Config().SetDefaults();
        TAppGuiHelper::InitColors();
    }

    // A file item of that name in the temporary folder (the file exists, empty).
    std::unique_ptr<TRenInfo> Item(const QString &Name, bool IsFile = true)
    {
        const QString Path = Dir.path() + "/" + Name;
        if (IsFile) {
            QFile F(Path);
            EXPECT_TRUE(F.open(QIODevice::WriteOnly));
            F.write("x");
        } else {
            QDir().mkpath(Path);
        }
        return std::make_unique<TRenInfo>(Path, IsFile);
    }

    // A JPEG item with an EXIF block (and an XMP block when asked).
    std::unique_ptr<TRenInfo> Photo(const QString &Name, bool WithXmp)
    {
        auto I = Item(Name);
        // The reader exists although the file holds a single byte, so the values below are the
        // only ones in it. It belongs to the item and goes with it.
        TMetaData *Jpeg = I->MetaData();
        EXPECT_NE(Jpeg, nullptr);
        Jpeg->AddValue("Width", "640");
        TExif *Exif = Jpeg->Children.AddNew<TExif>(10);
        Exif->AddValue("Model", "Cam 1");
        Exif->AddValue("DateTimeOriginal", "2024:05:01 10:11:12");
        Exif->AddValue("ISOSpeedRatings", "200");
        Exif->AddValue("Width", "641");  // listed once in "Metadata": the first reader keeps it
        if (WithXmp) {
            TXmp *Xmp = Jpeg->Children.AddNew<TXmp>(20);
            // The value holds both "iso" and "cam" while the key holds neither, which lets the
            // filter test tell a match in a value from one in a key.
            Xmp->AddValue("Lens", "Iso camera");
            Xmp->AddValue("Rating", "5");
        }
        return I;
    }

    // Gives the first column as displayed, so it follows the filter and includes a placeholder row
    // such as "No data", which Lines() leaves out.
    QStringList Rows(TfrmItemDetails &F)
    {
        QStringList R;
        for (int i = 0; i < F.lstMetadata->topLevelItemCount(); ++i)
            R.append(F.lstMetadata->topLevelItem(i)->text(0));
        return R;
    }

    // Returns the first row with exactly that key, or null when the current group or filter does
    // not show it.
    QTreeWidgetItem *Row(TfrmItemDetails &F, const QString &Key)
    {
        for (int i = 0; i < F.lstMetadata->topLevelItemCount(); ++i)
            if (F.lstMetadata->topLevelItem(i)->text(0) == Key)
                return F.lstMetadata->topLevelItem(i);
        return nullptr;
    }

    QTemporaryDir Dir;
};

}  // namespace

TEST_F(ItemDetails, GroupsFollowTheReadersAndTheChosenGroupIsKeptByName)
{
    // The three items differ in their groups: A has EXIF, XMP and CSV values, B has EXIF only, C
    // has none of them.
    auto A = Photo("a.jpg", true);
    auto B = Photo("b.jpg", false);
    auto C = Item("c.png");
    A->FCsvValues = {"one", "two"};
    TfrmItemDetails F;
    F.SetItem(A.get());
    EXPECT_EQ(F.GroupNames(),
        QStringList(
            {"Metadata", "Metadata: " + A->FileTypeDescription(), "Metadata: EXIF", "Metadata: XMP", "CSV", "File"}));
    EXPECT_EQ(F.CurrentGroup(), "Metadata");
    // "Metadata" joins every reader, a key listed once, sorted.
    EXPECT_EQ(F.Lines(),
        QStringList({"DateTimeOriginal=2024:05:01 10:11:12", "ISOSpeedRatings=200", "Lens=Iso camera", "Model=Cam 1",
            "Rating=5", "Width=640"}));

    struct TStep
    {
        const char *Name;
        TRenInfo *Item;
        const char *Select;  // group chosen before the step; empty: none
        const char *Expected;
        QStringList Lines;
    };
    const TStep Steps[] = {
        {"EXIF of the first item", A.get(), "Metadata: EXIF", "Metadata: EXIF",
            {"DateTimeOriginal=2024:05:01 10:11:12", "ISOSpeedRatings=200", "Model=Cam 1", "Width=641"}},
        {"another item with EXIF keeps it", B.get(), "", "Metadata: EXIF",
            {"DateTimeOriginal=2024:05:01 10:11:12", "ISOSpeedRatings=200", "Model=Cam 1", "Width=641"}},
        {"an item without EXIF falls back to Metadata", C.get(), "", "Metadata", {}},
        {"CSV lines by column", A.get(), "CSV", "CSV", {"Csv:1=one", "Csv:2=two"}},
        {"an item without CSV falls back", B.get(), "", "Metadata",
            {"DateTimeOriginal=2024:05:01 10:11:12", "ISOSpeedRatings=200", "Model=Cam 1", "Width=640"}},
    };
    for (const TStep &S : Steps) {
        // The item is set first and a group is picked only if the step names one. A step without
        // one therefore shows which group the panel settles on by itself: the same name if the
        // item has it, otherwise "Metadata".
        F.SetItem(S.Item);
        if (*S.Select)
            ASSERT_TRUE(F.SelectGroup(S.Select)) << S.Name;
        EXPECT_EQ(F.CurrentGroup(), S.Expected) << S.Name;
        EXPECT_EQ(F.Lines(), S.Lines) << S.Name;
    }
    // An empty group says so.
    F.SetItem(C.get());
    EXPECT_EQ(Rows(F), QStringList({"No data"}));
    // Without a reader or CSV values just these two groups are left, and "Metadata" stays although
    // it is empty.
    EXPECT_EQ(F.GroupNames(), QStringList({"Metadata", "File"}));
}

TEST_F(ItemDetails, TheFilterKeepsLinesWhoseKeyOrValueHoldsIt)
{
    auto A = Photo("a.jpg", true);
    TfrmItemDetails F;
    F.SetItem(A.get());
    struct TCase
    {
        const char *Filter;
        QStringList Keys;
    };
    // Case and outer spaces do not count. "iso" finds ISOSpeedRatings by its key and Lens by its
    // value "Iso camera"; "cam" finds Lens and Model by their values. A filter without a hit
    // leaves no row at all, not even "No data".
    const TCase Cases[] = {
        {"iso", {"ISOSpeedRatings", "Lens"}},
        {"  ISO ", {"ISOSpeedRatings", "Lens"}},
        {"cam", {"Lens", "Model"}},
        {"nothing like it", {}},
        {"", {"DateTimeOriginal", "ISOSpeedRatings", "Lens", "Model", "Rating", "Width"}},
    };
    for (const TCase &C : Cases) {
        // The line edit reports a change only if the text differs, so neighbouring cases need
        // different texts for the timer to start.
        F.edtFilter->setText(C.Filter);
        EXPECT_TRUE(F.FilterTimer->isActive()) << C.Filter;
        // Rows are compared only after the delay has run out; before that the tree still shows the
        // previous filter's result.
        EXPECT_TRUE(QTest::qWaitFor([&F] { return !F.FilterTimer->isActive(); }, 2000)) << C.Filter;
        EXPECT_EQ(Rows(F), C.Keys) << C.Filter;
    }
}

TEST_F(ItemDetails, EachRowGivesTheTagToTypeForIt)
{
    auto A = Photo("a.jpg", false);
    A->FExifToolLoaded = true;  // the values are there; no ExifTool run
    A->ExifToolValues().AddValue("Model", "Cam 1");
    A->ExifToolValues().AddValue("CreateDate", "2024:05:01 10:11:12");
    // This list is shared by the whole process. It is filled so that the panel offers the ExifTool
    // group for a .jpg, and emptied again at the end for the tests that follow.
    ReadableExts() = {".jpg"};
    TfrmItemDetails F;
    QSignalSpy Inserted(&F, &TfrmItemDetails::TagDoubleClicked);
    F.SetItem(A.get());
    ASSERT_TRUE(F.GroupNames().contains("ExifTool"));
    struct TCase
    {
        const char *Group;
        const char *Key;
        const char *Tag;
    };
    // A date key with a date value gets a format in its tag, other keys give the bare key.
    // ExifTool rows get the prefix instead, and there even CreateDate stays without a format.
    const TCase Cases[] = {
        {"Metadata: EXIF", "DateTimeOriginal", "<DateTimeOriginal:yyyy-mm-dd_hh-nn-ss>"},
        {"Metadata: EXIF", "Model", "<Model>"},
        {"Metadata: EXIF", "ISOSpeedRatings", "<ISOSpeedRatings>"},
        {"ExifTool", "Model", "<ExifTool:Model>"},
        {"ExifTool", "CreateDate", "<ExifTool:CreateDate>"},
        {"File", "Name", "<Name>"},
    };
    for (const TCase &C : Cases) {
        ASSERT_TRUE(F.SelectGroup(C.Group)) << C.Group;
        // The panel is never shown here, so isVisible() would be false for every child;
        // isVisibleTo() tells whether it would appear along with the panel.
        EXPECT_EQ(F.pnlExifTool->isVisibleTo(&F), QString(C.Group) == "ExifTool") << C.Group;
        QTreeWidgetItem *R = Row(F, C.Key);
        ASSERT_NE(R, nullptr) << C.Key;
        // Making a row current is what fills the tag field, so no click has to be simulated.
        F.lstMetadata->setCurrentItem(R, 1);
        EXPECT_EQ(F.edtTag->text(), C.Tag) << C.Group << " " << C.Key;
        EXPECT_TRUE(F.btnCopyTag->isEnabled());
    }
    // A date key whose value is no date gives the plain tag.
    EXPECT_EQ(F.TagForRow("DateNote", "soon"), "<DateNote>");
    // A row without a key, such as a placeholder, has no tag to offer.
    EXPECT_EQ(F.TagForRow("", "x"), "");

    // A double click hands the row's tag on.
    F.SelectGroup("Metadata: EXIF");
    // The tree's signal is sent by hand; the spy then has to hold one signal with the tag as its
    // first argument.
    emit F.lstMetadata->itemDoubleClicked(Row(F, "Model"), 0);
    ASSERT_EQ(Inserted.count(), 1);
    EXPECT_EQ(Inserted.at(0).at(0).toString(), "<Model>");
    ReadableExts().clear();
}

TEST_F(ItemDetails, TheFileGroupOfAFolderHasNoSizeOrModificationLines)
{
    struct TCase
    {
        const char *Name;
        bool IsFile;
        QStringList Keys;
    };
    // These rows are compared in a fixed order, not sorted by key. The folder's list is the file's
    // list without its last four lines, the two for size and the two for modification.
    const TCase Cases[] = {
        {"notes.txt", true,
            {"FileType", "FolderName", "MediaType", "Name", "Ext", "DateCreated", "TimeCreated", "FileSize",
                "FileSize Text", "DateModified", "TimeModified"}},
        {"album", false, {"FileType", "FolderName", "MediaType", "Name", "Ext", "DateCreated", "TimeCreated"}},
    };
    for (const TCase &C : Cases) {
        auto I = Item(C.Name, C.IsFile);
        TfrmItemDetails F;
        F.SetItem(I.get());
        ASSERT_TRUE(F.SelectGroup("File")) << C.Name;
        EXPECT_EQ(Rows(F), C.Keys) << C.Name;
        // The label shows the full name with its extension, while the "Name" row checked further
        // down holds only "notes".
        EXPECT_EQ(F.FileInfoFilename->text(), C.Name);
        EXPECT_EQ(F.FileInfoDirectory->text(), Dir.path() + "/");
    }
    auto T = Item("notes.txt");
    TfrmItemDetails F;
    F.SetItem(T.get());
    F.SelectGroup("File");
    EXPECT_EQ(Row(F, "Name")->text(1), "notes");
    // The row gives the last part of the path alone, unlike the directory label, which shows the
    // whole path with a closing slash.
    EXPECT_EQ(Row(F, "FolderName")->text(1), QDir(Dir.path()).dirName());
    EXPECT_FALSE(Row(F, "FileType")->text(1).isEmpty());
}

TEST_F(ItemDetails, TheSameItemIsNotRebuiltAndNoneEmptiesThePanel)
{
    auto A = Photo("a.jpg", true);
    auto B = Photo("b.jpg", false);
    TfrmItemDetails F;
    EXPECT_EQ(F.FileInfoDirectory->text(), "Select a file to show details");
    EXPECT_FALSE(F.pnlGroup->isVisibleTo(&F));
    struct TStep
    {
        const char *Name;
        TRenInfo *Item;
        int Fills;
    };
    // Fills is the running total of rebuilds. Setting none adds nothing but forgets the item, so A
    // counts as new in the last step and the total goes from 2 to 3.
    const TStep Steps[] = {
        {"first item", A.get(), 1},
        {"same item again", A.get(), 1},
        {"another item", B.get(), 2},
        {"none", nullptr, 2},
        {"none again", nullptr, 2},
        {"the first item again", A.get(), 3},
    };
    for (const TStep &S : Steps) {
        F.SetItem(S.Item);
        EXPECT_EQ(F.FillCount(), S.Fills) << S.Name;
        EXPECT_EQ(F.Item(), S.Item) << S.Name;
    }
    // A repeat keeps the row chosen and the tag shown.
    F.lstMetadata->setCurrentItem(Row(F, "Model"), 0);
    // A is still the current item from the last step. A rebuild would replace the tree's rows and
    // lose the chosen one.
    F.SetItem(A.get());
    ASSERT_NE(F.lstMetadata->currentItem(), nullptr);
    EXPECT_EQ(F.lstMetadata->currentItem()->text(0), "Model");
    EXPECT_EQ(F.edtTag->text(), "<Model>");

    // Going back to none has to restore the state checked on the fresh panel above, with the hint
    // text in place of the directory.
    F.SetItem(nullptr);
    EXPECT_EQ(F.FileInfoFilename->text(), "");
    EXPECT_EQ(F.FileInfoFiletype->text(), "");
    EXPECT_EQ(F.FileInfoDirectory->text(), "Select a file to show details");
    EXPECT_TRUE(F.Lines().isEmpty());
    EXPECT_EQ(F.lstMetadata->topLevelItemCount(), 0);
    EXPECT_FALSE(F.pnlGroup->isVisibleTo(&F));
    EXPECT_FALSE(F.pnlTag->isVisibleTo(&F));
}

TEST(ItemDetailsNames, ReaderNamesDropTheTAndMeta)
{
    TExif Exif;
    TXmp Xmp;
    TIptc Iptc;
    EXPECT_EQ(MetaReaderDisplayName(Exif), "EXIF");
    EXPECT_EQ(MetaReaderDisplayName(Xmp), "XMP");
    EXPECT_EQ(MetaReaderDisplayName(Iptc), "IPTC");
    // Only the path is given and no file is created for it, yet there is a reader to name.
    TRenInfo Jpeg("/x/a.jpg", true);
    ASSERT_NE(Jpeg.MetaData(), nullptr);
    EXPECT_EQ(MetaReaderDisplayName(*Jpeg.MetaData()), "JPEG");
}
