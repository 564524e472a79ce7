#pragma once

// The large editor of a script method's pre-batch script or item script.
// The opener shows one of the two descriptions, sets the text that
// encloses an item script, fills the editor and takes the text back only
// when the window closes with "Close and apply script".

#include <QDialog>

class QLabel;
class QPushButton;
class QsciScintilla;
class TScriptCompletion;

class TfrmJSScript : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmJSScript(QWidget *Parent = nullptr);
    ~TfrmJSScript() override;

    QWidget *pnlClient = nullptr;
    QWidget *pnlTop = nullptr;
    QLabel *lblDescriptionPreScript = nullptr;
    QLabel *lblDescriptionScript = nullptr;
    QWidget *Panel3 = nullptr;
    QLabel *lblScriptBegin = nullptr;
    QsciScintilla *Editor = nullptr;
    QLabel *lblScriptEnd = nullptr;
    QWidget *pnlBottom = nullptr;
    QPushButton *btnClose = nullptr;
    TScriptCompletion *Completion = nullptr;

    // Pre-batch script (true) or item script with its enclosing labels.
    void ShowPreScript(bool PreScript);
    void SetTopHeight(int Height);
    void btnCloseClick();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void done(int Result) override;
    void changeEvent(QEvent *Event) override;
};
