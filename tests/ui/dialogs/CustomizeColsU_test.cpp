// The column dialog: available and chosen columns, order, width, alignment,
// Default, OK and Cancel.

#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "metadata/metadata.h"
#include "ui/dialogs/CustomizeColsU.h"
#include "ui/helpers/column.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// Exercises TCustomizeCols, which splits the columns between an available list and a chosen list
// and edits a TColumnList owned by the caller. The tests work the real buttons and fields, then
// compare captions in the lists or in the set, where the set changes on OK and stays as it was on
// Cancel. Because captions are the basis of comparison, the fixture fixes the language to English
// and points the configuration at a temporary folder.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

QStringList Captions(const QListWidget *List)
{
    QStringList R;
    for (int I = 0; I < List->count(); ++I)
        R << List->item(I)->text();
    return R;
}

QStringList Captions(const TColumnList &Set)
{
    QStringList R;
    for (const TColumn *C : Set.Items())
        R << C->Caption();
    return R;
}

class ColumnDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        // The data folder is cached, so the cache has to be dropped after the variable changes,
        // here and again in TearDown; otherwise the earlier folder would stay in use.
        ClearDataFolderCache();
        Config().SetDefaults();
        Config().Language = "en";
        // Gives Filename, New Filename, Path and Error in that order, the starting point that the
        // index and order checks below count on.
        Set.AssignMinimal();
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", OldConfig);
        ClearDataFolderCache();
    }
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with the
    // earlier selection.
    static void Choose(QListWidget *List, const QString &Caption)
    {
        const auto Found = List->findItems(Caption, Qt::MatchExactly);
        ASSERT_FALSE(Found.isEmpty()) << Caption.toStdString();
        List->setCurrentItem(Found.first());
    }

    QTemporaryDir Root;
    QByteArray OldConfig;
    TColumnList Set;
};

TEST_F(ColumnDialog, TheEditedSetIsChosenAndTheRestAvailable)
{
    // Index 2 is Path in the minimal set; selecting Path in the dialog must later show this width.
    Set.Get(2)->SetWidth(333);
    TCustomizeCols D(nullptr, Set, true);
    EXPECT_EQ(Captions(D.lstColumns), (QStringList {"Filename", "New Filename", "Path", "Error"}));
    const QStringList Available = Captions(D.lstUnselected);
    for (const char *C : {"New Path", "Extension", "Created Date", "Index", "Size"})
        EXPECT_TRUE(Available.contains(C)) << C;
    EXPECT_FALSE(Available.contains("Filename"));
    // File mode offers a column per known metadata key; folder mode does not.
    const QStringList Keys = GetKnownMetaKeys();
    // The list of known keys may be empty, in which case there is no first key to look for.
    if (!Keys.isEmpty())
        EXPECT_TRUE(Available.contains(Keys.first()));
    Choose(D.lstColumns, "Path");
    EXPECT_EQ(D.edtColumnWidth->text(), "333");

    TColumnList Folders;
    Folders.AssignMinimal();
    TCustomizeCols F(nullptr, Folders, false);
    EXPECT_FALSE(Captions(F.lstUnselected).contains("Extension"));
    EXPECT_FALSE(Captions(F.lstUnselected).contains("Size"));
}

TEST_F(ColumnDialog, OrderWidthAndAlignmentReachTheSetOnOkOnly)
{
    {
        // This window makes changes and is cancelled, so the set must still be minimal when the
        // second window repeats the work and ends with OK.
        TCustomizeCols D(nullptr, Set, true);
        Choose(D.lstUnselected, "Size");
        D.btnAdd->click();
        // The added column becomes the current one, which is why the Top button and the width
        // field act on it without another selection.
        EXPECT_EQ(D.lstColumns->currentItem()->text(), "Size");
        D.btnTop->click();
        D.edtColumnWidth->clear();
        QTest::keyClicks(D.edtColumnWidth, "abc");  // refused by the validator
        EXPECT_EQ(D.edtColumnWidth->text(), "");
        QTest::keyClicks(D.edtColumnWidth, "9999");  // three digits at most
        EXPECT_EQ(D.edtColumnWidth->text(), "999");
        D.btnCancel->click();
    }
    EXPECT_EQ(Captions(Set), (QStringList {"Filename", "New Filename", "Path", "Error"}));

    TCustomizeCols D(nullptr, Set, true);
    Choose(D.lstUnselected, "Size");
    D.btnAdd->click();
    D.btnTop->click();
    D.edtColumnWidth->selectAll();
    // The typed 5 is accepted by the field, but the set receives 30 on OK, so small widths are
    // raised to a minimum.
    QTest::keyClicks(D.edtColumnWidth, "5");
    D.cbAlignment->setCurrentIndex(1);
    D.cbAlignmentChange(1);
    Choose(D.lstColumns, "Error");
    // Up puts "Error" before "Path", giving Size, Filename, New Filename, Error, Path. The width
    // is typed at that position and must travel with the column when Bottom moves it.
    D.btnUp->click();
    D.edtColumnWidth->selectAll();
    QTest::keyClicks(D.edtColumnWidth, "999");
    D.btnBottom->click();  // "Error" back to the end
    D.btnOKClick();
    EXPECT_EQ(Captions(Set), (QStringList {"Size", "Filename", "New Filename", "Path", "Error"}));
    EXPECT_EQ(Set.Get(0)->Width(), 30);
    EXPECT_EQ(Set.Get(0)->Alignment(), caRight);
    EXPECT_EQ(Set.Get(4)->Width(), 999);
}

TEST_F(ColumnDialog, FilenameIsAlwaysKept)
{
    {
        TCustomizeCols D(nullptr, Set, true);
        D.btnRemoveAll->click();
        // The dialog itself allows an empty chosen list; Filename is put back when OK is handled.
        EXPECT_EQ(D.lstColumns->count(), 0);
        D.btnOKClick();
    }
    EXPECT_EQ(Captions(Set), QStringList {"Filename"});

    Set.AssignMinimal();
    TCustomizeCols D(nullptr, Set, true);
    Choose(D.lstColumns, "Filename");
    D.btnRemove->click();
    EXPECT_EQ(D.lstColumns->currentItem()->text(), "New Filename");  // the next one is selected
    D.btnOKClick();
    // Filename returns to the front, not the end, so removing it alone leaves the set as it was.
    EXPECT_EQ(Captions(Set), (QStringList {"Filename", "New Filename", "Path", "Error"}));
}

TEST_F(ColumnDialog, DefaultGivesTheMinimalSet)
{
    // Starts from a set that shares just Path with the minimal one, so Default has to bring in
    // Filename and also move Index back to the available list.
    Set.Clear();
    for (int K : {ckIndex, ckSize, ckPath})
        Set.Add(new TColumn(K));
    TCustomizeCols D(nullptr, Set, true);
    D.btnDefault->click();
    EXPECT_EQ(Captions(D.lstColumns), (QStringList {"Filename", "New Filename", "Path", "Error"}));
    EXPECT_TRUE(Captions(D.lstUnselected).contains("Index"));
}

TEST_F(ColumnDialog, AMetadataColumnOfAnUnknownKeyStays)
{
    // This key is not among the offered ones, so the dialog must take the column from the set
    // itself; building the list from known keys alone would lose it on OK.
    Set.Add(new TColumn(ckField, "NoSuchKeyEverRegistered"));
    TCustomizeCols D(nullptr, Set, true);
    EXPECT_TRUE(Captions(D.lstColumns).contains("NoSuchKeyEverRegistered"));
    D.btnOKClick();
    EXPECT_GE(Set.IndexOfKind(ckField, "NoSuchKeyEverRegistered"), 0);
}

}  // namespace
