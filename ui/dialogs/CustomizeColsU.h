#pragma once

// The column dialog ("Columns"): which columns the file grid shows, in
// which order, how wide and how aligned. It edits one column set (the
// current mode's) and changes it only on OK.
//
// Decisions:
// - The width field takes up to three digits only (a validator), so a text
//   that is no number cannot be typed; widths are clamped to 30..1000 by the
//   column.
// - Each selected column also carries its alignment (left or right).

#include "ui/helpers/WindowTexts.h"

#include <QDialog>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TColumn;
class TColumnList;

class TCustomizeCols : public QDialog
{
    Q_OBJECT
public:
    // Columns: the edited set (owned by the caller); FileMode: the file grid.
    TCustomizeCols(QWidget *Owner, TColumnList &Columns, bool FileMode);
    ~TCustomizeCols() override;

    // The first entry of List with that kind and, when Field is not empty,
    // that field (letter case ignored); -1 when none.
    int FindColumn(QListWidget *List, int Kind, const QString &Field = QString()) const;
    // Moves the entry at Index of From to the end of To.
    void MoveColumnItem(QListWidget *From, int Index, QListWidget *To);
    TColumn *ColumnOf(QListWidget *List, int Row) const;
    TColumn *SelectedColumn() const;

    void btnAddClick();
    void btnRemoveClick();
    void btnRemoveAllClick();
    void btnDefaultClick();
    void MoveSelected(int Target);
    void btnOKClick();
    void lstColumnsSelect();
    void edtColumnWidthChange(const QString &Text);
    void cbAlignmentChange(int Index);

    QLabel *lblUnselected = nullptr;
    QListWidget *lstUnselected = nullptr;
    QLabel *lblColumns = nullptr;
    QListWidget *lstColumns = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnRemoveAll = nullptr;
    QPushButton *btnDefault = nullptr;
    QPushButton *btnUp = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnTop = nullptr;
    QPushButton *btnBottom = nullptr;
    QLabel *lblColumnWidth = nullptr;
    QLineEdit *edtColumnWidth = nullptr;
    QLabel *lblAlignment = nullptr;
    QComboBox *cbAlignment = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    void AddEntry(QListWidget *List, TColumn *Column);
    void UpdateButtons();

    TColumnList &FColumns;
    bool FFileMode;
    std::vector<std::unique_ptr<TColumn>> FOwned;  // every column the two lists show
    TWindowTexts FTexts;
};
