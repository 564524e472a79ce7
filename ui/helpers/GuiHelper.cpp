/*
 * Gives the program's windows their shared look and services: theme and colours, DPI scaling,
 * button order, stored bounds and column widths, help pages, combo contents and the CSV export.
 * The helper class has only static functions that work on what is passed in; what lasts between
 * calls is the theme state in the globals below and the settings behind Config(). Sizes pass
 * through UnscaleFromDpi on their way into the settings and through ScaleForDpi on their way out,
 * so they survive a change of screen DPI. The desktop's theme is read once, before ApplyTheme
 * replaces the palette.
 */
#include "ui/helpers/GuiHelper.h"

#include "core/BatchList.h"
#include "core/BatchListExport.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "core/StuffSearch.h"
#include "core/StuffText.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "ui/helpers/column.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include "platform/AtomicFile.h"
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeView>
#include <QUrl>
#include <cmath>
#include <cstdio>

namespace {

// Theme state shared by the functions below: ApplyTheme writes the mode, InitColors derives
// GColors from it.
TThemeMode GThemeMode = TThemeMode::System;
TAppColors GColors;
bool GSystemDarkKnown = false;
bool GSystemDark = false;

QWidget *MainWindowOf()
{
    for (QWidget *W : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(W))
            return W;
    return nullptr;
}

QPalette DarkPalette()
{
    QPalette P;
    const QColor Window(0x2B, 0x2B, 0x2B), Base(0x1E, 0x1E, 0x1E), Text(0xE8, 0xE8, 0xE8);
    const QColor Disabled(0x80, 0x80, 0x80);
    P.setColor(QPalette::Window, Window);
    P.setColor(QPalette::WindowText, Text);
    P.setColor(QPalette::Base, Base);
    P.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    P.setColor(QPalette::ToolTipBase, Window);
    P.setColor(QPalette::ToolTipText, Text);
    P.setColor(QPalette::PlaceholderText, Disabled);
    P.setColor(QPalette::Text, Text);
    P.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    P.setColor(QPalette::ButtonText, Text);
    P.setColor(QPalette::BrightText, Qt::red);
    P.setColor(QPalette::Link, QColor(0x60, 0xB0, 0xFF));
    P.setColor(QPalette::Highlight, QColor(0x2A, 0x62, 0xA8));
    P.setColor(QPalette::HighlightedText, Qt::white);
    P.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4A));
    P.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    P.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    P.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    P.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group fills the active, inactive and disabled groups alike, so the greyed
    // disabled colours must be set after the general ones.
    for (auto Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        P.setColor(QPalette::Disabled, Role, Disabled);
    P.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x40, 0x40, 0x40));
    return P;
}

bool IsSizeable(const QWidget *F)
{
    return F->minimumSize() != F->maximumSize();
}

bool MayMaximize(const QWidget *F)
{
    return qobject_cast<const QMainWindow *>(F) || (F->windowFlags() & Qt::WindowMaximizeButtonHint);
}

} // namespace

// ------------------------------------------------------------------ theme

bool IsSystemDarkTheme()
{
    // The answer is worked out once and kept. ApplyTheme relies on that: it asks before setting
    // its own palette, and later calls still get the desktop's answer.
    if (!GSystemDarkKnown) {
        // The palette the platform gave before any forced theme.
        const QPalette P = QGuiApplication::palette();
        // Light text on a darker window means dark: a window lightness of 43 against a text
        // lightness of 232 gives true.
        GSystemDark = P.color(QPalette::Window).lightness() < P.color(QPalette::WindowText).lightness();
        GSystemDarkKnown = true;
    }
    return GSystemDark;
}

// The match is exact and case-sensitive: "dark" gives Dark, while "Dark" or an empty text follows
// the desktop.
TThemeMode ThemeModeFromText(const QString &ColorMode)
{
    if (ColorMode == QLatin1String("dark"))
        return TThemeMode::Dark;
    if (ColorMode == QLatin1String("light"))
        return TThemeMode::Light;
    return TThemeMode::System;
}

void TAppGuiHelper::ApplyTheme(QApplication &App, TThemeMode Mode)
{
    IsSystemDarkTheme();   // read the desktop's palette before it is replaced
    GThemeMode = Mode;
    if (Mode != TThemeMode::System) {
        if (QStyle *S = QStyleFactory::create(QStringLiteral("Fusion")))
            App.setStyle(S);
        App.setPalette(Mode == TThemeMode::Dark ? DarkPalette() : App.style()->standardPalette());
    }
    InitColors();
}

TThemeMode TAppGuiHelper::ThemeMode() { return GThemeMode; }

void TAppGuiHelper::InitColors()
{
    const bool Dark = GThemeMode == TThemeMode::Dark || (GThemeMode == TThemeMode::System && IsSystemDarkTheme());
    // Starts from the light defaults in TAppColors and overrides four colours for dark; Warning,
    // Unchanged and Default are the same in both.
    TAppColors C;
    C.DarkMode = Dark;
    if (Dark) {
        C.TitleShape = QColor(0x4D, 0x47, 0x49);
        C.TitleText = QColor(0xEE, 0xF1, 0xF1);
        C.Error = QColor(0xFF, 0x34, 0x44);
        C.OkVariant = QColor(0x60, 0xD0, 0xFF);
    }
    GColors = C;
}

const TAppColors &TAppGuiHelper::Colors() { return GColors; }

// ---------------------------------------------------------------- scaling

double TAppGuiHelper::ScreenDpi()
{
    QScreen *S = nullptr;
    if (QWidget *M = MainWindowOf())
        S = M->screen();
    if (!S)
        S = QGuiApplication::primaryScreen();
    return S ? S->logicalDotsPerInch() : 96.0;
}

int TAppGuiHelper::ScaleForDpiAt(int Value, int DesignDpi, double Dpi)
{
    if (DesignDpi == 0)
        return -1;
    if (Dpi == DesignDpi)
        return Value;
    return int(std::lround(double(Value) * Dpi / DesignDpi));
}

int TAppGuiHelper::ScaleForDpi(int Value, int DesignDpi) { return ScaleForDpiAt(Value, DesignDpi, ScreenDpi()); }

// Inverse of ScaleForDpi up to rounding: at 120 DPI a stored 100 becomes 125 and comes back as
// 100. A screen DPI of zero or less returns the value unchanged instead of dividing by it.
int TAppGuiHelper::UnscaleFromDpi(int Value, int DesignDpi)
{
    const double P = ScreenDpi();
    if (P <= 0 || P == DesignDpi)
        return Value;
    return int(std::lround(double(Value) * DesignDpi / P));
}

// ---------------------------------------------------------------- buttons

QHBoxLayout *TAppGuiHelper::MakeOkCancelRow(
    QWidget *Dialog, const QString &OkText, const QString &CancelText, QPushButton *&Ok, QPushButton *&Cancel)
{
    auto *Row = new QHBoxLayout;
    Ok = new QPushButton(OkText, Dialog);
    Ok->setObjectName(QStringLiteral("btnOK"));
    Ok->setDefault(true);
    Cancel = new QPushButton(CancelText, Dialog);
    Cancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would otherwise take over the
    // Enter key from OK.
    Cancel->setAutoDefault(false);
    Row->addStretch();
    Row->addWidget(Cancel);
    Row->addWidget(Ok);
    return Row;
}

void TAppGuiHelper::AdjustButtons(QWidget *Form)
{
    if (!Form)
        return;
    for (QPushButton *B : Form->findChildren<QPushButton *>())
        if (B->minimumWidth() < 60)
            B->setMinimumWidth(60);
}

namespace {

// The box layout that holds Widget itself, however deep it sits in Layout:
// a dialog's buttons usually have a row of their own.
QBoxLayout *BoxHolding(QLayout *Layout, QWidget *Widget)
{
    // Also ends the recursion: itemAt(I)->layout() is null for an item that holds a widget or a
    // spacer.
    if (!Layout)
        return nullptr;
    if (auto *Box = qobject_cast<QBoxLayout *>(Layout); Box && Box->indexOf(Widget) >= 0)
        return Box;
    for (int I = 0; I < Layout->count(); ++I)
        if (QBoxLayout *Found = BoxHolding(Layout->itemAt(I)->layout(), Widget))
            return Found;
    return nullptr;
}

} // namespace

// First is the confirming button and Second the cancelling one. Either may be null: without First
// nothing happens, without Second only First's width is set.
void TAppGuiHelper::OrderButtons(QAbstractButton *First, QAbstractButton *Second)
{
    if (!First)
        return;
    if (First->minimumWidth() < 60)
        First->setMinimumWidth(60);
    if (!Second)
        return;
    if (Second->minimumWidth() < 60)
        Second->setMinimumWidth(60);
    // The confirming button goes last: after the cancelling one in the layout
    // and in the tab order.
    QWidget *Parent = First->parentWidget();
    // Only a box that directly holds First is considered. If Second sits in another layout its
    // index is -1 and the layout stays as it is, but the tab order is still set.
    QBoxLayout *Box = Parent ? BoxHolding(Parent->layout(), First) : nullptr;
    if (Box) {
        const int A = Box->indexOf(First), B = Box->indexOf(Second);
        if (A >= 0 && B >= 0 && A < B) {
            Box->removeWidget(First);
            // Removing First shifts Second down, so its index is looked up again: with First at 0
            // and Second at 1, Second moves to 0 and First goes in at 1.
            Box->insertWidget(Box->indexOf(Second) + 1, First);
        }
    }
    QWidget::setTabOrder(Second, First);
}

void TAppGuiHelper::OrderFormButtons(QAbstractButton *Button) { OrderButtons(Button, nullptr); }

// ----------------------------------------------------------------- bounds

void TAppGuiHelper::SaveFormBounds(QWidget *Form)
{
    if (!Form || Form->objectName().isEmpty())
        return;
    // A reference into the settings: the changes stay in memory until the settings are saved, as
    // SaveConfig does.
    TWindowSize &R = Config().GetWindowSize(Form->objectName());
    const bool Sizeable = IsSizeable(Form);
    R.Maximized = Sizeable && MayMaximize(Form) && Form->isMaximized();
    // While maximized, the earlier size and position are kept so that the window can return to
    // them in a later session.
    if (!R.Maximized) {
        const QRect G = Form->normalGeometry().isValid() && !Form->isVisible() ? Form->normalGeometry()
                                                                              : Form->geometry();
        R.Width = Sizeable ? UnscaleFromDpi(G.width()) : -1;
        R.Height = Sizeable ? UnscaleFromDpi(G.height()) : -1;
        // pos() includes the window frame, as move() does, so saving and restoring does not add
        // the frame's size to the position.
        R.Left = Form->pos().x();
        R.Top = Form->pos().y();
    }
    R.Monitors = int(QGuiApplication::screens().size());
}

void TAppGuiHelper::RestoreFormBounds(QWidget *Form)
{
    if (!Form || Form->objectName().isEmpty())
        return;
    const TWindowSize R = Config().GetWindowSize(Form->objectName());
    // An entry without a usable count is treated as saved with one monitor. A different number of
    // screens now makes the old position count as unusable.
    const int Monitors = R.Monitors < 1 ? 1 : R.Monitors;
    QScreen *S = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    const QRect Desk = S ? S->virtualGeometry() : QRect(0, 0, 1024, 768);
    const bool PlaceOk = R.Left >= Desk.left() && R.Top >= Desk.top() && R.Left <= Desk.width() - 150
                         && R.Top <= Desk.height() - 150
                         && Monitors == int(QGuiApplication::screens().size());
    const bool Sizeable = IsSizeable(Form);
    // Resizing comes before placing because the centring below uses the form's new width and
    // height. Stored sizes up to 99 are ignored.
    if (Sizeable && R.Width > 99 && R.Height > 99)
        Form->resize(ScaleForDpi(R.Width), ScaleForDpi(R.Height));
    if (PlaceOk) {
        Form->move(R.Left, R.Top);
    } else if (!qobject_cast<QMainWindow *>(Form)) {
        if (QWidget *Owner = Form->parentWidget() ? Form->parentWidget()->window() : nullptr) {
            // With an owner centred at 800,500 a form of 400 x 300 goes to 600,350.
            const QPoint C = Owner->geometry().center();
            Form->move(C.x() - Form->width() / 2, C.y() - Form->height() / 2);
        }
    }
    // Done last so that the restored size and place become the ones the window returns to when it
    // leaves the maximized state.
    if (Sizeable && MayMaximize(Form) && R.Maximized)
        Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
}

// ------------------------------------------------------------ web and help

void TAppGuiHelper::OpenWebsite(const QString &Path)
{
    QString P = Path;
    if (!P.startsWith(QLatin1Char('/')))
        P.prepend(QLatin1Char('/'));
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(MakerWebAddress) + P));
}

void TAppGuiHelper::OpenUserGuide(const QString &Topic) { OpenWebsite(QStringLiteral("/user_guide/v4/") + Topic); }

QString TAppGuiHelper::HelpKeywordFor(QWidget *Form, QWidget *Control)
{
    if (!Control)
        return QString();
    // Climbs from the control to the form and takes the first non-empty keyword, so a field can
    // override its group. If Control lies outside Form, the climb ends at the top and Form's
    // keyword is the fallback.
    for (QWidget *W = Control; W; W = W->parentWidget()) {
        const QString K = W->property("helpKeyword").toString();
        if (!K.isEmpty())
            return K;
        if (W == Form)
            break;
    }
    return Form ? Form->property("helpKeyword").toString() : QString();
}

void TAppGuiHelper::HandleHelpKey(QWidget *Form, QWidget *Control)
{
    if (!Control)
        return;
    // With no keyword found the topic is empty and the guide's base path opens.
    OpenUserGuide(HelpKeywordFor(Form, Control));
}

// ---------------------------------------------------------------- combos

void TAppGuiHelper::FillBatchModeCombo(QComboBox *Combo, bool FileMode)
{
    Q_UNUSED(FileMode);   // copy in folder mode is refused where it is chosen
    if (!Combo)
        return;
    // The choice is read before clear() loses it and looked up by value afterwards, so refilling
    // keeps the mode. A combo with nothing selected starts at rename.
    const int Selected = Combo->currentIndex() >= 0 ? Combo->currentData().toInt() : int(bmRename);
    const QSignalBlocker Block(Combo);
    Combo->clear();
    Combo->addItem(LangText("txtbatchmoderename"), int(bmRename));
    Combo->addItem(LangText("txtbatchmodemove"), int(bmMove));
    Combo->addItem(LangText("txtbatchmodecopy"), int(bmCopy));
    const int I = Combo->findData(Selected);
    Combo->setCurrentIndex(I < 0 ? 0 : I);
}

void TAppGuiHelper::FillApplyToCombo(QComboBox *Combo)
{
    if (!Combo || Combo->count() > 0)
        return;
    Combo->addItem(LangText("txtname"));
    Combo->addItem(LangText("txtextension"));
    Combo->addItem(LangText("txtnameandextension"));
    Combo->setCurrentIndex(0);
}

void TAppGuiHelper::FillEncodingCombo(QComboBox *Combo, const QString &EncodingName)
{
    if (!Combo)
        return;
    Combo->clear();
    Combo->addItem(QStringLiteral("UTF-8"), 0);
    Combo->addItem(QStringLiteral("UTF-16"), 1);
    Combo->addItem(QStringLiteral("ASCII"), 2);
    // The search is exact and case-sensitive: "utf-16" is not found and selects UTF-8. The row
    // order above must match the indexes WriteTextFile tests.
    const int I = Combo->findText(EncodingName);
    Combo->setCurrentIndex(I < 0 ? 0 : I);
}

// ----------------------------------------------------- list-view columns

void TAppGuiHelper::RestoreColumnWidths(QTreeView *View, const QString &Text)
{
    if (!View || !View->header())
        return;
    const QStringList Parts = Text.split(QLatin1Char(','));
    QHeaderView *H = View->header();
    // Widths saved for another number of columns are dropped as a whole, since they could no
    // longer be matched to their columns.
    if (Text.isEmpty() || Parts.size() != H->count())
        return;
    for (int I = 0; I < Parts.size(); ++I) {
        bool Ok = false;
        const int W = Parts[I].trimmed().toInt(&Ok);
        // A bad entry costs only its own column: "80,x,120" still offers widths for the first and
        // third.
        if (!Ok || W < 1)
            continue;
        const int Scaled = ScaleForDpi(W);
        if (Scaled < View->width())
            H->resizeSection(I, Scaled);
    }
}

QString TAppGuiHelper::SaveColumnWidths(QTreeView *View)
{
    if (!View || !View->header())
        return QString();
    QStringList Parts;
    // Goes by logical index, as the restore does, so columns the user moved keep their own widths.
    // A hidden column reports 0, which the restore skips.
    for (int I = 0; I < View->header()->count(); ++I)
        Parts << QString::number(UnscaleFromDpi(View->header()->sectionSize(I)));
    return Parts.join(QLatin1Char(','));
}

// ----------------------------------------------------------------- export

QString TAppGuiHelper::ListToCSV(const TColumnList &Columns, const TBatchList &List, const QString &Delimiter,
                                 const QString &Quote, bool Header, bool QuoteAll)
{
    const QChar Sep = Delimiter.isEmpty() ? QLatin1Char(';') : Delimiter.at(0);
    const bool Quoting = !Quote.isEmpty();
    // Quotes a cell when its content needs it or QuoteAll asks for it, doubling inner quotes: with
    // ";" as separator a;b becomes "a;b" and 5" becomes "5""". A non-empty Quote switches this on;
    // the mark written is the double quote.
    auto Cell = [&](const QString &Text) {
        if (!Quoting)
            return Text;
        const bool Needs = QuoteAll || Text.contains(Sep) || Text.contains(QLatin1Char('"'))
                           || Text.contains(QLatin1Char('\n')) || Text.contains(QLatin1Char('\r'))
                           || Text.startsWith(QLatin1Char(' ')) || Text.endsWith(QLatin1Char(' '));
        if (!Needs)
            return Text;
        QString T = Text;
        T.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + T + QLatin1Char('"');
    };
    QString Out;
    auto Line = [&](const QStringList &Cells) {
        QStringList Q;
        for (const QString &C : Cells)
            Q << Cell(C);
        Out += Q.join(Sep);
        Out += QLatin1Char('\n');
    };
    if (Header) {
        QStringList H;
        for (const TColumn *C : Columns.Items())
            H << C->Caption();
        Line(H);
    }
    for (const TRenInfo *Item : List.Items()) {
        QStringList Cells;
        for (const TColumn *C : Columns.Items())
            Cells << C->GetText(Item);
        Line(Cells);
    }
    return Out;
}

bool TAppGuiHelper::WriteTextFile(const QString &FileName, const QString &Text, int EncodingIndex, QString *Error)
{
    QByteArray Data;
    if (EncodingIndex == 1) {
        QStringEncoder Enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        Data = Enc.encode(Text);
    } else if (EncodingIndex == 2) {
        Data = EncodeAscii(Text);
    } else {
        // Other indexes, negative ones included, end up here as UTF-8 without a byte order mark.
        Data = Text.toUtf8();
    }
    try {
        WriteFileAtomic(FileName, Data);
    } catch (const EAtomicFileError &E) {
        if (Error)
            *Error = E.Message();
        return false;
    }
    return true;
}

void TAppGuiHelper::ExportListToCSV(QWidget *Owner, const TColumnList &Columns, const TBatchList &List,
                                    const std::function<bool()> &AskSettings)
{
    QFileDialog Dlg(Owner);
    Dlg.setAcceptMode(QFileDialog::AcceptSave);
    Dlg.setNameFilters({QStringLiteral("CSV File (*.csv)"), QStringLiteral("All (*)")});
    Dlg.setDefaultSuffix(QStringLiteral("csv"));
    if (Dlg.exec() != QDialog::Accepted || Dlg.selectedFiles().isEmpty())
        return;
    // The settings are asked for after the file and before the values are read from Config(), so
    // what the callback stores applies to this very export.
    if (AskSettings && !AskSettings())
        return;
    const TConfig &C = Config();
    const QString Text = ListToCSV(Columns, List, C.CsvSettingsSeparator, C.CsvSettingsQuote, C.CsvSettingsHeader,
                                   C.CsvSettingsQuoteAll);
    // The settings window's entries: UTF-8 (without mark, as before), UTF-16, ANSI, ASCII.
    static const TExportEncoding Encodings[] = {TExportEncoding::Utf8NoBom, TExportEncoding::Utf16LE,
                                                TExportEncoding::Ansi, TExportEncoding::Ascii};
    // An index outside the table falls back to the first entry, UTF-8.
    const int Index = C.CsvSettingsEncoding >= 0 && C.CsvSettingsEncoding < 4 ? C.CsvSettingsEncoding : 0;
    try {
        WriteFileAtomic(Dlg.selectedFiles().first(), EncodeExportText(Text, Encodings[Index], true));
    } catch (const EAtomicFileError &E) {
        ShowError(Owner, E.Message());
    } catch (const ENimbrelException &E) {
        ShowError(Owner, E.Message());
    }
}

// ------------------------------------------------------------------ items

void TAppGuiHelper::RemoveItemsByState(int State, TBatchList &List)
{
    if (State != 0)
        return;
    // Runs from the end because deleting an item moves the later ones up; going forward would skip
    // the item after each deleted one.
    for (int I = List.Count() - 1; I >= 0; --I) {
        TRenInfo *Item = List.GetItem(I);
        const int Code = Item->ErrorCode();
        // Codes 105 and 113 go, while 100, 111, 112 and 115 stay.
        if (Code > 100 && Code != 111 && Code != 112 && Code != 115)
            List.Delete(Item);
    }
    ClearItemCounters();
}

// --------------------------------------------------------------- messages

void TAppGuiHelper::ShowError(QWidget *Parent, const QString &Text)
{
    QMessageBox::critical(Parent, LangText("msgtitle_error"), Text);
}

bool TAppGuiHelper::SaveConfig(QWidget *Parent)
{
    try {
        Config().Save();
        return true;
    } catch (const std::exception &E) {
        if (Parent)
            ShowError(Parent, QString::fromUtf8(E.what()));
        else
            std::fprintf(stderr, "%s\n", E.what());
        return false;
    }
}

void TAppGuiHelper::ShowFieldNotValid(QWidget *Parent, const QString &FieldName)
{
    ShowError(Parent, FormatText(LangText("msg_error_fieldnotvalid"), {FieldName}));
}
