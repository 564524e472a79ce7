/*
 * Checks the static helpers of TAppGuiHelper with small lists and bare widgets: pixel scaling,
 * window bounds, CSV text and files, clearing of erroneous items, combo and button setup, help
 * keywords and themes. Window bounds travel through the global Config(), keyed by the dialog's
 * object name, so a test either writes an entry and restores from it, or saves one dialog and
 * restores another of the same name. The theme test changes the style, palette and colours of the
 * whole application and ends on the light theme. The widgets need a running QApplication.
 */
#include "ui/helpers/GuiHelper.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "ui/helpers/column.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(GuiHelperScale, ScalesFromTheDesignDpi)
{
    struct Case { int Value, Design; double Dpi; int Expected; };
    // The result is Value * Dpi / Design, rounded: 7 * 120 / 96 = 8.75 gives 9. The sign is kept,
    // and a design value of 0 yields -1 instead of a division by zero.
    const Case Cases[] = {
        {100, 96, 144, 150}, {100, 0, 144, -1}, {21, 96, 96, 21}, {7, 96, 120, 9}, {-10, 96, 192, -20},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(TAppGuiHelper::ScaleForDpiAt(C.Value, C.Design, C.Dpi), C.Expected) << C.Value << "@" << C.Dpi;
}

namespace {

// Dialog is a child of Owner and is deleted with it, so no test frees it.
class Bounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        Owner.setGeometry(100, 100, 400, 300);
        Dialog = new QDialog(&Owner);
        Dialog->setObjectName(QStringLiteral("TestDialog"));
        Dialog->resize(200, 100);
        // Config() outlives the single test, so bounds stored by an earlier one would leak into
        // the next.
        Config().WindowSizes.remove(QStringLiteral("TestDialog"));
    }
    QWidget Owner;
    QDialog *Dialog = nullptr;
};

} // namespace

TEST_F(Bounds, APositionOffTheDesktopCentresOnTheOwnerButKeepsTheSize)
{
    // A reference into the configuration: the assignments below change the stored entry directly,
    // with no separate save.
    TWindowSize &R = Config().GetWindowSize(QStringLiteral("TestDialog"));
    R.Left = 3000;
    R.Top = 10;
    R.Width = 300;
    R.Height = 250;
    TAppGuiHelper::RestoreFormBounds(Dialog);
    // Stored sizes are in design pixels and are scaled to the screen on restore.
    EXPECT_EQ(Dialog->size(), QSize(TAppGuiHelper::ScaleForDpi(300), TAppGuiHelper::ScaleForDpi(250)));
    // Centring divides whole pixels, so odd remainders may shift each axis slightly; the tolerance
    // covers that.
    EXPECT_LE((Dialog->geometry().center() - Owner.geometry().center()).manhattanLength(), 2);
}

TEST_F(Bounds, SizesOfAHundredPixelsOrLessAreNotApplied)
{
    TWindowSize &R = Config().GetWindowSize(QStringLiteral("TestDialog"));
    // Only one of 99 and 400 is too small, yet neither is applied and the dialog keeps its 200 x
    // 100. The position is judged separately and still taken.
    R = TWindowSize{99, 400, 20, 20, 1, false};
    TAppGuiHelper::RestoreFormBounds(Dialog);
    EXPECT_EQ(Dialog->size(), QSize(200, 100));
    EXPECT_EQ(Dialog->pos(), QPoint(20, 20));
}

TEST_F(Bounds, SaveThenRestoreGivesTheSameBounds)
{
    Dialog->setGeometry(40, 30, 320, 240);
    TAppGuiHelper::SaveFormBounds(Dialog);
    // A copy, unlike the references above, so it keeps the values as they were saved. The count of
    // 1 expected next means that the test needs a single-screen desktop.
    const TWindowSize Saved = Config().GetWindowSize(QStringLiteral("TestDialog"));
    EXPECT_EQ(Saved.Monitors, 1);
    EXPECT_FALSE(Saved.Maximized);

    QDialog Again(&Owner);
    // The same object name makes this second dialog read the entry that the first one saved.
    Again.setObjectName(QStringLiteral("TestDialog"));
    TAppGuiHelper::RestoreFormBounds(&Again);
    EXPECT_EQ(Again.size(), QSize(320, 240));
    EXPECT_EQ(Again.pos(), Dialog->pos());

    // A form of fixed size stores no size; another monitor count drops the position.
    Dialog->setFixedSize(200, 100);
    TAppGuiHelper::SaveFormBounds(Dialog);
    // -1 stands for "no size stored", so a restore leaves the form's own size alone.
    EXPECT_EQ(Config().GetWindowSize(QStringLiteral("TestDialog")).Width, -1);
    // One screen is present, so an entry made for two no longer matches: the saved position is
    // ignored and the form is centred on its owner.
    Config().GetWindowSize(QStringLiteral("TestDialog")).Monitors = 2;
    QDialog Third(&Owner);
    Third.setObjectName(QStringLiteral("TestDialog"));
    Third.resize(100, 60);
    TAppGuiHelper::RestoreFormBounds(&Third);
    EXPECT_LE((Third.geometry().center() - Owner.geometry().center()).manhattanLength(), 2);
}

namespace {

TRenInfo *Item(const QString &Path, const QString &NewName)
{
    auto *I = new TRenInfo(Path, true);
    I->SetNewName(NewName);
    return I;
}

} // namespace

TEST(GuiHelperCsv, SeparatorAndQuotingFollowTheSettings)
{
    TBatchList List;
    List.Add(Item(QStringLiteral("/d/a;b.txt"), QStringLiteral("say \"hi\".txt")));
    List.Add(Item(QStringLiteral("/d/plain.txt"), QStringLiteral("plain.txt")));
    TColumnList Cols;
    Cols.Add(new TColumn(ckFilename));
    Cols.Add(new TColumn(ckNewFilename));

    struct Case { QString Delimiter, Quote; bool Header, QuoteAll; QString Expected; };
    // An empty delimiter falls back to a semicolon, and of "\t|" only the first character is used.
    // A single quote as the quote setting still gives double quotes in the output. Without
    // QuoteAll a cell is quoted only if it needs it: "a;b.txt" stays bare once the delimiter is a
    // comma. An empty quote setting switches quoting off, even with QuoteAll.
    const Case Cases[] = {
        {"", "\"", false, false, "\"a;b.txt\";\"say \"\"hi\"\".txt\"\nplain.txt;plain.txt\n"},
        {",", "'", true, false, "Filename,New Filename\na;b.txt,\"say \"\"hi\"\".txt\"\nplain.txt,plain.txt\n"},
        {"\t|", "\"", false, true, "\"a;b.txt\"\t\"say \"\"hi\"\".txt\"\n\"plain.txt\"\t\"plain.txt\"\n"},
        {";", "", false, true, "a;b.txt;say \"hi\".txt\nplain.txt;plain.txt\n"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(TAppGuiHelper::ListToCSV(Cols, List, C.Delimiter, C.Quote, C.Header, C.QuoteAll), C.Expected)
            << C.Delimiter.toStdString() << " / " << C.Quote.toStdString();
}

TEST(GuiHelperCsv, WritesTheChosenEncoding)
{
    QTemporaryDir Dir;
    // An emoji is one character: one '?' in ASCII, as the list export writes it.
    const QString Text = QStringLiteral("Zoë\U0001F600;x\n");
    struct Case { int Encoding; QByteArray Expected; };
    // Encoding 0 is UTF-8 without a byte order mark, 1 is little-endian UTF-16 with one, where the
    // emoji becomes the surrogate pair D83D DE00, and 2 is ASCII. The explicit length of 18 is
    // needed because the bytes contain zeros, at which the array would otherwise end.
    const Case Cases[] = {
        {0, QByteArray("Zo\xC3\xAB\xF0\x9F\x98\x80;x\n")},
        {1, QByteArray("\xFF\xFEZ\0o\0\xEB\0\x3D\xD8\x00\xDE;\0x\0\n\0", 18)},
        {2, QByteArray("Zo??;x\n")},
    };
    for (const Case &C : Cases) {
        const QString F = Dir.filePath(QStringLiteral("out%1.csv").arg(C.Encoding));
        ASSERT_TRUE(TAppGuiHelper::WriteTextFile(F, Text, C.Encoding));
        QFile In(F);
        ASSERT_TRUE(In.open(QIODevice::ReadOnly));
        EXPECT_EQ(In.readAll(), C.Expected) << C.Encoding;
    }
    QString Error;
    // The missing folder is not created for the caller; the call fails and fills in the error
    // text.
    EXPECT_FALSE(TAppGuiHelper::WriteTextFile(Dir.filePath("missing/x.csv"), Text, 0, &Error));
    EXPECT_FALSE(Error.isEmpty());
}

TEST(GuiHelperItems, RemovesErroneousItemsButKeepsNotices)
{
    TBatchList List;
    // Of these, 101, 105 and 128 count as errors and are removed. 0 and the other four stay, in
    // their old order.
    const int Codes[] = {100, 101, 111, 112, 115, 105, 0, 128};
    for (int I = 0; I < 8; ++I) {
        TRenInfo *It = Item(QStringLiteral("/d/f%1").arg(I), QString());
        It->SetErrorCode(Codes[I]);
        List.Add(It);
    }
    TAppGuiHelper::RemoveItemsByState(0, List);
    QList<int> Left;
    for (TRenInfo *I : List.Items())
        Left << I->ErrorCode();
    EXPECT_EQ(Left, (QList<int>{100, 111, 112, 115, 0}));
}

TEST(GuiHelperCombos, BatchModeComboKeepsItsChoice)
{
    QComboBox Combo;
    TAppGuiHelper::FillBatchModeCombo(&Combo, true);
    ASSERT_EQ(Combo.count(), 3);
    EXPECT_EQ(Combo.currentData().toInt(), 0);
    // The last entry is picked so that a refill falling back to the first one would be noticed.
    Combo.setCurrentIndex(2);
    TAppGuiHelper::FillBatchModeCombo(&Combo, false);   // folders: still three entries
    EXPECT_EQ(Combo.count(), 3);
    EXPECT_EQ(Combo.currentData().toInt(), 2);
    EXPECT_EQ(Combo.itemText(1), QStringLiteral("Move"));
}

TEST(GuiHelperButtons, TheConfirmingButtonGoesLast)
{
    QWidget Form;
    auto *Row = new QHBoxLayout(&Form);
    auto *Name = new QPushButton(QStringLiteral("Name"), &Form);
    auto *Ok = new QPushButton(QStringLiteral("OK"), &Form);
    auto *Cancel = new QPushButton(QStringLiteral("Cancel"), &Form);
    Row->addWidget(Name);
    Row->addStretch(1);
    Row->addWidget(Ok);
    Row->addWidget(Cancel);
    TAppGuiHelper::OrderButtons(Ok, Cancel);
    EXPECT_LT(Row->indexOf(Cancel), Row->indexOf(Ok));
    // The tab order has to follow the new visual order, not the order in which the buttons were
    // created.
    EXPECT_EQ(Cancel->nextInFocusChain(), Ok);
    EXPECT_GE(Ok->minimumWidth(), 60);
    EXPECT_GE(Cancel->minimumWidth(), 60);
    // A plain swap would undo the order on a second call.
    TAppGuiHelper::OrderButtons(Ok, Cancel);   // already in order: stays
    EXPECT_LT(Row->indexOf(Cancel), Row->indexOf(Ok));
}

// Dialogs put their buttons in a row of their own below the form's layout.
TEST(GuiHelperButtons, ButtonsInANestedRowAreOrderedToo)
{
    QWidget Form;
    auto *Layout = new QVBoxLayout(&Form);
    Layout->addWidget(new QPushButton(QStringLiteral("Body"), &Form));
    // The row sits two layouts below the form's own, so looking only at the items of the form's
    // top layout would not find the buttons.
    auto *Inner = new QVBoxLayout;
    auto *Row = new QHBoxLayout;
    auto *Ok = new QPushButton(QStringLiteral("OK"), &Form);
    auto *Cancel = new QPushButton(QStringLiteral("Cancel"), &Form);
    Row->addStretch(1);
    Row->addWidget(Ok);
    Row->addWidget(Cancel);
    Inner->addLayout(Row);
    Layout->addLayout(Inner);
    TAppGuiHelper::OrderButtons(Ok, Cancel);
    EXPECT_LT(Row->indexOf(Cancel), Row->indexOf(Ok));
    // The stretch and both buttons: nothing was lost or added twice by the reordering.
    EXPECT_EQ(Row->count(), 3);
}

TEST(GuiHelperHelp, TheNearestKeywordWins)
{
    QWidget Form;
    Form.setProperty("helpKeyword", QStringLiteral("form"));
    // The label sits three levels below the form and has no keyword itself, so the search has to
    // climb through the parents. It stops at the first keyword: "panel" hides "form".
    auto *Panel = new QWidget(&Form);
    auto *Inner = new QWidget(Panel);
    auto *Label = new QLabel(Inner);
    EXPECT_EQ(TAppGuiHelper::HelpKeywordFor(&Form, Label), QStringLiteral("form"));
    Panel->setProperty("helpKeyword", QStringLiteral("panel"));
    EXPECT_EQ(TAppGuiHelper::HelpKeywordFor(&Form, Label), QStringLiteral("panel"));
    // Without a starting widget the result is empty, although the form has a keyword.
    EXPECT_EQ(TAppGuiHelper::HelpKeywordFor(&Form, nullptr), QString());
}

TEST(GuiHelperTheme, ColorModeTextChoosesTheTheme)
{
    // The match is exact and case-sensitive; other texts, even "Dark", mean the system theme.
    EXPECT_EQ(ThemeModeFromText("dark"), TThemeMode::Dark);
    EXPECT_EQ(ThemeModeFromText("light"), TThemeMode::Light);
    EXPECT_EQ(ThemeModeFromText("Dark"), TThemeMode::System);
    EXPECT_EQ(ThemeModeFromText("auto"), TThemeMode::System);
}

TEST(GuiHelperTheme, DarkForcesFusionWithADarkPaletteAndTheDarkColours)
{
    TAppGuiHelper::ApplyTheme(*qApp, TThemeMode::Dark);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // Lightness runs from 0 to 255, so the two limits leave room for changes to the exact shades.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    EXPECT_TRUE(TAppGuiHelper::Colors().DarkMode);
    EXPECT_EQ(TAppGuiHelper::Colors().Error, QColor(0xFF, 0x34, 0x44));
    // Switching back also proves that the dark palette and colours do not stick.
    TAppGuiHelper::ApplyTheme(*qApp, TThemeMode::Light);
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 150);
    EXPECT_FALSE(TAppGuiHelper::Colors().DarkMode);
    EXPECT_EQ(TAppGuiHelper::Colors().OkVariant, QColor(0, 0, 0xFF));
}
