/*
 * Builds a script editor inside the method list and keeps typed code apart from the stored script
 * until it is applied. EditorChange() enables the apply button on typing, and btnApplyClick()
 * writes the text to the method. The apply-to choice takes the usual path through StoreControls().
 * Both window buttons open a modal dialog through EditInWindow() and, if it is accepted, finish
 * with btnApplyClick().
 */
#include "ui/dialogs/MethodFrameScriptU.h"

#include "engine/BatchMethod_Script.h"
#include "ui/dialogs/JSScriptU.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/dialogs/ScriptCompletion.h"
#include "ui/helpers/GuiHelper.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

// Shared by every frame of this type and empty by default; when set, it receives the dialog just
// before it opens.
std::function<void(TfrmJSScript *)> TMethodFrameScript::OnScriptWindow;

TMethodFrameScript::TMethodFrameScript(QWidget *Parent)
    : TMethodFrameKind(Parent)
{
    setObjectName(QStringLiteral("MethodFrameScript"));
    setProperty("helpKeyword", QStringLiteral("method_script"));
    auto *L = new QVBoxLayout(this);
    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto *B = new QHBoxLayout(pnlButtons);
    B->setContentsMargins(0, 0, 0, 0);
    btnPreScript = new QPushButton(FrameText("Pre batch script..."), pnlButtons);
    btnPreScript->setObjectName(QStringLiteral("btnPreScript"));
    btnWindow = new QPushButton(FrameText("Show in window..."), pnlButtons);
    btnWindow->setObjectName(QStringLiteral("btnWindow"));
    btnApply = new QPushButton(FrameText("Apply script"), pnlButtons);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    // There is nothing to apply until the text changes.
    btnApply->setEnabled(false);
    for (QPushButton *P : {btnPreScript, btnWindow, btnApply})
        B->addWidget(P);
    B->addStretch(1);

    pnlEditor = new QWidget(this);
    pnlEditor->setObjectName(QStringLiteral("pnlEditor"));
    auto *E = new QVBoxLayout(pnlEditor);
    E->setContentsMargins(0, 0, 0, 0);
    E->setSpacing(0);
    lblScriptTop = new QLabel(QStringLiteral("function(index, item) {"), pnlEditor);
    lblScriptTop->setObjectName(QStringLiteral("lblScriptTop"));
    Editor = new QsciScintilla(pnlEditor);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setMinimumHeight(TAppGuiHelper::ScaleForDpi(160));
    // QScintilla does not take ownership of a lexer, so the editor is made its parent and deletes
    // it.
    JSHighlighter = new QsciLexerJavaScript(Editor);
    JSHighlighter->setObjectName(QStringLiteral("JSHighlighter"));
    Editor->setLexer(JSHighlighter);
    SynCompletion1 = new TScriptCompletion(Editor);
    lblScriptBottom = new QLabel(QStringLiteral("}"), pnlEditor);
    lblScriptBottom->setObjectName(QStringLiteral("lblScriptBottom"));
    E->addWidget(lblScriptTop);
    E->addWidget(Editor, 1);
    E->addWidget(lblScriptBottom);

    pnlApplyTo = new TApplyToPanel(this);
    // This method offers no condition here, so LoadControls() does not update that button either.
    pnlApplyTo->btnCondition->hide();
    L->addWidget(pnlButtons);
    L->addWidget(pnlEditor, 1);
    L->addWidget(pnlApplyTo);

    connect(Editor, &QsciScintilla::textChanged, this, &TMethodFrameScript::EditorChange);
    connect(pnlApplyTo->cbApplyTo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    connect(btnApply, &QPushButton::clicked, this, &TMethodFrameScript::btnApplyClick);
    connect(btnPreScript, &QPushButton::clicked, this, &TMethodFrameScript::btnPreScriptClick);
    connect(btnWindow, &QPushButton::clicked, this, &TMethodFrameScript::btnWindowClick);
}

// The body runs before the base class deletes the child widgets, so the editor still exists at
// this point.
TMethodFrameScript::~TMethodFrameScript()
{
    // The completion goes before the editor it watches.
    delete SynCompletion1;
    SynCompletion1 = nullptr;
}

TBatchMethodScript *TMethodFrameScript::Method() const
{
    return static_cast<TBatchMethodScript *>(BoundMethod());
}

void TMethodFrameScript::LoadControls()
{
    TBatchMethodScript *M = Method();
    TAppGuiHelper::FillApplyToCombo(pnlApplyTo->cbApplyTo);
    // The editor's font is settled first, because the two labels copy it to look like the opening
    // and closing lines of the function.
    TAppGuiHelper::SetupCodeEditor(Editor);
    for (QLabel *Lbl : {lblScriptTop, lblScriptBottom})
        Lbl->setFont(Editor->font());
    Editor->setText(M->Script);
    pnlApplyTo->cbApplyTo->setCurrentIndex(int(M->ApplyTo));
    // The editor now matches the stored script, so any enabled state left from an earlier edit is
    // reset.
    btnApply->setEnabled(false);
}

void TMethodFrameScript::StoreControls()
{
    // The script itself is stored by "Apply script" only.
    Method()->ApplyTo = TApplyTo(qBound(0, pnlApplyTo->cbApplyTo->currentIndex(), 2));
}

void TMethodFrameScript::EditorChange()
{
    // Setting the text from LoadControls() fires the same signal as typing and must not count as
    // an edit.
    if (Loading())
        return;
    btnApply->setEnabled(true);
}

void TMethodFrameScript::btnApplyClick()
{
    TBatchMethodScript *M = Method();
    if (!M)
        return;
    // The text is stored before ControlChanged() reports the change, because StoreControls() does
    // not write it.
    M->Script = Editor->text();
    btnApply->setEnabled(false);
    ControlChanged();
}

// Text is both input and result. It is replaced only when the dialog is accepted; on cancel the
// function returns false and the caller's string is unchanged.
bool TMethodFrameScript::EditInWindow(bool PreScript, QString &Text)
{
    TfrmJSScript W(this);
    W.ShowPreScript(PreScript);
    W.SetTopHeight(TAppGuiHelper::ScaleForDpi(40));
    // Only the method's own script is the body of function(index, item), so only then does the
    // dialog get the frame's opening and closing lines.
    if (!PreScript) {
        W.lblScriptBegin->setText(lblScriptTop->text());
        W.lblScriptEnd->setText(lblScriptBottom->text());
    }
    W.Editor->setText(Text);
    // Called after the dialog is filled and before exec() blocks; an empty function is skipped, as
    // calling it would throw.
    if (OnScriptWindow)
        OnScriptWindow(&W);
    if (W.exec() != QDialog::Accepted)
        return false;
    Text = W.Editor->text();
    return true;
}

void TMethodFrameScript::btnPreScriptClick()
{
    TBatchMethodScript *M = Method();
    if (!M)
        return;
    // Works on a copy, so a cancelled dialog leaves the stored script as it was.
    QString Text = M->PreScript;
    if (!EditInWindow(true, Text))
        return;
    M->PreScript = Text;
    // Also applies any text still pending in the main editor, since it stores the editor's content
    // along with reporting the change.
    btnApplyClick();
}

void TMethodFrameScript::btnWindowClick()
{
    if (!Method())
        return;
    // Starts from the editor and not from the stored script, so edits not yet applied are carried
    // into the window.
    QString Text = Editor->text();
    if (!EditInWindow(false, Text))
        return;
    // This counts as an edit and enables the apply button; the call that follows stores the text
    // and disables it again.
    Editor->setText(Text);
    btnApplyClick();
}

void TMethodFrameScript::RefreshColors()
{
    TAppGuiHelper::ApplyEditorColors(Editor);
}
