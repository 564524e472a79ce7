#pragma once

// What the scripts of the last run logged: the whole script log with the
// run's error first, or the logs of one item or of the items whose file
// names match a text or a regular expression. An empty or invalid match
// filters nothing; the status label says why.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QsciScintilla;
class QTimer;
class TBatchList;
class TUpDown;

class TfrmJSConsole : public QDialog
{
    Q_OBJECT

public:
    // Items: the list whose items' logs are searched (not owned; may be null).
    explicit TfrmJSConsole(const TBatchList *Items, QWidget *Parent = nullptr);

    // Characters the editor shows at most; the rest is left out with a note.
    static constexpr qsizetype MaxShownChars = qsizetype(2) << 20;

    QsciScintilla *Editor = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *lblFilter = nullptr;
    QComboBox *cbFilter = nullptr;
    QLabel *lblMatch = nullptr;
    QLineEdit *edtMatch = nullptr;
    QLineEdit *edtMatchNumber = nullptr;
    TUpDown *udMatchNumber = nullptr;
    QLabel *lblDesc = nullptr;
    QPushButton *btnCopy = nullptr;
    QPushButton *btnClear = nullptr;
    QTimer *timerChange = nullptr;  // 500 ms after the last key in a match field

    void cbFilterChange();
    void activateTimer();
    void btnCopyClick();
    void btnClearClick();

protected:
    void showEvent(QShowEvent *Event) override;
    void done(int Result) override;
    void changeEvent(QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void ShowLines(const QStringList &Lines);
    const TBatchList *FItems;
};
