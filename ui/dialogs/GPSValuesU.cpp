/*
 * Lists each distinct place name found in the items once, beside a replacement the user can edit,
 * and writes changed names back to the items. The first show triggers LoadValues, which runs
 * OnPrepareItems and then fills the table; OK runs SaveValues, which reads the table again, and
 * Cancel skips that step. City, country and state share one list of names, so a row applies to
 * whichever of the three fields holds its name.
 */
#include "ui/dialogs/GPSValuesU.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "ui/helpers/GuiHelper.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TGPSValuesForm::TGPSValuesForm(TBatchList *Items, QWidget *Parent)
    : QDialog(Parent)
    , FItems(Items)
{
    setObjectName(QStringLiteral("GPSValuesForm"));
    setWindowTitle(tr("GPS Values"));
    setMinimumSize(313, 250);
    resize(420, 340);

    auto *Layout = new QVBoxLayout(this);
    lblInfo = new QLabel(tr("Use the list below to override GPS values."), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    Layout->addWidget(lblInfo);

    ValueListEditor1 = new QTableWidget(0, 2, this);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({tr("Original value"), tr("Value")});
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    Layout->addWidget(ValueListEditor1, 1);

    Layout->addLayout(TAppGuiHelper::MakeOkCancelRow(this, tr("OK"), tr("Cancel"), btnOK, btnCancel));
    TAppGuiHelper::AdjustButtons(this);
    TAppGuiHelper::RestoreFormBounds(this);

    // Saved before accept, so the items hold the new names when the dialog ends.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        SaveValues();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TGPSValuesForm::~TGPSValuesForm() = default;

void TGPSValuesForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // Loading waits for the first show, so the owner can still set OnPrepareItems after
    // construction. The flag keeps a later show from overwriting edits in the table.
    if (!FLoaded) {
        FLoaded = true;
        LoadValues();
    }
}

// OK, Cancel and closing the window all end here.
void TGPSValuesForm::done(int Result)
{
    TAppGuiHelper::SaveFormBounds(this);
    QDialog::done(Result);
}

void TGPSValuesForm::LoadValues()
{
    ValueListEditor1->setRowCount(0);
    if (!FItems)
        return;
    // Must run before the loop, as it may change the names read there.
    if (OnPrepareItems)
        OnPrepareItems(FItems);
    // The set drops duplicates and the list is what gets sorted. An item with city and country
    // both Luxembourg yields one row, and changing it changes both fields. Empty names get no row.
    QSet<QString> Seen;
    QStringList Names;
    for (int I = 0; I < FItems->Count(); ++I) {
        TRenInfo *Item = FItems->GetItem(I);
        for (const QString &Name : {Item->GpsCity(), Item->GpsCountry(), Item->GpsState()})
            if (!Name.isEmpty() && !Seen.contains(Name)) {
                Seen.insert(Name);
                Names.append(Name);
            }
    }
    std::sort(Names.begin(), Names.end(),
        [](const QString &A, const QString &B) { return QString::localeAwareCompare(A, B) < 0; });
    ValueListEditor1->setRowCount(int(Names.size()));
    for (int Row = 0; Row < Names.size(); ++Row) {
        ValueListEditor1->setItem(Row, 0, new QTableWidgetItem(Names.at(Row)));
        ValueListEditor1->setItem(Row, 1, new QTableWidgetItem(Names.at(Row)));
    }
}

void TGPSValuesForm::SaveValues()
{
    if (!FItems)
        return;
    // Every change compares with the names as loaded, so two rows that swap
    // names do not chain.
    struct TChange
    {
        QString From, To;
    };
    QList<TChange> Changes;
    for (int Row = 0; Row < ValueListEditor1->rowCount(); ++Row) {
        const QTableWidgetItem *A = ValueListEditor1->item(Row, 0);
        const QTableWidgetItem *B = ValueListEditor1->item(Row, 1);
        const QString From = A ? A->text() : QString();
        const QString To = B ? B->text() : QString();
        // An emptied value counts as a change and clears the name.
        if (!From.isEmpty() && From != To)
            Changes.append({From, To});
    }
    if (Changes.isEmpty())
        return;
    for (int I = 0; I < FItems->Count(); ++I) {
        TRenInfo *Item = FItems->GetItem(I);
        // With rows changing A to B and B to A, a city A becomes B at the first change; the second
        // still compares the copy A and leaves it.
        const QString City = Item->GpsCity(), Country = Item->GpsCountry(), State = Item->GpsState();
        for (const TChange &C : Changes) {
            if (City == C.From)
                Item->SetGpsCity(C.To);
            if (Country == C.From)
                Item->SetGpsCountry(C.To);
            if (State == C.From)
                Item->SetGpsState(C.To);
        }
    }
}
