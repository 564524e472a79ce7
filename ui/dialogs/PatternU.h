#pragma once

// "Patterns": the saved new-name patterns ("patterns" in the settings). OK
// stores the list and writes the pattern being edited into the target field.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;
class QAction;
class QLabel;

class TfrmPattern : public QDialog
{
    Q_OBJECT

public:
    TfrmPattern(QLineEdit *Target, QWidget *Parent = nullptr);
    // Shows the window modally; true on OK.
    static bool Execute(QLineEdit *Target, QWidget *Parent = nullptr);

    void btnAddClick();
    void btnNewClick();
    void DeleteSelected();

    QLabel *lblPatterns = nullptr;
    QListWidget *lstPatterns = nullptr;
    QLabel *lblPattern = nullptr;
    QLineEdit *edtPattern = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QAction *mniDelete = nullptr;

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SelectionChanged();
    bool Editing() const;

    QLineEdit *FTarget = nullptr;
};
