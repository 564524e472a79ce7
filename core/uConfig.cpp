#include "core/uConfig.h"
#include "platform/SafeRead.h"

#include "core/StuffText.h"

#include "core/Stuff.h"
#include "core/StuffPaths.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/AtomicFile.h"
#include "platform/NoReplace.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

using nlohmann::ordered_json;

namespace {

const char *const DefaultWordSeparator = " .,_-()[]{}!";
const char *const DefaultTitleCaseExceptions =
    "a;an;and;as;at;but;by;de;etc;for;in;nor;of;on;or;per;the;to;v;via;von;vs";

// Anything larger is not a settings file; refusing it keeps memory bounded.
constexpr qint64 MaxConfigSize = 64 * 1024 * 1024;
// Deeper nesting than this is no settings file either, and would make the
// recursive formatter run out of stack.
constexpr int MaxConfigDepth = 512;

std::string U8(const QString &S)
{
    return S.toStdString();
}

QString FromU8(const std::string &S)
{
    return QString::fromStdString(S);
}

const ordered_json *Member(const ordered_json &Doc, const char *Key)
{
    auto It = Doc.find(Key);
    return It == Doc.end() ? nullptr : &*It;
}

// A member of another JSON type than the key's counts as missing.
QString GetStr(const ordered_json &Doc, const char *Key, const QString &Default)
{
    const ordered_json *V = Member(Doc, Key);
    return V && V->is_string() ? FromU8(V->get_ref<const std::string &>()) : Default;
}

bool GetBool(const ordered_json &Doc, const char *Key, bool Default)
{
    const ordered_json *V = Member(Doc, Key);
    return V && V->is_boolean() ? V->get<bool>() : Default;
}

int ClampInt(const ordered_json &V, int Default)
{
    constexpr auto Lo = std::numeric_limits<int>::min();
    constexpr auto Hi = std::numeric_limits<int>::max();
    if (V.is_number_unsigned()) {
        const auto U = V.get<std::uint64_t>();
        return U > std::uint64_t(Hi) ? Hi : int(U);
    }
    if (V.is_number_integer()) {
        const auto I = V.get<std::int64_t>();
        return int(std::clamp<std::int64_t>(I, Lo, Hi));
    }
    if (V.is_number_float()) {
        const double D = V.get<double>();
        if (D != D)
            return Default;
        return int(std::clamp<double>(D, Lo, Hi));
    }
    return Default;
}

int GetInt(const ordered_json &Doc, const char *Key, int Default)
{
    const ordered_json *V = Member(Doc, Key);
    return V ? ClampInt(*V, Default) : Default;
}

QStringList GetList(const ordered_json &Doc, const char *Key)
{
    QStringList R;
    const ordered_json *V = Member(Doc, Key);
    if (V && V->is_array())
        for (const ordered_json &E : *V)
            if (E.is_string())
                R << FromU8(E.get_ref<const std::string &>());
    return R;
}

ordered_json ListToJson(const QStringList &L)
{
    ordered_json A = ordered_json::array();
    for (const QString &S : L)
        A.push_back(U8(S));
    return A;
}

int JsonDepth(const QByteArray &Data)
{
    int Depth = 0, Max = 0;
    bool InStr = false, Esc = false;
    for (char C : Data) {
        if (InStr) {
            if (Esc)
                Esc = false;
            else if (C == '\\')
                Esc = true;
            else if (C == '"')
                InStr = false;
            continue;
        }
        if (C == '"')
            InStr = true;
        else if (C == '{' || C == '[')
            Max = std::max(Max, ++Depth);
        else if (C == '}' || C == ']')
            --Depth;
    }
    return Max;
}

enum class TReadResult { Missing, Ok, Bad };

// Reads FileName as one JSON object. Bad: the file exists but is unreadable,
// not JSON, or not an object.
TReadResult ReadJsonObject(const QString &FileName, ordered_json &Doc, QString &Error)
{
    Doc = ordered_json::object();
    if (!QFileInfo::exists(FileName) && !QFileInfo(FileName).isSymLink())
        return TReadResult::Missing;
    QFile F;
    if (!OpenRegularFile(F, FileName, &Error))
        return TReadResult::Bad;
    if (F.size() > MaxConfigSize) {
        Error = QStringLiteral("%1 is too large to be a settings file").arg(FileName);
        return TReadResult::Bad;
    }
    QByteArray Data = F.read(MaxConfigSize + 1);
    if (Data.size() > MaxConfigSize) {
        Error = QStringLiteral("%1 is too large to be a settings file").arg(FileName);
        return TReadResult::Bad;
    }
    if (Data.startsWith("\xEF\xBB\xBF"))
        Data.remove(0, 3);
    if (JsonDepth(Data) > MaxConfigDepth) {
        Error = QStringLiteral("%1 is nested too deeply").arg(FileName);
        return TReadResult::Bad;
    }
    try {
        ordered_json Parsed = ParseJsonLimited(Data.constBegin(), Data.constEnd(), MaxConfigDepth);
        if (!Parsed.is_object()) {
            Error = QStringLiteral("%1: the settings are not a JSON object").arg(FileName);
            return TReadResult::Bad;
        }
        Doc = std::move(Parsed);
        return TReadResult::Ok;
    } catch (const std::exception &E) {
        Error = QStringLiteral("%1: %2").arg(FileName, QString::fromUtf8(E.what()));
        return TReadResult::Bad;
    }
}

QByteArray ReadAll(const QString &FileName)
{
    QFile F(FileName);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Keeps a copy of a settings file we could not read, before anything is
// saved over it: "config.json.bad", or a numbered name when that holds
// another file already. False when no copy could be made.
bool PreserveBadFile(const QString &FileName)
{
    const QFileInfo Info(FileName);
    if (!Info.exists() && !Info.isSymLink())
        return true;
    if (!Info.isFile())
        return false;
    const qint64 Size = Info.size();
    for (int i = 0; i < 100; ++i) {
        const QString Bad = FileName + QStringLiteral(".bad") + (i ? QStringLiteral(".%1").arg(i) : QString());
        const QFileInfo BI(Bad);
        if (!BI.exists() && !BI.isSymLink())
            return NoReplaceCopyFile(FileName, Bad) == 0; // checked, whole or nothing, never replaces
        if (BI.isFile() && BI.size() == Size && Size <= MaxConfigSize && ReadAll(Bad) == ReadAll(FileName))
            return true; // kept already
    }
    return false;
}

QStringList TitleCaseList(const QString &Text)
{
    QStringList L = Text.toLower().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    std::sort(L.begin(), L.end());
    L.erase(std::unique(L.begin(), L.end()), L.end());
    return L;
}

} // namespace

QString MethodDescriptionToText(TMethodDescriptionMode Value)
{
    switch (Value) {
    case mdAlways: return QStringLiteral("always");
    case mdNever: return QStringLiteral("never");
    default: return QStringLiteral("auto");
    }
}

TMethodDescriptionMode TextToMethodDescription(const QString &Text)
{
    if (Text == QLatin1String("always"))
        return mdAlways;
    if (Text == QLatin1String("never"))
        return mdNever;
    return mdAuto;
}

QString ImageDateFieldToText(TImageDateField Value)
{
    switch (Value) {
    case idfDateDigitized: return QStringLiteral("datedigitized");
    case idfDateTimeOriginal: return QStringLiteral("datetimeoriginal");
    case idfGpsDateTime: return QStringLiteral("gpsdatetime");
    case idfModifyDate: return QStringLiteral("modifydate");
    case idfDateCreated: return QStringLiteral("datecreated");
    case idfCreateDate: return QStringLiteral("createdate");
    default: return QStringLiteral("datetaken");
    }
}

TImageDateField TextToImageDateField(const QString &Text)
{
    static const struct { const char *Name; TImageDateField Value; } Names[] = {
        {"datetaken", idfDateTaken},
        {"datedigitized", idfDateDigitized},
        {"timedigitized", idfDateDigitized},
        {"datetimeoriginal", idfDateTimeOriginal},
        {"dateoriginal", idfDateTimeOriginal},
        {"exiftool_datetimeoriginal", idfDateTimeOriginal},
        {"gpsdatetime", idfGpsDateTime},
        {"exiftool_gpsdatetime", idfGpsDateTime},
        {"modifydate", idfModifyDate},
        {"datecreated", idfDateCreated},
        {"createdate", idfCreateDate},
    };
    for (const auto &N : Names)
        if (Text == QLatin1String(N.Name))
            return N.Value;
    return idfDateTaken;
}

TConfig::TConfig()
{
    SetDefaults();
}

ordered_json TConfig::MinimalColumns()
{
    ordered_json A = ordered_json::array();
    for (int Kind : {5, 6, 7, 4})
        A.push_back(ordered_json{{"type", Kind}, {"width", 150}});
    return A;
}

void TConfig::SetDefaults()
{
    MainMenuSizing = QStringLiteral("compact");
    ColumnsFiles = MinimalColumns();
    ColumnsFolders = MinimalColumns();
    WindowSizes.clear();
    MethodDefaults.clear();
    Language.clear();

    RenameReplaceChar = QStringLiteral("-");
    RenameIncNrZeroPadding = true;
    RenameIncNrSkipUnchecked = false;
    SetWordSeparator(QString::fromLatin1(DefaultWordSeparator));
    RenamePairRename = true;
    RenameTitleCaseExceptions = TitleCaseList(QString::fromLatin1(DefaultTitleCaseExceptions));
    MainListGrid = false;
    MainListStripes = false;
    MainListLimit = 25000;
    MainHelpGettingStarted = true;
    MainCheckForUpdates = true;
    MainMethodQuickAdd = true;
    MainStartButtonLeft = false;
    MainSkipPreRenaming = false;
    MainAddFilesAfterBatch = 0;
    MainDragDropSort = true;
    MainMenuGroupNames = true;
    MainMenuPosition = QStringLiteral("auto");
    MainMenuSizing2 = QStringLiteral("compact");
    MainLeftPanelWidth = 360;
    MainFolderMode = false;
    MainMethodsFolder.clear();
    MainFolderPanelPath.clear();
    MainFolderPanelShowFiles = false;
    MainExtensionChangeWarning = true;
    ColorMode.clear();
    MainMethodDescription = mdAuto;
    ScriptEditorTabSize = 2;
    ScriptEditorFontSize = 10;
    ScriptEditorScrollPastEol = true;
    ImageDateField = idfDateTaken;
    ImageDontAnalyze = false;
    VideoDontAnalyze = false;
    MusicDontAnalyze = false;
    DocumentDontAnalyze = false;
    ImageGpsPopulationMin = 1000;
    AddDirSubfolders = true;
    AddDirPath.clear();
    AddDirMask = QStringLiteral("*.*");
    AddDirRegex.clear();
    AddDirNotMatching = false;
    InsertTagPageIndex = 1;
    UndoListViewColumnsWidth.clear();
    TargetFileActionsListViewColumnsWidth.clear();
    TargetFileActionsMoveFolder.clear();
    TargetFileActionsRenameOption = QStringLiteral("surfix");
    TargetFileActionsRenamePattern = QStringLiteral("_old");
    AddFolderChoiceFiles = QStringLiteral("files");
    AddFolderChoiceSubfolders = true;
    AddFolderChoiceMask = QStringLiteral("*.*");
    AddFolderChoiceRegex.clear();
    AddFolderChoiceNotMatching = false;
    AddFolderChoiceAddRootFolders = true;
    AddFolderChoiceAddSubfolders = false;
    CsvImportBaseFolder.clear();
    CsvImportSeparator = QStringLiteral(";");
    CsvImportHeader = false;
    CsvImportColumnOriginal = 1;
    CsvImportColumnNew = 2;
    CsvImportEncoding = 0;
    CsvSettingsEncoding = 0;
    CsvSettingsSeparator = QStringLiteral(";");
    CsvSettingsHeader = true;
    CsvSettingsQuote = QStringLiteral("\"");
    CsvSettingsQuoteAll = false;
    ExportFormat = QStringLiteral("csv");
    ExportFields = QStringLiteral("active");
    ExportFieldsNames.clear();
    ExportTxtEncoding = QStringLiteral("UTF-8");
    ExportCsvEncoding = QStringLiteral("UTF-8");
    ExportCsvSeparator = QStringLiteral(";");
    ExportCsvHeader = true;
    ExportCsvQuote = QStringLiteral("\"");
    ExportCsvQuoteAll = false;
    ExportJsonIndentation = 2;
    ExportJsonCompact = false;
    JsConsoleFilterIndex = 0;
    JsConsoleFilterMatch.clear();
    JsConsoleFilterMatchIndex = 1;

    MethodsRecent.clear();
    Patterns.clear();
    FavTags.clear();
}

void TConfig::SetMenuSizing(const QString &Value)
{
    if (MainMenuSizing == QLatin1String("compact") || MainMenuSizing == QLatin1String("normal"))
        MainMenuSizing2 = MainMenuSizing;
    MainMenuSizing = Value;
}

void TConfig::SetWordSeparator(const QString &Text)
{
    RenameWordSeparator = Text;
    WordSeparatorSet.reset();
    for (QChar C : Text)
        if (C.unicode() < 256)
            WordSeparatorSet.set(C.unicode());
}

TWindowSize &TConfig::GetWindowSize(const QString &FormName)
{
    auto It = WindowSizes.find(FormName);
    if (It == WindowSizes.end())
        It = WindowSizes.insert(FormName, TWindowSize{});
    return It.value();
}

const ordered_json *TConfig::GetMethodDefaults(const QString &MethodId) const
{
    auto It = MethodDefaults.constFind(MethodId);
    return It == MethodDefaults.constEnd() ? nullptr : &It.value();
}

void TConfig::SetMethodDefaults(const QString &MethodId, ordered_json Settings)
{
    if (Settings.is_object()) {
        Settings.erase("active");
        Settings.erase("description");
        Settings.erase("condition");
    }
    MethodDefaults.insert(MethodId, std::move(Settings));
}

int TConfig::GetSettingsLocation()
{
    GlobalSettings.EnsureLoaded();
    return GlobalSettings.Location;
}

bool TConfig::IsPortable()
{
    return GetSettingsLocation() == 1;
}

bool TConfig::SetSettingsLocation(int Location)
{
    const QString FileName = GetAppPath(apGlobalSettings);
    TIniFile Ini;
    if (QFileInfo::exists(FileName) && !Ini.LoadFromFile(FileName))
        return false; // never write over an ini we could not read
    Ini.WriteInteger(QStringLiteral("globalsettings"), QStringLiteral("location"), Location);
    const bool Ok = Ini.SaveToFile(FileName);
    GlobalSettings.Load();
    return Ok;
}

bool TConfig::CanUseProgramFolder()
{
    return ::CanUseProgramFolder();
}

bool TConfig::Load(QString *Error)
{
    GlobalSettings.EnsureLoaded();
    QDir().mkpath(GetAppPath(apUndoLists));
    return LoadFromFile(GetAppPath(apConfigJson), Error);
}

bool TConfig::LoadFromFile(const QString &FileName, QString *Error)
{
    ordered_json Doc;
    QString Err;
    const TReadResult R = ReadJsonObject(FileName, Doc, Err);
    if (R == TReadResult::Bad) {
        PreserveBadFile(FileName);
        if (Error)
            *Error = Err;
        return false;
    }
    ReadFrom(Doc);
    // What a save would write for each member as read: where its type
    // differs from the file's, the file's value was not used.
    FMistyped = ordered_json::object();
    const ordered_json AsRead = ToJson(ordered_json::object());
    const auto Kind = [](const ordered_json &V) { return V.is_number() ? 1 : int(V.type()) + 2; };
    for (auto It = Doc.begin(); It != Doc.end(); ++It) {
        const auto Own = AsRead.find(It.key());
        if (Own != AsRead.end() && Kind(*Own) != Kind(It.value()))
            FMistyped[It.key()] = ordered_json::array({It.value(), *Own});
    }
    Loaded = true;
    return true;
}

void TConfig::ReadFrom(const ordered_json &Doc)
{
    Language = GetStr(Doc, "language", QStringLiteral("en"));

    {
        const QString V = GetStr(Doc, "rename.replacechar", RenameReplaceChar);
        // An empty text is no part of anything: it stays and removes the characters.
        RenameReplaceChar = !V.isEmpty() && ForbiddenFileNameChars.contains(V) ? QStringLiteral("_") : V;
    }
    RenameIncNrZeroPadding = GetBool(Doc, "rename.incnr.zeropadding", RenameIncNrZeroPadding);
    RenameIncNrSkipUnchecked = GetBool(Doc, "rename.incnr.skipunchecked", RenameIncNrSkipUnchecked);
    SetWordSeparator(GetStr(Doc, "rename.wordseparator", RenameWordSeparator));
    if (RenameWordSeparator.isEmpty())
        SetWordSeparator(QString::fromLatin1(DefaultWordSeparator));
    RenamePairRename = GetBool(Doc, "rename.pairrename", RenamePairRename);
    RenameTitleCaseExceptions = TitleCaseList(GetStr(Doc, "rename.titlecaseexceptions", RenameTitleCaseExceptions.join(QLatin1Char(';'))));
    if (RenameTitleCaseExceptions.isEmpty())
        RenameTitleCaseExceptions = TitleCaseList(QString::fromLatin1(DefaultTitleCaseExceptions));
    MainListGrid = GetBool(Doc, "main.list.grid", MainListGrid);
    MainListStripes = GetBool(Doc, "main.list.stripes", MainListStripes);
    MainListLimit = std::max(25000, GetInt(Doc, "main.list.limit", MainListLimit));
    MainHelpGettingStarted = GetBool(Doc, "main.helpgettingstarted", MainHelpGettingStarted);
    MainCheckForUpdates = GetBool(Doc, "main.checkforupdates", MainCheckForUpdates);
    MainMethodQuickAdd = GetBool(Doc, "main.methodquickadd", MainMethodQuickAdd);
    MainStartButtonLeft = GetBool(Doc, "main.startbuttonleft", MainStartButtonLeft);
    MainSkipPreRenaming = GetBool(Doc, "main.skipprerenaming", MainSkipPreRenaming);
    MainAddFilesAfterBatch = GetInt(Doc, "main.addfilesafterbatch", MainAddFilesAfterBatch);
    MainDragDropSort = GetBool(Doc, "main.dragdrop.sort", MainDragDropSort);
    MainMenuGroupNames = GetBool(Doc, "main.menu.groupnames", MainMenuGroupNames);
    MainMenuPosition = GetStr(Doc, "main.menu.position", MainMenuPosition).toLower();
    if (MainMenuPosition != QLatin1String("top") && MainMenuPosition != QLatin1String("list"))
        MainMenuPosition = QStringLiteral("auto");
    SetMenuSizing(GetStr(Doc, "main.menu.sizing", MainMenuSizing).toLower());
    if (MainMenuSizing != QLatin1String("normal") && MainMenuSizing != QLatin1String("supercompact"))
        SetMenuSizing(QStringLiteral("compact"));
    MainMenuSizing2 = GetStr(Doc, "main.menu.sizing2", MainMenuSizing2).toLower();
    if (MainMenuSizing2 != QLatin1String("normal"))
        MainMenuSizing2 = QStringLiteral("compact");
    MainLeftPanelWidth = GetInt(Doc, "main.leftpanel.width", MainLeftPanelWidth);
    MainFolderMode = GetBool(Doc, "main.foldermode", MainFolderMode);
    MainMethodsFolder = GetStr(Doc, "main.methods.folder", MainMethodsFolder);
    MainFolderPanelPath = GetStr(Doc, "main.folderpanel.path", MainFolderPanelPath);
    MainFolderPanelShowFiles = GetBool(Doc, "main.folderpanel.showfiles", MainFolderPanelShowFiles);
    MainExtensionChangeWarning = GetBool(Doc, "main.extensionchangewarning", MainExtensionChangeWarning);
    ColorMode = GetStr(Doc, "colormode", QStringLiteral("auto"));
    MainMethodDescription = TextToMethodDescription(GetStr(Doc, "main.methoddescription", QStringLiteral("auto")).toLower());
    ScriptEditorTabSize = GetInt(Doc, "script.editor.tabsize", ScriptEditorTabSize);
    ScriptEditorFontSize = GetInt(Doc, "script.editor.fontsize", ScriptEditorFontSize);
    ScriptEditorScrollPastEol = GetBool(Doc, "script.editor.scrollpasteol", ScriptEditorScrollPastEol);
    ImageDateField = TextToImageDateField(GetStr(Doc, "image.datefield", ImageDateFieldToText(ImageDateField)).toLower());
    ImageDontAnalyze = GetBool(Doc, "image.dontanalyze", ImageDontAnalyze);
    VideoDontAnalyze = GetBool(Doc, "video.dontanalyze", VideoDontAnalyze);
    MusicDontAnalyze = GetBool(Doc, "music.dontanalyze", MusicDontAnalyze);
    DocumentDontAnalyze = GetBool(Doc, "document.dontanalyze", DocumentDontAnalyze);
    ImageGpsPopulationMin = std::clamp(GetInt(Doc, "image.gps.population.min", ImageGpsPopulationMin), 1000, 1000000);
    AddDirSubfolders = GetBool(Doc, "adddir.subfolders", AddDirSubfolders);
    AddDirPath = GetStr(Doc, "adddir.path", AddDirPath);
    AddDirMask = GetStr(Doc, "adddir.mask", AddDirMask);
    AddDirRegex = GetStr(Doc, "adddir.regex", AddDirRegex);
    AddDirNotMatching = GetBool(Doc, "adddir.notmatching", AddDirNotMatching);
    InsertTagPageIndex = GetInt(Doc, "inserttag.pageindex", InsertTagPageIndex);
    UndoListViewColumnsWidth = GetStr(Doc, "undo.listview.columns.width", UndoListViewColumnsWidth);
    TargetFileActionsListViewColumnsWidth = GetStr(Doc, "targetfileactions.listview.columns.width", TargetFileActionsListViewColumnsWidth);
    TargetFileActionsMoveFolder = GetStr(Doc, "targetfileactions.move.folder", TargetFileActionsMoveFolder);
    TargetFileActionsRenameOption = GetStr(Doc, "targetfileactions.rename.option", TargetFileActionsRenameOption);
    TargetFileActionsRenamePattern = GetStr(Doc, "targetfileactions.rename.pattern", TargetFileActionsRenamePattern);
    AddFolderChoiceFiles = GetStr(Doc, "addfolderchoice.files", AddFolderChoiceFiles);
    AddFolderChoiceSubfolders = GetBool(Doc, "addfolderchoice.subfolders", AddFolderChoiceSubfolders);
    AddFolderChoiceMask = GetStr(Doc, "addfolderchoice.mask", AddFolderChoiceMask);
    AddFolderChoiceRegex = GetStr(Doc, "addfolderchoice.regex", AddFolderChoiceRegex);
    AddFolderChoiceNotMatching = GetBool(Doc, "addfolderchoice.notmatching", AddFolderChoiceNotMatching);
    AddFolderChoiceAddRootFolders = GetBool(Doc, "addfolderchoice.addrootfolders", AddFolderChoiceAddRootFolders);
    AddFolderChoiceAddSubfolders = GetBool(Doc, "addfolderchoice.addsubfolders", AddFolderChoiceAddSubfolders);
    CsvImportBaseFolder = GetStr(Doc, "csvimport.basefolder", CsvImportBaseFolder);
    CsvImportSeparator = GetStr(Doc, "csvimport.separator", CsvImportSeparator);
    CsvImportHeader = GetBool(Doc, "csvimport.header", CsvImportHeader);
    CsvImportColumnOriginal = GetInt(Doc, "csvimport.column.original", CsvImportColumnOriginal);
    CsvImportColumnNew = GetInt(Doc, "csvimport.column.new", CsvImportColumnNew);
    CsvImportEncoding = GetInt(Doc, "csvimport.encoding", CsvImportEncoding);
    CsvSettingsEncoding = GetInt(Doc, "csvsettings.encoding", CsvSettingsEncoding);
    CsvSettingsSeparator = GetStr(Doc, "csvsettings.separator", CsvSettingsSeparator);
    CsvSettingsHeader = GetBool(Doc, "csvsettings.header", CsvSettingsHeader);
    CsvSettingsQuote = GetStr(Doc, "csvsettings.quote", CsvSettingsQuote);
    CsvSettingsQuoteAll = GetBool(Doc, "csvsettings.quoteall", CsvSettingsQuoteAll);
    ExportFormat = GetStr(Doc, "export.format", ExportFormat);
    ExportFields = GetStr(Doc, "export.fields", ExportFields);
    ExportFieldsNames = GetStr(Doc, "export.fields.names", ExportFieldsNames);
    ExportTxtEncoding = GetStr(Doc, "export.txt.encoding", ExportTxtEncoding);
    ExportCsvEncoding = GetStr(Doc, "export.csv.encoding", ExportCsvEncoding);
    ExportCsvSeparator = GetStr(Doc, "export.csv.separator", ExportCsvSeparator);
    ExportCsvHeader = GetBool(Doc, "export.csv.header", ExportCsvHeader);
    ExportCsvQuote = GetStr(Doc, "export.csv.quote", ExportCsvQuote);
    ExportCsvQuoteAll = GetBool(Doc, "export.csv.quoteall", ExportCsvQuoteAll);
    ExportJsonIndentation = GetInt(Doc, "export.json.indentation", ExportJsonIndentation);
    ExportJsonCompact = GetBool(Doc, "export.json.compact", ExportJsonCompact);
    JsConsoleFilterIndex = GetInt(Doc, "jsconsole.filter.index", JsConsoleFilterIndex);
    JsConsoleFilterMatch = GetStr(Doc, "jsconsole.filter.match", JsConsoleFilterMatch);
    JsConsoleFilterMatchIndex = GetInt(Doc, "jsconsole.filter.matchindex", JsConsoleFilterMatchIndex);

    // The structured members: another type keeps what is held (the column
    // grid checks its own elements when it takes the set).
    if (const ordered_json *V = Member(Doc, "columns.files"); V && V->is_array())
        ColumnsFiles = *V;
    if (const ordered_json *V = Member(Doc, "columns.folders"); V && V->is_array())
        ColumnsFolders = *V;
    if (const ordered_json *V = Member(Doc, "windowsizes"); V && V->is_object()) {
        WindowSizes.clear();
        for (auto It = V->begin(); It != V->end(); ++It) {
            TWindowSize W;
            if (It.value().is_object()) {
                const ordered_json &O = It.value();
                W.Width = GetInt(O, "width", W.Width);
                W.Height = GetInt(O, "height", W.Height);
                W.Left = GetInt(O, "left", W.Left);
                W.Top = GetInt(O, "top", W.Top);
                W.Monitors = GetInt(O, "monitors", W.Monitors);
                W.Maximized = GetBool(O, "maximized", W.Maximized);
            }
            WindowSizes.insert(FromU8(It.key()), W);
        }
    }
    if (const ordered_json *V = Member(Doc, "methods.defaults"); V && V->is_object()) {
        MethodDefaults.clear();
        for (auto It = V->begin(); It != V->end(); ++It)
            if (It.value().is_object())
                MethodDefaults.insert(FromU8(It.key()), It.value());
    }
    MethodsRecent = GetList(Doc, "methods.recent");
    Patterns = GetList(Doc, "patterns");
    FavTags = GetList(Doc, "fav_tags");
}

ordered_json TConfig::ToJson(ordered_json D) const
{
    if (!D.is_object())
        D = ordered_json::object();
    // operator[] replaces a member in its place and appends a new one.
    D["program"] = "Nimbrel 4.13";
    D["version"] = 4130000;
    D["language"] = U8(Language);
    D["rename.replacechar"] = U8(RenameReplaceChar);
    D["rename.incnr.zeropadding"] = RenameIncNrZeroPadding;
    D["rename.incnr.skipunchecked"] = RenameIncNrSkipUnchecked;
    D["rename.wordseparator"] = U8(RenameWordSeparator);
    D["rename.pairrename"] = RenamePairRename;
    D["rename.titlecaseexceptions"] = U8(RenameTitleCaseExceptions.join(QLatin1Char(';')));
    D["main.list.grid"] = MainListGrid;
    D["main.list.stripes"] = MainListStripes;
    D["main.list.limit"] = MainListLimit;
    D["main.helpgettingstarted"] = MainHelpGettingStarted;
    D["main.checkforupdates"] = MainCheckForUpdates;
    D["main.methodquickadd"] = MainMethodQuickAdd;
    D["main.startbuttonleft"] = MainStartButtonLeft;
    D["main.skipprerenaming"] = MainSkipPreRenaming;
    D["main.addfilesafterbatch"] = MainAddFilesAfterBatch;
    D["main.dragdrop.sort"] = MainDragDropSort;
    D["main.menu.groupnames"] = MainMenuGroupNames;
    D["main.menu.position"] = U8(MainMenuPosition);
    D["main.menu.sizing"] = U8(MainMenuSizing);
    D["main.menu.sizing2"] = U8(MainMenuSizing2);
    D["main.leftpanel.width"] = MainLeftPanelWidth;
    D["main.foldermode"] = MainFolderMode;
    D["main.methods.folder"] = U8(MainMethodsFolder);
    D["main.folderpanel.path"] = U8(MainFolderPanelPath);
    D["main.folderpanel.showfiles"] = MainFolderPanelShowFiles;
    D["main.extensionchangewarning"] = MainExtensionChangeWarning;
    D["colormode"] = U8(ColorMode);
    D["main.methoddescription"] = U8(MethodDescriptionToText(MainMethodDescription));
    D["script.editor.tabsize"] = ScriptEditorTabSize;
    D["script.editor.fontsize"] = ScriptEditorFontSize;
    D["script.editor.scrollpasteol"] = ScriptEditorScrollPastEol;
    D["image.datefield"] = U8(ImageDateFieldToText(ImageDateField));
    D["image.dontanalyze"] = ImageDontAnalyze;
    D["video.dontanalyze"] = VideoDontAnalyze;
    D["music.dontanalyze"] = MusicDontAnalyze;
    D["document.dontanalyze"] = DocumentDontAnalyze;
    D["image.gps.population.min"] = ImageGpsPopulationMin;
    D["adddir.subfolders"] = AddDirSubfolders;
    D["adddir.path"] = U8(AddDirPath);
    D["adddir.mask"] = U8(AddDirMask);
    D["adddir.regex"] = U8(AddDirRegex);
    D["adddir.notmatching"] = AddDirNotMatching;
    D["inserttag.pageindex"] = InsertTagPageIndex;
    D["undo.listview.columns.width"] = U8(UndoListViewColumnsWidth);
    D["targetfileactions.listview.columns.width"] = U8(TargetFileActionsListViewColumnsWidth);
    D["targetfileactions.move.folder"] = U8(TargetFileActionsMoveFolder);
    D["targetfileactions.rename.option"] = U8(TargetFileActionsRenameOption);
    D["targetfileactions.rename.pattern"] = U8(TargetFileActionsRenamePattern);
    D["addfolderchoice.files"] = U8(AddFolderChoiceFiles);
    D["addfolderchoice.subfolders"] = AddFolderChoiceSubfolders;
    D["addfolderchoice.mask"] = U8(AddFolderChoiceMask);
    D["addfolderchoice.regex"] = U8(AddFolderChoiceRegex);
    D["addfolderchoice.notmatching"] = AddFolderChoiceNotMatching;
    D["addfolderchoice.addrootfolders"] = AddFolderChoiceAddRootFolders;
    D["addfolderchoice.addsubfolders"] = AddFolderChoiceAddSubfolders;
    D["csvimport.basefolder"] = U8(CsvImportBaseFolder);
    D["csvimport.separator"] = U8(CsvImportSeparator);
    D["csvimport.header"] = CsvImportHeader;
    D["csvimport.column.original"] = CsvImportColumnOriginal;
    D["csvimport.column.new"] = CsvImportColumnNew;
    D["csvimport.encoding"] = CsvImportEncoding;
    D["csvsettings.encoding"] = CsvSettingsEncoding;
    D["csvsettings.separator"] = U8(CsvSettingsSeparator);
    D["csvsettings.header"] = CsvSettingsHeader;
    D["csvsettings.quote"] = U8(CsvSettingsQuote);
    D["csvsettings.quoteall"] = CsvSettingsQuoteAll;
    D["export.format"] = U8(ExportFormat);
    D["export.fields"] = U8(ExportFields);
    D["export.fields.names"] = U8(ExportFieldsNames);
    D["export.txt.encoding"] = U8(ExportTxtEncoding);
    D["export.csv.encoding"] = U8(ExportCsvEncoding);
    D["export.csv.separator"] = U8(ExportCsvSeparator);
    D["export.csv.header"] = ExportCsvHeader;
    D["export.csv.quote"] = U8(ExportCsvQuote);
    D["export.csv.quoteall"] = ExportCsvQuoteAll;
    D["export.json.indentation"] = ExportJsonIndentation;
    D["export.json.compact"] = ExportJsonCompact;
    D["jsconsole.filter.index"] = JsConsoleFilterIndex;
    D["jsconsole.filter.match"] = U8(JsConsoleFilterMatch);
    D["jsconsole.filter.matchindex"] = JsConsoleFilterMatchIndex;
    D["columns.files"] = ColumnsFiles.is_array() ? ColumnsFiles : MinimalColumns();
    D["columns.folders"] = ColumnsFolders.is_array() ? ColumnsFolders : MinimalColumns();

    ordered_json Sizes = ordered_json::object();
    for (auto It = WindowSizes.cbegin(); It != WindowSizes.cend(); ++It) {
        const TWindowSize &W = It.value();
        ordered_json O = ordered_json::object();
        if (W.Width > 99)
            O["width"] = W.Width;
        if (W.Height > 99)
            O["height"] = W.Height;
        O["left"] = W.Left;
        O["top"] = W.Top;
        if (W.Monitors > 1)
            O["monitors"] = W.Monitors;
        if (W.Maximized)
            O["maximized"] = true;
        Sizes[U8(It.key())] = std::move(O);
    }
    D["windowsizes"] = std::move(Sizes);

    ordered_json Defaults = ordered_json::object();
    for (auto It = MethodDefaults.cbegin(); It != MethodDefaults.cend(); ++It)
        Defaults[U8(It.key())] = It.value();
    D["methods.defaults"] = std::move(Defaults);

    D["methods.recent"] = ListToJson(MethodsRecent);
    D["patterns"] = ListToJson(Patterns);
    D["fav_tags"] = ListToJson(FavTags);
    return D;
}

void TConfig::Save()
{
    SaveToFile(GetAppPath(apConfigJson));
}

void TConfig::SaveToFile(const QString &FileName)
{
    ordered_json Existing;
    QString Err;
    if (ReadJsonObject(FileName, Existing, Err) == TReadResult::Bad) {
        // Never write over a file we could neither read nor keep a copy of.
        if (!PreserveBadFile(FileName))
            throw std::runtime_error(QStringLiteral("Cannot save the settings: %1 could not be read (%2) "
                                                    "and no copy of it could be kept")
                                         .arg(FileName, Err)
                                         .toStdString());
        Existing = ordered_json::object();
    }
    ordered_json New = ToJson(std::move(Existing));
    // A mistyped member stays as the file has it while its setting is unchanged.
    for (auto It = FMistyped.begin(); It != FMistyped.end(); ++It) {
        const auto Own = New.find(It.key());
        if (Own != New.end() && *Own == It.value()[1])
            *Own = It.value()[0];
    }
    const std::string Text = New.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    if (Text.empty())
        return;
    // Raises EAtomicFileError (a std::runtime_error); the old file then stays.
    WriteFileAtomic(FileName, QByteArrayView(Text.data(), qsizetype(Text.size())));
}

TConfig &Config()
{
    static TConfig Instance;
    return Instance;
}
