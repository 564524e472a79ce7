/*
 * Loads and saves method sets and forwards the factory calls to the method registry. LoadFromFile
 * reads the bytes under a size limit and lets IsIniData choose the path: INI text runs through
 * DecodeText and ParseIni in LoadFromIni, other data is parsed as JSON and goes to LoadFromJSON.
 * Both loaders append the methods to the caller's list first, then build the collision rule and
 * batch mode in local variables before assigning them. Saving builds the complete JSON object and
 * passes it to the file writer.
 */
#include "engine/BatchMethodFilePersist.h"
#include "platform/SafeRead.h"

#include "core/Stuff.h"
#include "engine/NameCollisionRule.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Files above this are no method sets of ours; never read them whole.
constexpr qint64 MaxMethodSetBytes = qint64(64) << 20;
// The nesting limit LoadFromFile hands to ParseJsonLimited.
constexpr int MaxJsonDepth = 512;

// Passes the three texts to a single arg call, which replaces all places in one pass. Chained
// calls would also replace a "%2" that happens to stand in the file name.
EMethodSetError FileError(const QString &What, const QString &FileName, const QString &Reason)
{
    return EMethodSetError(QStringLiteral("%1 \"%2\": %3").arg(What, FileName, Reason));
}

QByteArray ReadWholeFile(const QString &FileName)
{
    QFile f;
    QString why;
    if (!OpenRegularFile(f, FileName, &why))
        throw FileError(QStringLiteral("Cannot open method-set file"), FileName, why);
    // A sequential device such as a pipe has no meaningful total size, so it is left to the check
    // after the read.
    if (!f.isSequential() && f.size() > MaxMethodSetBytes)
        throw FileError(QStringLiteral("Method-set file too large"), FileName, QString::number(f.size()) + QStringLiteral(" bytes"));
    // Asks for one byte more than the limit: exactly 64 MiB still passes, while 67108865 bytes
    // show that the file is too large, even if it grew after the size check.
    QByteArray data = f.read(MaxMethodSetBytes + 1);
    if (data.size() > MaxMethodSetBytes)
        throw FileError(QStringLiteral("Method-set file too large"), FileName, QStringLiteral("more than 64 MiB"));
    // This form of read returns only the bytes, so a failure looks like short or empty data until
    // the error state is asked.
    if (f.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read method-set file"), FileName, f.errorString());
    return data;
}

// The text of a file by its byte-order mark: UTF-16 either way, UTF-8; a
// file without one is UTF-8 when it is valid UTF-8, else Windows-1252 (the
// previous version wrote ANSI files).
QString DecodeText(const QByteArray &Data)
{
    if (Data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(Data.mid(3));
    if (Data.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(Data.mid(2));
    }
    if (Data.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(Data.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The result must be stored as a QString before hasError is asked, because decode returns a
    // lazy object that does its work on conversion. A lone byte E9 before an ASCII letter, "é" in
    // Windows-1252, is invalid UTF-8 and leads to the fallback.
    const QString text = utf8.decode(Data);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    // Windows-1252 is not among Qt's built-in encodings and may be unavailable. Latin-1 accepts
    // every byte and differs from it only in the range 80 to 9F hexadecimal.
    if (ansi.isValid())
        return ansi.decode(Data);
    return QString::fromLatin1(Data);
}

QString RuleKeyOf(const TNameCollisionRule *Rule)
{
    TNameCollisionRuleManager manager;
    // A null rule takes the key of the manager's entry 0, so the order of the manager's entries
    // decides what is saved for it.
    return Rule ? manager.GetEntryByRule(Rule).Key : manager.GetEntry(0).Key;
}

// A new rule of Key with its separator and pattern.
std::unique_ptr<TNameCollisionRule> MakeRule(const QString &Key, const QString &Separator, const QString &Pattern)
{
    TNameCollisionRuleManager manager;
    std::unique_ptr<TNameCollisionRule> rule = manager.CreateRule(manager.GetEntryByKey(Key));
    rule->Separator = Separator;
    rule->Pattern = Pattern;
    return rule;
}

// One INI file: the raw lines of [methods] and the key=value pairs of the
// other sections (names without case, the first of a key wins).
struct TLegacyIni
{
    // Kept as raw lines, because a method's settings string has its own syntax and may contain '='
    // and ';'.
    QStringList MethodLines;
    QHash<QString, QHash<QString, QString>> Values;

    // ParseIni stores section and key names in lower case and the lookup does not fold, so callers
    // must pass lower-case names.
    bool Has(const char *Section, const char *Key) const
    {
        const auto s = Values.constFind(QString::fromLatin1(Section));
        return s != Values.constEnd() && s->contains(QString::fromLatin1(Key));
    }
    QString Get(const char *Section, const char *Key, const QString &Default) const
    {
        const auto s = Values.constFind(QString::fromLatin1(Section));
        if (s == Values.constEnd())
            return Default;
        // The default stands in only for a missing key; a key with nothing after its '=' gives an
        // empty text.
        return s->value(QString::fromLatin1(Key), Default);
    }
};

TLegacyIni ParseIni(const QString &Text)
{
    TLegacyIni ini;
    QString section;
    QString text = Text;
    // The pair is replaced before the lone '\r', otherwise one line end would become two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Tested before the section's own lines, so a bracketed line also ends [methods]. "[
        // Header ]" opens the section "header".
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            continue;
        }
        // Comes before the comment test, so a line in [methods] that starts with ';' is kept as a
        // method line.
        if (section == u"methods") {
            ini.MethodLines.append(line);
            continue;
        }
        if (trimmed.startsWith(u';'))
            continue;
        // Only the first '=' separates, so "pattern=a=b" gives the key "pattern" and the value
        // "a=b".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        QHash<QString, QString> &values = ini.Values[section];
        // The value is cut from the untrimmed line, so blanks around it survive: "separator= - "
        // keeps the blank on both sides of the dash.
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1));
    }
    return ini;
}

// The INI form's Boolean: a whole number other than 0, or "true"; 0 or
// "false"; anything else keeps the current value.
bool ReadIniBool(const QString &Text, bool Current)
{
    bool ok = false;
    const int n = Text.toInt(&ok);
    if (ok)
        return n != 0;
    if (Text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (Text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    return Current;
}

} // namespace

// --- the factory

TMethodClass TBatchMethodPersist::MethodClassById(const QString &MethodId)
{
    return MethodKindById(MethodId);
}

TMethodClass TBatchMethodPersist::FindMethodClass(const QString &Identifier)
{
    return FindMethodKind(Identifier);
}

void TBatchMethodPersist::RegisterMethodClass(const QString &MethodId, TBatchMethodCreator Creator)
{
    RegisterMethodKind(MethodId, std::move(Creator));
}

std::unique_ptr<TBatchMethod> TBatchMethodPersist::CreateMethod(const QString &Identifier)
{
    return CreateMethodOfKind(Identifier);
}

// --- reading

bool TBatchMethodPersist::IsIniData(const QByteArray &Head)
{
    // Ten bytes hold the longest byte-order mark handled here and the two characters needed, also
    // in UTF-16, where mark and characters take six.
    const QByteArray head = Head.left(10);
    if (head.size() < 2)
        return false;
    const QString text = DecodeText(head);
    // The bracket must be the very first character. A JSON list starting "[{" is not taken for
    // INI, since '{' is 123; it goes to the JSON path and is refused there for not being an
    // object.
    return text.size() >= 2 && text.at(0) == u'[' && text.at(1).unicode() >= 65 && text.at(1).unicode() <= 122;
}

void TBatchMethodPersist::LoadFromFile(const QString &FileName, TBatchMethodOwnerList &Methods,
                                       std::unique_ptr<TNameCollisionRule> &Rule, TBatchMode &BatchMode,
                                       QString &OutputFolder, bool &PairRename)
{
    const QByteArray data = ReadWholeFile(FileName);
    if (IsIniData(data)) {
        LoadFromIni(DecodeText(data), Methods, Rule, BatchMode, OutputFolder, PairRename);
        return;
    }
    nlohmann::ordered_json document;
    // A byte-order mark is not JSON; a file saved by an editor may carry one.
    const qsizetype skip = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // An empty or blank file is not parsed, as the parser would reject it. The document stays
    // null, which LoadFromJSON treats as an object without members.
    if (!data.mid(skip).trimmed().isEmpty()) {
        try {
            document = ParseJsonLimited(data.constBegin() + skip, data.constEnd(), MaxJsonDepth);
        } catch (const std::exception &e) {
            throw FileError(QStringLiteral("Invalid method-set file"), FileName, QString::fromUtf8(e.what()));
        }
    }
    // LoadFromJSON makes the same check but does not know the file name, so it is done here first
    // for the message.
    if (!document.is_null() && !document.is_object())
        throw FileError(QStringLiteral("Invalid method-set file"), FileName,
                        QStringLiteral("the top level is not an object"));
    LoadFromJSON(document, Methods, Rule, BatchMode, OutputFolder, PairRename);
}

void TBatchMethodPersist::LoadFromJSON(const nlohmann::ordered_json &Document, TBatchMethodOwnerList &Methods,
                                       std::unique_ptr<TNameCollisionRule> &Rule, TBatchMode &BatchMode,
                                       QString &OutputFolder, bool &PairRename)
{
    const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    if (!Document.is_null() && !Document.is_object())
        throw EMethodSetError(QStringLiteral("Invalid method set: the top level is not an object"));
    // A reference to one of the two objects, so the empty one has to live until the end of the
    // method.
    const nlohmann::ordered_json &doc = Document.is_object() ? Document : empty;

    // A missing or null list means no methods; another type that is not a list raises.
    if (const nlohmann::ordered_json *methods = JsonFind(doc, "methods"); methods && !methods->is_null()) {
        if (!methods->is_array())
            throw EMethodSetError(QStringLiteral("Invalid method set: \"methods\" is not a list"));
        for (const nlohmann::ordered_json &element : *methods) {
            std::unique_ptr<TBatchMethod> method = CreateMethod(JsonGetString(element, "methodname", QString()));
            TBatchMethod *raw = method.get();
            // Handed to the caller's list before its values are read, so the method is there even
            // when reading them throws. The raw pointer stays valid, because a growing vector
            // moves the owning pointers and not the methods.
            Methods.push_back(std::move(method));
            raw->LoadFromJSON(element);
            raw->KeepStoredMembers(element);
        }
    }

    // Everything else is read before anything is handed over, so a bad value leaves the caller's.
    std::unique_ptr<TNameCollisionRule> rule =
        MakeRule(JsonGetString(doc, "namecollision.rule", QStringLiteral("fail")),
                 JsonGetString(doc, "namecollision.separator", QStringLiteral("_")),
                 JsonGetString(doc, "namecollision.pattern", QString()));
    const QString mode = JsonGetString(doc, "batchmode", QString());
    // A missing or empty mode keeps the caller's. KeyToBatchMode may raise, so it has to run above
    // the first assignment to the caller's variables.
    const TBatchMode batchMode = mode.isEmpty() ? BatchMode : KeyToBatchMode(mode);
    Rule = std::move(rule);
    BatchMode = batchMode;
    OutputFolder = JsonGetString(doc, "outputfolder", OutputFolder);
    PairRename = JsonGetBool(doc, "pairrename", PairRename);
}

void TBatchMethodPersist::LoadFromIni(const QString &Text, TBatchMethodOwnerList &Methods,
                                      std::unique_ptr<TNameCollisionRule> &Rule, TBatchMode &BatchMode,
                                      QString &OutputFolder, bool &PairRename)
{
    const TLegacyIni ini = ParseIni(Text);
    for (const QString &line : ini.MethodLines) {
        QStringList values;
        // Decoded here only to find the kind: methodname:"TRenMethod_NewName"; yields the class
        // name for CreateMethod. LoadCommonLegacy gets the undecoded line.
        DecodeSettingsString(values, line);
        std::unique_ptr<TBatchMethod> method = CreateMethod(StringsValue(values, QStringLiteral("methodname")));
        TBatchMethod *raw = method.get();
        Methods.push_back(std::move(method));
        raw->LoadCommonLegacy(line);
    }

    std::unique_ptr<TNameCollisionRule> rule = MakeRule(ini.Get("namecollision", "rule", QStringLiteral("fail")),
                                                        ini.Get("namecollision", "separator", QStringLiteral("_")),
                                                        ini.Get("namecollision", "pattern", QString()));
    const QString mode = ini.Get("header", "batchmode", QString());
    const TBatchMode batchMode = mode.isEmpty() ? BatchMode : KeyToBatchMode(mode);
    Rule = std::move(rule);
    BatchMode = batchMode;
    // Asks for the key itself, so "outputfolder=" clears the folder while a missing key keeps the
    // caller's.
    if (ini.Has("header", "outputfolder"))
        OutputFolder = ini.Get("header", "outputfolder", OutputFolder);
    if (ini.Has("header", "pairrename"))
        PairRename = ReadIniBool(ini.Get("header", "pairrename", QString()), PairRename);
}

// --- writing

nlohmann::ordered_json TBatchMethodPersist::SaveToJSON(const QList<TBatchMethod *> &Methods,
                                                       const TNameCollisionRule *Rule, TBatchMode BatchMode,
                                                       const QString &OutputFolder, bool PairRename)
{
    const QString key = RuleKeyOf(Rule);
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["type"] = "preset";
    o["program"] = "Nimbrel 4.13";
    o["version"] = 4130000;
    // The fixed key, never the translated caption, so any language reads it back.
    o["batchmode"] = ToJsonText(BatchModeToKey(BatchMode).toLower());
    // Other modes leave the folder out, so loading such a set keeps the folder the caller already
    // has.
    if (BatchMode == bmMove || BatchMode == bmCopy)
        o["outputfolder"] = ToJsonText(OutputFolder);
    o["pairrename"] = PairRename;
    o["namecollision.rule"] = ToJsonText(key);
    // Only what the rule's key calls for is written: "fail" stores neither separator nor pattern,
    // "newname" stores both. On loading, a separator left out becomes "_" and a pattern left out
    // becomes empty.
    if (key != u"fail" && key != u"ignore")
        o["namecollision.separator"] = ToJsonText(Rule ? Rule->Separator : QStringLiteral("_"));
    if (key == u"append_pattern" || key == u"newname")
        o["namecollision.pattern"] = ToJsonText(Rule ? Rule->Pattern : QString());
    nlohmann::ordered_json methods = nlohmann::ordered_json::array();
    // Each pointer is used unchecked, so the list must not hold null.
    for (const TBatchMethod *method : Methods)
        methods.push_back(method->SaveToJSON());
    o["methods"] = std::move(methods);
    return o;
}

void TBatchMethodPersist::SaveToFile(const QString &FileName, const QList<TBatchMethod *> &Methods,
                                     const TNameCollisionRule *Rule, TBatchMode BatchMode,
                                     const QString &OutputFolder, bool PairRename)
{
    // The whole document is built before the writer is called, so an exception from a method's
    // SaveToJSON comes before the file is touched.
    SaveJSONToFile(FileName, SaveToJSON(Methods, Rule, BatchMode, OutputFolder, PairRename), 2);
}

void DecodeSettingsString(QStringList &Strings, const QString &Text)
{
    DecodeLegacySettings(Strings, Text);
}
