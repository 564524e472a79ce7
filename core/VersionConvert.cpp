/*
 * Carries the settings of an earlier program version into the current configuration.
 * GetPreviousVersion reports whether there is something to convert; ConvertSettings then handles
 * patterns, method list and general settings, each with its own test for data that exists already.
 * Old file names come from GetFileName, which mostly rests on a data folder worked out once and
 * cached until Reset. Each row of OldKeys drives one setting: OldValue reads and normalises the
 * old value, and the field found by name stores it.
 */
#include "core/VersionConvert.h"

#include "core/Stuff.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/NoReplace.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "platform/SafeRead.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

// Guards CachedFolder. An empty CachedFolder means "not worked out yet", which is unambiguous
// because GetDataFolder returns a path ending in "Data/".
QMutex CacheMutex;
QString CachedFolder;

const QString Section = QStringLiteral("Nimbrel");

// One previous key and the setting it fills.
struct TOldKey
{
    const char *Key;
    const char *Section;  // null: "Nimbrel"
    // Used when the old file lacks the key. For a Bool row only "1" means true.
    const char *Default;
    const char *Setting;
    // Picks the reader in OldValue, and with it the type of the QVariant given to the field.
    TConfigKind Kind;
};

// The setting names must be known to FindConfigField; a row whose name is not found is skipped
// without a message.
const TOldKey OldKeys[] = {
    {"ReplaceChar", nullptr, "_", "rename.replacechar", TConfigKind::Text},
    {"ShowGrid", "wndset-Main", "0", "main.list.grid", TConfigKind::Bool},
    {"ShowHelpGettingStarted", nullptr, "1", "main.helpgettingstarted", TConfigKind::Bool},
    {"UseZeroPadding", nullptr, "1", "rename.incnr.zeropadding", TConfigKind::Bool},
    {"CheckForUpdatesAtStart", nullptr, "1", "main.checkforupdates", TConfigKind::Bool},
    {"EXIFFieldForImageDate", nullptr, "datetaken", "image.datefield", TConfigKind::Text},
    {"ShowMethodButtonBar", nullptr, "1", "main.methodquickadd", TConfigKind::Bool},
    {"StartButtonLeft", nullptr, "0", "main.startbuttonleft", TConfigKind::Bool},
    {"SkipPreRenaming", nullptr, "0", "main.skipprerenaming", TConfigKind::Bool},
    {"MenuGroupNames", nullptr, "1", "main.menu.groupnames", TConfigKind::Bool},
    {"CheckedAffectsIncNr", nullptr, "0", "rename.incnr.skipunchecked", TConfigKind::Bool},
    {"WordSeparator", nullptr, " .,_-()[]{}!", "rename.wordseparator", TConfigKind::Text},
    {"PairRename", nullptr, "1", "rename.pairrename", TConfigKind::Bool},
    {"FileListLimit", nullptr, "25000", "main.list.limit", TConfigKind::Int},
    {"ScriptEditorTabIndentSize", nullptr, "2", "script.editor.tabsize", TConfigKind::Int},
    {"ScriptEditorScrollPastEOL", nullptr, "1", "script.editor.scrollpasteol", TConfigKind::Bool},
    {"DontAnalyzeVideo", nullptr, "0", "video.dontanalyze", TConfigKind::Bool},
    {"DontAnalyzeMusic", nullptr, "0", "music.dontanalyze", TConfigKind::Bool},
    {"DontAnalyzeImage", nullptr, "0", "image.dontanalyze", TConfigKind::Bool},
    {"DragDropSort", nullptr, "1", "main.dragdrop.sort", TConfigKind::Bool},
    {"MenuPosition", nullptr, "auto", "main.menu.position", TConfigKind::Text},
    {"MenuSizing", nullptr, "compact", "main.menu.sizing", TConfigKind::Text},
    {"MenuSizing2", nullptr, "compact", "main.menu.sizing2", TConfigKind::Text},
};

QString PreviousDataFolder()
{
    QMutexLocker Lock(&CacheMutex);
    if (CachedFolder.isEmpty()) {
        TIniFile Global;
        // Index 3 depends on the program folder alone. An index that goes through
        // PreviousDataFolder would lock CacheMutex a second time here and hang, as the mutex is
        // not recursive.
        Global.LoadFromFile(TVersionConvert::GetFileName(3));
        CachedFolder = TVersionConvert::GetDataFolder(
            Global.ReadInteger(QStringLiteral("globalsettings"), QStringLiteral("location"), 0));
    }
    return CachedFolder;
}

QVariant OldValue(const TIniFile &Ini, const TOldKey &Row)
{
    const QString IniSection = Row.Section ? QString::fromLatin1(Row.Section) : Section;
    const QString Key = QString::fromLatin1(Row.Key);
    const QString Default = QString::fromLatin1(Row.Default);
    switch (Row.Kind) {
    case TConfigKind::Bool: return Ini.ReadBool(IniSection, Key, Default == u"1");
    case TConfigKind::Int: return Ini.ReadInteger(IniSection, Key, Default.toInt());
    case TConfigKind::Text: break;
    }
    QString Text = Ini.ReadString(IniSection, Key, Default);
    const QString Setting = QString::fromLatin1(Row.Setting);
    if (Setting == u"rename.replacechar") {
        static const QString Invalid = QStringLiteral("\\/:*?\"<>|");
        // A forbidden character such as "?" becomes "_", while "-" is kept.
        if (Text.isEmpty() || Invalid.contains(Text))
            Text = QStringLiteral("_");
    } else if (Setting == u"rename.wordseparator") {
        // Enclosing quotes are taken off, so a quoted " ._" keeps its leading space but loses the
        // quotes. The length test spares a lone quote, which both starts and ends with itself.
        if (Text.size() >= 2 && Text.startsWith(QLatin1Char('"')) && Text.endsWith(QLatin1Char('"')))
            Text = Text.mid(1, Text.size() - 2);
    } else if (Setting == u"main.menu.position") {
        Text = Text.toLower();
        // Unknown words fall back to "auto", so no more than three values can reach this setting.
        // The two sizing settings below work the same way with "compact".
        if (Text != u"top" && Text != u"list")
            Text = QStringLiteral("auto");
    } else if (Setting == u"main.menu.sizing") {
        Text = Text.toLower();
        if (Text != u"normal" && Text != u"supercompact")
            Text = QStringLiteral("compact");
    } else if (Setting == u"main.menu.sizing2") {
        Text = Text.toLower();
        if (Text != u"normal")
            Text = QStringLiteral("compact");
    } else if (Setting == u"image.datefield") {
        // Only the letter case is changed; the name itself is not checked here.
        Text = Text.toLower();
    }
    return Text;
}

}  // namespace

QString TVersionConvert::GetDataFolder(int Location)
{
    // Any location but 1, including the 0 used when the global ini has no such key, means the
    // folder under the XDG configuration home.
    if (Location == 1)
        return ProgramFolder() + QStringLiteral("Data/");
    return XdgConfigHome() + QStringLiteral("/Plovance/Nimbrel 3/Data/");
}

QString TVersionConvert::GetFileName(int Index)
{
    switch (Index) {
    case 1: return PreviousDataFolder() + QStringLiteral("UndoLists/");
    case 3: return ProgramFolder() + QStringLiteral("globalsettings.ini");
    case 5: return PreviousDataFolder() + QStringLiteral("methods.ini");
    case 13: return PreviousDataFolder() + QStringLiteral("settings.ini");
    case 14: return PreviousDataFolder() + QStringLiteral("paternlist.dat");
    default: break;
    }
    throw ENimbrelException("FileIndex key not supported");
}

void TVersionConvert::Reset()
{
    QMutexLocker Lock(&CacheMutex);
    CachedFolder.clear();
}

bool TVersionConvert::GetPreviousVersion(QString &VersionText)
{
    // Cleared first so that an early false leaves no stale text. A version outside the range still
    // fills VersionText, so the return value is what counts.
    VersionText.clear();
    if (QFileInfo::exists(GetAppPath(apConfigJson)) || !IsRegularFile(GetFileName(13)))
        return false;
    TIniFile Ini;
    if (!Ini.LoadFromFile(GetFileName(13)))
        return false;
    const int Number = Ini.ReadInteger(Section, QStringLiteral("ver"), 0);
    VersionText = VersionNumberToText(Number);
    // With 10000 per minor version, 3.88 is 3880000 and passes, while 3879900 (3.87.99) and
    // 4000000 (4.0) fail.
    return Number > 3879999 && Number < 4000000;
}

void TVersionConvert::ConvertSettings()
{
    TConfig &C = Config();
    // 1. Saved patterns, one per line.
    if (C.Patterns.isEmpty()) {
        QFile File;
        if (OpenRegularFile(File, GetFileName(14))) {
            // The read stops at the ini size limit, so a longer file is cut there.
            const QString Text = QString::fromUtf8(File.read(TIniFile::MaxFileSize));
            for (QString Line : Text.split(QLatin1Char('\n'))) {
                // Splitting at line feeds leaves a carriage return on lines with Windows endings.
                // It is removed before the test for empty, or a blank line would be stored as a
                // pattern.
                if (Line.endsWith(QLatin1Char('\r')))
                    Line.chop(1);
                if (!Line.isEmpty())
                    C.Patterns << Line;
            }
        }
    }
    // 2. The last method list: its INI form is read by the method-set reader.
    const QString Methods = GetAppPath(apMethodsQorv);
    if (!QFileInfo::exists(Methods) && IsRegularFile(GetFileName(5)))
        NoReplaceCopyFile(GetFileName(5), Methods);  // never over a list that appeared meanwhile
    // 3. The general settings.
    const QString ConfigJson = GetAppPath(apConfigJson);
    // Returning here skips the general settings only; the method list has been dealt with already.
    if (QFileInfo::exists(ConfigJson) || !IsRegularFile(GetFileName(13)))
        return;
    TIniFile Ini;
    if (!Ini.LoadFromFile(GetFileName(13)))
        return;
    for (const TOldKey &Row : OldKeys) {
        const TConfigField *Field = FindConfigField(QString::fromLatin1(Row.Setting));
        if (!Field)
            continue;
        QVariant Value = OldValue(Ini, Row);
        // The old limit can only be raised: 10000 becomes 25000, while 60000 stays.
        if (QLatin1String(Row.Setting) == QLatin1String("main.list.limit"))
            Value = qMax(Value.toInt(), 25000);
        Field->Set(C, Value);
    }
    // Saved once, after all rows are applied, so no half-converted set is written in between.
    C.Save();
}
