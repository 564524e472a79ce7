// libFuzzer target: the undo reader (record files and journals) from bytes.
// The first byte picks the reader; a rejected input raises an exception
// derived from std::exception. Anything else that escapes, and every
// sanitizer report, is a finding.
//
//   ./build.sh fuzz
//   build-fuzz/fuzz/undo_fuzz -max_total_time=600 -fork=2 CORPUS_DIR

#include "engine/Undo.h"

#include <QCoreApplication>
#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TUndoList list;
    try {
        if (data[0] & 1) {
            (void)TUndoList::ReadJournal(bytes, list);
        } else {
            list.LoadFromJson(TUndoList::ParseBytes(bytes, QStringLiteral("input")), QStringLiteral("input"));
        }
    } catch (const std::exception &) {
    }
    for (int i = 0; i < list.Count(); ++i)
        (void)TUndoList::IsSafePath(list.GetItem(i)->OldFilename);
    return 0;
}
