#pragma once

// Editor of the script method: the item script in a JavaScript editor with
// member completion, applied to the method only through "Apply script";
// the pre-batch script and a larger editing window open in TfrmJSScript.

#include "ui/dialogs/MethodHeaderFrameU.h"

#include <functional>

class QLabel;
class QPushButton;
class QsciLexerJavaScript;
class QsciScintilla;
class TApplyToPanel;
class TBatchMethodScript;
class TScriptCompletion;
class TfrmJSScript;

class TMethodFrameScript : public TMethodFrameKind<TMethodFrameScript>
{
    Q_OBJECT

public:
    explicit TMethodFrameScript(QWidget *Parent = nullptr);
    ~TMethodFrameScript() override;
    QString GetSummary() const override { return QString(); }
    TBatchMethodScript *Method() const;
    void RefreshColors() override;

    // Window tests only: called with the script window before it is shown
    // modally.
    static std::function<void(TfrmJSScript *)> OnScriptWindow;

    QWidget *pnlButtons = nullptr;
    QPushButton *btnPreScript = nullptr;
    QPushButton *btnWindow = nullptr;
    QPushButton *btnApply = nullptr;
    QWidget *pnlEditor = nullptr;
    QLabel *lblScriptTop = nullptr;
    QsciScintilla *Editor = nullptr;
    QLabel *lblScriptBottom = nullptr;
    QsciLexerJavaScript *JSHighlighter = nullptr;
    TScriptCompletion *SynCompletion1 = nullptr;
    TApplyToPanel *pnlApplyTo = nullptr;

    void EditorChange();
    void btnApplyClick();
    void btnPreScriptClick();
    void btnWindowClick();

protected:
    void LoadControls() override;
    void StoreControls() override;

private:
    // Shows the script window for Text; true with the edited text on OK.
    bool EditInWindow(bool PreScript, QString &Text);
};
