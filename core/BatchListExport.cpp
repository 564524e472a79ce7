/*
 * Turns the items of a TBatchList into plain text, CSV or JSON and saves the result through an
 * atomic file. Text and CSV share one line writer, which has to be constructed, fed and then
 * committed; it encodes every line with EncodeExportText. JSON is built as one value in memory and
 * handed to SaveJSONToFile. Columns supply a caption and a text callback, while a column marked
 * AllMetaData expands instead: CSV asks the item for each known key, whereas JSON walks the item's
 * tree of metadata readers.
 */
#include "core/BatchListExport.h"

#include "core/BatchList.h"
#include "platform/AtomicFile.h"
#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "core/StuffText.h"
#include "metadata/metadata.h"
#include "platform/Exceptions.h"

#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QLatin1StringView LineEnd("\r\n");

struct TEncodingName
{
    TExportEncoding Encoding;
    const char *Name;
};

// The order of the rows is the order ExportEncodingNames returns. A new TExportEncoding value
// needs a row here, or ExportEncodingName answers "UTF-8" for it.
constexpr TEncodingName EncodingNames[] = {
    {TExportEncoding::Utf8, "UTF-8"},
    {TExportEncoding::Utf8NoBom, "UTF-8 (no BOM)"},
    {TExportEncoding::Utf16LE, "UTF-16"},
    {TExportEncoding::Ansi, "ANSI"},
    {TExportEncoding::Ascii, "ASCII"},
};

// Returns the exception instead of throwing it, so the catch blocks below can translate each
// EAtomicFileError into the one type that callers of the exports expect.
ENimbrelException WriteError(const QString &FileName, const QString &Detail)
{
    return ENimbrelException(QLatin1StringView("Cannot write file \"") + FileName + QLatin1StringView("\": ")
                             + Detail);
}

// windows-1252 through the converter. It marks characters it cannot hold
// with the control SUB (0x1A), which does not belong in a text file: those
// become '?' as the 8-bit code page writers of other systems do.
QByteArray EncodeAnsi(const QString &Text)
{
    QStringEncoder Encoder("windows-1252");
    if (!Encoder.isValid())
        throw ENimbrelException("The encoding windows-1252 is not available");
    QByteArray Out = Encoder.encode(Text);
    // A SUB byte is only a hint: it may stand for a lost character or be a real U+001A in the
    // text, so the source has to be consulted before anything is replaced.
    if (!Out.contains('\x1a'))
        return Out;

    // A single-byte code page writes one byte per character.
    const QList<uint> CodePoints = Text.toUcs4();
    if (Out.size() == CodePoints.size()) {
        for (qsizetype I = 0; I < Out.size(); ++I)
            if (Out.at(I) == '\x1a' && CodePoints.at(I) != 0x1A)
                Out[I] = '?';
        return Out;
    }
    // The sizes differ, so bytes and characters can no longer be paired by position. Each code
    // point is encoded alone, with a fresh encoder so that no state carries over, and gives
    // exactly one byte.
    QByteArray Slow;
    Slow.reserve(CodePoints.size());
    for (uint Cp : CodePoints) {
        QStringEncoder One("windows-1252");
        const char32_t C32 = Cp;
        const QByteArray B = One.encode(QString::fromUcs4(&C32, 1));
        Slow.append(B.size() == 1 && (B.at(0) != '\x1a' || Cp == 0x1A) ? B.at(0) : '?');
    }
    return Slow;
}

// Writes lines one by one, so a long list is never held twice in memory.
class TTextFileWriter
{
public:
    // Encoding an empty text with WithBom set yields just the byte-order mark, which therefore
    // comes before any line. For encodings without a mark the array is empty and Write skips it.
    TTextFileWriter(const QString &FileName, TExportEncoding Encoding)
        : FFile(FileName), FFileName(FileName), FEncoding(Encoding)
    {
        try {
            FFile.Open();
        } catch (const EAtomicFileError &E) {
            throw WriteError(FFileName, E.Message());
        }
        Write(EncodeExportText(QString(), FEncoding, true));
    }

    // WithBom is false because the constructor has already written the mark; setting it here would
    // repeat the mark in front of every line.
    void WriteLine(const QString &Line)
    {
        Write(EncodeExportText(Line + LineEnd, FEncoding, false));
    }

    // Must follow the last WriteLine. The class has no destructor of its own that would finish the
    // file, so an export that throws earlier never gets to replace the old one.
    void Commit()
    {
        try {
            FFile.Commit();
        } catch (const EAtomicFileError &E) {
            throw WriteError(FFileName, E.Message());
        }
    }

private:
    void Write(const QByteArray &Data)
    {
        if (Data.isEmpty())
            return;
        try {
            FFile.Write(Data);
        } catch (const EAtomicFileError &E) {
            throw WriteError(FFileName, E.Message());
        }
    }

    TAtomicFile FFile;
    QString FFileName;
    TExportEncoding FEncoding;
};

QString ColumnText(const TBatchListExportColumn &Column, const TRenInfo &Item)
{
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    return Column.GetText ? Column.GetText(Item) : QString();
}

bool AnyAllMetaData(const TBatchListExportColumns &Columns)
{
    return std::any_of(Columns.begin(), Columns.end(),
                       [](const TBatchListExportColumn &C) { return C.AllMetaData; });
}

// Own store first, then the children depth first; the first value of a key wins.
void CollectMetaData(const TMetaData &Reader, QSet<QString> &Seen, std::vector<std::pair<QString, QString>> &Out)
{
    for (const auto &[Key, Value] : Reader.Values) {
        if (Seen.contains(Key))
            continue;
        Seen.insert(Key);
        Out.emplace_back(Key, Value);
    }
    // Seen is shared by the whole recursion, so a parent hides its children's values and an
    // earlier child those of a later one. A parent with Title=A and a child with Title=B and
    // Author=C give Title=A and Author=C.
    for (const auto &Child : Reader.Children)
        CollectMetaData(*Child, Seen, Out);
}

} // namespace

QStringList ExportEncodingNames()
{
    QStringList Names;
    for (const TEncodingName &E : EncodingNames)
        Names << QString::fromLatin1(E.Name);
    return Names;
}

QString ExportEncodingName(TExportEncoding Encoding)
{
    for (const TEncodingName &E : EncodingNames)
        if (E.Encoding == Encoding)
            return QString::fromLatin1(E.Name);
    return QStringLiteral("UTF-8");
}

// The display names are tried before the aliases, after trimming. " cp1252 " matches no display
// name and is then found among the aliases as Ansi. An unknown name raises no error, so a caller
// cannot tell it from a stored UTF-8.
TExportEncoding ExportEncodingFromName(const QString &Name)
{
    const QString N = Name.trimmed();
    for (const TEncodingName &E : EncodingNames)
        if (N.compare(QLatin1StringView(E.Name), Qt::CaseInsensitive) == 0)
            return E.Encoding;
    static const std::pair<const char *, TExportEncoding> Aliases[] = {
        {"UTF8", TExportEncoding::Utf8},
        {"UTF-16LE", TExportEncoding::Utf16LE},
        {"UTF-16 LE", TExportEncoding::Utf16LE},
        {"UTF-16 (little endian)", TExportEncoding::Utf16LE},
        {"Unicode", TExportEncoding::Utf16LE},
        {"windows-1252", TExportEncoding::Ansi},
        {"cp1252", TExportEncoding::Ansi},
        {"US-ASCII", TExportEncoding::Ascii},
    };
    for (const auto &[Alias, Encoding] : Aliases)
        if (N.compare(QLatin1StringView(Alias), Qt::CaseInsensitive) == 0)
            return Encoding;
    return TExportEncoding::Utf8;
}

QByteArray EncodeExportText(const QString &Text, TExportEncoding Encoding, bool WithBom)
{
    switch (Encoding) {
    case TExportEncoding::Utf8:
        return (WithBom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + Text.toUtf8();
    case TExportEncoding::Utf8NoBom:
        return Text.toUtf8();
    case TExportEncoding::Utf16LE: {
        QStringEncoder Encoder(QStringConverter::Utf16LE);
        // An encoder created without the WriteBom flag writes no mark itself, so it is put in
        // front by hand.
        return (WithBom ? QByteArray("\xFF\xFE") : QByteArray()) + QByteArray(Encoder.encode(Text));
    }
    case TExportEncoding::Ansi:
        return EncodeAnsi(Text);
    case TExportEncoding::Ascii:
        return EncodeAscii(Text);
    }
    // Every enumerator returns inside the switch; this line only serves a value cast from outside
    // the enum.
    return Text.toUtf8();
}

// With ';' and '"', the field 5" x holds both a quote and a space, so it becomes "5"" x". A field
// that needs no quoting is returned unchanged.
QString CsvQuoteField(const QString &Field, QChar Delimiter, QChar QuoteChar, bool QuoteAll)
{
    bool Needs = false;
    // QuoteAll has no effect in this branch; only the content of the field decides.
    if (QuoteChar.isNull()) {
        // Without a quote character a field that would split the row or the
        // table still gets the standard double quote: a bare delimiter or
        // line break would shift or cut the user's data.
        QuoteChar = QLatin1Char('"');
        for (QChar C : Field)
            if (C == Delimiter || C == QuoteChar || C.unicode() == '\r' || C.unicode() == '\n') {
                Needs = true;
                break;
            }
    } else {
        Needs = QuoteAll;
        // The loop ends at the first character that calls for quotes and is skipped altogether
        // under QuoteAll. An empty field therefore stays bare unless QuoteAll is set.
        for (qsizetype I = 0; I < Field.size() && !Needs; ++I) {
            const QChar C = Field.at(I);
            // The limit of 32 covers CR, LF, tab and the space, so New York is quoted even though
            // it would not break the row.
            Needs = C == Delimiter || C == QuoteChar || C.unicode() <= 32;
        }
    }
    if (!Needs)
        return Field;
    QString Out;
    Out.reserve(Field.size() + 2);
    Out += QuoteChar;
    for (QChar C : Field) {
        Out += C;
        if (C == QuoteChar)
            Out += C;
    }
    Out += QuoteChar;
    return Out;
}

QStringList ExportCsvLines(const TBatchList &List, const TBatchListExportCsvOptions &Options)
{
    // Fetched once and used for the header and for every row, so that headings and values line up.
    // The lookup is skipped when no column asks for all metadata.
    const QStringList MetaKeyNames = AnyAllMetaData(Options.Columns) ? GetKnownMetaKeys() : QStringList();
    // The same fallback as in CsvQuoteField: without a quote character the double quote is used.
    const QChar EmptyQuote = Options.QuoteChar.isNull() ? QChar(QLatin1Char('"')) : Options.QuoteChar;

    auto JoinFields = [&](const QStringList &Fields) {
        // A lone empty field would make a blank line, which readers skip.
        if (Fields.size() == 1 && Fields.first().isEmpty())
            return QString(2, EmptyQuote);
        QString Line;
        for (qsizetype I = 0; I < Fields.size(); ++I) {
            // The delimiter goes before every field except the first, so empty fields keep their
            // place: a, an empty text and c give a;;c.
            if (I > 0)
                Line += Options.Delimiter;
            Line += CsvQuoteField(Fields.at(I), Options.Delimiter, Options.QuoteChar, Options.QuoteAll);
        }
        return Line;
    };

    QStringList Lines;
    Lines.reserve(List.Count() + 1);
    if (Options.Header) {
        QStringList Fields;
        for (const TBatchListExportColumn &C : Options.Columns) {
            // The key names serve as headings here and the column's own Caption is not used. The
            // rows below must expand the column in the same way, or all later columns shift.
            if (C.AllMetaData)
                Fields += MetaKeyNames;
            else
                Fields << C.Caption;
        }
        Lines << JoinFields(Fields);
    }
    for (const TRenInfo *Item : List.Items()) {
        QStringList Fields;
        for (const TBatchListExportColumn &C : Options.Columns) {
            if (C.AllMetaData) {
                // Adds one field per key whatever the item holds, which keeps all rows equally
                // wide.
                for (const QString &Key : MetaKeyNames)
                    Fields << Item->GetMetaValue(Key);
            } else {
                Fields << ColumnText(C, *Item);
            }
        }
        Lines << JoinFields(Fields);
    }
    return Lines;
}

nlohmann::ordered_json ExportItemMetaData(const TRenInfo &Item)
{
    const TMetaData *Reader = Item.MetaData();
    // Becomes a JSON null, which ExportJsonValue takes as the sign to leave out "MetaData".
    if (!Reader)
        return nullptr;
    QSet<QString> Seen;
    std::vector<std::pair<QString, QString>> Pairs;
    CollectMetaData(*Reader, Seen, Pairs);

    const auto &Registry = MetaKeys();
    // Renaming comes after the duplicates are removed, since those are recognised by key and not
    // by display name. A key that is unregistered or has no name keeps its raw form.
    for (auto &[Key, Value] : Pairs) {
        const auto It = Registry.constFind(Key);
        if (It != Registry.constEnd() && !It->Name.isEmpty())
            Key = It->Name;
    }
    // An ordered_json keeps the order of insertion, so this sort fixes the order in the output.
    // Being stable, it leaves names that differ only in case in the order they were collected.
    std::stable_sort(Pairs.begin(), Pairs.end(), [](const auto &A, const auto &B) {
        return QString::compare(A.first, B.first, Qt::CaseInsensitive) < 0;
    });
    // Starting from an explicit object makes a reader without values give {} and not null.
    nlohmann::ordered_json Object = nlohmann::ordered_json::object();
    for (const auto &[Key, Value] : Pairs)
        Object[ToUtf8(Key)] = ToUtf8(Value);
    return Object;
}

nlohmann::ordered_json ExportJsonValue(const TBatchList &List, const TBatchListExportJsonOptions &Options)
{
    // An explicit array, so an empty list gives [] and not null.
    nlohmann::ordered_json Array = nlohmann::ordered_json::array();
    for (const TRenInfo *Item : List.Items()) {
        nlohmann::ordered_json Object = nlohmann::ordered_json::object();
        for (const TBatchListExportColumn &C : Options.Columns) {
            if (!C.AllMetaData) {
                // The caption is the member name, so two columns with the same caption end as one
                // member holding the later text.
                Object[ToUtf8(C.Caption)] = ToUtf8(ColumnText(C, *Item));
                continue;
            }
            nlohmann::ordered_json Meta = ExportItemMetaData(*Item);
            if (!Meta.is_null())
                Object["MetaData"] = std::move(Meta);
        }
        Array.push_back(std::move(Object));
    }
    return Array;
}

void ExportTxt(const TBatchList &List, const QString &FileName, const TBatchListExportTxtOptions &Options)
{
    // For an empty list the file holds at most the byte-order mark.
    TTextFileWriter Writer(FileName, Options.Encoding);
    for (const TRenInfo *Item : List.Items())
        Writer.WriteLine(Item->Filename());
    Writer.Commit();
}

void ExportCsv(const TBatchList &List, const QString &FileName, const TBatchListExportCsvOptions &Options)
{
    // The lines are built before the file is opened: a failing column leaves
    // the old file alone.
    const QStringList Lines = ExportCsvLines(List, Options);
    TTextFileWriter Writer(FileName, Options.Encoding);
    for (const QString &Line : Lines)
        Writer.WriteLine(Line);
    Writer.Commit();
}

void ExportJson(const TBatchList &List, const QString &FileName, const TBatchListExportJsonOptions &Options)
{
    // In nlohmann's dump, -1 means everything on one line, while 0 still breaks lines. Raising a
    // negative Indentation to 0 keeps it from being taken for the compact form.
    SaveJSONToFile(FileName, ExportJsonValue(List, Options), Options.Compact ? -1 : std::max(0, Options.Indentation));
}
