// libFuzzer target: every reader the factory knows reads the input through a
// memory view. A reader may reject the input with an exception derived from
// std::exception (the item analysis catches those); anything else that
// escapes, and every sanitizer report, is a finding.
//
//   ./build.sh fuzz
//   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
//     build-fuzz/fuzz/readers_fuzz -max_total_time=600 CORPUS_DIR

#include <QCoreApplication>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "metadata/ByteReader.h"
#include "metadata/exif.h"
#include "metadata/metafilefactory.h"

namespace {

// One extension per reader class: reading the same class twice adds nothing.
const std::vector<TMetaDataClass> &Readers()
{
    static const std::vector<TMetaDataClass> readers = [] {
        std::vector<TMetaDataClass> list;
        QSet<QString> seen;
        MetaFileFactoryInit();
        for (const QString &ext : TMetaFileFactory::Extensions()) {
            const TMetaFileFactoryEntry *entry = TMetaFileFactory::FindEntry(ext);
            if (!entry || !entry->ReaderClass || seen.contains(entry->ReaderName))
                continue;
            seen.insert(entry->ReaderName);
            list.push_back(entry->ReaderClass);
        }
        return list;
    }();
    return readers;
}

void ReadWith(TMetaData &reader, QByteArrayView bytes)
{
    TByteReader stream = TByteReader::FromView(bytes);
    try {
        reader.ReadFromStream(stream);
    } catch (const std::exception &) {
        // Rejected input; what was stored stays and must still be readable.
    }
    (void)reader.GetValue(QStringLiteral("Make"));
    (void)reader.GetValue(QStringLiteral("GPSLatitude"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Readers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (TMetaDataClass make : Readers()) {
        std::unique_ptr<TMetaData> reader = make();
        ReadWith(*reader, bytes);
    }
    // The EXIF reader also as the embedded-block reader, at any magic.
    TExif exif;
    exif.ExpectedMagic = 0x4F52;
    ReadWith(exif, bytes);
    return 0;
}
