#pragma once

// The process-wide settings object, stored as config.json in the data folder.
// Other modules read and write the fields directly; Config() returns the one
// instance. Each field names its key in the file.

#include "core/uGlobalSettings.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <bitset>
#include <functional>
#include <vector>
#include <nlohmann/json.hpp>

struct TWindowSize {
    int Width = -1;     // "width", saved only when above 99
    int Height = -1;    // "height", saved only when above 99
    int Left = -1;      // "left"
    int Top = -1;       // "top"
    int Monitors = 1;   // "monitors", saved only when above 1
    bool Maximized = false; // "maximized", saved only when true
};

// Form name -> bounds. Form names compare exactly.
using TWindowSizeList = QMap<QString, TWindowSize>;
// Method id -> the method's JSON settings (without active/description/condition).
using TMethodDefaults = QMap<QString, nlohmann::ordered_json>;

// "main.methoddescription"
enum TMethodDescriptionMode : unsigned char { mdAuto = 0, mdAlways = 1, mdNever = 2 };

// "image.datefield"
enum TImageDateField : unsigned char {
    idfDateTaken = 0,        // "datetaken"
    idfDateDigitized = 1,    // "datedigitized", "timedigitized"
    idfDateTimeOriginal = 2, // "datetimeoriginal", "dateoriginal", "exiftool_datetimeoriginal"
    idfGpsDateTime = 3,      // "gpsdatetime", "exiftool_gpsdatetime"
    idfModifyDate = 4,       // "modifydate"
    idfDateCreated = 5,      // "datecreated"
    idfCreateDate = 6,       // "createdate"
};

QString MethodDescriptionToText(TMethodDescriptionMode Value);
TMethodDescriptionMode TextToMethodDescription(const QString &Text);
QString ImageDateFieldToText(TImageDateField Value);
TImageDateField TextToImageDateField(const QString &Text);

class TConfig;

// One plain setting of config.json: its key, its kind and how it is read and
// written. ConfigFields walks them in the order of the file; the settings
// dialog binds its controls through the same rows.
enum class TConfigKind { Bool, Int, Text };

struct TConfigField
{
    const char *Key = nullptr;
    TConfigKind Kind = TConfigKind::Text;
    std::function<QVariant(const TConfig &)> Get;
    // Takes the value read (or, when the member is missing or of another
    // JSON type, the value held or MissingValue) and applies the key's rules.
    std::function<void(TConfig &, const QVariant &)> Set;
    QVariant MissingValue;  // when valid: what a missing member reads as

    TConfigField &ReadsMissingAs(const QVariant &Value)
    {
        MissingValue = Value;
        return *this;
    }
    void Read(TConfig &Config, const nlohmann::ordered_json &Doc) const;
    void Write(const TConfig &Config, nlohmann::ordered_json &Doc) const;
};

const std::vector<TConfigField> &ConfigFields();
// The row of Key; nullptr when no plain setting has it.
const TConfigField *FindConfigField(QStringView Key);

class TConfig {
public:
    TConfig();

    // The defaults of every key; "language" and "colormode" stay empty.
    void SetDefaults();

    // Loads config.json from the data folder (creating it and "UndoLists").
    // A missing file keeps the defaults. A file that is not a JSON object is
    // copied to "config.json.bad" (unless that copy exists already) and
    // nothing is read from it; returns false with the reason in Error.
    bool Load(QString *Error = nullptr);
    bool LoadFromFile(const QString &FileName, QString *Error = nullptr);

    // Merges every known key into the existing file (unknown members and the
    // place of known ones survive) and writes it atomically. Throws
    // std::runtime_error when the file cannot be written.
    void Save();
    void SaveToFile(const QString &FileName);

    // The merged document Save would write, built on Existing.
    nlohmann::ordered_json ToJson(nlohmann::ordered_json Existing) const;

    void SetMenuSizing(const QString &Value);
    void SetWordSeparator(const QString &Text);
    bool IsWordSeparator(char16_t Ch) const { return Ch < 256 && WordSeparatorSet.test(Ch); }

    // A missing name gets a default record, stored from then on.
    TWindowSize &GetWindowSize(const QString &FormName);
    // nullptr when the method has no stored defaults.
    const nlohmann::ordered_json *GetMethodDefaults(const QString &MethodId) const;
    void SetMethodDefaults(const QString &MethodId, nlohmann::ordered_json Settings);

    // Settings location (the "globalsettings" ini).
    int GetSettingsLocation();
    bool IsPortable();
    // Writes "location" at once; false when the ini cannot be written.
    bool SetSettingsLocation(int Location);
    bool CanUseProgramFolder();

    // The column set with the four minimal columns.
    static nlohmann::ordered_json MinimalColumns();

    // ---- fields, in file order ----
    QString MainMenuSizing;                  // main.menu.sizing
    bool Loaded = false;                     // set when a load has finished; SetDefaults clears it
    nlohmann::ordered_json ColumnsFiles;     // columns.files (array, column JSON)
    nlohmann::ordered_json ColumnsFolders;   // columns.folders
    TWindowSizeList WindowSizes;             // windowsizes
    TMethodDefaults MethodDefaults;          // methods.defaults

    QString Language;                        // language

    QString RenameReplaceChar;               // rename.replacechar
    bool RenameIncNrZeroPadding;             // rename.incnr.zeropadding
    bool RenameIncNrSkipUnchecked;           // rename.incnr.skipunchecked
    QString RenameWordSeparator;             // rename.wordseparator
    std::bitset<256> WordSeparatorSet;       // one bit per byte value of RenameWordSeparator
    bool RenamePairRename;                   // rename.pairrename
    QStringList RenameTitleCaseExceptions;   // rename.titlecaseexceptions (sorted, ";")
    bool MainListGrid;                       // main.list.grid
    bool MainListStripes;                    // main.list.stripes
    int MainListLimit;                       // main.list.limit
    bool MainHelpGettingStarted;             // main.helpgettingstarted
    bool MainCheckForUpdates;                // main.checkforupdates
    bool MainMethodQuickAdd;                 // main.methodquickadd
    bool MainStartButtonLeft;                // main.startbuttonleft
    bool MainSkipPreRenaming;                // main.skipprerenaming
    int MainAddFilesAfterBatch;              // main.addfilesafterbatch
    bool MainDragDropSort;                   // main.dragdrop.sort
    bool MainMenuGroupNames;                 // main.menu.groupnames
    QString MainMenuPosition;                // main.menu.position
    // main.menu.sizing is MainMenuSizing above
    QString MainMenuSizing2;                 // main.menu.sizing2
    int MainLeftPanelWidth;                  // main.leftpanel.width
    bool MainFolderMode;                     // main.foldermode
    QString MainMethodsFolder;               // main.methods.folder
    QString MainFolderPanelPath;             // main.folderpanel.path
    bool MainFolderPanelShowFiles;           // main.folderpanel.showfiles
    bool MainExtensionChangeWarning;         // main.extensionchangewarning
    QString ColorMode;                       // colormode
    TMethodDescriptionMode MainMethodDescription; // main.methoddescription
    int ScriptEditorTabSize;                 // script.editor.tabsize
    int ScriptEditorFontSize;                // script.editor.fontsize
    bool ScriptEditorScrollPastEol;          // script.editor.scrollpasteol
    TImageDateField ImageDateField;          // image.datefield
    bool ImageDontAnalyze;                   // image.dontanalyze
    bool VideoDontAnalyze;                   // video.dontanalyze
    bool MusicDontAnalyze;                   // music.dontanalyze
    bool DocumentDontAnalyze;                // document.dontanalyze
    int ImageGpsPopulationMin;               // image.gps.population.min
    bool AddDirSubfolders;                   // adddir.subfolders
    QString AddDirPath;                      // adddir.path
    QString AddDirMask;                      // adddir.mask
    QString AddDirRegex;                     // adddir.regex
    bool AddDirNotMatching;                  // adddir.notmatching
    int InsertTagPageIndex;                  // inserttag.pageindex
    QString UndoListViewColumnsWidth;        // undo.listview.columns.width
    QString TargetFileActionsListViewColumnsWidth; // targetfileactions.listview.columns.width
    QString TargetFileActionsMoveFolder;     // targetfileactions.move.folder
    QString TargetFileActionsRenameOption;   // targetfileactions.rename.option
    QString TargetFileActionsRenamePattern;  // targetfileactions.rename.pattern
    QString AddFolderChoiceFiles;            // addfolderchoice.files
    bool AddFolderChoiceSubfolders;          // addfolderchoice.subfolders
    QString AddFolderChoiceMask;             // addfolderchoice.mask
    QString AddFolderChoiceRegex;            // addfolderchoice.regex
    bool AddFolderChoiceNotMatching;         // addfolderchoice.notmatching
    bool AddFolderChoiceAddRootFolders;      // addfolderchoice.addrootfolders
    bool AddFolderChoiceAddSubfolders;       // addfolderchoice.addsubfolders
    QString CsvImportBaseFolder;             // csvimport.basefolder
    QString CsvImportSeparator;              // csvimport.separator
    bool CsvImportHeader;                    // csvimport.header
    int CsvImportColumnOriginal;             // csvimport.column.original
    int CsvImportColumnNew;                  // csvimport.column.new
    int CsvImportEncoding;                   // csvimport.encoding
    int CsvSettingsEncoding;                 // csvsettings.encoding
    QString CsvSettingsSeparator;            // csvsettings.separator
    bool CsvSettingsHeader;                  // csvsettings.header
    QString CsvSettingsQuote;                // csvsettings.quote
    bool CsvSettingsQuoteAll;                // csvsettings.quoteall
    QString ExportFormat;                    // export.format
    QString ExportFields;                    // export.fields
    QString ExportFieldsNames;               // export.fields.names
    QString ExportTxtEncoding;               // export.txt.encoding
    QString ExportCsvEncoding;               // export.csv.encoding
    QString ExportCsvSeparator;              // export.csv.separator
    bool ExportCsvHeader;                    // export.csv.header
    QString ExportCsvQuote;                  // export.csv.quote
    bool ExportCsvQuoteAll;                  // export.csv.quoteall
    int ExportJsonIndentation;               // export.json.indentation
    bool ExportJsonCompact;                  // export.json.compact
    int JsConsoleFilterIndex;                // jsconsole.filter.index
    QString JsConsoleFilterMatch;            // jsconsole.filter.match
    int JsConsoleFilterMatchIndex;           // jsconsole.filter.matchindex

    QStringList MethodsRecent;               // methods.recent
    QStringList Patterns;                    // patterns
    QStringList FavTags;                     // fav_tags

    TGlobalSettings GlobalSettings;

private:
    void ReadFrom(const nlohmann::ordered_json &Doc);
    // Members of the file read last whose JSON type was not the key's: the
    // value read (the file's) and what was used instead, so a save that
    // changed nothing there keeps the file's member.
    nlohmann::ordered_json FMistyped = nlohmann::ordered_json::object();
};

// The process-wide settings object, created with its defaults on first use.
TConfig &Config();
