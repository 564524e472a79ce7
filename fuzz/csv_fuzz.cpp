// libFuzzer target: the CSV reader from bytes. The first byte picks the
// encoding, the delimiter and the quote character; the reader never raises,
// so anything that escapes, a hang, and every sanitizer report is a finding.
//
//   ./build.sh fuzz
//   build-fuzz/fuzz/csv_fuzz -max_total_time=600 -fork=2 CORPUS_DIR

#include "core/CsvReader.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char Delimiters[] = {';', ',', '\t', '"'};
    static const char Quotes[] = {'"', '\'', ';', 0};
    const std::uint8_t Pick = data[0];
    const QByteArray Bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TCsvOptions Options;
    Options.Encoding = CsvEncodingFromIndex(Pick & 3);
    Options.Delimiter = QLatin1Char(Delimiters[(Pick >> 2) & 3]);
    Options.Quote = Quotes[(Pick >> 4) & 3] ? QChar(QLatin1Char(Quotes[(Pick >> 4) & 3])) : QChar();
    Options.Limits.MaxFields = 64;
    Options.Limits.MaxRows = 1000;
    QString Text, Error;
    if (DecodeCsvText(Bytes, Options.Encoding, Text, Error))
        (void)ParseCsv(Text, Options);
    return 0;
}
