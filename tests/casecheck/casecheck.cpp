// casecheck DIR: runs every NAME.case.json of DIR as an end-to-end batch.
//
// Each case builds a file tree under a fresh temporary root, adds items to
// an item list with their analysis, loads a method set through the method-set
// reader, runs the batch runner (test or real run) and compares the items,
// the disk and the undo record with what the case expects. The program gets
// a temporary HOME and XDG folders for the whole run, so no case touches the
// user's settings or undo records. ExifTool is set up once, as the program
// does at start, so cases can use ExifTool tags, and so is the place-name
// lookup (its service address from NIMBREL_SERVICE_URL).
//
// Output: one line per failing check ("CASE: ITEM: what: expected X, got Y"),
// then "N passed, N failed". Exit status 0 when every case passed, 1 when
// any failed, 2 when DIR cannot be used. Unknown keys in a case are errors.
//
// casecheck --read-undo DIR: reads the undo folder DIR as the undo window
// does (journals left by a crash are turned into records first) and prints
// "OLD<TAB>NEW" for every pair of every record, newest record first, then
// "N pairs". Exit status 0, or 2 when a record cannot be read.
//
// casecheck --timing DIR: as casecheck DIR, and after each case one line per
// phase it reached, "time NAME PHASE SECONDS", for the phases json (reading
// the case, its settings), tree, add (the items with their analysis, and the
// method set), run (the batch runner alone), check and cleanup (removing the
// case's temporary tree), so a real batch's own time can be measured.

#include "core/BatchList.h"
#include "core/ExifToolItems.h"
#include "core/uGPSCacher.h"
#include "core/ItemAnalysis.h"
#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "core/StuffFileOps.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/BatchMethod_OutputFolder.h"
#include "engine/BatchRunner.h"
#include "engine/NameCollisionRule.h"
#include "engine/Undo.h"
#include "metadata/ExifToolUtil.h"

#include <QCoreApplication>
#include <cstring>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>

using json = nlohmann::ordered_json;

namespace {

constexpr qint64 MaxCaseFileBytes = 16 << 20;
// Bounds both the "size" of a tree entry, whose data is built in memory, and how much of a file
// CheckAfter reads back: 64 << 20 is 67108864 bytes.
constexpr qint64 MaxTreeFileBytes = 64 << 20;

// A case that cannot be run as written.
class ECaseError : public std::runtime_error
{
public:
    // The text is stored as UTF-8, and main reads what() back as UTF-8, so names with non-ASCII
    // letters survive the trip.
    explicit ECaseError(const QString &Message) : std::runtime_error(Message.toStdString()) {}
};

QString Q(const std::string &Text)
{
    return QString::fromStdString(Text);
}

QString Quoted(const QString &Text)
{
    return u'"' + Text + u'"';
}

// Without this check a misspelt key, say "exsits" for "exists", would switch a test off and the
// case would still pass.
void CheckKeys(const json &Object, std::initializer_list<const char *> Allowed, const QString &Where)
{
    if (!Object.is_object())
        throw ECaseError(Where + QStringLiteral(" is not an object"));
    for (auto it = Object.begin(); it != Object.end(); ++it) {
        bool known = false;
        for (const char *key : Allowed)
            known = known || it.key() == key;
        if (!known)
            throw ECaseError(QStringLiteral("unknown key %1 in %2").arg(Quoted(Q(it.key())), Where));
    }
}

// Only an absent key gives Default. A key that is there with another type, null included, is an
// error, so a wrong value is not mistaken for a missing one.
QString GetString(const json &Object, const char *Key, const QString &Where, const QString &Default = {})
{
    const auto it = Object.find(Key);
    if (it == Object.end())
        return Default;
    if (!it->is_string())
        throw ECaseError(QStringLiteral("%1 of %2 is not a text").arg(Quoted(QString::fromLatin1(Key)), Where));
    return Q(it->get<std::string>());
}

// Returns a reference into Object, so Object must live as long as the result is used. The fallback
// is static for the same reason: a local empty list would be gone on return.
const json &GetArray(const json &Object, const char *Key)
{
    static const json empty = json::array();
    const auto it = Object.find(Key);
    if (it == Object.end())
        return empty;
    if (!it->is_array())
        throw ECaseError(QStringLiteral("%1 is not a list").arg(Quoted(QString::fromLatin1(Key))));
    return *it;
}

// A path of the case: relative, inside its base, without "." or "..".
QString SafeRelative(const QString &Path, const QString &Where)
{
    QString p = Path;
    // A tree entry may end in "/" to mark a folder. The slash has to go before the split below,
    // which would otherwise see an empty last part and refuse "sub/".
    while (p.endsWith(u'/'))
        p.chop(1);
    if (p.isEmpty() || p.startsWith(u'/'))
        throw ECaseError(QStringLiteral("%1: path %2 must be relative and not empty").arg(Where, Quoted(Path)));
    // An empty part comes from a doubled slash: "a//b" splits into "a", "" and "b" and is refused.
    for (const QString &part : p.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            throw ECaseError(QStringLiteral("%1: path %2 must stay inside its folder").arg(Where, Quoted(Path)));
    return p;
}

json ReadJsonFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ECaseError(QStringLiteral("cannot open %1: %2").arg(FileName, f.errorString()));
    // Asks for one byte more than allowed, so a file of exactly 16 MiB passes and a larger one is
    // noticed without being read whole.
    const QByteArray data = f.read(MaxCaseFileBytes + 1);
    if (data.size() > MaxCaseFileBytes)
        throw ECaseError(QStringLiteral("%1 is larger than 16 MiB").arg(FileName));
    try {
        return json::parse(data.constBegin(), data.constEnd());
    } catch (const std::exception &e) {
        throw ECaseError(QStringLiteral("%1 is not valid JSON: %2").arg(FileName, QString::fromUtf8(e.what())));
    }
}

void WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile f(Path);
    // NewOnly makes the open fail when the file exists, so a tree that lists the same file twice
    // is reported instead of the second entry replacing the first.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(Data) != Data.size())
        throw ECaseError(QStringLiteral("cannot write %1: %2").arg(Path, f.errorString()));
}

TDateTime ParseCaseDate(const QString &Text, const QString &Where)
{
    // The text carries no time zone and is taken as local time, which is what TDateTime holds. An
    // impossible date such as 2023-02-30 gives an invalid value and is refused.
    const QDateTime dt = QDateTime::fromString(Text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        throw ECaseError(QStringLiteral("%1: %2 is not a date \"yyyy-mm-dd hh:mm:ss\"").arg(Where, Quoted(Text)));
    return QDateTimeToDateTime(dt);
}

// One case: its checks append a line per failure.
class TCase
{
public:
    TCase(const QString &FileName) : FFileName(FileName), FCaseDir(QFileInfo(FileName).absolutePath())
    {
        // The case is named after its file less the ten characters of ".case.json":
        // "pairs.case.json" becomes "pairs". The constructor does not test for the ending; main
        // passes only names that match it.
        FName = QFileInfo(FileName).fileName();
        FName.chop(int(qstrlen(".case.json")));
    }

    // Call once per object, since the lists of items, failures and times are added to and not
    // cleared first. Throws when the case cannot be carried out; Failures() and Times() then still
    // hold what was gathered up to that point.
    void Run();
    const QStringList &Failures() const { return FFailures; }
    // The phases reached, with their seconds, in order.
    const QList<QPair<const char *, double>> &Times() const { return FTimes; }
    const QString &Name() const { return FName; }

private:
    // Notes a mismatch and lets the checks go on, so one run can report several. ECaseError is for
    // a case that is itself wrong or cannot be set up, and ends it at once.
    void Fail(const QString &Item, const QString &Text) { FFailures.append(FName + QStringLiteral(": ") + Item + QStringLiteral(": ") + Text); }
    template <class T> void Compare(const QString &Item, const char *What, const T &Expected, const T &Actual);

    void ApplySettings(const json &Settings);
    void BuildTree(const json &Tree);
    void AddItems(const json &Items, bool FileMode);
    void LoadMethodSet(const json &Case);
    void CheckExpect(const json &Expect);
    void CheckAfter(const json &After);
    void CheckUndo(const json &Undo, const QString &UndoFile);
    QString RootPath(const QString &Relative) const { return FRoot + u'/' + Relative; }
    QString RelativeFolder(const QString &Folder) const;

    // FWork is the case's temporary folder and FRoot the "root" folder inside it that holds the
    // tree. The settings file, an inline method set and the undo folder go into FWork beside the
    // root, so they do not appear among the files under test. FCaseDir is where the case file
    // lies, the base for "copy" and "methodsetfile".
    QString FFileName, FCaseDir, FName, FRoot, FWork;
    QStringList FFailures;
    QList<QPair<const char *, double>> FTimes;
    // When the phase now running began; EndPhase moves it on.
    std::chrono::steady_clock::time_point FMark;
    void EndPhase(const char *Phase);
    TBatchList FList;
    TBatchMethodOwnerList FMethods;
    std::unique_ptr<TNameCollisionRule> FRule;
    TBatchMode FBatchMode = bmRename;
    QString FOutputFolder;
    bool FPairRename = false;
};

template <class T> void TCase::Compare(const QString &Item, const char *What, const T &Expected, const T &Actual)
{
    if (Expected == Actual)
        return;
    // The branch is chosen at compile time because Quoted takes only a QString and would not
    // compile for a number. Quotes make empty texts and blanks at the ends visible. The three
    // texts go into one arg call, which fills them in together, so a file name that contains "%3"
    // is printed as it is.
    if constexpr (std::is_same_v<T, QString>)
        Fail(Item, QStringLiteral("%1 expected %2, got %3").arg(QString::fromLatin1(What), Quoted(Expected), Quoted(Actual)));
    else
        Fail(Item, QStringLiteral("%1 expected %2, got %3").arg(QString::fromLatin1(What)).arg(Expected).arg(Actual));
}

void TCase::ApplySettings(const json &Settings)
{
    // Config() is shared by the cases of a run. Starting from the defaults keeps the settings of
    // one case out of the next, also when the next has no "settings" at all.
    Config().SetDefaults();
    if (Settings.is_null())
        return;
    if (!Settings.is_object())
        throw ECaseError(QStringLiteral("\"settings\" is not an object"));
    // The keys that Config() itself writes serve as the list of accepted names, so no second list
    // has to be kept here. "program" and "version" are refused whether or not they are among them.
    const json known = Config().ToJson(json::object());
    for (auto it = Settings.begin(); it != Settings.end(); ++it)
        if (!known.contains(it.key()) || it.key() == "program" || it.key() == "version")
            throw ECaseError(QStringLiteral("unknown settings key %1").arg(Quoted(Q(it.key()))));
    // The settings are written out and read back so that they pass through Config()'s own file
    // reader.
    const QString file = FWork + QStringLiteral("/config.json");
    WriteFile(file, QByteArray::fromStdString(Settings.dump(2)));
    QString error;
    if (!Config().LoadFromFile(file, &error))
        throw ECaseError(QStringLiteral("settings not read: ") + error);
}

// Works in two passes: the first makes the files and folders in the order listed and collects the
// wanted times, the second sets those times. An entry that names no content becomes an empty file.
void TCase::BuildTree(const json &Tree)
{
    struct TTime
    {
        QString Path;
        TDateTime Modified;
    };
    QList<TTime> times;
    for (const json &entry : Tree) {
        CheckKeys(entry, {"path", "content", "size", "dir", "copy", "modified"}, QStringLiteral("a \"tree\" entry"));
        const QString written = GetString(entry, "path", QStringLiteral("a \"tree\" entry"));
        const QString relative = SafeRelative(written, QStringLiteral("tree"));
        const QString path = RootPath(relative);
        // The slash is looked for in the text as written, because SafeRelative has already taken
        // it off the other one.
        const bool isDir = entry.value("dir", false) || written.endsWith(u'/');
        // Counts the kinds of content given. An entry with "content" and "size" counts 2 and is
        // refused; a folder may have none.
        int sources = int(entry.contains("content")) + int(entry.contains("size")) + int(entry.contains("copy"));
        if (sources > 1 || (isDir && sources > 0))
            throw ECaseError(QStringLiteral("tree: %1 has more than one kind of content").arg(Quoted(written)));
        // Folders above the entry are made as needed, so a case can list "a/b/c.txt" without
        // entries for "a" and "a/b".
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (isDir) {
            if (!QDir().mkpath(path))
                throw ECaseError(QStringLiteral("cannot make folder %1").arg(path));
        } else if (entry.contains("copy")) {
            // The source is looked up beside the case file, not in the tree.
            const QString source = FCaseDir + u'/' + SafeRelative(GetString(entry, "copy", written), written);
            if (!QFile::copy(source, path))
                throw ECaseError(QStringLiteral("tree: cannot copy %1").arg(source));
            // QFile::copy carries the permissions over, so a read-only source would give a
            // read-only file in the tree. The owner's right to write is added back.
            QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::WriteOwner);
        } else if (entry.contains("size")) {
            // The type is tested first, as get on a text would throw the JSON library's own error
            // without naming the entry. The upper limit is tested before the data is allocated.
            if (!entry["size"].is_number_integer() || entry["size"].get<qint64>() < 0
                || entry["size"].get<qint64>() > MaxTreeFileBytes)
                throw ECaseError(QStringLiteral("tree: size of %1 must be 0 to 64 MiB").arg(Quoted(written)));
            QByteArray data(entry["size"].get<qint64>(), 'x');
            WriteFile(path, data);
        } else {
            WriteFile(path, GetString(entry, "content", written).toUtf8());
        }
        if (entry.contains("modified"))
            times.append({path, ParseCaseDate(GetString(entry, "modified", written), written)});
    }
    // Times last: making a file inside a folder changes the folder's time.
    for (const TTime &t : times) {
        const qint64 msecs = DateTimeToQDateTime(t.Modified).toMSecsSinceEpoch();
        struct timespec stamps[2];
        stamps[0].tv_sec = 0;
        // Leaves the access time as it is; tv_sec beside it is then ignored.
        stamps[0].tv_nsec = UTIME_OMIT;
        // Splits milliseconds into whole seconds and nanoseconds: 1500000000250 gives 1500000000
        // seconds and 250 * 1000000 = 250000000 nanoseconds.
        stamps[1].tv_sec = time_t(msecs / 1000);
        stamps[1].tv_nsec = long(msecs % 1000) * 1000000L;
        if (::utimensat(AT_FDCWD, QFile::encodeName(t.Path).constData(), stamps, AT_SYMLINK_NOFOLLOW) != 0)
            throw ECaseError(QStringLiteral("tree: cannot set the time of %1").arg(t.Path));
    }
}

// Needs the tree on disk, since each item must exist there. An entry is either a plain path, which
// is marked, or an object that can turn the mark off.
void TCase::AddItems(const json &Items, bool FileMode)
{
    for (const json &entry : Items) {
        QString written;
        bool marked = true;
        if (entry.is_string()) {
            written = Q(entry.get<std::string>());
        } else {
            CheckKeys(entry, {"path", "marked"}, QStringLiteral("an \"items\" entry"));
            written = GetString(entry, "path", QStringLiteral("an \"items\" entry"));
            if (entry.contains("marked")) {
                if (!entry["marked"].is_boolean())
                    throw ECaseError(QStringLiteral("items: \"marked\" of %1 is not true or false").arg(written));
                marked = entry["marked"].get<bool>();
            }
        }
        const QString path = RootPath(SafeRelative(written, QStringLiteral("items")));
        const QFileInfo info(path);
        // The comparison is true exactly when the kind is wrong: a folder while files are wanted
        // (true == true), or a file while folders are wanted (false == false).
        if (!info.exists() || info.isDir() == FileMode)
            throw ECaseError(QStringLiteral("items: %1 is no %2 of the tree")
                                 .arg(Quoted(written), FileMode ? QStringLiteral("file") : QStringLiteral("folder")));
        // The pointer owns the item until Add has accepted it. When Add throws, the item is freed
        // here; after success it is released, so that it is not freed while the list still holds
        // it.
        auto item = std::make_unique<TRenInfo>(path, FileMode);
        item->SetChecked(marked);
        try {
            FList.Add(item.get());
        } catch (const EAlreadyInListException &) {
            throw ECaseError(QStringLiteral("items: %1 is listed twice").arg(Quoted(written)));
        }
        TRenInfo *added = item.release();
        // Analysis comes after Add, so an item listed twice is turned down before any work is
        // spent on it.
        Analyze(*added);
    }
}

void TCase::LoadMethodSet(const json &Case)
{
    // The setting is the starting value, so a case without a method set keeps what its "settings"
    // asked for. The loader below gets the variable to fill in from the set.
    FPairRename = Config().RenamePairRename;
    QString file;
    if (Case.contains("methodset") && Case.contains("methodsetfile"))
        throw ECaseError(QStringLiteral("give \"methodset\" or \"methodsetfile\", not both"));
    if (Case.contains("methodset")) {
        const json &set = Case["methodset"];
        CheckKeys(set,
                  {"type", "program", "version", "batchmode", "outputfolder", "pairrename", "namecollision.rule",
                   "namecollision.separator", "namecollision.pattern", "methods"},
                  QStringLiteral("\"methodset\""));
        // An inline set is saved to a file first, so both forms go through the same reader.
        file = FWork + QStringLiteral("/methodset.qorv");
        WriteFile(file, QByteArray::fromStdString(set.dump(2)));
    } else if (Case.contains("methodsetfile")) {
        file = FCaseDir + u'/' + SafeRelative(GetString(Case, "methodsetfile", QStringLiteral("the case")),
                                              QStringLiteral("methodsetfile"));
    }
    // Without a set the method list stays empty, the collision rule null, the mode bmRename and
    // the output folder empty, and the batch runs with those.
    if (!file.isEmpty())
        TBatchMethodPersist::LoadFromFile(file, FMethods, FRule, FBatchMode, FOutputFolder, FPairRename);
    // The window applies the set's switch to the setting the runner reads.
    Config().RenamePairRename = FPairRename;
}

QString TCase::RelativeFolder(const QString &Folder) const
{
    const QString folder = QDir::cleanPath(Folder);
    const QString root = QDir::cleanPath(FRoot);
    // The root itself is given as an empty text, where relativeFilePath would answer ".". Both
    // paths are cleaned first, so a trailing slash does not spoil the comparison. A folder "sub"
    // in the root gives "sub"; one beside the root gives a path starting with "../".
    if (folder == root)
        return QString();
    return QDir(root).relativeFilePath(folder);
}

// Compares only the keys an entry names, so a case can state just what it is about. Reads the
// items as the run left them.
void TCase::CheckExpect(const json &Expect)
{
    for (const json &entry : Expect) {
        CheckKeys(entry, {"path", "newname", "newpath", "code", "meta"}, QStringLiteral("an \"expect\" entry"));
        const QString written = GetString(entry, "path", QStringLiteral("an \"expect\" entry"));
        const QString path = RootPath(SafeRelative(written, QStringLiteral("expect")));
        TRenInfo *item = nullptr;
        for (TRenInfo *candidate : FList.Items())
            if (candidate->Filename() == path)
                item = candidate;
        if (!item) {
            // An absent item is a failure and not an error, so the entries after it are still
            // checked.
            Fail(written, QStringLiteral("not in the item list"));
            continue;
        }
        if (entry.contains("newname"))
            Compare(written, "newname", GetString(entry, "newname", written), item->NewName());
        // The expected folder is written relative to the tree's root, with "" for the root itself.
        if (entry.contains("newpath"))
            Compare(written, "newpath", GetString(entry, "newpath", written), RelativeFolder(item->NewPath()));
        if (entry.contains("code")) {
            if (!entry["code"].is_number_integer())
                throw ECaseError(QStringLiteral("expect: \"code\" of %1 is not a number").arg(written));
            const int code = entry["code"].get<int>();
            // Not done through Compare, because a bare number says little: the line also shows the
            // item's error message, or its error text when the message is empty.
            if (code != item->ErrorCode())
                Fail(written, QStringLiteral("code expected %1, got %2 %3")
                                  .arg(code)
                                  .arg(item->ErrorCode())
                                  .arg(Quoted(item->ErrorMessage().isEmpty() ? item->ErrorText() : item->ErrorMessage())));
        }
        if (entry.contains("meta")) {
            const json &meta = entry["meta"];
            if (!meta.is_object())
                throw ECaseError(QStringLiteral("expect: \"meta\" of %1 is not an object").arg(written));
            for (auto it = meta.begin(); it != meta.end(); ++it) {
                if (!it->is_string())
                    throw ECaseError(QStringLiteral("expect: meta value %1 of %2 is not a text")
                                         .arg(Quoted(Q(it.key())), written));
                // The pointer from c_str() belongs to a temporary text that lives until the end of
                // this statement, long enough for Compare, which does not keep it.
                Compare(written, ("meta " + it.key()).c_str(), Q(it->get<std::string>()),
                        item->GetMetaValue(Q(it.key())));
            }
        }
    }
}

void TCase::CheckAfter(const json &After)
{
    CheckKeys(After, {"exists", "missing", "content"}, QStringLiteral("\"after\""));
    for (const json &p : GetArray(After, "exists")) {
        if (!p.is_string())
            throw ECaseError(QStringLiteral("after: \"exists\" holds a value that is not a text"));
        const QString written = Q(p.get<std::string>());
        const QFileInfo info(RootPath(SafeRelative(written, QStringLiteral("after"))));
        // exists() follows links and is false for a dangling one; the second test lets such a link
        // count as present.
        if (!info.exists() && !info.isSymLink())
            Fail(written, QStringLiteral("expected to exist, missing"));
    }
    for (const json &p : GetArray(After, "missing")) {
        if (!p.is_string())
            throw ECaseError(QStringLiteral("after: \"missing\" holds a value that is not a text"));
        const QString written = Q(p.get<std::string>());
        const QFileInfo info(RootPath(SafeRelative(written, QStringLiteral("after"))));
        // The reverse of the test above: a dangling link still takes up the name, so it does not
        // pass as missing.
        if (info.exists() || info.isSymLink())
            Fail(written, QStringLiteral("expected to be missing, exists"));
    }
    if (After.contains("content")) {
        const json &content = After["content"];
        if (!content.is_object())
            throw ECaseError(QStringLiteral("after: \"content\" is not an object"));
        for (auto it = content.begin(); it != content.end(); ++it) {
            const QString written = Q(it.key());
            if (!it->is_string())
                throw ECaseError(QStringLiteral("after: content of %1 is not a text").arg(written));
            QFile f(RootPath(SafeRelative(written, QStringLiteral("after"))));
            // A file that cannot be opened fails its own check, and the remaining ones go on.
            if (!f.open(QIODevice::ReadOnly)) {
                Fail(written, QStringLiteral("content expected %1, file missing").arg(Quoted(Q(it->get<std::string>()))));
                continue;
            }
            // The bytes are compared as UTF-8 text.
            Compare(written, "content", Q(it->get<std::string>()), QString::fromUtf8(f.read(MaxTreeFileBytes)));
        }
    }
}

void TCase::CheckUndo(const json &Undo, const QString &UndoFile)
{
    CheckKeys(Undo, {"records"}, QStringLiteral("\"undo\""));
    if (!Undo.contains("records"))
        return;
    if (!Undo["records"].is_number_integer())
        throw ECaseError(QStringLiteral("undo: \"records\" is not a number"));
    int records = 0;
    // When the runner names no undo file the count stays 0, so "records": 0 lets a case demand
    // that nothing was recorded.
    if (!UndoFile.isEmpty()) {
        TUndoList list;
        list.LoadFromFile(UndoFile);
        records = list.Count();
    }
    Compare(QStringLiteral("undo"), "records", Undo["records"].get<int>(), records);
}

// Books the time since the last mark and moves the mark, so phases follow each other without gaps.
// A phase cut short by an exception is not booked. The steady clock does not jump when the system
// time is set.
void TCase::EndPhase(const char *Phase)
{
    const auto now = std::chrono::steady_clock::now();
    FTimes.append({Phase, std::chrono::duration<double>(now - FMark).count()});
    FMark = now;
}

// The order matters: settings before the method set, which starts from one of them; the tree
// before the items, which must exist in it; the checks before the temporary folder is removed.
void TCase::Run()
{
    FMark = std::chrono::steady_clock::now();
    // Removes the folder in its destructor, so a case that throws halfway leaves no tree behind.
    QTemporaryDir work;
    if (!work.isValid())
        throw ECaseError(QStringLiteral("no temporary folder"));
    FWork = work.path();
    FRoot = FWork + QStringLiteral("/root");
    QDir().mkpath(FRoot);

    const json doc = ReadJsonFile(FFileName);
    CheckKeys(doc,
              {"name", "settings", "tree", "mode", "items", "methodset", "methodsetfile", "run", "expect", "after",
               "undo"},
              QStringLiteral("the case"));
    // Called only to refuse a "name" that is not a text; output uses the name taken from the file.
    GetString(doc, "name", QStringLiteral("the case"));

    const QString mode = GetString(doc, "mode", QStringLiteral("the case"), QStringLiteral("files"));
    // The choices are checked before anything is built, so a misspelt "mode" or "run" is not
    // quietly taken for the other choice.
    if (mode != u"files" && mode != u"folders")
        throw ECaseError(QStringLiteral("\"mode\" must be \"files\" or \"folders\", not %1").arg(Quoted(mode)));
    const QString run = GetString(doc, "run", QStringLiteral("the case"), QStringLiteral("test"));
    if (run != u"test" && run != u"real")
        throw ECaseError(QStringLiteral("\"run\" must be \"test\" or \"real\", not %1").arg(Quoted(run)));
    const bool fileMode = mode == u"files";

    ApplySettings(doc.contains("settings") ? doc["settings"] : json());
    EndPhase("json");
    BuildTree(GetArray(doc, "tree"));
    EndPhase("tree");
    AddItems(GetArray(doc, "items"), fileMode);
    LoadMethodSet(doc);

    TBatchMethodOutputFolder outputFolder;
    outputFolder.OutputFolder = FOutputFolder;
    TBatchRunner runner;
    runner.Items = &FList;
    // The runner gets plain pointers to the methods, which stay owned by FMethods. They, the rule
    // and the list are members, and the output folder method is a local made before the runner, so
    // all of them outlive it.
    for (const auto &method : FMethods)
        runner.Methods.append(method.get());
    runner.BatchMode = FBatchMode;
    runner.OutputFolderMethod = &outputFolder;
    runner.FileMode = fileMode;
    runner.CollisionRule = FRule.get();
    runner.UndoFolder = FWork + QStringLiteral("/undo");
    EndPhase("add");
    // The argument is true for a test run and false for a real one.
    runner.Run(run == u"test");
    EndPhase("run");

    CheckExpect(GetArray(doc, "expect"));
    if (doc.contains("after"))
        CheckAfter(doc["after"]);
    // The name of the undo file is read from the runner after Run.
    if (doc.contains("undo"))
        CheckUndo(doc["undo"], runner.UndoFileName);
    EndPhase("check");
    // Removed here rather than left to the destructor, so that the time it takes is booked as
    // "cleanup".
    work.remove();
    EndPhase("cleanup");
}

// A private HOME and XDG folders for the whole process.
bool UsePrivateHome(QTemporaryDir &Home)
{
    if (!Home.isValid())
        return false;
    const QString base = Home.path();
    const struct
    {
        const char *Name, *Folder;
    } vars[] = {{"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"}};
    // Must happen before other code reads these variables. A folder that cannot be made ends the
    // whole run, since cases would otherwise work with the user's own folders.
    for (const auto &v : vars) {
        const QString folder = base + u'/' + QString::fromLatin1(v.Folder);
        if (!QDir().mkpath(folder))
            return false;
        // Owner-only rights are what the XDG rules ask of the runtime folder; the others get the
        // same.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(v.Name, folder.toLocal8Bit());
    }
    return true;
}

int ReadUndo(const QString &Folder)
{
    if (!QFileInfo(Folder).isDir()) {
        std::fprintf(stderr, "casecheck: no folder %s\n", qPrintable(Folder));
        return 2;
    }
    TUndoJobList jobs;
    jobs.LoadFolder(Folder);
    qint64 pairs = 0;
    int status = 0;
    for (int j = 0; j < jobs.Count(); ++j) {
        TUndoList list;
        try {
            list.LoadFromFile(jobs.GetItem(j)->FileName);
        } catch (const std::exception &e) {
            // A record that cannot be read is reported and fixes the exit status at 2, but the
            // remaining ones are still printed. Its pairs are not counted.
            std::fprintf(stderr, "casecheck: %s\n", e.what());
            status = 2;
            continue;
        }
        for (int i = 0; i < list.Count(); ++i) {
            const TUndoItem *item = list.GetItem(i);
            std::printf("%s\t%s\n", item->OldFilename.toUtf8().constData(), item->NewFilename.toUtf8().constData());
        }
        pairs += list.Count();
    }
    std::printf("%lld pairs\n", static_cast<long long>(pairs));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // Reads a folder the caller names: no private home needed.
    if (argc == 3 && std::strcmp(argv[1], "--read-undo") == 0) {
        // The application object is needed here for its decoded argument list.
        QCoreApplication app(argc, argv);
        return ReadUndo(app.arguments().at(2));
    }
    // Needs all three arguments, so "casecheck --timing" alone takes "--timing" as the name of the
    // folder.
    const bool timing = argc == 3 && std::strcmp(argv[1], "--timing") == 0;
    // Declared before the application object and so destroyed after it: the private folders are
    // there for as long as the application is.
    QTemporaryDir home;
    if (!UsePrivateHome(home)) {
        std::fprintf(stderr, "casecheck: cannot make a temporary home folder\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // With the switch gone both forms leave the program name and DIR, and one size check serves
    // for both.
    if (timing)
        args.removeAt(1);
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: casecheck [--timing] DIR | casecheck --read-undo DIR\n");
        return 2;
    }
    const QDir dir(args.at(1));
    if (!dir.exists()) {
        std::fprintf(stderr, "casecheck: no folder %s\n", qPrintable(args.at(1)));
        return 2;
    }
    // Sorted by name, so cases run and report in the same order each time. Folders below DIR are
    // not searched.
    const QStringList files = dir.entryList({QStringLiteral("*.case.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "casecheck: no *.case.json in %s\n", qPrintable(args.at(1)));
        return 2;
    }

    // As the program does at start: ExifTool's formats are learnt once, and a
    // run loads the values of all its items when a tag first asks for one.
    try {
        TExifToolUtil().GetInfo();
    } catch (const std::exception &e) {
        // A failure is only reported: cases that use no ExifTool tags can still run.
        std::fprintf(stderr, "casecheck: %s\n", e.what());
    }
    // The handlers are set once, before the first case, and are not tied to a single runner.
    TBatchRunner::SetExifToolLoadHandler(&LoadExifToolRunList);
    // Place names as in the program; NIMBREL_SERVICE_URL names the service.
    TBatchRunner::SetGpsLookupHandler(&FetchGpsLocations);

    int passed = 0, failed = 0;
    for (const QString &file : files) {
        // A fresh object for each file, so items, methods and failures do not carry over.
        TCase c(dir.absoluteFilePath(file));
        QStringList failures;
        try {
            c.Run();
            failures = c.Failures();
        } catch (const std::exception &e) {
            // Mismatches found before the exception are kept, and the error is added as the last
            // line. That line also makes the list non-empty, so the case counts as failed.
            failures = c.Failures();
            failures.append(c.Name() + QStringLiteral(": error: ") + QString::fromUtf8(e.what()));
        }
        for (const QString &line : failures)
            std::printf("%s\n", qPrintable(line));
        if (timing)
            for (const auto &phase : c.Times())
                std::printf("time %s %s %.6f\n", qPrintable(c.Name()), phase.first, phase.second);
        // A case counts once however many lines it printed: ten cases, one of them with three
        // failing checks, end as "9 passed, 1 failed".
        if (failures.isEmpty())
            ++passed;
        else
            ++failed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
