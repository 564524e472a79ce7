#pragma once

// Writers of the item list: a plain text list of full paths, a delimited
// (CSV) table of chosen columns, and a JSON array with one object per item.
//
// Columns reach the writers as TBatchListExportColumn: a caption and a text
// function per item. The grid's TColumn lives in the window library, which
// this library must not depend on, so the window wraps its columns (see
// the comment on TBatchListExportColumn).
//
// Every file is written through the checked atomic writer: a failed or interrupted export
// never leaves half a file, and the old file stays until the new one is
// complete. Errors raise ENimbrelException with a message.

#include <QChar>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json.hpp>

class TBatchList;
class TRenInfo;

// The text encodings of the TXT and CSV exports.
enum class TExportEncoding
{
    Utf8,        // "UTF-8": with the byte-order mark EF BB BF
    Utf8NoBom,   // "UTF-8 (no BOM)"
    Utf16LE,     // "UTF-16": little endian with the mark FF FE
    Ansi,        // "ANSI": the 8-bit code page windows-1252
    Ascii,       // "ASCII": 7 bits
};

// The stored names, in the order a choice box lists them.
QStringList ExportEncodingNames();
QString ExportEncodingName(TExportEncoding Encoding);
// Case-insensitive; also takes "UTF-16LE", "Unicode", "windows-1252",
// "US-ASCII". Any other name (also an empty one) gives Utf8.
TExportEncoding ExportEncodingFromName(const QString &Name);
// Text in that encoding, with its byte-order mark first when WithBom is set
// and the encoding has one. Characters the 8-bit encodings cannot hold
// become '?'.
QByteArray EncodeExportText(const QString &Text, TExportEncoding Encoding, bool WithBom);

// One column of an export. The window builds these from its TColumn set:
//     TBatchListExportColumn C;
//     C.Caption = Col->Caption();
//     C.AllMetaData = Col->Kind() == ckField && Col->Field().isEmpty();
//     C.GetText = [Copy = TColumn(*Col)](const TRenInfo &I) { return Copy.GetText(&I); };
struct TBatchListExportColumn
{
    QString Caption;
    // A metadata column without a field: stands for all metadata (CSV: one
    // field per known key; JSON: the "MetaData" object). GetText is then unused.
    bool AllMetaData = false;
    // The column's text for an item. May be empty for AllMetaData columns;
    // elsewhere an empty function gives empty texts.
    std::function<QString(const TRenInfo &)> GetText;
};
using TBatchListExportColumns = QList<TBatchListExportColumn>;

struct TBatchListExportTxtOptions
{
    TExportEncoding Encoding = TExportEncoding::Utf8;
};

struct TBatchListExportCsvOptions
{
    TBatchListExportColumns Columns;
    QChar Delimiter = QLatin1Char(';');
    // A null QChar means no quote character. Fields that would break the
    // table (delimiter, line break, '"') are then still quoted with '"'.
    QChar QuoteChar = QLatin1Char('"');
    bool QuoteAll = false;
    bool Header = true;
    TExportEncoding Encoding = TExportEncoding::Utf8;
};

struct TBatchListExportJsonOptions
{
    TBatchListExportColumns Columns;
    bool Compact = false;
    int Indentation = 2;   // spaces per level; below 0 counts as 0
};

// Each writes every item of the list in list order, marked or not, and
// replaces the file.
// TXT: one Filename per line, every line ending in CR LF.
void ExportTxt(const TBatchList &List, const QString &FileName, const TBatchListExportTxtOptions &Options);
// CSV: optional header line of captions, then one line per item; CR LF.
void ExportCsv(const TBatchList &List, const QString &FileName, const TBatchListExportCsvOptions &Options);
// JSON: an array of objects, UTF-8 without byte-order mark.
void ExportJson(const TBatchList &List, const QString &FileName, const TBatchListExportJsonOptions &Options);

// The pieces of the writers, for callers that need the text itself.
// One CSV field, quoted when QuoteAll is set or when it holds the delimiter,
// the quote character, or any character up to code 32; quotes inside doubled.
// Without a quote character (null) a field is quoted with '"' only when it
// holds the delimiter, '"', CR or LF.
QString CsvQuoteField(const QString &Field, QChar Delimiter, QChar QuoteChar, bool QuoteAll);
// The CSV lines without line ends (the header first when asked for).
QStringList ExportCsvLines(const TBatchList &List, const TBatchListExportCsvOptions &Options);
// The JSON array the JSON export writes.
nlohmann::ordered_json ExportJsonValue(const TBatchList &List, const TBatchListExportJsonOptions &Options);
// The "MetaData" object of one item: every key of its reader and, depth
// first, of the reader's children that is not present yet, under the keys'
// display names, sorted without regard to case. Null when it has no reader.
nlohmann::ordered_json ExportItemMetaData(const TRenInfo &Item);
