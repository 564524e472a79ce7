#pragma once

// Small services every window uses: DPI scaling, the light/dark palette,
// button order, window bounds per form name, the maker's web pages and the
// user guide, the common combo boxes, list-view column widths and the CSV
// export of the grid.
//
// On Linux:
// - Widget coordinates are device-independent; ScaleForDpi uses the screen's
//   logical DPI (Qt divides out its own scale factor), so a 96-DPI design
//   value maps to widget units on every screen.
// - The desktop's dark theme is read from the palette's lightness (Qt 6.4
//   has no colour-scheme hint). "dark" forces the Fusion style with a dark
//   palette, "light" Fusion with its light palette.
// - Buttons follow the desktop order: the confirming button last, on the
//   right, every button at least 60 pixels wide.
// - A form's name is its objectName(); the help keyword of a control is its
//   "helpKeyword" property.

#include <QColor>
#include <QString>
#include <QStringConverter>
#include <QtGlobal>
#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QPushButton;
class QApplication;
class QComboBox;
class QsciScintilla;
class QTreeView;
class QWidget;
class TBatchList;
class TColumnList;

// The colour theme chosen at start from "colormode".
enum class TThemeMode { System, Light, Dark };

struct TAppColors
{
    bool DarkMode = false;
    QColor TitleShape{0xAD, 0xA7, 0xA9};
    QColor TitleText{0xFE, 0xFE, 0xFE};
    QColor Error{0xFF, 0x1B, 0x25};
    QColor OkVariant{0x00, 0x00, 0xFF};
    QColor Warning{0xFF, 0x80, 0x00};
    QColor Unchanged{0x80, 0x80, 0x80};
    QColor Default;   // invalid: the widget's own text colour
};

// The maker's web address the page paths are appended to.
inline constexpr const char *MakerWebAddress = "https://www.plovance.com";

// True when the desktop uses a dark theme (the application palette's window
// colour is darker than its text).
bool IsSystemDarkTheme();

// "dark", "light" or anything else (follow the desktop).
TThemeMode ThemeModeFromText(const QString &ColorMode);

class TAppGuiHelper
{
public:
    TAppGuiHelper() = delete;

    // V x P / D rounded, P the logical DPI of the main window's screen; D = 0 gives -1.
    static int ScaleForDpi(int Value, int DesignDpi = 96);
    static int ScaleForDpiAt(int Value, int DesignDpi, double Dpi);
    // The reverse: widget units back to the design DPI.
    static int UnscaleFromDpi(int Value, int DesignDpi = 96);
    static double ScreenDpi();

    // Style and palette of the application for the theme mode; remembers the
    // mode for InitColors. Call after the application object exists.
    static void ApplyTheme(QApplication &App, TThemeMode Mode);
    static TThemeMode ThemeMode();
    static void InitColors();
    static const TAppColors &Colors();

    // The code editors of the list and script windows: font, tab width,
    // caret past the line end and keys from the settings, then the colours
    // (GuiHelper_CodeEditor.cpp).
    static void SetupCodeEditor(QsciScintilla *Editor);
    // Background and text of a plain edit box; the JavaScript highlighter
    // gets its comment, key-word and string colours for the theme.
    static void ApplyEditorColors(QsciScintilla *Editor);

    // Minimum widths; the desktop's order of a confirming and a cancelling button.
    static void AdjustButtons(QWidget *Form);
    // A dialog's closing row: a stretch, then Cancel and the default OK
    // (named "btnCancel" and "btnOK"), for the caller to add to its layout.
    static QHBoxLayout *MakeOkCancelRow(
        QWidget *Dialog, const QString &OkText, const QString &CancelText, QPushButton *&Ok, QPushButton *&Cancel);
    static void OrderButtons(QAbstractButton *First, QAbstractButton *Second);
    static void OrderFormButtons(QAbstractButton *Button);

    // Bounds per form name in "windowsizes". IsMainWindow: a position that
    // cannot be used leaves the window where the system puts it, other forms
    // are centred on their owner.
    static void SaveFormBounds(QWidget *Form);
    static void RestoreFormBounds(QWidget *Form);

    static void OpenWebsite(const QString &Path);
    static void OpenUserGuide(const QString &Topic);
    // The help keyword of Control or its nearest parent, else Form's.
    static QString HelpKeywordFor(QWidget *Form, QWidget *Control);
    static void HandleHelpKey(QWidget *Form, QWidget *Control);

    // Entries carry their value as item data.
    static void FillBatchModeCombo(QComboBox *Combo, bool FileMode);
    static void FillApplyToCombo(QComboBox *Combo);
    static void FillEncodingCombo(QComboBox *Combo, const QString &EncodingName);

    static void RestoreColumnWidths(QTreeView *View, const QString &Text);
    static QString SaveColumnWidths(QTreeView *View);

    // Asks for a file, then AskSettings (the CSV settings window, which
    // stores the csvsettings.* choices; false cancels), and writes the
    // current list with the current columns. Without AskSettings the stored
    // choices apply. The encoding index is that window's: 0 UTF-8, 1 UTF-16,
    // 2 ANSI, 3 ASCII.
    static void ExportListToCSV(QWidget *Owner, const TColumnList &Columns, const TBatchList &List,
                                const std::function<bool()> &AskSettings = {});
    // The CSV text of the list; Delimiter's first character separates the
    // cells (";" when empty); an empty Quote writes no quotes.
    static QString ListToCSV(const TColumnList &Columns, const TBatchList &List, const QString &Delimiter,
                             const QString &Quote, bool Header, bool QuoteAll);
    // Encoding index of FillEncodingCombo: 0 UTF-8, 1 UTF-16 LE, 2 ASCII.
    static bool WriteTextFile(const QString &FileName, const QString &Text, int EncodingIndex,
                              QString *Error = nullptr);

    // State 0: every item whose status is above 100 and not 111, 112 or 115.
    static void RemoveItemsByState(int State, TBatchList &List);

    static void ShowError(QWidget *Parent, const QString &Text);
    // Writes config.json. A failure is said in a message over Parent, or
    // without Parent on standard error (a window going away must not stop
    // for it). False when it could not be written.
    static bool SaveConfig(QWidget *Parent = nullptr);
    static void ShowFieldNotValid(QWidget *Parent, const QString &FieldName);
};
