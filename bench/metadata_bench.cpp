// Metadata reading speed: camera-like JPEGs (EXIF with GPS and a maker
// note, made once with ImageMagick and ExifTool) read through the reader
// factory, against one exiv2 run and one ExifTool run over the same files.
// Files per second is the figure to watch; the exiv2 and ExifTool rows carry
// the ratio to ours in their label.
//
//   NIMBREL_BENCH_FILES=1000 build/bench/bench_metadata
//
// exiv2 is optional (apt-get install -y exiv2); its row reports an error
// without it.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "metadata/metafilefactory.h"

namespace {

int FileCount()
{
    const int n = std::atoi(qgetenv("NIMBREL_BENCH_FILES").constData());
    return n > 0 ? n : 1000;
}

bool Run(const QString &program, const QStringList &args, int timeoutMs = 600000)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit;
}

struct Corpus {
    QTemporaryDir dir;
    QStringList files;
    QString error;
};

const Corpus &Files()
{
    static int argc = 1;
    static char name[] = "bench_metadata";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    static Corpus corpus = [] {
        Corpus c;
        const QString seed = c.dir.filePath("seed.jpg");
        const QString note = c.dir.filePath("note.bin");
        QFile f(note);
        if (f.open(QIODevice::WriteOnly)) {
            // A Nikon maker note: header, big-endian TIFF header, one entry.
            f.write(QByteArray("Nikon\0\x02\x10\0\0MM\0\x2a\0\0\0\x08\0\x01\0\xa7\0\x04\0\0\0\x01\0\0\x30\x39\0\0\0\0",
                               32));
            f.close();
        }
        if (!Run("convert", {"-size", "64x48", "gradient:red-blue", seed})
            || !Run("exiftool", {"-q", "-overwrite_original", "-Make=NIKON CORPORATION", "-Model=NIKON D750",
                                 "-DateTimeOriginal=2023:07:14 10:20:30", "-GPSLatitude=48 51 29.88",
                                 "-GPSLatitudeRef=N", "-GPSLongitude=2 17 40.2", "-GPSLongitudeRef=E",
                                 "-EXIF:Flash#=25", "-Orientation#=6", "-ExposureTime=1/250", "-FNumber=5.6",
                                 "-ISO=400", "-MakerNotes<=" + note, seed})) {
            c.error = "convert or exiftool failed";
            return c;
        }
        QFile in(seed);
        if (!in.open(QIODevice::ReadOnly)) {
            c.error = "no seed file";
            return c;
        }
        const QByteArray bytes = in.readAll();
        const int n = FileCount();
        for (int i = 0; i < n; ++i) {
            const QString path = c.dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 6, 10, QChar(u'0')));
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
                c.error = "cannot write " + path;
                return c;
            }
            c.files << path;
        }
        return c;
    }();
    return corpus;
}

double g_ourRate = 0;  // files per second of the factory read, for the ratios

void SetRate(benchmark::State &state, qsizetype files)
{
    state.counters["files_per_second"] =
        benchmark::Counter(double(files) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FactoryRead(benchmark::State &state)
{
    const Corpus &c = Files();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toUtf8().constData());
        return;
    }
    MetaFileFactoryInit();
    qsizetype dated = 0;
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        for (const QString &path : c.files) {
            std::unique_ptr<TMetaData> reader = TMetaFileFactory::CreateReader(path);
            reader->LoadFromFile(path);
            dated += reader->GetValue(QStringLiteral("DateTimeOriginal")).isEmpty() ? 0 : 1;
        }
        ns += timer.nsecsElapsed();
    }
    benchmark::DoNotOptimize(dated);
    if (ns > 0)
        g_ourRate = double(c.files.size()) * double(state.iterations()) * 1e9 / double(ns);
    SetRate(state, c.files.size());
    state.SetLabel(QStringLiteral("%1 of %2 files dated").arg(dated / std::max<qsizetype>(1, state.iterations()))
                       .arg(c.files.size()).toStdString());
}

// One outside program over all files per iteration; the label gives how
// many times faster the factory read is.
void RunTool(benchmark::State &state, const QString &program, const QStringList &options)
{
    const Corpus &c = Files();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toUtf8().constData());
        return;
    }
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        state.SkipWithError((program + " is not installed").toUtf8().constData());
        return;
    }
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        if (!Run(program, options + c.files)) {
            state.SkipWithError((program + " failed").toUtf8().constData());
            return;
        }
        ns += timer.nsecsElapsed();
    }
    SetRate(state, c.files.size());
    if (ns > 0 && g_ourRate > 0) {
        const double toolRate = double(c.files.size()) * double(state.iterations()) * 1e9 / double(ns);
        state.SetLabel(QStringLiteral("factory read is %1x faster").arg(g_ourRate / toolRate, 0, 'f', 1)
                           .toStdString());
    }
}

void BM_Exiv2(benchmark::State &state)
{
    RunTool(state, QStringLiteral("exiv2"), {"-q", "-pa"});
}

void BM_ExifTool(benchmark::State &state)
{
    // As the ExifTool bridge reads: one process, all files.
    RunTool(state, QStringLiteral("exiftool"), {"-args", "-fast", "--UserComment", "-q", "-q"});
}

} // namespace

BENCHMARK(BM_FactoryRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Exiv2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ExifTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
