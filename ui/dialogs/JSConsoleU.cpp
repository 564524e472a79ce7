/*
 * Shows script logs in a read-only editor and rebuilds the whole text from scratch at each
 * refresh, in cbFilterChange. Three things lead there: the window being shown, a new choice in the
 * combo box, and a one-shot timer that restarts with every edit of a match field. Choice 0 takes
 * the error and log kept by the script engine, the other choices take the logs stored in the
 * list's items, and ShowLines joins the result up to a size limit. The filter settings are read
 * from the configuration in the constructor and written back in done.
 */
#include "ui/dialogs/JSConsoleU.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/BatchMethod_Script_QuickJS.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

// Only the pointer to the list is kept, and it is read again at each refresh, so the list must
// live as long as the window can refresh.
TfrmJSConsole::TfrmJSConsole(const TBatchList *Items, QWidget *Parent)
    : QDialog(Parent)
    , FItems(Items)
{
    setObjectName(QStringLiteral("frmJSConsole"));
    setProperty("helpKeyword", QStringLiteral("js_console"));
    setWindowTitle(FrameText("JS Console"));
    setSizeGripEnabled(true);
    resize(TAppGuiHelper::ScaleForDpi(760), TAppGuiHelper::ScaleForDpi(480));
    auto *L = new QVBoxLayout(this);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *F = new QHBoxLayout(Panel1);
    F->setContentsMargins(0, 0, 0, 0);
    lblFilter = new QLabel(FrameText("Filter:"), Panel1);
    cbFilter = new QComboBox(Panel1);
    cbFilter->setObjectName(QStringLiteral("cbFilter"));
    cbFilter->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lblFilter->setBuddy(cbFilter);
    lblMatch = new QLabel(FrameText("Match:"), Panel1);
    edtMatch = new QLineEdit(Panel1);
    edtMatch->setObjectName(QStringLiteral("edtMatch"));
    edtMatch->setMinimumWidth(TAppGuiHelper::ScaleForDpi(180));
    // The number field and its up-down share the match field's place.
    edtMatchNumber = new QLineEdit(QStringLiteral("1"), Panel1);
    edtMatchNumber->setObjectName(QStringLiteral("edtMatchNumber"));
    edtMatchNumber->setMaximumWidth(TAppGuiHelper::ScaleForDpi(70));
    udMatchNumber = new TUpDown(edtMatchNumber, Panel1, 1, 1000000);
    udMatchNumber->setObjectName(QStringLiteral("udMatchNumber"));
    lblDesc = new QLabel(QStringLiteral("..."), Panel1);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long error text must not widen the window: it is cut, and whole in the tool tip.
    lblDesc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblDesc->setMinimumWidth(TAppGuiHelper::ScaleForDpi(120));
    btnCopy = new QPushButton(FrameText("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnClear = new QPushButton(FrameText("Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a match field
    // would then press one of them.
    for (QPushButton *B : {btnCopy, btnClear})
        B->setAutoDefault(false);
    F->addWidget(lblFilter);
    F->addWidget(cbFilter);
    F->addSpacing(TAppGuiHelper::ScaleForDpi(8));
    F->addWidget(lblMatch);
    F->addWidget(edtMatchNumber);
    F->addWidget(udMatchNumber);
    F->addWidget(edtMatch);
    F->addSpacing(TAppGuiHelper::ScaleForDpi(12));
    F->addWidget(lblDesc, 1);
    F->addStretch(0);
    Editor = new QsciScintilla(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    TAppGuiHelper::SetupCodeEditor(Editor);
    Editor->setReadOnly(true);
    L->addWidget(Panel1);
    L->addWidget(Editor, 1);
    auto *Bottom = new QHBoxLayout;
    Bottom->addStretch(1);
    Bottom->addWidget(btnCopy);
    Bottom->addWidget(btnClear);
    L->addLayout(Bottom);
    timerChange = new QTimer(this);
    timerChange->setObjectName(QStringLiteral("timerChange"));
    timerChange->setInterval(500);
    timerChange->setSingleShot(true);

    // The order of these entries is the filter code: cbFilterChange compares the index with 0 to 3
    // and done saves it. An entry put in between would shift both.
    cbFilter->addItem(LangText("jsconsolefiltereverything"));
    cbFilter->addItem(LangText("jsconsolefilteritemnumber"));
    cbFilter->addItem(LangText("jsconsolefilterfilenamematch"));
    cbFilter->addItem(LangText("jsconsolefilterfilenameregexmatch"));
    const TConfig &C = Config();
    // A saved index outside the four entries, such as 4 or -1, falls back to 0.
    cbFilter->setCurrentIndex(
        C.JsConsoleFilterIndex >= 0 && C.JsConsoleFilterIndex < cbFilter->count() ? C.JsConsoleFilterIndex : 0);
    edtMatch->setText(C.JsConsoleFilterMatch);
    edtMatchNumber->setText(QString::number(C.JsConsoleFilterMatchIndex));

    // Connected after the saved values are set, so filling the controls starts no refresh; the
    // first one comes from showEvent.
    connect(cbFilter, &QComboBox::currentIndexChanged, this, &TfrmJSConsole::cbFilterChange);
    connect(timerChange, &QTimer::timeout, this, &TfrmJSConsole::cbFilterChange);
    connect(edtMatch, &QLineEdit::textChanged, this, &TfrmJSConsole::activateTimer);
    connect(edtMatchNumber, &QLineEdit::textChanged, this, &TfrmJSConsole::activateTimer);
    connect(btnCopy, &QPushButton::clicked, this, &TfrmJSConsole::btnCopyClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmJSConsole::btnClearClick);
    TAppGuiHelper::RestoreFormBounds(this);
}

// Starts the 500 ms wait anew, so several quick keystrokes lead to one refresh after the last of
// them.
void TfrmJSConsole::activateTimer()
{
    timerChange->stop();
    timerChange->start();
}

void TfrmJSConsole::cbFilterChange()
{
    // A wait still pending from typing is dropped, otherwise a change of the combo box would be
    // followed by a second, needless refresh.
    timerChange->stop();
    // The index is -1 when nothing is selected; that counts as the unfiltered view.
    const int K = qMax(0, cbFilter->currentIndex());
    // The number field belongs to choice 1 and the text field to choices 2 and 3; they share one
    // place, so they are not shown together.
    lblMatch->setVisible(K >= 1);
    edtMatch->setVisible(K >= 2);
    edtMatchNumber->setVisible(K == 1);
    udMatchNumber->setVisible(K == 1);
    lblDesc->clear();
    lblDesc->setToolTip(QString());
    lblDesc->setVisible(K >= 1);

    QStringList Out;
    if (K == 0) {
        const QString &Error = TBatchMethod_Script_QuickJS::LastError();
        if (!Error.isEmpty())
            Out.append(Error);
        Out.append(TBatchMethod_Script_QuickJS::ScriptLog());
        ShowLines(Out);
        return;
    }
    // Without a list the item filters work on an empty one: no log is shown and the text filters
    // report 0 matches.
    const QList<TRenInfo *> Items = FItems ? FItems->Items() : QList<TRenInfo *>();
    // Trailing line ends go because ShowLines puts its own break between entries: "a\r\nb\r\n" is
    // added as "a\nb".
    auto AddLog = [&Out](const TRenInfo *I) {
        QString Log = I->FScriptLog;
        while (Log.endsWith(u'\n') || Log.endsWith(u'\r'))
            Log.chop(1);
        Log.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        Out.append(Log);
    };
    if (K == 1) {
        bool Ok = false;
        // The field counts from 1 and the list from 0: "3" gives N = 2. Text that is no number,
        // and "0", give N = -1, which leaves the editor empty.
        const int N = edtMatchNumber->text().trimmed().toInt(&Ok) - 1;
        if (Ok && N >= 0 && N < Items.size()) {
            AddLog(Items[N]);
            lblDesc->setText(Items[N]->ErrorText());
            lblDesc->setToolTip(lblDesc->text());
        }
        ShowLines(Out);
        return;
    }
    // An empty or invalid match filters nothing and says so.
    const QString Match = edtMatch->text();
    QString Note, Error;
    QRegularExpression Re;
    bool All = Match.isEmpty();
    if (K == 3 && !All) {
        // With an invalid expression All is set, so the loop takes every item without calling
        // match; the parser's message goes to the tool tip.
        Re = QRegularExpression(Match, QRegularExpression::CaseInsensitiveOption);
        if (!Re.isValid()) {
            All = true;
            Note = FrameText("Invalid regular expression, no filter:") + u' ';
            Error = Re.errorString();
        }
    }
    // Both sides are lowered so that the plain text filter ignores case, as the expression does
    // through its option.
    const QString Lower = Match.toLower();
    int Count = 0;
    for (const TRenInfo *I : Items) {
        bool Hit = All;
        if (!Hit && K == 2)
            Hit = I->Filename().toLower().contains(Lower);
        else if (!Hit && K == 3)
            Hit = Re.match(I->Filename()).hasMatch();
        if (!Hit)
            continue;
        // Items are counted before their log is looked at, so the label can report more matches
        // than the editor shows logs.
        ++Count;
        if (!I->FScriptLog.isEmpty())
            AddLog(I);
    }
    if (All && Note.isEmpty())
        Note = FrameText("No filter:") + u' ';
    lblDesc->setText(Note + QString::number(Count) + u' ' + LangText("txtmatches").toLower());
    lblDesc->setToolTip(Error.isEmpty() ? lblDesc->text() : Error);
    ShowLines(Out);
}

// Joins the entries with line breaks and stops at the first one that would pass MaxShownChars.
void TfrmJSConsole::ShowLines(const QStringList &Lines)
{
    QString Text;
    qsizetype Shown = 0;
    for (const QString &L : Lines) {
        // The 1 stands for the line break. An entry is shown whole or not at all, and all entries
        // after the first that does not fit are left out too. With 10 entries and the fourth too
        // long, Shown is 3 and the note says 7. The note itself is not counted against the limit.
        if (Text.size() + L.size() + 1 > MaxShownChars) {
            Text += (Text.isEmpty() ? QString() : QStringLiteral("\n"))
                + FrameText("(%1 more entries are left out)").arg(Lines.size() - Shown);
            break;
        }
        // Tests Shown and not the text, because a first entry may be empty and still takes its
        // line.
        if (Shown > 0)
            Text += u'\n';
        Text += L;
        ++Shown;
    }
    Editor->setText(Text);
}

void TfrmJSConsole::btnCopyClick()
{
    // Without a selection the shown text is copied, which means the limited one, including the
    // note on entries left out.
    const QString Text = Editor->hasSelectedText() ? Editor->selectedText() : Editor->text();
    QApplication::clipboard()->setText(Text);
}

// Empties the view only; the stored logs stay, and the next refresh brings them back.
void TfrmJSConsole::btnClearClick()
{
    Editor->clear();
    lblDesc->clear();
}

void TfrmJSConsole::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    cbFilterChange();
}

// Accepting, rejecting and closing the visible window all pass through here, so the settings are
// saved whichever way it ends.
void TfrmJSConsole::done(int Result)
{
    TAppGuiHelper::SaveFormBounds(this);
    TConfig &C = Config();
    C.JsConsoleFilterIndex = qMax(0, cbFilter->currentIndex());
    C.JsConsoleFilterMatch = edtMatch->text();
    bool Ok = false;
    const int N = edtMatchNumber->text().trimmed().toInt(&Ok);
    // Text that is no number is saved as 1, the field's starting value.
    C.JsConsoleFilterMatchIndex = Ok ? N : 1;
    TAppGuiHelper::SaveConfig(this);
    QDialog::done(Result);
}

// The editor has colours of its own beside the widget palette, so a change of theme must be passed
// on to it.
void TfrmJSConsole::changeEvent(QEvent *Event)
{
    if (Event->type() == QEvent::PaletteChange)
        TAppGuiHelper::ApplyEditorColors(Editor);
    QDialog::changeEvent(Event);
}

void TfrmJSConsole::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1 && Event->modifiers() == Qt::NoModifier) {
        TAppGuiHelper::HandleHelpKey(this, focusWidget());
        return;
    }
    // The other keys must reach the base class, which closes the window on Escape.
    QDialog::keyPressEvent(Event);
}
