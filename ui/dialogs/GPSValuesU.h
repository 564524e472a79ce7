#pragma once

// "GPS Values": the distinct place names (city, state, country) of the
// items, each with a value the user may change; OK gives every item whose
// name equals a changed row's original text the new text.

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class TBatchList;

class TGPSValuesForm : public QDialog
{
    Q_OBJECT
public:
    // Items: not owned.
    explicit TGPSValuesForm(TBatchList *Items, QWidget *Parent = nullptr);
    ~TGPSValuesForm() override;

    // Called with the items before the names are read: the main window
    // reads GPS data and looks up the places not fetched yet.
    std::function<void(TBatchList *)> OnPrepareItems;

    void LoadValues();
    void SaveValues();

    QLabel *lblInfo = nullptr;
    QTableWidget *ValueListEditor1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    TBatchList *FItems;
    bool FLoaded = false;
};
