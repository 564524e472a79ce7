// The set-up and colours of the code editors.

#include "core/uConfig.h"
#include "ui/helpers/GuiHelper.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

namespace {

// Takes the first of the three names that is installed, in this order, with names compared
// exactly.
QFont CodeFont()
{
    const QStringList Families = QFontDatabase::families();
    for (const char *Name : {"Menlo", "Andale Mono", "Consolas"})
        if (Families.contains(QLatin1String(Name)))
            return QFont(QLatin1String(Name));
    // None of them on most Linux desktops: the desktop's fixed-width font.
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

bool IsDigitKey(int Key)
{
    // A key code carries its modifiers in the high bits; with them masked off, Ctrl+5 and plain 5
    // both count as digits. An unbound key of 0 does not.
    const int Base = Key & ~int(Qt::KeyboardModifierMask);
    return Base >= Qt::Key_0 && Base <= Qt::Key_9;
}

}  // namespace

// Sets up font, margins, indentation and keys, then hands over to ApplyEditorColors. A highlighter
// has to be attached before the call for its colours and font to be set too.
void TAppGuiHelper::SetupCodeEditor(QsciScintilla *Editor)
{
    if (!Editor)
        return;
    const TConfig &C = Config();
    QFont F = CodeFont();
    // The stored size is held within 6 to 72 points: 4 becomes 6, 100 becomes 72.
    F.setPointSize(qBound(6, C.ScriptEditorFontSize, 72));
    // The editor's own setFont only reaches the text without a highlighter;
    // the widget's font is what the highlighter and the labels beside take.
    Editor->setFont(F);
    // setFont is not virtual in QWidget, so the cast is what reaches the widget's version.
    static_cast<QWidget *>(Editor)->setFont(F);
    Editor->setUtf8(true);
    // The horizontal scroll bar follows the longest line.
    Editor->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
    // Tracking only widens the range, so it has to start from a width of 1.
    Editor->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1);
    // Line numbers only: no bookmark glyphs.
    Editor->setMarginType(0, QsciScintilla::NumberMargin);
    Editor->setMarginWidth(0, QStringLiteral("00000"));
    Editor->setMarginLineNumbers(0, true);
    Editor->setMarginWidth(1, 0);
    Editor->setMarginsFont(F);
    Editor->setTabWidth(qBound(1, C.ScriptEditorTabSize, 16));
    Editor->setIndentationsUseTabs(false);
    Editor->setTabIndents(true);
    Editor->setBackspaceUnindents(false);
    Editor->setAutoIndent(true);
    Editor->setEdgeMode(QsciScintilla::EdgeNone);
    Editor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    // Rectangular selections may pass the line end in either case; the setting only adds the
    // caret.
    Editor->SendScintilla(QsciScintilla::SCI_SETVIRTUALSPACEOPTIONS,
        C.ScriptEditorScrollPastEol ? QsciScintilla::SCVS_USERACCESSIBLE | QsciScintilla::SCVS_RECTANGULARSELECTION
                                    : QsciScintilla::SCVS_RECTANGULARSELECTION);
    // Keys that clash with the window's own: digits and the Ctrl keys of
    // deleting words and lines.
    for (QsciCommand *Cmd : Editor->standardCommands()->commands()) {
        // The two keys are checked apart, so a command keeps the one that does not clash. A key of
        // 0 unbinds it; the command itself stays.
        if (IsDigitKey(Cmd->key()))
            Cmd->setKey(0);
        if (IsDigitKey(Cmd->alternateKey()))
            Cmd->setAlternateKey(0);
        switch (Cmd->command()) {
        case QsciCommand::LineDelete:
        case QsciCommand::DeleteLineRight:
        case QsciCommand::DeleteLineLeft:
        case QsciCommand::DeleteWordRight:
        case QsciCommand::DeleteWordRightEnd:
            // Only bindings with Ctrl are dropped; other bindings of these commands stay.
            if (Cmd->key() & Qt::CTRL)
                Cmd->setKey(0);
            if (Cmd->alternateKey() & Qt::CTRL)
                Cmd->setAlternateKey(0);
            break;
        default: break;
        }
    }
    // Comes last because the highlighter's font is taken from the widget font set above.
    ApplyEditorColors(Editor);
}

void TAppGuiHelper::ApplyEditorColors(QsciScintilla *Editor)
{
    if (!Editor)
        return;
    // Never shown; it only lends the palette a plain edit box gets, so the editor matches such
    // fields.
    QLineEdit Plain;
    const QPalette P = Plain.palette();
    const QColor Back = P.color(QPalette::Base), Fore = P.color(QPalette::Text);
    Editor->setPaper(Back);
    Editor->setColor(Fore);
    Editor->setMarginsBackgroundColor(Back);
    Editor->setMarginsForegroundColor(P.color(QPalette::PlaceholderText));
    Editor->setFoldMarginColors(Back, Back);
    // The fold markers have consecutive numbers, so one loop covers them.
    for (int Marker = QsciScintilla::SC_MARKNUM_FOLDEREND; Marker <= QsciScintilla::SC_MARKNUM_FOLDEROPEN; ++Marker) {
        Editor->setMarkerForegroundColor(Back, Marker);
        Editor->setMarkerBackgroundColor(P.color(QPalette::PlaceholderText), Marker);
    }
    Editor->setCaretForegroundColor(Fore);
    Editor->setSelectionBackgroundColor(P.color(QPalette::Highlight));
    Editor->setSelectionForegroundColor(P.color(QPalette::HighlightedText));
    Editor->setMatchedBraceBackgroundColor(P.color(QPalette::AlternateBase));
    Editor->setMatchedBraceForegroundColor(Fore);
    // Null also when there is no lexer; the steps after this check are for the JavaScript
    // highlighter.
    auto *Js = qobject_cast<QsciLexerJavaScript *>(Editor->lexer());
    if (!Js)
        return;
    const bool Dark = Colors().DarkMode;
    const QFont F = Editor->font();
    Js->setDefaultPaper(Back);
    Js->setDefaultColor(Fore);
    // -1 means every style, so these calls have to come before the colours of single styles, which
    // they would overwrite.
    Js->setPaper(Back, -1);
    Js->setColor(Fore, -1);
    // Key words and brackets upright and not bold, like the rest.
    Js->setFont(F, -1);
    const QColor Comment = Dark ? QColor(0xC6, 0xF0, 0xBF) : QColor(0x00, 0x80, 0x00);
    const QColor Keyword = Dark ? QColor(0x96, 0xB7, 0xDB) : QColor(0x00, 0x00, 0xFF);
    const QColor String = Dark ? QColor(0xF0, 0xC2, 0xC1) : QColor(0x80, 0x00, 0x00);
    for (int S : {QsciLexerJavaScript::Comment, QsciLexerJavaScript::CommentLine, QsciLexerJavaScript::CommentDoc,
             QsciLexerJavaScript::CommentLineDoc, QsciLexerJavaScript::CommentDocKeyword})
        Js->setColor(Comment, S);
    for (int S : {QsciLexerJavaScript::Keyword, QsciLexerJavaScript::KeywordSet2})
        Js->setColor(Keyword, S);
    for (int S : {QsciLexerJavaScript::DoubleQuotedString, QsciLexerJavaScript::SingleQuotedString,
             QsciLexerJavaScript::UnclosedString, QsciLexerJavaScript::RawString})
        Js->setColor(String, S);
    // The lexer's margins and the editor's own colours follow the lexer.
    Editor->setMarginsBackgroundColor(Back);
}
