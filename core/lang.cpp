/*
 * Supplies the program's texts in the current language. Names from a built-in English catalogue go
 * through LangText, while window texts are looked up by their English wording in TranslateText.
 * SetLanguage reads a .mo file, keeps the catalogue translations whose placeholders agree with the
 * English, and swaps the result in under StateLock, so readers on other threads see either the old
 * or the new language. FormatText fills placeholders, and FormatSignature uses the same parser to
 * compare two texts. The list of available languages is separate, guarded by ListMutex and built
 * on first use.
 */
#include "core/lang.h"

#include "core/LangTranslator.h"
#include "core/MoFile.h"
#include "core/StuffPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QReadWriteLock>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// Both pointers refer to string literals, which live as long as the program; CatalogueIndex relies
// on this when it keeps views of the names.
struct TCatalogueEntry {
    const char *Name;
    const char *English;
};

// The English text is more than a fallback: SetLanguage also uses it as a message id and as the
// pattern for the placeholder check. Rewording an entry can therefore cut it off from translations
// found by id, and changing a placeholder rejects translations that still have the old one. Names
// must stay in lower case, because they are compared with lower-cased contexts.
const TCatalogueEntry Catalogue[] = {
    {"msg_confirm_clearmethodlist", "Clear method list?"},
    {"msg_confirm_importoldsettings", "Settings from version %s has been found.\n\nDo you want to import these settings?"},
    {"msg_confirm_extchanged", "The extension will be changed on some files. This can in some cases make the files unusable.\n\nDo you want to continue to rename anyway?"},
    {"msg_confirm_overwritefile", "Overwrite file?\n\nYou are about to overwrite the file \"%s\". Do you want to continue?"},
    {"msg_confirm_populatelist", "Populate the text box with the original names of the items in the list?"},
    {"msg_confirm_renamingpossibleerrors", "Errors found\n\nPossible errors has been found that makes it impossible to rename the added files.\n\nContinue renaming?"},
    {"msg_confirm_settingspathchanged", "You have changed the settings folder.\n\nDo you want to copy your current settings to this folder?\n\nNote: Any existing files in the folder will be overwritten."},
    {"msg_confirm_clearrows", "Remove all rows?"},
    {"msg_confirm_filescannotbemoved", "Some files cannot be moved. Continue and skip files with errors?"},
    {"msg_confirm_filescannotberenamed", "Some files cannot be renamed. Continue and skip files with errors?"},
    {"msg_error_addfileassociation", "Could not add file association"},
    {"msg_error_cannotaddsomanyfiles", "Cannot add files.\n\nYou cannot load more than %d items into the list."},
    {"msg_error_checkupdates", "Error\n\nCould not check for updates."},
    {"msg_error_coultnotcreatefolder", "Could not create folder"},
    {"msg_error_fieldnotvalid", "%s is not valid"},
    {"msg_error_invalidfolder", "Error\n\nNot a valid folder."},
    {"msg_error_listisempty", "List is empty"},
    {"msg_error_metadatawriteunsupportedformat", "File format \"%s\" is not supported"},
    {"msg_error_mustenablebeforeaddfolders", "You must enable either \"%s\" or \"%s\""},
    {"msg_error_musthavesingleextension", "All items in the list must have the same file extension"},
    {"msg_error_nomethods", "No renaming methods"},
    {"msg_error_notfounditems", "%d items were not found.\n\n%s"},
    {"msg_error_noundolist", "No undo list has been selected."},
    {"msg_error_removefileassociation", "Could not remove file association"},
    {"msg_error_renamingnofilesinlist", "No files in the list"},
    {"msg_error_toomanycolumns", "Too many columns: %d. Maximum is %d"},
    {"msg_error_filenotfound", "File not found"},
    {"msg_info_batchmodenotsupportedforfolders", "The selected batch mode is not supported for use with folders."},
    {"msg_info_batchwritemetadatacompleted", "Batch write completed.\n\n%d items processed.\n%d OK.\n%d not changed.\n%d errors."},
    {"msg_info_clearsettings", "Clear all your personal program settings?"},
    {"msg_info_colormodechange", "Color mode will be changed the next time the program is restarted."},
    {"msg_info_couldnotbeadded", "%d files could not be added."},
    {"msg_info_itemsalreadyinlist", "%d of the items are already in the list"},
    {"msg_info_languagechange", "Language change is applied when the program has been restarted."},
    {"msg_info_newversion", "A new version of Nimbrel is available.\n\nWould you like to download the new version?"},
    {"msg_info_nonewversion", "There are no new version of Nimbrel at this time."},
    {"msg_info_revertchanges", "This will revert all your changes to default settings.\n\nDo you want to continue?"},
    {"msg_info_undohasended", "Undo batch has ended with %d errors."},
    {"msg_info_undosuccess", "The batch has been successfully reverted."},
    {"msg_info_fileactionresult", "%d files was successfully %s.\n%d files could not be %s."},
    {"msgtitle_error", "Error"},
    {"status_testingnames", "Status: Testing names..."},
    {"methodname_add", "Add"},
    {"methodname_list", "List"},
    {"methodname_listreplace", "List replace"},
    {"methodname_move", "Move"},
    {"methodname_newcase", "New Case"},
    {"methodname_newname", "New Name"},
    {"methodname_remove", "Remove"},
    {"methodname_removepattern", "Remove pattern"},
    {"methodname_renumber", "Renumber"},
    {"methodname_replace", "Replace"},
    {"methodname_script", "Script"},
    {"methodname_swap", "Swap"},
    {"methodname_timestamp", "Timestamp"},
    {"methodname_trim", "Trim"},
    {"txtnamecollisionrule_appendimgsubsec", "Append image sub second"},
    {"txtnamecollisionrule_appendnumber", "Append number"},
    {"txtnamecollisionrule_appendpattern", "Append pattern"},
    {"txtnamecollisionrule_fail", "Fail"},
    {"txtnamecollisionrule_ignore", "Ignore"},
    {"txtnamecollisionrule_newname", "New name"},
    {"exifdate_createdate", "Create date"},
    {"exifdate_datecreated", "Date created"},
    {"exifdate_datedigitized", "Date digitized"},
    {"exifdate_dateoriginal", "Date original"},
    {"exifdate_datetaken", "Date taken"},
    {"exifdate_gpsdatetime", "GPS DateTime"},
    {"exifdate_modifydate", "Modify date"},
    {"regex_anychar", "Any character"},
    {"regex_digit", "Digit character"},
    {"regex_endline", "End of line"},
    {"regex_match0ormore", "Match 0 or more"},
    {"regex_match1or0", "Match 1 or 0"},
    {"regex_match1ormore", "Match 1 or more"},
    {"regex_matchleastntimenomorem", "Match at least n times but no more than m times"},
    {"regex_matchleastntimes", "Match at least n times"},
    {"regex_matchntimes", "Match n times"},
    {"regex_noncharlist", "Character not contained in list of characters"},
    {"regex_nondigit", "Non-digit character"},
    {"regex_nonwordchar", "Non-word character"},
    {"regex_startline", "Start of line"},
    {"regex_subalternative", "Subpattern alternative"},
    {"regex_subgroup", "Subpattern group"},
    {"regex_submatch", "First subpattern match"},
    {"regex_wordchar", "Word character"},
    {"nth1", "1st"},
    {"nth2", "2nd"},
    {"nth3", "3rd"},
    {"nth4", "4th"},
    {"nth5", "5th"},
    {"nth6", "6th"},
    {"nth7", "7th"},
    {"nth8", "8th"},
    {"nth9", "9th"},
    {"copiedfilecouldnotbefound", "Copied file could not be found"},
    {"copiedfoldercouldnotbefound", "Copied folder could not be found"},
    {"movedfilecouldnotbefound", "Moved file could not be found"},
    {"movedfoldercouldnotbefound", "Moved folder could not be found"},
    {"originalfilenotfound", "Original file not found"},
    {"originalfilestillexists", "Original file still exists"},
    {"originalfoldernotfound", "Original folder not found"},
    {"originalfolderstillexists", "Original folder still exists"},
    {"renamedfilecouldnotbefound", "Renamed file could not be found"},
    {"renamedfoldercouldnotbefound", "Renamed folder could not be found"},
    {"inputmessagedescription", "Change method description"},
    {"jsconsolefiltereverything", "Everything"},
    {"jsconsolefilterfilenamematch", "Filename match"},
    {"jsconsolefilterfilenameregexmatch", "Filename match (regex)"},
    {"jsconsolefilteritemnumber", "Item number"},
    {"txtabsolutedatetime", "Absolute date and time"},
    {"txtaccesseddatetime", "Accessed date and time"},
    {"txtaction", "Action"},
    {"txtadd", "Add"},
    {"txtaddfiles", "Add files"},
    {"txtaddingfiles", "Adding files..."},
    {"txtall", "All"},
    {"txtallfiles", "All files"},
    {"txtallitems", "All items"},
    {"txtalways", "Always"},
    {"txtanalyzingfiles", "Analyzing files..."},
    {"txtask", "Ask"},
    {"txtauto", "Auto"},
    {"txtbatchmodecopy", "Copy"},
    {"txtbatchmodemove", "Move"},
    {"txtbatchmoderename", "Rename"},
    {"txtcharlist", "Character list"},
    {"txtcompact", "Compact"},
    {"txtcontains", "Contains"},
    {"txtcopieditem", "Copied item"},
    {"txtcopieditempath", "Copied item path"},
    {"txtcopyvaluetoall", "Copy value to all"},
    {"txtcopyvaluetoallabove", "Copy value to all above"},
    {"txtcopyvaluetoallbelow", "Copy value to all below"},
    {"txtcreateddatetime", "Created date and time"},
    {"txtdark", "Dark"},
    {"txtdescription", "Description"},
    {"txtdiacritics", "Accents and special marks"},
    {"txtedit", "Edit"},
    {"txtend", "End"},
    {"txtendswith", "Ends with"},
    {"txtequals", "Equals"},
    {"txterrors", "Errors"},
    {"txtextension", "Extension"},
    {"txtfile", "File"},
    {"txtfilenamepattern", "Filename pattern"},
    {"txtfiles", "Files"},
    {"txtfirstletter", "First letter"},
    {"txtfirstlettereveryword", "First letter in every word"},
    {"txtfolder", "Folder"},
    {"txtfolderlocation", "Folder location"},
    {"txtfolders", "Folders"},
    {"txtgoterrors", "Got Errors"},
    {"txtimagedatetime", "Image date and time"},
    {"txtinvertedcase", "Inverted case"},
    {"txtitemnotreverted", "Could not revert item"},
    {"txtitemrevertedok", "Item reverted OK"},
    {"txtitems", "Items"},
    {"txtlengthlonger", "Length longer than"},
    {"txtlengthshorter", "Length shorter than"},
    {"txtless", "Less"},
    {"txtlight", "Light"},
    {"txtloadlist", "Load list"},
    {"txtlowercase", "Lower case"},
    {"txtmatches", "Matches"},
    {"txtmetadata", "Metadata"},
    {"txtmetadatafield", "Metadata field"},
    {"txtmethods", "Methods"},
    {"txtmodifieddatetime", "Modified date and time"},
    {"txtmore", "More"},
    {"txtmoveditem", "Moved item"},
    {"txtmoveditempath", "Moved item path"},
    {"txtmoved", "Moved"},
    {"txtname", "Name"},
    {"txtnameandextension", "Name and extension"},
    {"txtnever", "Never"},
    {"txtnewextension", "New extension"},
    {"txtnewfolder", "New folder"},
    {"txtnewname", "New name"},
    {"txtnewpathandname", "New path and name"},
    {"txtnochange", "No change"},
    {"txtnodata", "No data"},
    {"txtnomethods", "No methods in use.\n\nClick the Add button to add new methods."},
    {"txtnomethodpresets", "No recently used presets"},
    {"txtnone", "None"},
    {"txtnonwordchars", "Non-word characters"},
    {"txtnormal", "Normal"},
    {"txtnow", "Now"},
    {"txtnumbers", "Numbers"},
    {"txtok", "OK"},
    {"txtparentfolderpattern", "Parent folder pattern"},
    {"txtpath", "Path"},
    {"txtpathandname", "Path and name"},
    {"txtpattern", "Pattern"},
    {"txtposition", "Position"},
    {"txtrecyclebin", "Recyle bin"},
    {"txtregularexpression", "Regular expression"},
    {"txtrelativedatetime", "Relative date and time"},
    {"txtrenamed", "Renamed"},
    {"txtrenameditem", "Renamed item"},
    {"txtrenameditempath", "Renamed item path"},
    {"txtrenumberchangetypeabsolute", "Absolute number"},
    {"txtrenumberchangetyperelative", "Relative to existing number"},
    {"txtreplace", "Replace"},
    {"txtreplacewith", "Replace with"},
    {"txtselectfolder", "Select folder"},
    {"txtstart", "Start"},
    {"txtstartandend", "Start and end"},
    {"txtstartswith", "Starts with"},
    {"txtstatus", "Status"},
    {"txtsupercompact", "Super compact"},
    {"txttag", "Tag"},
    {"txttextlist", "Text list"},
    {"txttitlecase", "Title case"},
    {"txttopoflist", "Top of list"},
    {"txttopofwindow", "Top of window"},
    {"txtunchangeditems", "Unchanged items"},
    {"txtuppercase", "Upper case"},
    {"txtvalue", "Value"},
    {"txtwitherrors", "Items with errors"},
    {"txtwithouterrors", "Items without errors"},
    {"txtwordchars", "Word characters"},
    {"txtzeropadtypeauto", "Automatic"},
    {"txtzeropadtypemanual", "Manual"},
    {"txtzeropadtypeno", "No padding"},
    {"err_100", "OK"},
    {"err_101", "Unknown error"},
    {"err_102", "is not supported in filenames"},
    {"err_104", "Filename too long"},
    {"err_105", "File already exists"},
    {"err_107", "Cannot find source file"},
    {"err_108", "Filename not specified"},
    {"err_109", "Possibility of multiple files with the same name"},
    {"err_114", "Invalid timestamp"},
    {"err_115", "Extension changed"},
    {"err_116", "Invalid tag"},
    {"err_117", "Invalid regular expression"},
    {"err_118", "Pattern not found"},
    {"err_119", "No result from geo server"},
    {"err_120", "Invalid result from geo server"},
    {"err_122", "No GPS information found"},
    {"err_123", "Folders cannot be moved or copied to a different drive"},
    {"err_124", "Invalid script"},
    {"err_125", "ExifTool error"},
    {"err_127", "Ignore on duplication"},
    {"err_128", "OK, file pair"},
    {"err_129", "OK, name override"},
    {"err_130", "OK, collision rule applied"},
    {"err_fieldwriteerror", "Could not verify field write"},
    {"day_long_1", "Monday"},
    {"day_long_2", "Tuesday"},
    {"day_long_3", "Wednesday"},
    {"day_long_4", "Thursday"},
    {"day_long_5", "Friday"},
    {"day_long_6", "Saturday"},
    {"day_long_7", "Sunday"},
    {"day_short_1", "Mon"},
    {"day_short_2", "Tue"},
    {"day_short_3", "Wed"},
    {"day_short_4", "Thu"},
    {"day_short_5", "Fri"},
    {"day_short_6", "Sat"},
    {"day_short_7", "Sun"},
    {"month_01_long", "January"},
    {"month_02_long", "February"},
    {"month_03_long", "March"},
    {"month_04_long", "April"},
    {"month_05_long", "May"},
    {"month_06_long", "June"},
    {"month_07_long", "July"},
    {"month_08_long", "August"},
    {"month_09_long", "September"},
    {"month_10_long", "October"},
    {"month_11_long", "November"},
    {"month_12_long", "December"},
    {"month_01_short", "Jan"},
    {"month_02_short", "Feb"},
    {"month_03_short", "Mar"},
    {"month_04_short", "Apr"},
    {"month_05_short", "May"},
    {"month_06_short", "Jun"},
    {"month_07_short", "Jul"},
    {"month_08_short", "Aug"},
    {"month_09_short", "Sep"},
    {"month_10_short", "Oct"},
    {"month_11_short", "Nov"},
    {"month_12_short", "Dec"},
};

// Built on the first call and never changed afterwards, so it is read without a lock; the language
// guarantees that a static local is initialised once even when several threads arrive together.
const std::unordered_map<std::string_view, const char *> &CatalogueIndex()
{
    static const auto Index = [] {
        std::unordered_map<std::string_view, const char *> M;
        // emplace keeps the first entry if a name occurs twice, so a later duplicate would have no
        // effect on lookups.
        for (const TCatalogueEntry &E : Catalogue)
            M.emplace(E.Name, E.English);
        return M;
    }();
    return Index;
}

// The current language: entry name -> text that passed the placeholder
// check, and the whole catalogue by English text for window texts.
struct TLanguageState {
    // Empty at start and after Reset, which counts as English. After a failed load it holds the
    // requested code although the texts are still the previous ones.
    QString Code;
    // Filled only with translations that passed CompatibleTranslation, so LangText can return them
    // without another check. Entries left out fall back to English.
    QHash<QString, QString> Entries;
    // Holds translations as the file gives them, unchecked, so TranslateText has to compare
    // placeholders at each lookup.
    QHash<QString, QString> ById;
    // From the optional file of the same name in the "sys" folder; consulted only when ById has no
    // usable text.
    QHash<QString, QString> SysById;
};

// Guards State. It is not recursive, so no function may call another one that locks it while
// holding it; the lookups therefore keep the lock just long enough to copy a text out.
QReadWriteLock StateLock;
TLanguageState State;

// Guards ListBuilt and LanguageList. It is never held together with StateLock, so the two cannot
// block each other.
QMutex ListMutex;
// A flag of its own rather than a test for an empty list, so a language folder without usable
// files is not scanned again at each call.
bool ListBuilt = false;
QStringList LanguageList;

// The length is passed along because a string_view need not end in a zero byte.
QString FromView(std::string_view S)
{
    return QString::fromUtf8(S.data(), qsizetype(S.size()));
}

// The entry of Folder whose name equals Name in any letter case (an exact
// match wins).
QString FindCaseInsensitive(const QString &Folder, const QString &Name, QDir::Filters Kind)
{
    const QDir D(Folder);
    if (QFileInfo(D.filePath(Name)).exists())
        return D.filePath(Name);
    // Sorted by name, so when several entries differ only in letter case the same one is chosen
    // each time. On a case-sensitive file system this is how "pt_BR.mo" is found for "pt_br.mo".
    const QStringList All = D.entryList(Kind | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &E : All)
        if (E.compare(Name, Qt::CaseInsensitive) == 0)
            return D.filePath(E);
    return QString();
}

// Prefers the configured path and otherwise looks beside the program for a folder called "Lang" in
// any letter case.
QString LangFolder()
{
    const QString Wanted = GetAppPath(apLang);
    if (QFileInfo(Wanted).isDir())
        return Wanted;
    const QString Found = FindCaseInsensitive(ProgramFolder(), QStringLiteral("Lang"), QDir::Dirs);
    // When neither exists the configured path is returned all the same, so SetLanguage can name it
    // in its error text; callers must not assume that the folder is there.
    return Found.isEmpty() ? Wanted : Found + QLatin1Char('/');
}

// Decides whether a translation can take the same arguments as the English. For "%d items were not
// found.\n\n%s" the signature is 0:d and 1:s, so a text with "%1:s" before "%0:d" passes, but one
// with plain "%s" before "%d" gives 0:s and 1:d and is refused. An empty translation means there
// is none.
bool CompatibleTranslation(const QString &English, const QString &Translation)
{
    return !Translation.isEmpty() && FormatSignature(English) == FormatSignature(Translation);
}

// Must be called with StateLock released: anything that reads a text during the retranslation
// needs the read lock and would wait forever on a writer in the same thread.
void NotifyLanguageChange()
{
    TLangTranslator::Retranslate();
}

} // namespace

// Looks first in the catalogue, then in the current translations, and ends with the English text.
// A name the catalogue does not know comes back unchanged, so a mistyped name shows up on screen
// instead of leaving a blank.
QString LangText(std::string_view name)
{
    const auto &Index = CatalogueIndex();
    const auto It = Index.find(name);
    if (It == Index.end())
        return FromView(name);
    {
        QReadLocker Lock(&StateLock);
        // Spares the conversion of the name to a QString when no translation is loaded, the usual
        // case for English.
        if (!State.Entries.isEmpty()) {
            const auto T = State.Entries.constFind(FromView(name));
            // The returned QString is made while the lock is still held, so a language switch
            // right afterwards cannot pull the text away.
            if (T != State.Entries.constEnd())
                return T.value();
        }
    }
    return QString::fromUtf8(It->second);
}

// Ignores the current language and so needs no lock. Unlike LangText it answers an unknown name
// with an empty string, which lets a caller tell that the name does not exist.
QString LangEnglishText(std::string_view name)
{
    const auto &Index = CatalogueIndex();
    const auto It = Index.find(name);
    return It == Index.end() ? QString() : QString::fromUtf8(It->second);
}

// Names come in table order, not in the arbitrary order of the hash index.
QStringList LangEntryNames()
{
    QStringList R;
    for (const TCatalogueEntry &E : Catalogue)
        R << QString::fromLatin1(E.Name);
    return R;
}

namespace {

// One parsed Format placeholder.
struct TSpec {
    // Set for unreadable placeholders too, so the callers can copy or report exactly the text that
    // was consumed.
    qsizetype Start = 0, End = 0; // text range, End exclusive
    // False for an unknown type letter, a number above the limit, or a dot without digits.
    // FormatText then prints the raw text.
    bool Valid = false;
    bool Literal = false; // "%%"
    int Index = -1;       // explicit argument index, -1 when none
    bool LeftAlign = false;
    // -1 means not given, which differs from 0: "%.0s" cuts the argument to nothing, while "%s"
    // leaves it whole.
    int Width = -1, Precision = -1;
    QChar Type;
};

// Reads one placeholder of the form %[index:][-][width][.precision]type; the character at Pos must
// be the percent sign. For "%1:-8.3s" at position 0 it yields index 1, left alignment, width 8,
// precision 3, type s and End 8. End is greater than Pos on each path, which is what keeps the
// callers' loops moving forward.
TSpec ParseSpec(const QString &F, qsizetype Pos)
{
    TSpec S;
    S.Start = Pos;
    qsizetype i = Pos + 1;
    const qsizetype N = F.size();
    // Widths and indexes beyond MaxNumber make the placeholder unreadable, so a
    // text cannot ask for a huge padding.
    constexpr long long MaxNumber = 9999;
    // Stays set once any number was too large, and makes the type test at the end fail, so the
    // placeholder is still consumed up to its type letter.
    bool TooBig = false;
    // Reads ASCII digits at i and moves i only when there is at least one; otherwise Out keeps its
    // -1. A value over the limit is clamped after each digit, so V never exceeds 99999 and cannot
    // overflow however long the run is. In "%99999s" all five digits are consumed and the whole
    // placeholder is then reported as unreadable.
    auto ReadNumber = [&](int &Out) {
        qsizetype j = i;
        long long V = 0;
        while (j < N && F[j].unicode() >= '0' && F[j].unicode() <= '9') {
            V = V * 10 + (F[j].unicode() - '0');
            if (V > MaxNumber) {
                TooBig = true;
                V = MaxNumber;
            }
            ++j;
        }
        if (j == i)
            return false;
        Out = int(V);
        i = j;
        return true;
    };
    // Only a percent sign directly after the first one is the escape; after a width or an index it
    // is just an unknown type letter.
    if (i < N && F[i] == QLatin1Char('%')) {
        S.Literal = S.Valid = true;
        S.End = i + 1;
        return S;
    }
    int Num = -1;
    // A leading number can be an index or a width, and only a colon after it tells which. "%2:s"
    // takes 2 as the index; for "%5d" the position goes back to the 5, which is then read again as
    // the width.
    const qsizetype Mark = i;
    if (ReadNumber(Num) && i < N && F[i] == QLatin1Char(':')) {
        S.Index = Num;
        ++i;
    } else {
        i = Mark;
    }
    if (i < N && F[i] == QLatin1Char('-')) {
        S.LeftAlign = true;
        ++i;
    }
    // The result is ignored because the width is optional.
    ReadNumber(S.Width);
    if (i < N && F[i] == QLatin1Char('.')) {
        ++i;
        // A dot needs digits. For "%.f" the range ends after the dot, so "%." is the raw text and
        // the "f" follows as ordinary text.
        if (!ReadNumber(S.Precision)) {
            S.End = i;
            return S;
        }
    }
    if (i < N) {
        // The type letter is accepted in either case and stored in lower case, so "%D" and "%d"
        // are the same to the callers.
        const QChar T = F[i].toLower();
        if (!TooBig && QStringLiteral("dusxefgnmp").contains(T)) {
            S.Type = T;
            S.Valid = true;
            S.End = i + 1;
            return S;
        }
    }
    // The offending character belongs to the consumed range: in "100% sure" that is the percent
    // sign and the space. At the end of the text, as in "50%", there is no such character and the
    // limit N keeps End inside the string.
    S.End = std::min(i + 1, N);
    return S;
}

// Groups type letters whose arguments are interchangeable, so a translation may write "%x" where
// the English has "%d" but not "%s". Everything unlisted, in practice "s", counts as text.
QChar KindOf(QChar Type)
{
    switch (Type.unicode()) {
    case 'd': case 'u': case 'x': return QLatin1Char('d');
    case 'e': case 'f': case 'g': case 'n': case 'm': return QLatin1Char('f');
    case 'p': return QLatin1Char('p');
    default: return QLatin1Char('s');
    }
}

} // namespace

// Reduces a text to the arguments it uses, each as "index:kind", for comparison by
// CompatibleTranslation. "%s is %d" gives 0:s and 1:d, and a text without placeholders gives an
// empty list. Width, precision and alignment are left out, so a translation is free to differ in
// them.
QStringList FormatSignature(const QString &fmt)
{
    QStringList R;
    int Next = 0;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != QLatin1Char('%'))
            continue;
        const TSpec S = ParseSpec(fmt, i);
        if (!S.Valid) {
            // Unreadable placeholders enter with their raw text, so a translation matches only if
            // it contains the same one.
            R << QStringLiteral("?") + fmt.mid(S.Start, S.End - S.Start);
        } else if (!S.Literal) {
            const int Idx = S.Index >= 0 ? S.Index : Next;
            // A placeholder without an index continues after the last one used, explicit or not:
            // "%2:s %s" uses arguments 2 and 3. FormatText must number in the same way, or the
            // signature would describe other arguments than those it inserts.
            Next = Idx + 1;
            R << QStringLiteral("%1:%2").arg(Idx).arg(KindOf(S.Type));
        }
        // One less than End because the loop adds one.
        i = S.End - 1;
    }
    // Sorting makes the order of the placeholders irrelevant, and it has to come before unique,
    // which drops adjacent duplicates only. A translation may therefore repeat an argument, as in
    // "%0:s ... %0:s", and still match a single "%s".
    std::sort(R.begin(), R.end());
    R.erase(std::unique(R.begin(), R.end()), R.end());
    return R;
}

// Replaces placeholders with arguments that are already text; the type letter decides only how
// precision is applied, and no number is converted or checked. It does not fail on a bad pattern
// or a short list: whatever cannot be filled stays visible as written.
QString FormatText(const QString &fmt, const QStringList &args)
{
    QString Out;
    Out.reserve(fmt.size());
    int Next = 0;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != QLatin1Char('%')) {
            Out += fmt[i];
            continue;
        }
        const TSpec S = ParseSpec(fmt, i);
        const QString Raw = fmt.mid(S.Start, S.End - S.Start);
        // Moved past the placeholder before any of the branches below, since each of them may
        // continue the loop.
        i = S.End - 1;
        if (!S.Valid) {
            Out += Raw;
            continue;
        }
        if (S.Literal) {
            Out += QLatin1Char('%');
            continue;
        }
        const int Idx = S.Index >= 0 ? S.Index : Next;
        Next = Idx + 1;
        // Too few arguments leave the placeholder in the output: "%d of %d" with the single
        // argument "3" gives "3 of %d".
        if (Idx >= args.size()) {
            Out += Raw;
            continue;
        }
        QString V = args.at(Idx);
        // For text the precision is a maximum length, for whole numbers a minimum count of digits.
        // The remaining kinds ignore it, as their text arrives already formatted.
        if (S.Precision >= 0) {
            if (S.Type == QLatin1Char('s')) {
                V.truncate(S.Precision);
            } else if (KindOf(S.Type) == QLatin1Char('d')) {
                // The sign is set aside so that the zeros go between it and the digits: "%.3d"
                // with "-5" gives "-005", not "0-5".
                const bool Neg = V.startsWith(QLatin1Char('-'));
                QString Digits = Neg ? V.mid(1) : V;
                if (Digits.size() < S.Precision)
                    Digits = QString(S.Precision - Digits.size(), QLatin1Char('0')) + Digits;
                V = Neg ? QLatin1Char('-') + Digits : Digits;
            }
        }
        // Applied after the precision, so the padding counts the final text. A width only pads and
        // never cuts: "%5s" turns "abc" into two spaces and "abc", while a longer text stays
        // whole.
        if (S.Width > V.size())
            V = S.LeftAlign ? V.leftJustified(S.Width) : V.rightJustified(S.Width);
        Out += V;
    }
    return Out;
}

// Maps language codes to English display names. The map is built on the first call and lives until
// the program ends, so the returned reference stays valid. It also acts as a filter:
// GetLanguageList leaves out a file whose code is not in it.
const QMap<QString, QString> &TLang::BuildLanguageNames()
{
    static const QMap<QString, QString> Names = [] {
        // Codes must be in lower case with a hyphen before the region, since GetLanguageList
        // brings file names into that form before the lookup; "pt_BR" here would never be found.
        static const char *const Table[][2] = {
        {"aa", "Afar"},
        {"ab", "Abkhazian"},
        {"ae", "Avestan"},
        {"af", "Afrikaans"},
        {"ak", "Akan"},
        {"am", "Amharic"},
        {"an", "Aragonese"},
        {"ar", "Arabic"},
        {"as", "Assamese"},
        {"av", "Avaric"},
        {"ay", "Aymara"},
        {"az", "Azerbaijani"},
        {"ba", "Bashkir"},
        {"be", "Belarusian"},
        {"bg", "Bulgarian"},
        {"bi", "Bislama"},
        {"bm", "Bambara"},
        {"bn", "Bengali"},
        {"bo", "Tibetan"},
        {"br", "Breton"},
        {"bs", "Bosnian"},
        {"ca", "Catalan"},
        {"ce", "Chechen"},
        {"ch", "Chamorro"},
        {"co", "Corsican"},
        {"cr", "Cree"},
        {"cs", "Czech"},
        {"cu", "Church Slavic"},
        {"cv", "Chuvash"},
        {"cy", "Welsh"},
        {"da", "Danish"},
        {"de", "German"},
        {"dv", "Divehi"},
        {"dz", "Dzongkha"},
        {"ee", "Ewe"},
        {"el", "Greek"},
        {"en", "English"},
        {"eo", "Esperanto"},
        {"es", "Spanish"},
        {"et", "Estonian"},
        {"eu", "Basque"},
        {"fa", "Persian"},
        {"ff", "Fulah"},
        {"fi", "Finnish"},
        {"fj", "Fijian"},
        {"fo", "Faroese"},
        {"fr", "French"},
        {"fy", "Frisian"},
        {"ga", "Irish"},
        {"gd", "Scottish Gaelic"},
        {"gl", "Galician"},
        {"gn", "Guarani"},
        {"gu", "Gujarati"},
        {"gv", "Manx"},
        {"ha", "Hausa"},
        {"he", "Hebrew"},
        {"hi", "Hindi"},
        {"ho", "Hiri Motu"},
        {"hr", "Croatian"},
        {"ht", "Haitian"},
        {"hu", "Hungarian"},
        {"hy", "Armenian"},
        {"hz", "Herero"},
        {"ia", "Interlingua"},
        {"id", "Indonesian"},
        {"ie", "Interlingue"},
        {"ig", "Igbo"},
        {"ii", "Sichuan Yi"},
        {"ik", "Inupiaq"},
        {"io", "Ido"},
        {"is", "Icelandic"},
        {"it", "Italian"},
        {"iu", "Inuktitut"},
        {"ja", "Japanese"},
        {"jv", "Javanese"},
        {"ka", "Georgian"},
        {"kg", "Kongo"},
        {"ki", "Kikuyu"},
        {"kj", "Kuanyama"},
        {"kk", "Kazakh"},
        {"kl", "Greenlandic"},
        {"km", "Khmer"},
        {"kn", "Kannada"},
        {"ko", "Korean"},
        {"kr", "Kanuri"},
        {"ks", "Kashmiri"},
        {"ku", "Kurdish"},
        {"kv", "Komi"},
        {"kw", "Cornish"},
        {"ky", "Kirghiz"},
        {"la", "Latin"},
        {"lb", "Luxembourgish"},
        {"lg", "Ganda"},
        {"li", "Limburgish"},
        {"ln", "Lingala"},
        {"lo", "Lao"},
        {"lt", "Lithuanian"},
        {"lu", "Luba-Katanga"},
        {"lv", "Latvian"},
        {"mg", "Malagasy"},
        {"mh", "Marshallese"},
        {"mi", "Maori"},
        {"mk", "Macedonian"},
        {"ml", "Malayalam"},
        {"mn", "Mongolian"},
        {"mr", "Marathi"},
        {"ms", "Malay"},
        {"mt", "Maltese"},
        {"my", "Burmese"},
        {"na", "Nauru"},
        {"nb", "Norwegian (Bokmal)"},
        {"nd", "North Ndebele"},
        {"ne", "Nepali"},
        {"ng", "Ndonga"},
        {"nl", "Dutch"},
        {"nn", "Norwegian (Nynorsk)"},
        {"no", "Norwegian"},
        {"nr", "South Ndebele"},
        {"nv", "Navajo"},
        {"ny", "Chichewa"},
        {"oc", "Occitan"},
        {"oj", "Ojibwa"},
        {"om", "(Afan)/Oromoor/Oriya"},
        {"or", "Oriya"},
        {"os", "Ossetian"},
        {"pa", "Punjabi"},
        {"pi", "Pali"},
        {"pl", "Polish"},
        {"ps", "Pashto/Pushto"},
        {"pt", "Portuguese"},
        {"qu", "Quechua"},
        {"rm", "Romansh"},
        {"rn", "Kirundi"},
        {"ro", "Romanian"},
        {"ru", "Russian"},
        {"rw", "Kinyarwanda"},
        {"sa", "Sanskrit"},
        {"sc", "Sardinian"},
        {"sd", "Sindhi"},
        {"se", "Sami"},
        {"sg", "Sango"},
        {"si", "Sinhalese"},
        {"sk", "Slovak"},
        {"sl", "Slovenian"},
        {"sm", "Samoan"},
        {"sn", "Shona"},
        {"so", "Somali"},
        {"sq", "Albanian"},
        {"sr", "Serbian"},
        {"ss", "Swati"},
        {"st", "Sesotho"},
        {"su", "Sundanese"},
        {"sv", "Swedish"},
        {"sw", "Swahili"},
        {"ta", "Tamil"},
        {"te", "Telugu"},
        {"tg", "Tajik"},
        {"th", "Thai"},
        {"ti", "Tigrinya"},
        {"tk", "Turkmen"},
        {"tl", "Tagalog"},
        {"tn", "Setswana"},
        {"to", "Tonga"},
        {"tr", "Turkish"},
        {"ts", "Tsonga"},
        {"tt", "Tatar"},
        {"tw", "Twi"},
        {"ty", "Tahitian"},
        {"ug", "Uighur"},
        {"uk", "Ukrainian"},
        {"ur", "Urdu"},
        {"uz", "Uzbek"},
        {"ve", "Venda"},
        {"vi", "Vietnamese"},
        {"vo", "Volapuk"},
        {"wa", "Walloon"},
        {"wo", "Wolof"},
        {"xh", "Xhosa"},
        {"yi", "Yiddish"},
        {"yo", "Yoruba"},
        {"za", "Zhuang"},
        {"zh", "Chinese"},
        {"zu", "Zulu"},
        {"iw", "Hebrew"},
        {"ji", "Yiddish"},
        {"in", "Indonesian"},
        {"jw", "Javanese"},
        {"mo", "Moldavian"},
        {"sh", "Serbo-Croatian"},
        {"div", "Divehi"},
        {"kok", "Konkani"},
        {"syr", "Syriac"},
        {"bh", "Bihari"},
        {"kz", "Kyrgyz"},
        {"ls", "Slovenian"},
        {"ns", "Northern Sotho"},
        {"sb", "Sorbian"},
        {"sx", "Sutu"},
        {"us", "English"},
        {"ar-ae", "Arabic (U.A.E.)"},
        {"ar-bh", "Arabic (Bahrain)"},
        {"ar-dz", "Arabic (Algeria)"},
        {"ar-eg", "Arabic (Egypt)"},
        {"ar-iq", "Arabic (Iraq)"},
        {"ar-jo", "Arabic (Jordan)"},
        {"ar-kw", "Arabic (Kuwait)"},
        {"ar-lb", "Arabic (Lebanon)"},
        {"ar-ly", "Arabic (Libya)"},
        {"ar-ma", "Arabic (Morocco)"},
        {"ar-om", "Arabic (Oman)"},
        {"ar-qa", "Arabic (Qatar)"},
        {"ar-sa", "Arabic (Saudi Arabia)"},
        {"ar-sy", "Arabic (Syria)"},
        {"ar-tn", "Arabic (Tunisia)"},
        {"ar-ye", "Arabic (Yemen)"},
        {"de-at", "German (Austria)"},
        {"de-ch", "German (Switzerland)"},
        {"de-de", "German (Germany)"},
        {"de-li", "German (Liechtenstein)"},
        {"de-lu", "German (Luxembourg)"},
        {"en-au", "English (Australia)"},
        {"en-bz", "English (Belize)"},
        {"en-ca", "English (Canada)"},
        {"en-cb", "English (Caribbean)"},
        {"en-gb", "English (United Kingdom)"},
        {"en-ie", "English (Ireland)"},
        {"en-jm", "English (Jamaica)"},
        {"en-nz", "English (New Zealand)"},
        {"en-ph", "English (Philippines)"},
        {"en-tt", "English (Trinidad and Tobago)"},
        {"en-us", "English (United States)"},
        {"en-za", "English (South Africa)"},
        {"en-zw", "English (Zimbabwe)"},
        {"es-ar", "Spanish (Argentina)"},
        {"es-bo", "Spanish (Bolivia)"},
        {"es-cl", "Spanish (Chile)"},
        {"es-co", "Spanish (Colombia)"},
        {"es-cr", "Spanish (Costa Rica)"},
        {"es-do", "Spanish (Dominican Republic)"},
        {"es-ec", "Spanish (Ecuador)"},
        {"es-es", "Spanish (Spain)"},
        {"es-gt", "Spanish (Guatemala)"},
        {"es-hn", "Spanish (Honduras)"},
        {"es-mx", "Spanish (Mexico)"},
        {"es-ni", "Spanish (Nicaragua)"},
        {"es-pa", "Spanish (Panama)"},
        {"es-pe", "Spanish (Peru)"},
        {"es-pr", "Spanish (Puerto Rico)"},
        {"es-py", "Spanish (Paraguay)"},
        {"es-sv", "Spanish (El Salvador)"},
        {"es-us", "Spanish (United States)"},
        {"es-uy", "Spanish (Uruguay)"},
        {"es-ve", "Spanish (Venezuela)"},
        {"fr-be", "French (Belgium)"},
        {"fr-ca", "French (Canada)"},
        {"fr-ch", "French (Switzerland)"},
        {"fr-fr", "French (France)"},
        {"fr-lu", "French (Luxembourg)"},
        {"fr-mc", "French (Monaco)"},
        {"hr-ba", "Croatian (Bosnia and Herzegovina)"},
        {"hr-hr", "Croatian (Croatia)"},
        {"it-ch", "Italian (Switzerland)"},
        {"it-it", "Italian (Italy)"},
        {"ms-bn", "Malay (Brunei Darussalam)"},
        {"ms-my", "Malay (Malaysia)"},
        {"nb-no", "Norwegian (Bokmal)"},
        {"nl-be", "Dutch (Belgium)"},
        {"nl-nl", "Dutch (Netherlands)"},
        {"pt-br", "Portuguese (Brazil)"},
        {"pt-pt", "Portuguese (Portugal)"},
        {"qu-bo", "Quechua (Bolivia)"},
        {"qu-ec", "Quechua (Ecuador)"},
        {"qu-pe", "Quechua (Peru)"},
        {"se-fi", "Sami (Finland)"},
        {"se-no", "Sami (Norway)"},
        {"se-se", "Sami (Sweden)"},
        {"sr-ba", "Serbian (Bosnia and Herzegovina)"},
        {"sr-sp", "Serbian (Serbia and Montenegro)"},
        {"sv-fi", "Swedish (Finland)"},
        {"sv-se", "Swedish (Sweden)"},
        {"zh-cn", "Chinese (Simplified)"},
        {"zh-hk", "Chinese (Hong Kong SAR)"},
        {"zh-mo", "Chinese (Macau SAR)"},
        {"zh-sg", "Chinese (Singapore)"},
        {"zh-tw", "Chinese (Traditional)"},
        };
        QMap<QString, QString> M;
        // insert overwrites, so a code entered twice would keep the later name.
        for (const auto &E : Table)
            M.insert(QString::fromLatin1(E[0]), QString::fromLatin1(E[1]));
        return M;
    }();
    return Names;
}

// Scans the language folder and returns "code=name" pairs sorted by name. A missing folder gives
// an empty list, and a language appears only if there is a file for it. The files are not opened,
// so a listed language can still fail to load in SetLanguage.
QStringList TLang::GetLanguageList()
{
    const QMap<QString, QString> &Names = BuildLanguageNames();
    QStringList R;
    const QStringList Files = QDir(LangFolder()).entryList(QDir::Files, QDir::Name);
    for (const QString &F : Files) {
        if (!F.endsWith(QLatin1String(".mo"), Qt::CaseInsensitive))
            continue;
        // Three characters are the ".mo" ending. "pt_BR.mo" becomes "pt-br", which gives the pair
        // "pt-br=Portuguese (Brazil)".
        const QString Code = F.left(F.size() - 3).toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        const auto It = Names.constFind(Code);
        // Names that differ only in letter case or in "_" against "-" lead to the same code, so
        // the pair is added just once.
        if (It != Names.constEnd() && !R.contains(Code + QLatin1Char('=') + It.value()))
            R << Code + QLatin1Char('=') + It.value();
    }
    // Compares what follows the first "=", ignoring case. Some codes share a name, for example
    // "nb" and "nb-no"; the stable sort leaves those in file name order.
    std::stable_sort(R.begin(), R.end(), [](const QString &A, const QString &B) {
        return A.section(QLatin1Char('='), 1).compare(B.section(QLatin1Char('='), 1), Qt::CaseInsensitive) < 0;
    });
    return R;
}

// Scans the folder on the first call and then answers from memory, so a file added later is not
// noticed until Reset. The reference is to the shared list itself: a caller that must keep its
// content across a Reset needs a copy.
const QStringList &TLang::Languages()
{
    QMutexLocker Lock(&ListMutex);
    if (!ListBuilt) {
        LanguageList = GetLanguageList();
        ListBuilt = true;
    }
    return LanguageList;
}

// Switches to the language with the given code and returns whether its texts were loaded. The new
// state is assembled in a local variable while other threads go on reading the old one. On failure
// the earlier texts remain, only the code changes, and Error, if given, receives the reason.
bool TLang::SetLanguage(const QString &Code, QString *Error)
{
    // English needs no file: an empty state makes each lookup fall back to the catalogue. The
    // comparison is exact, so "en-us" or "EN" goes through the file search below.
    if (Code == QLatin1String("en")) {
        {
            QWriteLocker Lock(&StateLock);
            State = TLanguageState{};
            State.Code = Code;
        }
        RefreshErrorTexts();
        NotifyLanguageChange();
        return true;
    }

    // File names use an underscore where codes use a hyphen: "pt-br" looks for "pt_br.mo", in any
    // letter case. The code is copied because replace changes the string it is called on.
    const QString FileName = QString(Code).replace(QLatin1Char('-'), QLatin1Char('_')) + QStringLiteral(".mo");
    const QString Folder = LangFolder();
    const QString Path = FindCaseInsensitive(Folder, FileName, QDir::Files);
    bool Ok = false;
    TLanguageState New;
    New.Code = Code;
    if (Path.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("Language file %1 not found in %2").arg(FileName, Folder);
    } else {
        TMoFile Mo;
        Ok = Mo.LoadFromFile(Path, Error);
        if (Ok) {
            // Translations by context, with the context in lower case so that it can meet the keys
            // "lang." plus entry name. Entries sharing one English text, such as methodname_add
            // and txtadd with "Add", can be told apart only this way.
            QHash<QString, QString> ByContext;
            for (const TMoEntry &E : Mo.Entries()) {
                if (!E.Context.isEmpty())
                    ByContext.insert(E.Context.toLower(), E.Translation);
                // An entry without context is the general translation and replaces one that came
                // from a context. Entries with a context fill the id only while it is free, so the
                // first of them wins, whatever the others say.
                if (!New.ById.contains(E.Id) || E.Context.isEmpty())
                    New.ById.insert(E.Id, E.Translation);
            }
            for (const TCatalogueEntry &E : Catalogue) {
                const QString English = QString::fromUtf8(E.English);
                const QString Key = QStringLiteral("lang.") + QString::fromLatin1(E.Name);
                // The translation made for this very entry comes first. If it is missing or its
                // placeholders differ, the general one for the same English text is tried.
                QString T = ByContext.value(Key);
                if (!CompatibleTranslation(English, T))
                    T = New.ById.value(English);
                // Tested again because T may have been replaced just above. Without this check a
                // text with wrong placeholders would be stored and FormatText would put arguments
                // in the wrong places or leave them out.
                if (CompatibleTranslation(English, T))
                    New.Entries.insert(QString::fromLatin1(E.Name), T);
            }
            // These texts are an extra: if the folder or file is missing, or the file cannot be
            // read, SysById stays empty and the switch still succeeds.
            const QString SysFolder = FindCaseInsensitive(Folder, QStringLiteral("sys"), QDir::Dirs);
            if (!SysFolder.isEmpty()) {
                const QString SysPath = FindCaseInsensitive(SysFolder, FileName, QDir::Files);
                TMoFile Sys;
                if (!SysPath.isEmpty() && Sys.LoadFromFile(SysPath))
                    for (const TMoEntry &E : Sys.Entries())
                        New.SysById.insert(E.Id, E.Translation);
            }
        }
    }

    {
        // The write lock covers only this assignment, not the file reading above, so readers wait
        // a moment at most.
        QWriteLocker Lock(&StateLock);
        if (Ok)
            State = std::move(New);
        else
            State.Code = Code; // the texts stay as they were
    }
    RefreshErrorTexts();
    // Nothing is retranslated after a failure, since the texts are the same as before. The lock
    // has been released by now.
    if (Ok)
        NotifyLanguageChange();
    return Ok;
}

// True also before a language has been set and after Reset, when the code is empty. Other English
// codes such as "en-gb" give false, as they have a file of their own.
bool TLang::IsEnglish()
{
    QReadLocker Lock(&StateLock);
    return State.Code.isEmpty() || State.Code == QLatin1String("en");
}

// Returns a copy made under the lock. The code is empty until SetLanguage is called, and after a
// failed load it is the one that was asked for.
QString TLang::CurrentLanguage()
{
    QReadLocker Lock(&StateLock);
    return State.Code;
}

void TLang::RefreshErrorTexts()
{
}

// Looks for a window text by its English wording, first in the main file and then in the system
// texts. An empty result means no usable translation, and it is left to the caller to show the
// English; LangText by contrast falls back by itself.
QString TLang::TranslateText(const QString &English)
{
    QReadLocker Lock(&StateLock);
    QString T = State.ById.value(English);
    // A missing id gives an empty text, which the check refuses, so one test covers both an absent
    // translation and one with other placeholders.
    if (!CompatibleTranslation(English, T))
        T = State.SysById.value(English);
    return CompatibleTranslation(English, T) ? T : QString();
}

// Returns to the state at program start: no language code, no translations, and a language list
// that is scanned anew at the next request. The two locks are taken one after the other, and both
// are free again before the windows are retranslated.
void TLang::Reset()
{
    {
        QMutexLocker Lock(&ListMutex);
        ListBuilt = false;
        LanguageList.clear();
    }
    {
        QWriteLocker Lock(&StateLock);
        State = TLanguageState{};
    }
    NotifyLanguageChange();
}
