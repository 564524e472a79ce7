/*
 * Edits the text of a line edit in a separate window, either as a number or as a pattern with tags
 * and, when the owner has a check box for it, regular expressions. Execute runs Prepare, which
 * copies the owner's values into the window, then shows it; accept writes them back, so Cancel
 * leaves the owner as it was. Changes to the pattern, the mode or the check box restart one timer,
 * which leads to Validate. UpdateCheatSheet and ModeChanged derive what is shown and enabled from
 * the check box and radio buttons.
 */
#include "ui/dialogs/InsertTagWndU.h"

#include "core/StatusCodes.h"
#include "core/lang.h"
#include "engine/Regex.h"
#include "engine/uTagParser.h"
#include "ui/dialogs/InsertTagU.h"
#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/helpers/GuiHelper.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

struct TMetaChar
{
    const char *Text;
    const char *Name;  // catalogue entry of the description
};

// Rows appear in this order; the doubled backslashes are C++ escapes, so the first row shows a
// single one.
constexpr TMetaChar MetaChars[] = {
    {"\\w", "regex_wordchar"},
    {"\\W", "regex_nonwordchar"},
    {"\\d", "regex_digit"},
    {"\\D", "regex_nondigit"},
    {".", "regex_anychar"},
    {"[^...]", "regex_noncharlist"},
    {"^", "regex_startline"},
    {"$", "regex_endline"},
    {"(...)", "regex_subgroup"},
    {"(...|...)", "regex_subalternative"},
    {"\\1", "regex_submatch"},
    {"*", "regex_match0ormore"},
    {"+", "regex_match1ormore"},
    {"?", "regex_match1or0"},
    {"{n}", "regex_matchntimes"},
    {"{n,}", "regex_matchleastntimes"},
    {"{n,m}", "regex_matchleastntimenomorem"},
};

// Accepts ASCII digits only and rejects empty text, so a sign, a space or another script's digits
// keep the value a pattern.
bool AllDigits(const QString &S)
{
    if (S.isEmpty())
        return false;
    for (QChar C : S)
        if (C < QLatin1Char('0') || C > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

TInsertTagWnd::TInsertTagWnd(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName(QStringLiteral("InsertTagWnd"));
    setWindowTitle(FrameText("Text field value"));
    setProperty("helpKeyword", QStringLiteral("tags"));
    auto *Outer = new QVBoxLayout(this);
    auto *Main = new QHBoxLayout;
    FColumns = Main;
    Outer->addLayout(Main, 1);
    auto *Left = new QVBoxLayout;
    Main->addLayout(Left, 3);

    rbNumeric = new QRadioButton(FrameText("Numeric value"), this);
    rbNumeric->setObjectName(QStringLiteral("rbNumeric"));
    Left->addWidget(rbNumeric);
    pnlNumeric = new QWidget(this);
    pnlNumeric->setObjectName(QStringLiteral("pnlNumeric"));
    auto *NumRow = new QHBoxLayout(pnlNumeric);
    NumRow->setContentsMargins(20, 0, 0, 0);
    edtNumber = new QSpinBox(pnlNumeric);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    // Prepare accepts the same range for a number, so its setValue never has to clamp.
    edtNumber->setRange(1, 999);
    edtNumber->setValue(1);
    NumRow->addWidget(edtNumber);
    NumRow->addStretch(1);
    Left->addWidget(pnlNumeric);

    rbPattern = new QRadioButton(FrameText("Pattern"), this);
    rbPattern->setObjectName(QStringLiteral("rbPattern"));
    Left->addWidget(rbPattern);
    pnlPattern = new QWidget(this);
    pnlPattern->setObjectName(QStringLiteral("pnlPattern"));
    auto *Pat = new QVBoxLayout(pnlPattern);
    Pat->setContentsMargins(20, 0, 0, 0);
    edtPattern = new QLineEdit(pnlPattern);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    Pat->addWidget(edtPattern);
    chkRegularExpressions = new QCheckBox(FrameText("Use regular expressions"), pnlPattern);
    chkRegularExpressions->setObjectName(QStringLiteral("chkRegularExpressions"));
    Pat->addWidget(chkRegularExpressions);
    lblStatus = new QLabel(pnlPattern);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    QPalette Red = lblStatus->palette();
    Red.setColor(QPalette::WindowText, TAppGuiHelper::Colors().Error);
    lblStatus->setPalette(Red);
    Pat->addWidget(lblStatus);
    lblTags = new QLabel(FrameText("Tags:"), pnlPattern);
    Pat->addWidget(lblTags);
    TagPicker = new TInsertTag(pnlPattern, edtPattern);
    TagPicker->setMinimumHeight(TAppGuiHelper::ScaleForDpi(220));
    Pat->addWidget(TagPicker, 1);
    Left->addWidget(pnlPattern, 1);

    auto *Right = new QVBoxLayout;
    lblMetacharacters = new QLabel(FrameText("Metacharacters for regular expressions:"), this);
    lblMetacharacters->setWordWrap(true);
    Right->addWidget(lblMetacharacters);
    lstMetacharacters = new QTreeWidget(this);
    lstMetacharacters->setObjectName(QStringLiteral("lstMetacharacters"));
    lstMetacharacters->setRootIsDecorated(false);
    lstMetacharacters->setHeaderHidden(true);
    lstMetacharacters->setColumnCount(2);
    lstMetacharacters->setWordWrap(true);
    for (const TMetaChar &M : MetaChars)
        lstMetacharacters->addTopLevelItem(new QTreeWidgetItem({QString::fromUtf8(M.Text), LangText(M.Name)}));
    lstMetacharacters->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    lstMetacharacters->setMinimumWidth(TAppGuiHelper::ScaleForDpi(380));
    for (int i = 0; i < lstMetacharacters->topLevelItemCount(); ++i)
        lstMetacharacters->topLevelItem(i)->setToolTip(1, lstMetacharacters->topLevelItem(i)->text(1));
    Right->addWidget(lstMetacharacters, 1);
    Main->addLayout(Right, 2);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Outer->addWidget(Buttons);

    ValidationTimer = new QTimer(this);
    ValidationTimer->setObjectName(QStringLiteral("ValidationTimer"));
    ValidationTimer->setSingleShot(true);
    ValidationTimer->setInterval(250);
    connect(ValidationTimer, &QTimer::timeout, this, &TInsertTagWnd::Validate);
    // Each change restarts the single shot: keystrokes at 0, 100 and 200 ms lead to one validation
    // at 450 ms.
    connect(edtPattern, &QLineEdit::textChanged, ValidationTimer, qOverload<>(&QTimer::start));
    connect(chkRegularExpressions, &QCheckBox::toggled, this, [this] {
        UpdateCheatSheet();
        ValidationTimer->start();
    });
    // Switching modes toggles both buttons and runs ModeChanged twice; it derives its state from
    // rbNumeric alone, so running it again gives the same result.
    connect(rbNumeric, &QRadioButton::toggled, this, &TInsertTagWnd::ModeChanged);
    connect(rbPattern, &QRadioButton::toggled, this, &TInsertTagWnd::ModeChanged);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TInsertTagWnd::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TInsertTagWnd::reject);
    // Set after the connections, so ModeChanged runs and disables the number panel.
    rbPattern->setChecked(true);
    resize(TAppGuiHelper::ScaleForDpi(860), TAppGuiHelper::ScaleForDpi(460));
}

// Returns true only for OK. The window lives on the stack and blocks in exec, so Target and
// RegularExpressions must outlive the call. A null Target returns false before anything is shown;
// a null RegularExpressions hides the regular expression parts.
bool TInsertTagWnd::Execute(
    QLineEdit *Target, bool NumericAllowed, QCheckBox *RegularExpressions, QWidget *Parent, const QString &Caption)
{
    if (!Target)
        return false;
    TInsertTagWnd W(Parent ? Parent : Target->window());
    if (!Caption.isEmpty())
        W.setWindowTitle(Caption);
    W.Prepare(Target, NumericAllowed, RegularExpressions);
    return W.exec() == QDialog::Accepted;
}

bool TInsertTagWnd::ExecuteEx(
    bool NumericAllowed, QCheckBox *RegularExpressions, QLineEdit *Target, QWidget *Parent, const QString &Caption)
{
    return Execute(Target, NumericAllowed, RegularExpressions, Parent, Caption);
}

void TInsertTagWnd::Prepare(QLineEdit *Target, bool NumericAllowed, QCheckBox *RegularExpressions)
{
    FTarget = Target;
    FRegularExpressions = RegularExpressions;
    const QString Text = Target ? Target->text() : QString();
    rbNumeric->setVisible(NumericAllowed);
    pnlNumeric->setVisible(NumericAllowed);
    // Text 42 opens as a number; 0 and 1000 lie outside 1 to 999 and a1 is not all digits, so
    // these open as a pattern. The size test comes before toInt, so long digit strings cannot
    // overflow.
    if (NumericAllowed && AllDigits(Text) && Text.size() <= 3 && Text.toInt() >= 1) {
        edtNumber->setValue(Text.toInt());
        rbNumeric->setChecked(true);
    } else {
        edtPattern->setText(Text);
        rbPattern->setChecked(true);
    }
    chkRegularExpressions->setVisible(RegularExpressions != nullptr);
    if (RegularExpressions)
        chkRegularExpressions->setChecked(RegularExpressions->isChecked());
    // Called directly, because setChecked emits nothing when the state stays the same, as with
    // rbPattern, which the constructor already checked.
    UpdateCheatSheet();
    ModeChanged();
    // Without the cheat sheet the window is as wide as the picker needs.
    const int Width = RegularExpressions ? width() : TAppGuiHelper::ScaleForDpi(480);
    // The hidden number row gives its height back; the pattern part would otherwise grow by it.
    if (!NumericAllowed)
        resize(Width, height() - rbNumeric->sizeHint().height() - pnlNumeric->sizeHint().height());
    else
        resize(Width, height());
}

// Without an owner check box the sheet stays hidden. Index 1 is the right column: a stretch of 2
// shares the width 3 to 2 with the left column, and 0 leaves the extra width to the left.
void TInsertTagWnd::UpdateCheatSheet()
{
    const bool Show = FRegularExpressions && chkRegularExpressions->isChecked();
    lblMetacharacters->setVisible(Show);
    lstMetacharacters->setVisible(Show);
    // The pattern column takes the room the cheat sheet leaves.
    FColumns->setStretch(1, Show ? 2 : 0);
}

void TInsertTagWnd::ModeChanged()
{
    const bool Numeric = rbNumeric->isChecked();
    pnlNumeric->setEnabled(Numeric);
    pnlPattern->setEnabled(!Numeric);
    // Switching to numeric mode must also clear a pattern error, which Validate does.
    ValidationTimer->start();
}

QString TInsertTagWnd::Value() const
{
    return rbNumeric->isChecked() ? QString::number(edtNumber->value()) : edtPattern->text();
}

// Shows the first problem found, or clears the label. Tags are checked first and the regular
// expression only if they pass; numeric mode and empty text count as no problem. The result is
// only displayed and does not affect the buttons.
void TInsertTagWnd::Validate()
{
    ValidationTimer->stop();
    QString Status;
    const QString Text = edtPattern->text();
    if (rbPattern->isChecked() && !Text.isEmpty()) {
        const qint32 Code = TTagParser::Validate(Text);
        if (Code != scOk) {
            Status = QStringLiteral("* ") + StatusCodeText(Code);
        } else if (FRegularExpressions && chkRegularExpressions->isChecked()) {
            TRegex Regex(Text);
            if (!Regex.IsValid()) {
                QString Message = Regex.ErrorText();
                // Replaces the engine's wording with shorter text: an ending such as (at offset 3)
                // becomes (Error at 3), while messages without these phrases pass unchanged.
                Message.replace(QStringLiteral("RegEx.Compile - Error in regex at offset"), QStringLiteral("Error at"));
                Message.replace(
                    QStringLiteral("TRegExpr compile: ParseReg:"), QStringLiteral("Regular expression error:"));
                Message.replace(
                    QString::fromLatin1(RegexCompileErrorPrefix), QStringLiteral("Regular expression error: "));
                Message.replace(QStringLiteral("(at offset"), QStringLiteral("(Error at"));
                Status = QStringLiteral(" * ") + Message;
            }
        }
    }
    lblStatus->setText(Status);
}

void TInsertTagWnd::accept()
{
    // Set before the text, so code reacting to the target's textChanged already finds the new
    // check state.
    if (FRegularExpressions)
        FRegularExpressions->setChecked(chkRegularExpressions->isChecked());
    if (FTarget)
        FTarget->setText(Value());
    QDialog::accept();
}

void TInsertTagWnd::done(int Result)
{
    TAppGuiHelper::SaveFormBounds(this);
    QDialog::done(Result);
}

void TInsertTagWnd::showEvent(QShowEvent *Event)
{
    // Comes after the resize in Prepare, so bounds restored here replace that size.
    TAppGuiHelper::RestoreFormBounds(this);
    QDialog::showEvent(Event);
    if (rbPattern->isChecked())
        edtPattern->setFocus();
}

// F1 opens the regular expression topic when the metacharacter list has the focus, else the topic
// of the picker's current tab. Other keys go to QDialog, which handles Enter and Escape.
void TInsertTagWnd::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_F1) {
        const bool RegexHelp = lstMetacharacters->hasFocus();
        TAppGuiHelper::OpenUserGuide(RegexHelp ? QStringLiteral("regular_expresions") : TagPicker->HelpKeyword());
        return;
    }
    QDialog::keyPressEvent(Event);
}
