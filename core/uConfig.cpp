/*
 * Holds the program's settings in memory and moves them to and from one JSON file. A static table
 * of rows ties each plain key to a member, and reading, writing and lookup by key all go through
 * it; columns, window sizes, method defaults and text lists are handled by hand. Loading parses
 * the file, applies it over the values already held and notes members whose JSON type did not fit.
 * Saving reads the file again, lays the own members over it so that unknown keys survive, puts
 * unchanged misfits back and replaces the file atomically. Config() gives the one shared instance.
 */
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

// Serves as the starting value and also as the fallback when a file holds an empty text, so
// loading never leaves the separators empty.
const char *const DefaultWordSeparator = " .,_-()[]{}!";
// Passed through TitleCaseList before use, so the order of the words and any duplicates here do
// not matter.
const char *const DefaultTitleCaseExceptions =
    "a;an;and;as;at;but;by;de;etc;for;in;nor;of;on;or;per;the;to;v;via;von;vs";

// Anything larger is not a settings file; refusing it keeps memory bounded.
constexpr qint64 MaxConfigSize = 64 * 1024 * 1024;
// Deeper nesting than this is no settings file either, and would make the
// recursive formatter run out of stack.
constexpr int MaxConfigDepth = 512;

// The JSON library keeps its strings as UTF-8, which is what toStdString gives; a local 8-bit
// encoding here would damage non-ASCII names and make dump() meet invalid bytes.
std::string U8(const QString &S)
{
    return S.toStdString();
}

QString FromU8(const std::string &S)
{
    return QString::fromStdString(S);
}

// The result points into Doc and is good only while Doc lives and is not changed. Null means the
// key is absent; a key holding JSON null gives a valid pointer, and the type checks of the callers
// then turn it down.
const ordered_json *Member(const ordered_json &Doc, const char *Key)
{
    auto It = Doc.find(Key);
    return It == Doc.end() ? nullptr : &*It;
}

// A member of another JSON type than the key's counts as missing.
QString GetStr(const ordered_json &Doc, const char *Key, const QString &Default)
{
    // The type test must come first, because get_ref throws when the value is not a string.
    const ordered_json *V = Member(Doc, Key);
    return V && V->is_string() ? FromU8(V->get_ref<const std::string &>()) : Default;
}

bool GetBool(const ordered_json &Doc, const char *Key, bool Default)
{
    const ordered_json *V = Member(Doc, Key);
    return V && V->is_boolean() ? V->get<bool>() : Default;
}

// Brings any JSON number into the range of int instead of letting it wrap: 3000000000 gives
// 2147483647, and 2.9 gives 2 because the fraction is cut off. Anything that is not a number, the
// text "12" included, gives Default.
int ClampInt(const ordered_json &V, int Default)
{
    constexpr auto Lo = std::numeric_limits<int>::min();
    constexpr auto Hi = std::numeric_limits<int>::max();
    // is_number_integer() is true for unsigned values too, so this case has to be tested first.
    // Read as a signed 64-bit number, a value above the signed range would turn negative and be
    // clamped to the wrong end.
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
        // Only NaN differs from itself. It would pass through the clamp unchanged, and converting
        // it to int is undefined.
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

// A missing key and a value of another type both give an empty list, and elements that are not
// strings are dropped without notice. There is no default to fall back on, unlike in the other
// getters.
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

// Finds the deepest nesting by counting brackets in the raw bytes, without recursion, so the check
// itself cannot run out of stack. For {"a":[1,"]"]} the depth goes 1, 2, skips the bracket inside
// the string, then 1, 0, and the result is 2. Bytes of multi-byte UTF-8 characters never equal the
// ASCII characters compared here. Whether the brackets match is left to the parser.
int JsonDepth(const QByteArray &Data)
{
    int Depth = 0, Max = 0;
    bool InStr = false, Esc = false;
    for (char C : Data) {
        if (InStr) {
            // An escape covers exactly one following byte. In "a\\" the second backslash is used
            // up by the first, so the quote after it does end the string, while in "a\"b" the
            // inner quote does not.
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

// Missing is not a failure: both callers carry on with an empty object. Only Bad makes a load fail
// or makes a save look for a kept copy first.
enum class TReadResult { Missing, Ok, Bad };

// Reads FileName as one JSON object. Bad: the file exists but is unreadable,
// not JSON, or not an object.
TReadResult ReadJsonObject(const QString &FileName, ordered_json &Doc, QString &Error)
{
    // Doc becomes an empty object at once and is replaced only after a complete parse, so the
    // caller never sees half a document, whatever the result is.
    Doc = ordered_json::object();
    // exists() follows symbolic links, so a link whose target is gone looks like no file at all.
    // The second test keeps such a link from counting as Missing.
    if (!QFileInfo::exists(FileName) && !QFileInfo(FileName).isSymLink())
        return TReadResult::Missing;
    QFile F;
    if (!OpenRegularFile(F, FileName, &Error))
        return TReadResult::Bad;
    if (F.size() > MaxConfigSize) {
        Error = QStringLiteral("%1 is too large to be a settings file").arg(FileName);
        return TReadResult::Bad;
    }
    // Asks for one byte more than allowed, so a file that grew after the size test, or whose
    // reported size was too small, is noticed by the next check instead of being cut off silently.
    QByteArray Data = F.read(MaxConfigSize + 1);
    if (Data.size() > MaxConfigSize) {
        Error = QStringLiteral("%1 is too large to be a settings file").arg(FileName);
        return TReadResult::Bad;
    }
    if (Data.startsWith("\xEF\xBB\xBF"))
        Data.remove(0, 3);
    // Measured before parsing, so a document that is too deep is turned down with its own message.
    if (JsonDepth(Data) > MaxConfigDepth) {
        Error = QStringLiteral("%1 is nested too deeply").arg(FileName);
        return TReadResult::Bad;
    }
    // The parser reports bad syntax by throwing; caught here, it becomes the Bad result with the
    // parser's message behind the file name.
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
    // Nothing on disk means nothing can be lost, so this counts as success and a save may go on.
    if (!Info.exists() && !Info.isSymLink())
        return true;
    // A folder or a link without a target cannot be copied. The false result makes SaveToFile
    // refuse to write in its place.
    if (!Info.isFile())
        return false;
    const qint64 Size = Info.size();
    // Tries config.json.bad, then config.json.bad.1 up to config.json.bad.99. The first free name
    // takes the copy; if all hundred are taken by other contents, the result is false.
    for (int i = 0; i < 100; ++i) {
        const QString Bad = FileName + QStringLiteral(".bad") + (i ? QStringLiteral(".%1").arg(i) : QString());
        const QFileInfo BI(Bad);
        if (!BI.exists() && !BI.isSymLink())
            return NoReplaceCopyFile(FileName, Bad) == 0; // checked, whole or nothing, never replaces
        // Comparing the sizes first avoids reading files that cannot be equal. Finding an
        // identical copy ends the search, so loading the same broken file again and again does not
        // pile up copies.
        if (BI.isFile() && BI.size() == Size && Size <= MaxConfigSize && ReadAll(Bad) == ReadAll(FileName))
            return true; // kept already
    }
    return false;
}

// Turns a semicolon list into lower-case words, sorted and without duplicates: "The;a;;the" gives
// "a", "the". The sort has to come before unique, which removes only neighbouring duplicates. A
// text with nothing but semicolons gives an empty list, which the setting's row replaces with the
// defaults.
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

// The comparison is exact, so the caller lowers the case first, as the row for
// main.methoddescription does. Any other text means automatic.
TMethodDescriptionMode TextToMethodDescription(const QString &Text)
{
    if (Text == QLatin1String("always"))
        return mdAlways;
    if (Text == QLatin1String("never"))
        return mdNever;
    return mdAuto;
}

// Gives the one spelling that is saved for each value. The default branch also covers
// idfDateTaken, so every value gets a text that TextToImageDateField can read.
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

// Several names may stand for one value, but only one of them is written back: "timedigitized" is
// read as idfDateDigitized and saved as "datedigitized". An unknown name gives idfDateTaken. The
// names are in lower case and compared exactly, so the text must be lowered before the call.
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

// The defaults must be in place before a load, because a key missing from the file mostly keeps
// whatever the member holds at that moment.
TConfig::TConfig()
{
    SetDefaults();
}

ordered_json TConfig::MinimalColumns()
{
    ordered_json A = ordered_json::array();
    // The order of the numbers is the order of the columns. Each inner pair starts with a string,
    // so the library builds an object with the members type and width, not an array of arrays.
    for (int Kind : {5, 6, 7, 4})
        A.push_back(ordered_json{{"type", Kind}, {"width", 150}});
    return A;
}

void TConfig::SetDefaults()
{
    Loaded = false;   // the values are no longer those of a file
    MainMenuSizing = QStringLiteral("compact");
    ColumnsFiles = MinimalColumns();
    ColumnsFolders = MinimalColumns();
    WindowSizes.clear();
    MethodDefaults.clear();
    // Stays empty until a load. A load that finds no language key sets "en" through the row's
    // missing value, and ColorMode becomes "auto" the same way.
    Language.clear();

    RenameReplaceChar = QStringLiteral("-");
    RenameIncNrZeroPadding = true;
    RenameIncNrSkipUnchecked = false;
    // Goes through the setter so that the character set derived from the text is filled as well.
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

// MainMenuSizing2 remembers the last "compact" or "normal" that was in force before the change.
// Going from "normal" to "supercompact" leaves "normal" there; going on from "supercompact" leaves
// it alone. The value is stored unchecked, so callers pass one of the known lower-case words.
void TConfig::SetMenuSizing(const QString &Value)
{
    if (MainMenuSizing == QLatin1String("compact") || MainMenuSizing == QLatin1String("normal"))
        MainMenuSizing2 = MainMenuSizing;
    MainMenuSizing = Value;
}

// Keeps the text and the lookup set in step; assigning RenameWordSeparator directly would leave
// the set with the old characters. Characters from code 256 up do not fit the set and are found
// only in the text.
void TConfig::SetWordSeparator(const QString &Text)
{
    RenameWordSeparator = Text;
    WordSeparatorSet.reset();
    for (QChar C : Text)
        if (C.unicode() < 256)
            WordSeparatorSet.set(C.unicode());
}

// Creates an entry with the initial values when the form has none, so the caller can always write
// through the reference, and the new entry is saved like the others. Do not hold the reference
// across SetDefaults or a load, since both can clear the table.
TWindowSize &TConfig::GetWindowSize(const QString &FormName)
{
    auto It = WindowSizes.find(FormName);
    if (It == WindowSizes.end())
        It = WindowSizes.insert(FormName, TWindowSize{});
    return It.value();
}

// Null means that nothing is stored for this method. The config keeps ownership, so use the
// pointer before MethodDefaults is changed again.
const ordered_json *TConfig::GetMethodDefaults(const QString &MethodId) const
{
    auto It = MethodDefaults.constFind(MethodId);
    return It == MethodDefaults.constEnd() ? nullptr : &It.value();
}

void TConfig::SetMethodDefaults(const QString &MethodId, ordered_json Settings)
{
    // These three members are never kept as defaults when they come in through here. The type test
    // is needed because erasing by key throws on anything but an object.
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
    // An existing ini is loaded before the change, so its other entries are written back along
    // with the new location. If there is no file yet, the save starts from an empty ini.
    if (QFileInfo::exists(FileName) && !Ini.LoadFromFile(FileName))
        return false; // never write over an ini we could not read
    Ini.WriteInteger(QStringLiteral("globalsettings"), QStringLiteral("location"), Location);
    const bool Ok = Ini.SaveToFile(FileName);
    // Reloaded even when the save failed, so the shared settings are not simply set to the
    // requested location; the return value tells whether the save worked.
    GlobalSettings.Load();
    return Ok;
}

bool TConfig::CanUseProgramFolder()
{
    // The leading :: picks the free function. Without it the method would call itself without end.
    return ::CanUseProgramFolder();
}

bool TConfig::Load(QString *Error)
{
    GlobalSettings.EnsureLoaded();
    QDir().mkpath(GetAppPath(apUndoLists));
    return LoadFromFile(GetAppPath(apConfigJson), Error);
}

// A missing file is a success: the plain settings keep what they hold, apart from the rows with a
// missing value of their own, and the three text lists become empty. A bad file returns false
// before any setting is touched, so the earlier values and the Loaded flag remain.
bool TConfig::LoadFromFile(const QString &FileName, QString *Error)
{
    ordered_json Doc;
    QString Err;
    const TReadResult R = ReadJsonObject(FileName, Doc, Err);
    if (R == TReadResult::Bad) {
        // The result can be ignored because loading writes nothing to the file itself. SaveToFile
        // makes the same call again and does act on a failure.
        PreserveBadFile(FileName);
        if (Error)
            *Error = Err;
        return false;
    }
    ReadFrom(Doc);
    // What a save would write for each member as read: where its type
    // differs from the file's, the file's value was not used.
    FMistyped = ordered_json::object();
    // Starting from an empty object gives only the keys this class writes. Keys of the file that
    // are unknown here are then not found below and are never recorded as misfits.
    const ordered_json AsRead = ToJson(ordered_json::object());
    // All number types share the value 1, so 2.0 in the file for an integer setting is no misfit.
    // The other types begin at 2 and cannot collide with it.
    const auto Kind = [](const ordered_json &V) { return V.is_number() ? 1 : int(V.type()) + 2; };
    // Each record is a pair: the file's value, then the value used instead. With
    // "main.list.limit": "many" and a held limit of 25000, the pair is "many", 25000. SaveToFile
    // needs both, the second to see whether the setting has changed and the first to put back.
    for (auto It = Doc.begin(); It != Doc.end(); ++It) {
        const auto Own = AsRead.find(It.key());
        if (Own != AsRead.end() && Kind(*Own) != Kind(It.value()))
            FMistyped[It.key()] = ordered_json::array({It.value(), *Own});
    }
    Loaded = true;
    return true;
}

namespace {

// Get and Set share one member pointer, so a row cannot read one member and write another. The
// config is passed in on each call, so the table serves any TConfig object, not only the shared
// one.
TConfigField BoolRow(const char *Key, bool TConfig::*Member)
{
    TConfigField F;
    F.Key = Key;
    F.Kind = TConfigKind::Bool;
    F.Get = [Member](const TConfig &C) { return QVariant(C.*Member); };
    F.Set = [Member](TConfig &C, const QVariant &V) { C.*Member = V.toBool(); };
    return F;
}

// Fix, when given, corrects every value that passes through Set, whether it comes from the file or
// from another user of the row. Code that assigns the member directly goes round it.
TConfigField IntRow(const char *Key, int TConfig::*Member, int (*Fix)(int) = nullptr)
{
    TConfigField F;
    F.Key = Key;
    F.Kind = TConfigKind::Int;
    F.Get = [Member](const TConfig &C) { return QVariant(C.*Member); };
    F.Set = [Member, Fix](TConfig &C, const QVariant &V) { C.*Member = Fix ? Fix(V.toInt()) : V.toInt(); };
    return F;
}

TConfigField TextRow(const char *Key, QString TConfig::*Member, QString (*Fix)(const QString &) = nullptr)
{
    TConfigField F;
    F.Key = Key;
    F.Kind = TConfigKind::Text;
    F.Get = [Member](const TConfig &C) { return QVariant(C.*Member); };
    F.Set = [Member, Fix](TConfig &C, const QVariant &V) { C.*Member = Fix ? Fix(V.toString()) : V.toString(); };
    return F;
}

// For settings whose text is not a plain member, such as an enum, a joined list or a value with a
// setter. Get and Set are plain function pointers, so the lambdas handed in must not capture
// anything.
TConfigField TextRowVia(const char *Key, QString (*Get)(const TConfig &), void (*Set)(TConfig &, const QString &))
{
    TConfigField F;
    F.Key = Key;
    F.Kind = TConfigKind::Text;
    F.Get = [Get](const TConfig &C) { return QVariant(Get(C)); };
    F.Set = [Set](TConfig &C, const QVariant &V) { Set(C, V.toString()); };
    return F;
}

} // namespace

void TConfigField::Read(TConfig &C, const ordered_json &Doc) const
{
    // A row's missing value wins over the held one. Set runs even when the key is absent, so a
    // held value that is out of range is corrected by a load as well.
    const QVariant Held = MissingValue.isValid() ? MissingValue : Get(C);
    switch (Kind) {
    case TConfigKind::Bool: Set(C, GetBool(Doc, Key, Held.toBool())); break;
    case TConfigKind::Int: Set(C, GetInt(Doc, Key, Held.toInt())); break;
    case TConfigKind::Text: Set(C, GetStr(Doc, Key, Held.toString())); break;
    }
}

// Writes the value as held, without the row's correction. A list limit assigned directly as 10
// would be saved as 10 and raised to 25000 by the next load.
void TConfigField::Write(const TConfig &C, ordered_json &Doc) const
{
    const QVariant V = Get(C);
    switch (Kind) {
    case TConfigKind::Bool: Doc[Key] = V.toBool(); break;
    case TConfigKind::Int: Doc[Key] = V.toInt(); break;
    case TConfigKind::Text: Doc[Key] = U8(V.toString()); break;
    }
}

// Finds plain settings only; keys such as "patterns" or "windowsizes" have no row and give null.
// The comparison is case-sensitive. The result points into the static table, so it stays valid
// while the program runs.
const TConfigField *FindConfigField(QStringView Key)
{
    for (const TConfigField &F : ConfigFields())
        if (Key == QLatin1String(F.Key))
            return &F;
    return nullptr;
}

// One row per plain setting, in the order of the file. A value of another
// JSON type than its row's counts as missing: the setting keeps what it holds,
// or the row's missing value.
const std::vector<TConfigField> &ConfigFields()
{
    // Built on the first call and constant from then on. The order matters twice: new keys are
    // appended to the file in this order, and a setter with a side effect on another setting must
    // run before that setting's own row.
    static const std::vector<TConfigField> Fields = {
        TextRow("language", &TConfig::Language).ReadsMissingAs(QStringLiteral("en")),
        TextRow("rename.replacechar", &TConfig::RenameReplaceChar, [](const QString &V) {
            // An empty text is no part of anything: it stays and removes the characters.
            return !V.isEmpty() && ForbiddenFileNameChars.contains(V) ? QStringLiteral("_") : V;
        }),
        BoolRow("rename.incnr.zeropadding", &TConfig::RenameIncNrZeroPadding),
        BoolRow("rename.incnr.skipunchecked", &TConfig::RenameIncNrSkipUnchecked),
        TextRowVia("rename.wordseparator", [](const TConfig &C) { return C.RenameWordSeparator; },
            [](TConfig &C, const QString &V) {
                // The text is stored first and then tested; an empty one is replaced through the
                // same setter, so the set follows the fallback too.
                C.SetWordSeparator(V);
                if (C.RenameWordSeparator.isEmpty())
                    C.SetWordSeparator(QString::fromLatin1(DefaultWordSeparator));
            }),
        BoolRow("rename.pairrename", &TConfig::RenamePairRename),
        TextRowVia("rename.titlecaseexceptions",
            [](const TConfig &C) { return C.RenameTitleCaseExceptions.join(QLatin1Char(';')); },
            [](TConfig &C, const QString &V) {
                // Tested after splitting, not before, so a text such as ";;", which is not empty
                // but holds no word, also brings the defaults back.
                C.RenameTitleCaseExceptions = TitleCaseList(V);
                if (C.RenameTitleCaseExceptions.isEmpty())
                    C.RenameTitleCaseExceptions = TitleCaseList(QString::fromLatin1(DefaultTitleCaseExceptions));
            }),
        BoolRow("main.list.grid", &TConfig::MainListGrid),
        BoolRow("main.list.stripes", &TConfig::MainListStripes),
        IntRow("main.list.limit", &TConfig::MainListLimit, [](int V) { return std::max(25000, V); }),
        BoolRow("main.helpgettingstarted", &TConfig::MainHelpGettingStarted),
        BoolRow("main.checkforupdates", &TConfig::MainCheckForUpdates),
        BoolRow("main.methodquickadd", &TConfig::MainMethodQuickAdd),
        BoolRow("main.startbuttonleft", &TConfig::MainStartButtonLeft),
        BoolRow("main.skipprerenaming", &TConfig::MainSkipPreRenaming),
        IntRow("main.addfilesafterbatch", &TConfig::MainAddFilesAfterBatch),
        BoolRow("main.dragdrop.sort", &TConfig::MainDragDropSort),
        BoolRow("main.menu.groupnames", &TConfig::MainMenuGroupNames),
        TextRow("main.menu.position", &TConfig::MainMenuPosition, [](const QString &V) {
            // "Top" is accepted and stored as "top"; every other word becomes "auto".
            const QString L = V.toLower();
            return L == QLatin1String("top") || L == QLatin1String("list") ? L : QStringLiteral("auto");
        }),
        TextRowVia("main.menu.sizing", [](const TConfig &C) { return C.MainMenuSizing; },
            [](TConfig &C, const QString &V) {
                // This setter also changes MainMenuSizing2, so this row has to stay ahead of
                // main.menu.sizing2. With "compact" held and a file saying "supercompact" and
                // "normal", the call here puts "compact" into MainMenuSizing2 and the next row
                // then sets "normal" from the file. In the reverse order the file's second value
                // would be lost.
                C.SetMenuSizing(V.toLower());
                if (C.MainMenuSizing != QLatin1String("normal") && C.MainMenuSizing != QLatin1String("supercompact"))
                    C.SetMenuSizing(QStringLiteral("compact"));
            }),
        TextRow("main.menu.sizing2", &TConfig::MainMenuSizing2, [](const QString &V) {
            return V.toLower() == QLatin1String("normal") ? QStringLiteral("normal") : QStringLiteral("compact");
        }),
        IntRow("main.leftpanel.width", &TConfig::MainLeftPanelWidth),
        BoolRow("main.foldermode", &TConfig::MainFolderMode),
        TextRow("main.methods.folder", &TConfig::MainMethodsFolder),
        TextRow("main.folderpanel.path", &TConfig::MainFolderPanelPath),
        BoolRow("main.folderpanel.showfiles", &TConfig::MainFolderPanelShowFiles),
        BoolRow("main.extensionchangewarning", &TConfig::MainExtensionChangeWarning),
        TextRow("colormode", &TConfig::ColorMode).ReadsMissingAs(QStringLiteral("auto")),
        TextRowVia("main.methoddescription",
            [](const TConfig &C) { return MethodDescriptionToText(C.MainMethodDescription); },
            [](TConfig &C, const QString &V) { C.MainMethodDescription = TextToMethodDescription(V.toLower()); })
            .ReadsMissingAs(QStringLiteral("auto")),
        IntRow("script.editor.tabsize", &TConfig::ScriptEditorTabSize),
        IntRow("script.editor.fontsize", &TConfig::ScriptEditorFontSize),
        BoolRow("script.editor.scrollpasteol", &TConfig::ScriptEditorScrollPastEol),
        TextRowVia("image.datefield", [](const TConfig &C) { return ImageDateFieldToText(C.ImageDateField); },
            [](TConfig &C, const QString &V) { C.ImageDateField = TextToImageDateField(V.toLower()); }),
        BoolRow("image.dontanalyze", &TConfig::ImageDontAnalyze),
        BoolRow("video.dontanalyze", &TConfig::VideoDontAnalyze),
        BoolRow("music.dontanalyze", &TConfig::MusicDontAnalyze),
        BoolRow("document.dontanalyze", &TConfig::DocumentDontAnalyze),
        IntRow("image.gps.population.min", &TConfig::ImageGpsPopulationMin,
            [](int V) { return std::clamp(V, 1000, 1000000); }),
        BoolRow("adddir.subfolders", &TConfig::AddDirSubfolders),
        TextRow("adddir.path", &TConfig::AddDirPath),
        TextRow("adddir.mask", &TConfig::AddDirMask),
        TextRow("adddir.regex", &TConfig::AddDirRegex),
        BoolRow("adddir.notmatching", &TConfig::AddDirNotMatching),
        IntRow("inserttag.pageindex", &TConfig::InsertTagPageIndex),
        TextRow("undo.listview.columns.width", &TConfig::UndoListViewColumnsWidth),
        TextRow("targetfileactions.listview.columns.width", &TConfig::TargetFileActionsListViewColumnsWidth),
        TextRow("targetfileactions.move.folder", &TConfig::TargetFileActionsMoveFolder),
        TextRow("targetfileactions.rename.option", &TConfig::TargetFileActionsRenameOption),
        TextRow("targetfileactions.rename.pattern", &TConfig::TargetFileActionsRenamePattern),
        TextRow("addfolderchoice.files", &TConfig::AddFolderChoiceFiles),
        BoolRow("addfolderchoice.subfolders", &TConfig::AddFolderChoiceSubfolders),
        TextRow("addfolderchoice.mask", &TConfig::AddFolderChoiceMask),
        TextRow("addfolderchoice.regex", &TConfig::AddFolderChoiceRegex),
        BoolRow("addfolderchoice.notmatching", &TConfig::AddFolderChoiceNotMatching),
        BoolRow("addfolderchoice.addrootfolders", &TConfig::AddFolderChoiceAddRootFolders),
        BoolRow("addfolderchoice.addsubfolders", &TConfig::AddFolderChoiceAddSubfolders),
        TextRow("csvimport.basefolder", &TConfig::CsvImportBaseFolder),
        TextRow("csvimport.separator", &TConfig::CsvImportSeparator),
        BoolRow("csvimport.header", &TConfig::CsvImportHeader),
        IntRow("csvimport.column.original", &TConfig::CsvImportColumnOriginal),
        IntRow("csvimport.column.new", &TConfig::CsvImportColumnNew),
        IntRow("csvimport.encoding", &TConfig::CsvImportEncoding),
        IntRow("csvsettings.encoding", &TConfig::CsvSettingsEncoding),
        TextRow("csvsettings.separator", &TConfig::CsvSettingsSeparator),
        BoolRow("csvsettings.header", &TConfig::CsvSettingsHeader),
        TextRow("csvsettings.quote", &TConfig::CsvSettingsQuote),
        BoolRow("csvsettings.quoteall", &TConfig::CsvSettingsQuoteAll),
        TextRow("export.format", &TConfig::ExportFormat),
        TextRow("export.fields", &TConfig::ExportFields),
        TextRow("export.fields.names", &TConfig::ExportFieldsNames),
        TextRow("export.txt.encoding", &TConfig::ExportTxtEncoding),
        TextRow("export.csv.encoding", &TConfig::ExportCsvEncoding),
        TextRow("export.csv.separator", &TConfig::ExportCsvSeparator),
        BoolRow("export.csv.header", &TConfig::ExportCsvHeader),
        TextRow("export.csv.quote", &TConfig::ExportCsvQuote),
        BoolRow("export.csv.quoteall", &TConfig::ExportCsvQuoteAll),
        IntRow("export.json.indentation", &TConfig::ExportJsonIndentation),
        BoolRow("export.json.compact", &TConfig::ExportJsonCompact),
        IntRow("jsconsole.filter.index", &TConfig::JsConsoleFilterIndex),
        TextRow("jsconsole.filter.match", &TConfig::JsConsoleFilterMatch),
        IntRow("jsconsole.filter.matchindex", &TConfig::JsConsoleFilterMatchIndex),
    };
    return Fields;
}

// Applies a document over the values already held; it does not reset anything first. The table
// runs before the structured members, which do not depend on it.
void TConfig::ReadFrom(const ordered_json &Doc)
{
    for (const TConfigField &F : ConfigFields())
        F.Read(*this, Doc);

    // The structured members: another type keeps what is held (the column
    // grid checks its own elements when it takes the set).
    if (const ordered_json *V = Member(Doc, "columns.files"); V && V->is_array())
        ColumnsFiles = *V;
    if (const ordered_json *V = Member(Doc, "columns.folders"); V && V->is_array())
        ColumnsFolders = *V;
    // A windowsizes object replaces the whole table and is not merged into it, so forms absent
    // from the file lose their entries. An entry that is not an object still gets a place, with
    // the initial values of TWindowSize.
    if (const ordered_json *V = Member(Doc, "windowsizes"); V && V->is_object()) {
        WindowSizes.clear();
        for (auto It = V->begin(); It != V->end(); ++It) {
            TWindowSize W;
            if (It.value().is_object()) {
                const ordered_json &O = It.value();
                // Each fallback is the initial value of the fresh W, which is what the members
                // left out by ToJson come back as.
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
    // Replaced as a whole like the window sizes, but here an entry that is not an object is
    // dropped, since a method's defaults are an object of settings.
    if (const ordered_json *V = Member(Doc, "methods.defaults"); V && V->is_object()) {
        MethodDefaults.clear();
        for (auto It = V->begin(); It != V->end(); ++It)
            if (It.value().is_object())
                MethodDefaults.insert(FromU8(It.key()), It.value());
    }
    // These three are assigned without a check for the key, so a document without them empties the
    // lists instead of keeping them.
    MethodsRecent = GetList(Doc, "methods.recent");
    Patterns = GetList(Doc, "patterns");
    FavTags = GetList(Doc, "fav_tags");
}

// Lays the settings over D, which is taken by value so that the caller can hand over the file's
// present contents. Keys unknown here stay with their values and places; anything but an object is
// replaced by an empty one. LoadFromFile passes an empty object to learn what the own keys alone
// would look like.
ordered_json TConfig::ToJson(ordered_json D) const
{
    if (!D.is_object())
        D = ordered_json::object();
    // operator[] replaces a member in its place and appends a new one.
    D["program"] = "Nimbrel 4.13";
    // ReadFrom takes neither this member nor the program name; they do not influence how a file is
    // read.
    D["version"] = 4130000;
    for (const TConfigField &F : ConfigFields())
        F.Write(*this, D);
    // Only the output falls back to the minimal columns; the held member stays as it is.
    D["columns.files"] = ColumnsFiles.is_array() ? ColumnsFiles : MinimalColumns();
    D["columns.folders"] = ColumnsFolders.is_array() ? ColumnsFolders : MinimalColumns();

    // Built from nothing and not merged with the file's object, so an entry removed in memory also
    // disappears from the file.
    ordered_json Sizes = ordered_json::object();
    for (auto It = WindowSizes.cbegin(); It != WindowSizes.cend(); ++It) {
        const TWindowSize &W = It.value();
        ordered_json O = ordered_json::object();
        // Sizes below 100 are left out: a width of 100 is written and 99 is not. On the next load
        // the missing member then gets its initial value instead of a uselessly small size.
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

    // Also rebuilt completely, so methods that are no longer in the table leave the file.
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
    // Whatever SaveToFile throws passes through to the caller.
    SaveToFile(GetAppPath(apConfigJson));
}

// Reads the file again instead of relying on the load, so unknown keys added in the meantime are
// kept, while the own settings overwrite the file's. Throws a std::runtime_error when a bad file
// could not be copied or the write failed; returning normally is the only sign of success.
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
        // Nothing of a bad file is carried over; its contents live on in the kept copy only.
        Existing = ordered_json::object();
    }
    ordered_json New = ToJson(std::move(Existing));
    // A mistyped member stays as the file has it while its setting is unchanged.
    for (auto It = FMistyped.begin(); It != FMistyped.end(); ++It) {
        const auto Own = New.find(It.key());
        // While the setting still equals the value used at load, the file's own value goes back.
        // With the pair "many", 25000 a held 25000 writes "many" again, but after a change to
        // 30000 the test fails and 30000 is written.
        if (Own != New.end() && *Own == It.value()[1])
            *Own = It.value()[0];
    }
    // With the replace handler, invalid UTF-8 in a string becomes the replacement character; the
    // default handler would throw and no settings would be saved at all. The other arguments give
    // an indent of two spaces and leave non-ASCII characters unescaped.
    const std::string Text = New.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    if (Text.empty())
        return;
    // Raises EAtomicFileError (a std::runtime_error); the old file then stays.
    WriteFileAtomic(FileName, QByteArrayView(Text.data(), qsizetype(Text.size())));
}

// Created on the first call, holding the defaults until Load is called. The language guards that
// creation against several threads; access to the members afterwards is not locked here.
TConfig &Config()
{
    static TConfig Instance;
    return Instance;
}
