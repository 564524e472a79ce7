/*
 * These tests drive a dialog that lists the distinct place names found in a batch and renames
 * them. AddPlaces fills a list with items whose GPS names count as already fetched, and the form
 * reads that list when it is shown. Rows and RowOf then read the two-column table, where column 0
 * holds the name found and column 1 the replacement. Edits reach the items only through OK, so the
 * tests compare the items' GPS fields after each button click.
 */
#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "ui/dialogs/GPSValuesU.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Items with fetched place names: (city, state, country) each.
void AddPlaces(TBatchList &List, const QList<QStringList> &Places)
{
    for (const QStringList &P : Places) {
        // The running count gives each item a path of its own, such as 0.jpg and 1.jpg.
        auto *Item = new TRenInfo(QStringLiteral("/tmp/gpsvalues/%1.jpg").arg(List.Count()), true);
        Item->SetGpsExists(true);
        Item->SetGpsLocationFetched(true);
        Item->SetGpsCity(P.value(0));
        Item->SetGpsState(P.value(1));
        Item->SetGpsCountry(P.value(2));
        // The short forms are fixed markers that no test types as a replacement, so a rename that
        // touched them would show.
        Item->SetGpsStateShort(QStringLiteral("ss"));
        Item->SetGpsCountryShort(QStringLiteral("cs"));
        List.Add(Item);
    }
}

QStringList Rows(const QTableWidget *T)
{
    QStringList Out;
    for (int R = 0; R < T->rowCount(); ++R)
        Out << T->item(R, 0)->text() + QLatin1Char('=') + T->item(R, 1)->text();
    return Out;
}

// Gives -1 when the name has no row. Callers pass the result straight to item(), which yields null
// for row -1, so the name must be in the table.
int RowOf(const QTableWidget *T, const QString &Name)
{
    for (int R = 0; R < T->rowCount(); ++R)
        if (T->item(R, 0)->text() == Name)
            return R;
    return -1;
}

TEST(GPSValuesForm, EachNameOnceSortedAndThePreparationRunsFirst)
{
    TBatchList List;
    // Nine fields hold four distinct names: Paris and Ile repeat, France comes three times, and
    // the empty state must not become a row.
    AddPlaces(List, {{"Paris", "Ile", "France"}, {"Paris", "Ile", "France"}, {"Lyon", "", "France"}});
    auto *NoGps = new TRenInfo(QStringLiteral("/tmp/gpsvalues/none.jpg"), true);
    List.Add(NoGps);
    TGPSValuesForm Form(&List);
    int Prepared = 0;
    // Set before show(), because the form is expected to call it once while it opens.
    Form.OnPrepareItems = [&](TBatchList *L) {
        EXPECT_EQ(L, &List);
        ++Prepared;
    };
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_EQ(Prepared, 1);
    EXPECT_EQ(Rows(Form.ValueListEditor1), QStringList({"France=France", "Ile=Ile", "Lyon=Lyon", "Paris=Paris"}));
    EXPECT_EQ(Form.ValueListEditor1->horizontalHeaderItem(0)->text(), QStringLiteral("Original value"));
    EXPECT_EQ(Form.ValueListEditor1->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    EXPECT_GE(Form.minimumWidth(), 313);
    EXPECT_GE(Form.minimumHeight(), 250);
}

TEST(GPSValuesForm, OkRenamesEveryMatchCancelNothing)
{
    TBatchList List;
    // "Paris" also names the third item's state and country.
    AddPlaces(
        List, {{"Paris", "Ile", "France"}, {"Paris", "Ile", "France"}, {"Lyon", "Paris", "Paris"}, {"paris", "", ""}});
    {
        TGPSValuesForm Form(&List);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        Form.ValueListEditor1->item(RowOf(Form.ValueListEditor1, "Paris"), 1)->setText("Lutetia");
        Form.btnCancel->click();
    }
    EXPECT_EQ(List.GetItem(0)->GpsCity(), QStringLiteral("Paris"));

    TGPSValuesForm Form(&List);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QTableWidget *T = Form.ValueListEditor1;
    // The row is looked up by column 0, which keeps the original name even after column 1 has been
    // edited.
    T->item(RowOf(T, "Paris"), 1)->setText("Lutetia");
    T->item(RowOf(T, "Lyon"), 1)->setText("");
    // Two rows that swap names do not chain into each other.
    T->item(RowOf(T, "Ile"), 1)->setText("France");
    // Item 0 has state Ile and country France and must end with France and Ile. Applying the rows
    // one after another to the same field would turn one of them back.
    T->item(RowOf(T, "France"), 1)->setText("Ile");
    Form.btnOK->click();
    EXPECT_EQ(Form.result(), QDialog::Accepted);

    EXPECT_EQ(List.GetItem(0)->GpsCity(), QStringLiteral("Lutetia"));
    EXPECT_EQ(List.GetItem(1)->GpsCity(), QStringLiteral("Lutetia"));
    EXPECT_EQ(List.GetItem(0)->GpsState(), QStringLiteral("France"));
    EXPECT_EQ(List.GetItem(0)->GpsCountry(), QStringLiteral("Ile"));
    // An emptied value clears the field and is not taken as "leave unchanged".
    EXPECT_EQ(List.GetItem(2)->GpsCity(), QString());
    EXPECT_EQ(List.GetItem(2)->GpsState(), QStringLiteral("Lutetia"));
    EXPECT_EQ(List.GetItem(2)->GpsCountry(), QStringLiteral("Lutetia"));
    // Exact comparison, and the short forms stay.
    EXPECT_EQ(List.GetItem(3)->GpsCity(), QStringLiteral("paris"));
    EXPECT_EQ(List.GetItem(0)->GpsStateShort(), QStringLiteral("ss"));
    EXPECT_EQ(List.GetItem(0)->GpsCountryShort(), QStringLiteral("cs"));
}

TEST(GPSValuesForm, AListWithoutGpsShowsNoRows)
{
    TBatchList List;
    List.Add(new TRenInfo(QStringLiteral("/tmp/gpsvalues/a.jpg"), true));
    TGPSValuesForm Form(&List);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_EQ(Form.ValueListEditor1->rowCount(), 0);
    EXPECT_EQ(Form.lblInfo->text(), QStringLiteral("Use the list below to override GPS values."));
}

}  // namespace
