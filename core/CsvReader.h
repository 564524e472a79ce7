#pragma once

// Reading delimited text (CSV) files for the two CSV imports.
//
// Fields follow RFC 4180: a field that begins with the quote character is
// quoted; inside it delimiters and line breaks are text and a doubled quote
// stands for one quote. Only the delimiter splits (blanks belong to the
// fields), a delimiter at the end of a line gives an empty last field, and an
// empty line gives no row. CR, LF and CR LF all end a line.
//
// The file is untrusted input: its size, the fields of a row and the number
// of rows are capped, bytes that are not text of the chosen encoding give a
// clear error instead of replacement characters, and a quote that never
// closes ends the parse with an error (the scan is linear, so nothing hangs).
// On an error the rows read before the faulty line are kept.
//
// Debian has no maintained C++ CSV library that knows these settings and
// these limits, hence this small reader.

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TBatchList;

// The encodings of the import dialogs, in the order of their choice boxes
// ("UTF-8", "UTF-16", "ANSI", "ASCII"); the stored setting is the index.
enum class TCsvEncoding
{
    Utf8 = 0,
    Utf16LE = 1,  // little endian
    Ansi = 2,  // the 8-bit code page windows-1252
    Ascii = 3,
};

QStringList CsvEncodingNames();
// Any index outside 0..3 gives UTF-8.
TCsvEncoding CsvEncodingFromIndex(int Index);

// The most fields one row may have.
inline constexpr int CsvMaxFields = 2048;

struct TCsvLimits
{
    qint64 MaxFileBytes = 64LL * 1024 * 1024;
    int MaxFields = CsvMaxFields;
    qsizetype MaxRows = 1000000;
};

struct TCsvOptions
{
    QChar Delimiter = QLatin1Char(';');
    // A null QChar: no quoting, every character is text.
    QChar Quote = QLatin1Char('"');
    TCsvEncoding Encoding = TCsvEncoding::Utf8;
    TCsvLimits Limits;
};

struct TCsvResult
{
    QList<QStringList> Rows;
    // Empty when the whole text was read.
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};

// The text of the bytes in that encoding, its byte-order mark skipped. False
// and Error set when the bytes are not such text (or hold NUL characters).
bool DecodeCsvText(const QByteArray &Data, TCsvEncoding Encoding, QString &Text, QString &Error);
// Reads and decodes a regular file within the size cap. A missing file (or
// an empty name) gives empty text and True.
bool LoadCsvText(
    const QString &FileName, TCsvEncoding Encoding, const TCsvLimits &Limits, QString &Text, QString &Error);
// Splits decoded text into rows.
TCsvResult ParseCsv(const QString &Text, const TCsvOptions &Options);
// Reads, decodes and parses a regular file. A missing file gives no rows
// and no error (the dialogs then show an empty preview).
TCsvResult ReadCsvFile(const QString &FileName, const TCsvOptions &Options);

// The data import: row i becomes the CSV values of item i, first cell first.
// Rows beyond the last item are ignored; items beyond the last row keep
// what they had. Answers the number of items that got a row.
int AssignCsvValues(const QList<QStringList> &Rows, TBatchList &List);
