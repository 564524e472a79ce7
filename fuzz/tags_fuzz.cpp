// libFuzzer target: the tag parser's normalising, validation and expansion
// of a pattern (the input as UTF-8) for one item on disk. A tag may reject
// its parameters with an exception derived from std::exception; anything
// else that escapes, a hang, and every sanitizer report, is a finding.
//
//   ./build.sh fuzz
//   build-fuzz/fuzz/tags_fuzz -max_total_time=600 -fork=2 -timeout=10 CORPUS_DIR

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "engine/RunContext.h"
#include "engine/uTagParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

namespace {

QTemporaryDir *Dir = nullptr;
std::unique_ptr<TRenInfo> Item;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Dir = new QTemporaryDir;
    const QString path = Dir->filePath(QStringLiteral("IMG_0001 photo.jpg"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("not really a picture\n");
    f.close();
    Item = std::make_unique<TRenInfo>(path, true);
    Item->SetFilesInDir(1);
    Item->SetSize(21);
    RunContext().StartTime = Now();
    RunContext().ItemCount = 1;
    TagParserInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;  // a pattern is a line the user types
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TTagParser &parser = TagParser();
    try {
        const QString normal = parser.Normalize(pattern);
        if (TTagParser::Validate(normal) == 100) {
            QString a = parser.Expand(normal, 0, *Item);
            QString b = parser.Expand(parser.Prepare(normal), 0, *Item);
            (void)a;
            (void)b;
        }
    } catch (const std::exception &) {
    }
    return 0;
}
