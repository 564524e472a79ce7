// EXIF dates of many camera-like JPEGs: what adding a photo costs when its
// EXIF date is needed (the item is built, analysed and its media date read),
// and the reader alone, against one exiv2 run that prints the same date of
// every file. One JPEG (ImageMagick, then ExifTool with the usual camera
// tags, a GPS position, a small maker note and an EXIF thumbnail) is copied
// to a folder on /dev/shm.
//
//   NIMBREL_BENCH_FILES=2000 build/bench/bench_exif
//
// Each side runs once untimed (page cache, tables), then three rounds; the
// ratio is exiv2's time over ours, the median of the three is the figure.

#include "core/ItemAnalysis.h"
#include "core/RenInfo.h"
#include "metadata/metafilefactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

int FileCount()
{
    const int n = std::atoi(qgetenv("NIMBREL_BENCH_FILES").constData());
    return n > 0 ? n : 2000;
}

bool Run(const QString &Program, const QStringList &Args, QByteArray *Out = nullptr)
{
    QProcess p;
    if (!Out)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(Program, Args);
    if (!p.waitForStarted(60000))
        return false;
    QByteArray all;
    // Read as it comes: a full pipe would stop the tool.
    while (!p.waitForFinished(50))
        if (Out)
            all += p.readAllStandardOutput();
    if (Out)
        *Out = all + p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ImageMagick's own program when it is there.
QString ConvertProgram()
{
    const QString Own = QStandardPaths::findExecutable(QStringLiteral("convert"), {QStringLiteral("/usr/bin")});
    return Own.isEmpty() ? QStringLiteral("convert") : Own;
}

struct TCorpus
{
    std::unique_ptr<QTemporaryDir> Dir;
    QStringList Files;
    qint64 FileSize = 0;
    QString Error;
};

TCorpus MakeCorpus(int Count)
{
    TCorpus C;
    const QString Base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/nimbrel-exif-XXXXXX")
                                                   : QDir::tempPath() + QStringLiteral("/nimbrel-exif-XXXXXX");
    C.Dir = std::make_unique<QTemporaryDir>(Base);
    if (!C.Dir->isValid()) {
        C.Error = QStringLiteral("no temporary folder");
        return C;
    }
    const QString Seed = C.Dir->filePath("seed.jpg");
    const QString Thumb = C.Dir->filePath("thumb.jpg");
    const QString Note = C.Dir->filePath("note.bin");
    QFile F(Note);
    if (F.open(QIODevice::WriteOnly)) {
        // A Nikon maker note: header, big-endian TIFF header, one entry.
        F.write(
            QByteArray("Nikon\0\x02\x10\0\0MM\0\x2a\0\0\0\x08\0\x01\0\xa7\0\x04\0\0\0\x01\0\0\x30\x39\0\0\0\0", 32));
        F.close();
    }
    const QString Convert = ConvertProgram();
    // Noise gives the image data the size of a real photo's (about 100 KB),
    // so what is read past the metadata shows.
    if (!Run(
            Convert, {"-size", "640x480", "xc:gray", "-attenuate", "0.5", "+noise", "Gaussian", "-quality", "90", Seed})
        || !Run(Convert, {"-size", "160x120", "plasma:fractal", "-quality", "75", Thumb})) {
        C.Error = QStringLiteral("convert failed");
        return C;
    }
    const QStringList Tags = {"-Make=NIKON CORPORATION", "-Model=NIKON D750", "-DateTimeOriginal=2023:07:14 10:20:30",
        "-CreateDate=2023:07:14 10:20:30", "-ModifyDate=2023:07:15 08:00:00", "-SubSecTimeOriginal=42",
        "-Software=Ver.1.10", "-Artist=Jane Doe", "-Copyright=Jane Doe",
        "-ImageDescription=                               ", "-XResolution=300", "-YResolution=300",
        "-ResolutionUnit=inches", "-YCbCrPositioning=Co-sited", "-ExposureTime=1/250", "-FNumber=5.6",
        "-ExposureProgram#=3", "-ISO=400", "-ExifVersion=0230", "-ShutterSpeedValue=1/250", "-ApertureValue=5.6",
        "-ExposureCompensation=0", "-MaxApertureValue=4.0", "-MeteringMode#=5", "-LightSource#=0", "-EXIF:Flash#=16",
        "-FocalLength=50", "-FocalLengthIn35mmFormat=50", "-ColorSpace#=1", "-ExifImageWidth=6016",
        "-ExifImageHeight=4016", "-SensingMethod#=2", "-WhiteBalance#=0", "-ExposureMode#=0", "-SceneCaptureType#=0",
        "-Contrast#=0", "-Saturation#=0", "-Sharpness#=0", "-SubjectDistanceRange#=0", "-LensModel=50.0 mm f/1.8",
        "-SerialNumber=6012345", "-Orientation#=1", "-GPSVersionID=2 3 0 0", "-GPSLatitude=48 51 29.88",
        "-GPSLatitudeRef=N", "-GPSLongitude=2 17 40.2", "-GPSLongitudeRef=E", "-GPSAltitude=35", "-GPSAltitudeRef#=0",
        "-GPSTimeStamp=08:20:30", "-GPSDateStamp=2023:07:14", "-MakerNotes<=" + Note, "-ThumbnailImage<=" + Thumb};
    if (!Run(QStringLiteral("exiftool"), QStringList {"-q", "-overwrite_original"} + Tags + QStringList {Seed})) {
        C.Error = QStringLiteral("exiftool failed");
        return C;
    }
    QFile In(Seed);
    if (!In.open(QIODevice::ReadOnly)) {
        C.Error = QStringLiteral("no seed file");
        return C;
    }
    const QByteArray Bytes = In.readAll();
    C.FileSize = Bytes.size();
    for (int I = 0; I < Count; ++I) {
        const QString Path = C.Dir->filePath(QStringLiteral("DSC_%1.jpg").arg(I, 6, 10, QChar(u'0')));
        QFile Out(Path);
        if (!Out.open(QIODevice::WriteOnly) || Out.write(Bytes) != Bytes.size()) {
            C.Error = QStringLiteral("cannot write ") + Path;
            return C;
        }
        C.Files << Path;
    }
    return C;
}

// Seconds of one pass, and how many files gave a date.
struct TPass
{
    double Seconds = 0;
    int Dated = 0;
};

TPass AddItems(const QStringList &Files)
{
    TPass P;
    QElapsedTimer T;
    T.start();
    for (const QString &Path : Files) {
        TRenInfo Item(Path, true);
        Analyze(Item);
        P.Dated += Item.MediaDate() != 0 ? 1 : 0;
    }
    P.Seconds = double(T.nsecsElapsed()) / 1e9;
    return P;
}

TPass ReaderAlone(const QStringList &Files)
{
    TPass P;
    const QString Key = QStringLiteral("DateTimeOriginal");
    QElapsedTimer T;
    T.start();
    for (const QString &Path : Files) {
        std::unique_ptr<TMetaData> Reader = TMetaFileFactory::CreateReader(Path);
        try {
            Reader->LoadFromFile(Path);
        } catch (...) {
        }
        P.Dated += Reader->GetDateValue(Key) != 0 ? 1 : 0;
    }
    P.Seconds = double(T.nsecsElapsed()) / 1e9;
    return P;
}

TPass Exiv2(const QStringList &Files)
{
    TPass P;
    QByteArray Out;
    QElapsedTimer T;
    T.start();
    if (!Run(QStringLiteral("exiv2"), QStringList {"-g", "Exif.Photo.DateTimeOriginal", "-Pv"} + Files, &Out)) {
        P.Seconds = -1;
        return P;
    }
    P.Seconds = double(T.nsecsElapsed()) / 1e9;
    P.Dated = int(Out.count("2023:07:14 10:20:30"));
    return P;
}

double Median(std::vector<double> V)
{
    std::sort(V.begin(), V.end());
    return V.empty() ? 0 : V[V.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication App(argc, argv);
    MetaFileFactoryInit();
    const int Count = FileCount();
    const TCorpus C = MakeCorpus(Count);
    if (!C.Error.isEmpty()) {
        std::printf("error: %s\n", qPrintable(C.Error));
        return 1;
    }
    std::printf("%d JPEGs of %lld bytes in %s\n", Count, static_cast<long long>(C.FileSize), qPrintable(C.Dir->path()));
    const bool HaveExiv2 = !QStandardPaths::findExecutable(QStringLiteral("exiv2")).isEmpty();
    if (!HaveExiv2)
        std::printf("skipped: exiv2 not installed (our times only)\n");

    // Untimed first runs: page cache, tables, the key registry.
    if (HaveExiv2)
        Exiv2(C.Files);
    AddItems(C.Files);
    ReaderAlone(C.Files);

    std::vector<double> AddRatios, ReadRatios, AddUs, ReadUs, ExivUs;
    for (int Round = 1; Round <= 3; ++Round) {
        const TPass E = HaveExiv2 ? Exiv2(C.Files) : TPass {};
        const TPass A = AddItems(C.Files);
        const TPass R = ReaderAlone(C.Files);
        AddUs.push_back(A.Seconds * 1e6 / Count);
        ReadUs.push_back(R.Seconds * 1e6 / Count);
        std::printf("round %d: add+analyse %.3f s (%.1f us/file, %d dated), reader alone %.3f s (%.1f us/file, %d "
                    "dated)",
            Round, A.Seconds, AddUs.back(), A.Dated, R.Seconds, ReadUs.back(), R.Dated);
        if (HaveExiv2 && E.Seconds > 0) {
            ExivUs.push_back(E.Seconds * 1e6 / Count);
            AddRatios.push_back(E.Seconds / A.Seconds);
            ReadRatios.push_back(E.Seconds / R.Seconds);
            std::printf(", exiv2 %.3f s (%.1f us/file, %d dated)", E.Seconds, ExivUs.back(), E.Dated);
        }
        std::printf("\n");
    }
    std::printf("median us/file: add+analyse %.1f, reader alone %.1f", Median(AddUs), Median(ReadUs));
    if (!ExivUs.empty())
        std::printf(", exiv2 %.1f", Median(ExivUs));
    std::printf("\n");
    if (!AddRatios.empty())
        std::printf("ratio exiv2/ours (median of 3): add+analyse %.2f, reader alone %.2f\n", Median(AddRatios),
            Median(ReadRatios));
    return 0;
}
