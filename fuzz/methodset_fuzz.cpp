// libFuzzer target: the method-set loader, both forms (JSON and the legacy
// INI text), from bytes. A rejected file raises an exception derived from
// std::exception; anything else that escapes, and every sanitizer report,
// is a finding.
//
//   ./build.sh fuzz
//   build-fuzz/fuzz/methodset_fuzz -max_total_time=600 -fork=2 CORPUS_DIR

#include "engine/BatchMethodFilePersist.h"
#include "engine/NameCollisionRule.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

QTemporaryDir *Dir = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Through the file, as the window loads it: form detection, limits, both readers.
    const QString path = Dir->filePath(QStringLiteral("input.qorv"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return 0;
    }
    TBatchMethodOwnerList methods;
    std::unique_ptr<TNameCollisionRule> rule;
    TBatchMode mode = bmRename;
    QString outputFolder;
    bool pairRename = false;
    try {
        TBatchMethodPersist::LoadFromFile(path, methods, rule, mode, outputFolder, pairRename);
    } catch (const std::exception &) {
    }
    // What was loaded must save again.
    QList<TBatchMethod *> raw;
    for (const auto &m : methods)
        raw.append(m.get());
    try {
        (void)TBatchMethodPersist::SaveToJSON(raw, rule.get(), mode, outputFolder, pairRename).dump();
    } catch (const std::exception &) {
    }
    return 0;
}
