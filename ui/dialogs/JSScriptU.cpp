/*
 * Builds a window around a JavaScript editor, with a description above it and a label directly
 * before and after the code. ShowPreScript switches between the two kinds of script, and the
 * constructor starts with the item script. The button ends the window with accept, while Escape
 * and the title bar end it with reject, so the result tells the opener whether to take the text.
 * The window itself neither fills nor stores the script.
 */
#include "ui/dialogs/JSScriptU.h"

#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/dialogs/ScriptCompletion.h"
#include "ui/helpers/GuiHelper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

TfrmJSScript::TfrmJSScript(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmJSScript"));
    setProperty("helpKeyword", QStringLiteral("script_editor"));
    setWindowTitle(FrameText("Script"));
    setSizeGripEnabled(true);
    resize(TAppGuiHelper::ScaleForDpi(760), TAppGuiHelper::ScaleForDpi(560));
    auto *Outer = new QVBoxLayout(this);
    Outer->setContentsMargins(0, 0, 0, 0);
    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto *C = new QVBoxLayout(pnlClient);
    pnlTop = new QWidget(pnlClient);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *T = new QVBoxLayout(pnlTop);
    T->setContentsMargins(0, 0, 0, 0);
    lblDescriptionPreScript = new QLabel(FrameText("This script will be executed only once and prior to iterating and "
                                                   "processing all the items in the list. Use it to set up any initial "
                                                   "values."),
        pnlTop);
    lblDescriptionPreScript->setObjectName(QStringLiteral("lblDescriptionPreScript"));
    lblDescriptionPreScript->setWordWrap(true);
    lblDescriptionScript
        = new QLabel(FrameText("This script will be executed one time for every item in the list."), pnlTop);
    lblDescriptionScript->setObjectName(QStringLiteral("lblDescriptionScript"));
    lblDescriptionScript->setWordWrap(true);
    T->addWidget(lblDescriptionPreScript);
    T->addWidget(lblDescriptionScript);
    // Takes up spare height, so the description stays at the top when SetTopHeight makes the panel
    // taller than its text.
    T->addStretch(1);
    Panel3 = new QWidget(pnlClient);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *P = new QVBoxLayout(Panel3);
    P->setContentsMargins(0, 0, 0, 0);
    lblScriptBegin = new QLabel(Panel3);
    lblScriptBegin->setObjectName(QStringLiteral("lblScriptBegin"));
    Editor = new QsciScintilla(Panel3);
    Editor->setObjectName(QStringLiteral("Editor"));
    // The editor is the lexer's parent and so deletes it; setLexer alone does not hand over
    // ownership.
    Editor->setLexer(new QsciLexerJavaScript(Editor));
    Editor->setFolding(QsciScintilla::BoxedTreeFoldStyle, 2);
    TAppGuiHelper::SetupCodeEditor(Editor);
    Completion = new TScriptCompletion(Editor);
    lblScriptEnd = new QLabel(Panel3);
    lblScriptEnd->setObjectName(QStringLiteral("lblScriptEnd"));
    // The labels read as the lines around the script, so they take the editor's font, and only
    // after SetupCodeEditor has run on it.
    for (QLabel *L : {lblScriptBegin, lblScriptEnd})
        L->setFont(Editor->font());
    P->addWidget(lblScriptBegin);
    P->addWidget(Editor, 1);
    P->addWidget(lblScriptEnd);
    C->addWidget(pnlTop);
    C->addWidget(Panel3, 1);
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *B = new QHBoxLayout(pnlBottom);
    B->setContentsMargins(
        TAppGuiHelper::ScaleForDpi(8), 0, TAppGuiHelper::ScaleForDpi(8), TAppGuiHelper::ScaleForDpi(8));
    btnClose = new QPushButton(FrameText("Close and apply script"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With both flags off, Enter pressed elsewhere in the window cannot apply the script and close
    // it.
    btnClose->setDefault(false);
    btnClose->setAutoDefault(false);
    B->addStretch(1);
    B->addWidget(btnClose);
    Outer->addWidget(pnlClient, 1);
    Outer->addWidget(pnlBottom);
    connect(btnClose, &QPushButton::clicked, this, &TfrmJSScript::btnCloseClick);
    ShowPreScript(false);
    TAppGuiHelper::RestoreFormBounds(this);
}

// Qt deletes child widgets in the base class destructor, which runs after this body, so the editor
// still exists while the completion is deleted.
TfrmJSScript::~TfrmJSScript()
{
    // The completion goes before the editor it watches.
    delete Completion;
    Completion = nullptr;
}

// The enclosing labels belong to the item script only. With true, the pre-batch description is the
// one label left visible.
void TfrmJSScript::ShowPreScript(bool PreScript)
{
    lblDescriptionPreScript->setVisible(PreScript);
    lblDescriptionScript->setVisible(!PreScript);
    lblScriptBegin->setVisible(!PreScript);
    lblScriptEnd->setVisible(!PreScript);
}

// Sets a lower bound and not a fixed height, so the layout may still give the description more
// room.
void TfrmJSScript::SetTopHeight(int Height)
{
    pnlTop->setMinimumHeight(Height);
}

// The accepted result is what sets this way out apart from Escape.
void TfrmJSScript::btnCloseClick()
{
    accept();
}

void TfrmJSScript::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::HandleHelpKey(this, focusWidget());
        return;
    }
    QDialog::keyPressEvent(Event);
}

// Runs for accepted and rejected windows alike, so size and position are kept even when the script
// is not applied.
void TfrmJSScript::done(int Result)
{
    TAppGuiHelper::SaveFormBounds(this);
    QDialog::done(Result);
}

// Passes a change of theme on to the editor, whose colours do not simply follow the palette.
void TfrmJSScript::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::PaletteChange)
        TAppGuiHelper::ApplyEditorColors(Editor);
    QDialog::changeEvent(Event);
}
