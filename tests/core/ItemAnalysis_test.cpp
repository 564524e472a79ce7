/*
 * Runs the analysis of files, photographs and folders end to end and compares the facts it stores
 * on an item with values known in advance. The input comes from three sources: pictures made with
 * ImageMagick and ExifTool, small files written on the spot, and metadata stores filled by hand
 * that go straight to the mapping functions. The photograph tests share one picture made before
 * the first of them and work on copies with fixed file times. The remaining tests cover the look
 * taken when a file is added, which the following analysis uses up, and the session that must give
 * the same answers as that look. Settings and the default locale are process-wide, so guards put
 * them back after a test changes them.
 */
#include "core/ItemAnalysis.h"

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "core/StuffSearch.h"
#include "core/uConfig.h"
#include "metadata/metadata.h"
#include "support/MetaFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

// Restores the settings the analysis reads.
struct ConfigGuard
{
    // The copies are taken when the guard is constructed, so it must exist before a test changes a
    // setting.
    TImageDateField DateField = Config().ImageDateField;
    bool Image = Config().ImageDontAnalyze, Video = Config().VideoDontAnalyze;
    bool Music = Config().MusicDontAnalyze, Document = Config().DocumentDontAnalyze;
    ~ConfigGuard()
    {
        // Runs on an early return too, so a failing ASSERT in the middle of a test cannot leave
        // its settings to the next one.
        Config().ImageDateField = DateField;
        Config().ImageDontAnalyze = Image;
        Config().VideoDontAnalyze = Video;
        Config().MusicDontAnalyze = Music;
        Config().DocumentDontAnalyze = Document;
    }
};

// Puts the process-wide default locale back at the end of the scope.
struct LocaleGuard
{
    // A default-constructed QLocale is the default locale of that moment, so the guard has to be
    // declared before the call to setDefault.
    QLocale Saved;
    ~LocaleGuard() { QLocale::setDefault(Saved); }
};

// Runs exiftool from the search path and waits for it. Error is written only on failure, and it
// can be empty then if the process printed nothing, so a caller that tests the text needs its own
// fallback.
bool RunExifTool(const QStringList &Args, QString *Error)
{
    const QString Exe = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (Exe.isEmpty()) {
        *Error = QStringLiteral("exiftool not found");
        return false;
    }
    QProcess P;
    P.start(Exe, Args);
    // waitForFinished also fails when the process did not start or ran longer than a minute. The
    // exit code means something only after a normal exit, so the exit status is tested first.
    if (!P.waitForFinished(60000) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0) {
        *Error = QString::fromLocal8Bit(P.readAllStandardError() + P.readAllStandardOutput());
        return false;
    }
    return true;
}

// Modification and access times as local times, to the millisecond.
bool SetFileTimes(const QString &Path, const QDateTime &Modified, const QDateTime &Accessed)
{
    // Splits milliseconds since 1970 into whole seconds and nanoseconds: a remainder of 250 ms
    // becomes 250000000 ns. The time must not lie before 1970, as the remainder would then be
    // negative and no valid nanosecond count.
    auto Spec = [](const QDateTime &T) {
        const qint64 Ms = T.toMSecsSinceEpoch();
        return timespec{time_t(Ms / 1000), long(Ms % 1000) * 1000000};
    };
    // utimensat expects the access time first and the modification time second, the reverse of
    // this function's parameters.
    const timespec Times[2] = {Spec(Accessed), Spec(Modified)};
    return ::utimensat(AT_FDCWD, QFile::encodeName(Path).constData(), Times, 0) == 0;
}

// Builds the expected value from local calendar parts, so the comparisons hold in whatever time
// zone the tests run.
TDateTime Local(int Y, int Mo, int D, int H, int Mi, int S, int Ms = 0)
{
    return EncodeDateTime(Y, Mo, D, H, Mi, S, Ms);
}

// Start and length of the first segment with that marker, walking the
// segments from the start of the JPEG; -1 when there is none.
qsizetype SegmentStart(const QByteArray &Jpeg, quint8 Marker, int &Length)
{
    // The first two bytes are the start-of-image marker, which has no length field, so the walk
    // begins behind them.
    qsizetype P = 2;
    while (P + 4 <= Jpeg.size() && quint8(Jpeg[P]) == 0xFF) {
        const quint8 M = quint8(Jpeg[P + 1]);
        // The length is stored high byte first: the bytes 01 2E give 302. It is set for each
        // segment passed, so after a result of -1 it belongs to the last one looked at, not to the
        // marker asked for.
        Length = (quint8(Jpeg[P + 2]) << 8) | quint8(Jpeg[P + 3]);
        if (M == Marker)
            return P;
        // After the start-of-scan marker comes compressed picture data, which is not built from
        // segments with a length and cannot be walked this way.
        if (M == 0xDA)
            break;
        // The length counts its own two bytes but not the two marker bytes. A segment at 2 with
        // length 16 is therefore followed by one at 20.
        P += 2 + Length;
    }
    return -1;
}

// The 250 ms make a conversion that drops milliseconds show up in the comparisons.
const QDateTime FixedModified(QDate(2020, 2, 29), QTime(13, 14, 15, 250));
// Lies in another year than the modification time, so swapped times are noticed. Where summer time
// is in use, the two dates also have different offsets from UTC, so each must be converted with
// its own.
const QDateTime FixedAccessed(QDate(2019, 7, 1), QTime(0, 0, 1));

} // namespace

// --- a camera-like photograph made with ImageMagick and ExifTool -------------

class ItemAnalysisPhoto : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. A failure is not reported here but kept in
    // FixtureError, which SetUp then checks before each test.
    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir();
        Photo = Dir->filePath(QStringLiteral("camera.jpg"));
        QString Error;
        // The second tool runs only if the first succeeded, as it edits the picture the first one
        // wrote. The positions are given as plain degrees with S and W as separate references, and
        // the original and digitized dates get different times and subseconds so that the tests
        // can tell which one was taken.
        if (!metafix::RunConvert({QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("xc:skyblue"),
                                  QStringLiteral("-density"), QStringLiteral("300"), QStringLiteral("-units"),
                                  QStringLiteral("PixelsPerInch")},
                                 Photo, &Error)
            || !RunExifTool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                             QStringLiteral("-EXIF:Make=Nimbrel Optics"), QStringLiteral("-EXIF:Model=NC-100"),
                             QStringLiteral("-EXIF:Artist=Ada Example"), QStringLiteral("-EXIF:Copyright=(c) Ada"),
                             QStringLiteral("-EXIF:ImageDescription=Harbour"), QStringLiteral("-EXIF:XResolution=300"),
                             QStringLiteral("-EXIF:YResolution=300"), QStringLiteral("-EXIF:ResolutionUnit=inches"),
                             QStringLiteral("-EXIF:Orientation#=1"), QStringLiteral("-EXIF:Flash#=25"),
                             QStringLiteral("-EXIF:DateTimeOriginal=2021:06:15 10:20:30"),
                             QStringLiteral("-EXIF:SubSecTimeOriginal=45"),
                             QStringLiteral("-EXIF:CreateDate=2021:06:15 10:25:00"),
                             QStringLiteral("-EXIF:SubSecTimeDigitized=67"),
                             QStringLiteral("-EXIF:ModifyDate=2022:01:02 03:04:05"),
                             QStringLiteral("-EXIF:GPSLatitude=48.8577"), QStringLiteral("-EXIF:GPSLatitudeRef=S"),
                             QStringLiteral("-EXIF:GPSLongitude=2.295"), QStringLiteral("-EXIF:GPSLongitudeRef=W"),
                             QStringLiteral("-EXIF:GPSAltitude=35.5"), QStringLiteral("-EXIF:GPSAltitudeRef#=0"),
                             QStringLiteral("-EXIF:GPSDateStamp=2021:06:15"),
                             QStringLiteral("-EXIF:GPSTimeStamp=08:20:29"), Photo},
                            &Error))
            FixtureError = Error.isEmpty() ? QStringLiteral("fixture tools failed") : Error;
    }
    // Deleting the QTemporaryDir also removes the folder with the photograph and all copies made
    // in it.
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a picture
        // that was not made.
        ASSERT_TRUE(FixtureError.isEmpty()) << FixtureError.toStdString();
        ClearItemCounters();
    }

    // A copy of the photograph under another name, cut to Length bytes
    // (whole when negative), with the fixed file times.
    QString Copy(const QString &Name, qsizetype Length = -1)
    {
        const QString Path = Dir->filePath(Name);
        QByteArray Bytes = metafix::ReadFileBytes(Photo);
        // A length beyond the end of the file leaves the bytes whole, as truncate never lengthens.
        if (Length >= 0)
            Bytes.truncate(Length);
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // path, hence EXPECT here.
        EXPECT_TRUE(metafix::WriteFileBytes(Path, Bytes));
        // Has to come after the write, which sets the modification time to the present.
        EXPECT_TRUE(SetFileTimes(Path, FixedModified, FixedAccessed));
        return Path;
    }

    // Static because the suite shares one photograph, while GoogleTest makes a new fixture object
    // for each test.
    static QTemporaryDir *Dir;
    static QString Photo;
    static QString FixtureError;
    // Being a member of the fixture object, it saves the settings before each test body and
    // restores them after it.
    ConfigGuard Settings;
};

QTemporaryDir *ItemAnalysisPhoto::Dir = nullptr;
QString ItemAnalysisPhoto::Photo;
QString ItemAnalysisPhoto::FixtureError;

// Follows one complete photograph through the analysis, from the file facts to the names under
// which the metadata can be asked for.
TEST_F(ItemAnalysisPhoto, FillsSizeResolutionGpsAndCommonKeys)
{
    const QString Path = Copy(QStringLiteral("full.jpg"));
    TRenInfo Item(Path, true);
    ASSERT_TRUE(Item.IsImage());
    Analyze(Item);

    EXPECT_EQ(Item.Size(), QFileInfo(Path).size());
    EXPECT_DOUBLE_EQ(Item.ModifiedDate(), Local(2020, 2, 29, 13, 14, 15, 250));
    EXPECT_EQ(Item.Width(), 64);
    EXPECT_EQ(Item.Height(), 48);
    EXPECT_EQ(Item.DPI(), 300);

    EXPECT_TRUE(Item.GpsExists());
    // The position was written as 48.8577 degrees: 0.8577 * 60 = 51.462 minutes, and 0.462 * 60 =
    // 27.72 seconds. The parts are kept without a sign, and the hemisphere is held in the
    // direction.
    EXPECT_DOUBLE_EQ(Item.GpsLatitudeDegrees(), 48);
    EXPECT_DOUBLE_EQ(Item.GpsLatitudeMinutes(), 51);
    EXPECT_NEAR(Item.GpsLatitudeSeconds(), 27.72, 0.01);
    EXPECT_EQ(Item.GpsLatitudeDirection(), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(Item.GpsLongitudeDegrees(), 2);
    // 2.295 degrees leave 0.295 * 60 = 17.7 minutes, and 0.7 * 60 = 42 seconds.
    EXPECT_DOUBLE_EQ(Item.GpsLongitudeMinutes(), 17);
    EXPECT_NEAR(Item.GpsLongitudeSeconds(), 42, 0.01);
    EXPECT_EQ(Item.GpsLongitudeDirection(), QStringLiteral("W"));
    EXPECT_DOUBLE_EQ(Item.GpsAltitude(), 35.5);
    // The texts carry the hemisphere as a sign, minus for S and W, and are filled up to four
    // decimals, so 2.295 west becomes -2.2950.
    EXPECT_EQ(Item.LatitudeStr(), QStringLiteral("-48.8577"));
    EXPECT_EQ(Item.LongitudeStr(), QStringLiteral("-2.2950"));

    // One name per fact for the details panel and the metadata tags.
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Width")), QStringLiteral("64"));
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Height")), QStringLiteral("48"));
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Author")), QStringLiteral("Ada Example"));
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Copyright")), QStringLiteral("(c) Ada"));
    // The fixture writes only an image description, which has to answer for both the subject and
    // the title.
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Subject")), QStringLiteral("Harbour"));
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Title")), QStringLiteral("Harbour"));
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Model")), QStringLiteral("NC-100"));
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("DateTaken")), QStringLiteral("2021:06:15 10:20:30"));
    EXPECT_EQ(Item.GetMetaValue(QStringLiteral("DateTakenSubSecond")), QStringLiteral("45"));
}

// Analyzes the same file once per date field. A field the file has no value for gives 0 rather
// than the date of another field.
TEST_F(ItemAnalysisPhoto, MediaDateFollowsTheDateFieldSetting)
{
    struct Case
    {
        TImageDateField Field;
        TDateTime Date;
        // The digits of the EXIF subsecond text as a number. The fixture writes them for the
        // original and the digitized date only, so the other fields expect 0.
        int Subsecond;
    };
    const Case Cases[] = {
        {idfDateTaken, Local(2021, 6, 15, 10, 20, 30), 45},
        {idfDateDigitized, Local(2021, 6, 15, 10, 25, 0), 67},     // EXIF DateTimeDigitized
        {idfDateTimeOriginal, Local(2021, 6, 15, 10, 20, 30), 45},
        {idfGpsDateTime, Local(2021, 6, 15, 8, 20, 29), 0},        // EXIF GPS date and time stamps
        {idfModifyDate, Local(2022, 1, 2, 3, 4, 5), 0},            // EXIF DateTime
        {idfDateCreated, 0, 0},                                    // IPTC and XMP only
        {idfCreateDate, 0, 0},                                     // XMP and ExifTool only
    };
    const QString Path = Copy(QStringLiteral("dates.jpg"));
    for (const Case &C : Cases) {
        SCOPED_TRACE(int(C.Field));
        // The setting must be in place before Analyze runs, and a new item per case keeps the date
        // of the case before from showing through.
        Config().ImageDateField = C.Field;
        TRenInfo Item(Path, true);
        Analyze(Item);
        EXPECT_DOUBLE_EQ(Item.MediaDate(), C.Date);
        EXPECT_EQ(Item.Subsecond(), C.Subsecond);
        // The named value keeps the original date whatever field is chosen, as the setting decides
        // only the media date.
        EXPECT_EQ(Item.GetMetaValue(QStringLiteral("DateTaken")), QStringLiteral("2021:06:15 10:20:30"));
    }
}

// With the image reader switched off, the size and times still come from the file system, while
// the picture facts keep their defaults: width 0, 72 DPI, no position and no date.
TEST_F(ItemAnalysisPhoto, DontAnalyzeSkipsTheReadButStillMaps)
{
    Config().ImageDontAnalyze = true;
    TRenInfo Item(Copy(QStringLiteral("skipped.jpg")), true);
    Analyze(Item);
    EXPECT_GT(Item.Size(), 0);
    EXPECT_DOUBLE_EQ(Item.ModifiedDate(), Local(2020, 2, 29, 13, 14, 15, 250));
    EXPECT_EQ(Item.Width(), 0);
    EXPECT_EQ(Item.DPI(), 72);
    EXPECT_FALSE(Item.GpsExists());
    EXPECT_DOUBLE_EQ(Item.MediaDate(), 0);
}

// Cuts the photograph at chosen places and checks that the facts stored before the cut are kept
// and those behind it stay at their defaults.
TEST_F(ItemAnalysisPhoto, TruncatedFileKeepsFileFactsAndWhatWasRead)
{
    const QByteArray Bytes = metafix::ReadFileBytes(Photo);
    int SofLength = 0, App1Length = 0;
    // 0xC0 is the marker of a baseline frame header, which holds the width and height. 0xE1 is
    // APP1, the segment that holds the EXIF block.
    const qsizetype Sof = SegmentStart(Bytes, 0xC0, SofLength);
    const qsizetype App1 = SegmentStart(Bytes, 0xE1, App1Length);
    // SegmentStart gives -1 for a missing marker, and the cut lengths computed from that would be
    // meaningless.
    ASSERT_GT(Sof, 0);
    ASSERT_GT(App1, 0);

    struct Case
    {
        const char *Name;
        qsizetype Length;
        bool ExifRead;     // the EXIF block was complete
        bool FrameRead;    // the frame header was complete
    };
    // Start + 2 + length is the first byte after a segment. The first case keeps three bytes more,
    // so the frame is complete but the next segment is not. The second cuts the EXIF block in
    // half, which also loses the frame header further on. The third keeps the start marker and a
    // single byte.
    const Case Cases[] = {
        {"cut_after_frame.jpg", Sof + 2 + SofLength + 3, true, true},
        {"cut_in_exif.jpg", App1 + 2 + App1Length / 2, false, false},
        {"cut_after_start.jpg", 3, false, false},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Path = Copy(QString::fromLatin1(C.Name), C.Length);
        TRenInfo Item(Path, true);
        Analyze(Item);
        EXPECT_EQ(Item.Size(), C.Length);
        EXPECT_DOUBLE_EQ(Item.ModifiedDate(), Local(2020, 2, 29, 13, 14, 15, 250));
        EXPECT_DOUBLE_EQ(Item.AccessedDate(), Local(2019, 7, 1, 0, 0, 1));
        // The new times start out equal to the file's own, even when the picture itself could be
        // read only in part.
        EXPECT_DOUBLE_EQ(Item.NewModifiedDate(), Item.ModifiedDate());
        EXPECT_EQ(Item.Width(), C.FrameRead ? 64 : 0);
        // No date field is set in this test, so it relies on the configured one being a field that
        // takes the original date.
        EXPECT_DOUBLE_EQ(Item.MediaDate(), C.ExifRead ? Local(2021, 6, 15, 10, 20, 30) : 0.0);
        EXPECT_EQ(Item.GpsExists(), C.ExifRead);
    }
}

// A folder is given the facts of the pictures' reader through its first file, along with the
// counts of what lies directly in it.
TEST_F(ItemAnalysisPhoto, FolderItemGetsCountsAndItsFirstFilesReader)
{
    const QString Album = Dir->filePath(QStringLiteral("album"));
    ASSERT_TRUE(QDir().mkpath(Album + QStringLiteral("/sub1")));
    ASSERT_TRUE(QDir().mkpath(Album + QStringLiteral("/sub2")));
    ASSERT_TRUE(QFile::copy(Photo, Album + QStringLiteral("/a.jpg")));
    // The hidden file must not be counted: a.jpg, b.txt and c.txt make the 3 expected below.
    for (const char *Name : {"b.txt", "c.txt", ".hidden"})
        ASSERT_TRUE(metafix::WriteFileBytes(Album + QLatin1Char('/') + QLatin1String(Name), "x"));

    // The second argument tells a file (true) from a folder (false).
    TRenInfo Folder(Album, false);
    Analyze(Folder);
    EXPECT_EQ(Folder.FilesInDir(), 3);
    EXPECT_EQ(Folder.DirsInDir(), 2);
    // A folder has no size of its own and reports -1, which keeps it apart from an empty file with
    // size 0.
    EXPECT_EQ(Folder.Size(), -1);
    EXPECT_GT(Folder.ModifiedDate(), 0);
    // Image type and width come from a.jpg, the first file of the album.
    EXPECT_TRUE(Folder.IsImage());
    EXPECT_EQ(Folder.Width(), 64);

    // A file counts the folder that holds it.
    TRenInfo File(Album + QStringLiteral("/b.txt"), true);
    Analyze(File);
    EXPECT_EQ(File.FilesInDir(), 3);
    EXPECT_EQ(File.DirsInDir(), 2);
    EXPECT_EQ(File.Size(), 1);
}

// --- sizes and positions as the files hold them --------------------------------

namespace {

// The file with an XMP segment put right after the JPEG start.
QByteArray WithXmpSegment(const QByteArray &Jpeg, const QByteArray &Properties)
{
    const QByteArray Packet = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                              "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                              "rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/'>"
        + Properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    // The XMP signature is 28 characters followed by a NUL byte that belongs to it. The explicit
    // size of 29 keeps that byte, which a plain C string conversion would drop.
    const QByteArray Body = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + Packet;
    // The stored length includes its own two bytes and is written high byte first: a body of 300
    // bytes gives 302, stored as 01 2E. The field has 16 bits, so the body must stay at or below
    // 65533 bytes.
    const int Length = int(Body.size()) + 2;
    QByteArray Segment("\xFF\xE1", 2);
    Segment += char(Length >> 8);
    Segment += char(Length & 0xFF);
    // The first two bytes are the start marker. The new segment goes between it and the rest, so
    // it precedes the EXIF segment already in the file.
    return Jpeg.left(2) + Segment + Body + Jpeg.mid(2);
}

} // namespace

// The width and height must be those of the stored picture, even where the EXIF or XMP dimensions
// are zero or tell of a larger original.
TEST(ItemAnalysisFromTools, SizeIsTheFrameTheFileHolds)
{
    QTemporaryDir Dir;
    struct Case
    {
        const char *Name, *Size;
        QStringList ExifToolArgs;
        int Width, Height;
        const char *PixelX;  // the EXIF value, still under its own key
    };
    const Case Cases[] = {
        // TIFF names the height ImageLength.
        {"plain.tif", "320x240", {}, 320, 240, ""},
        // Many tools write 0 for the EXIF pixel dimensions.
        {"zero.jpg", "64x48", {"-EXIF:ExifImageWidth=0", "-EXIF:ExifImageHeight=0"}, 64, 48, "0"},
        // A resized photo keeps the camera's size in EXIF and XMP.
        {"resized.jpg", "512x512",
         {"-EXIF:ExifImageWidth=3456", "-EXIF:ExifImageHeight=4608", "-XMP-exif:ExifImageWidth=3456",
          "-XMP-exif:ExifImageHeight=4608"},
         512, 512, "3456"},
        {"resized.tif", "100x80", {"-EXIF:ExifImageWidth=3456", "-EXIF:ExifImageHeight=4608"}, 100, 80, "3456"},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Path = Dir.filePath(QString::fromLatin1(C.Name));
        QString Error;
        ASSERT_TRUE(metafix::RunConvert({QStringLiteral("-size"), QString::fromLatin1(C.Size),
                                         QStringLiteral("xc:orange")},
                                        Path, &Error))
            << Error.toStdString();
        // A case without arguments is left as ImageMagick wrote it, so the plain TIFF never passes
        // through ExifTool.
        if (!C.ExifToolArgs.isEmpty())
            ASSERT_TRUE(RunExifTool(QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")}
                                        + C.ExifToolArgs + QStringList{Path},
                                    &Error))
                << Error.toStdString();
        TRenInfo Item(Path, true);
        ASSERT_TRUE(Item.IsImage());
        Analyze(Item);
        EXPECT_EQ(Item.Width(), C.Width);
        EXPECT_EQ(Item.Height(), C.Height);
        EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Width")), QString::number(C.Width));
        EXPECT_EQ(Item.GetMetaValue(QStringLiteral("Height")), QString::number(C.Height));
        // The EXIF value is not corrected but stays readable under its own key: the resized photo
        // gives 512 as its width and still 3456 here. An empty text stands for a key the file does
        // not have.
        EXPECT_EQ(Item.GetMetaValue(QStringLiteral("PixelXDimension")), QString::fromLatin1(C.PixelX));
    }
}

// An XMP value that can be read wins over the EXIF one, and one that is missing or unreadable
// leaves the EXIF value in place. The choice is made separately for the altitude and the position.
TEST(ItemAnalysisFromTools, XmpPositionInEditorFormsOrTheExifOne)
{
    LocaleGuard Guard;
    // Fixes the decimal point, so that the comma forms below are understood without help from the
    // locale of the machine.
    QLocale::setDefault(QLocale::c());
    QTemporaryDir Dir;
    const QString Source = Dir.filePath(QStringLiteral("gps.jpg"));
    QString Error;
    ASSERT_TRUE(metafix::RunConvert({QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:green")},
                                    Source, &Error));
    ASSERT_TRUE(RunExifTool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                             QStringLiteral("-EXIF:GPSLatitude=10.5"), QStringLiteral("-EXIF:GPSLatitudeRef=N"),
                             QStringLiteral("-EXIF:GPSLongitude=20.25"), QStringLiteral("-EXIF:GPSLongitudeRef=E"),
                             QStringLiteral("-EXIF:GPSAltitude=100"), Source},
                            &Error))
        << Error.toStdString();
    const QByteArray Jpeg = metafix::ReadFileBytes(Source);

    struct Case
    {
        const char *Name;
        QByteArray Xmp;
        double LatD, LatM, LatS, LonD, LonM, LonS, Alt;
    };
    // In 48,51.504N the fraction of the minutes gives the seconds: 0.504 * 60 = 30.24. In 2, 18,
    // 1,0441 the last comma is a decimal one, so the seconds are 1.0441. The rational 76711/1000
    // is 76.711. Where the position comes from EXIF, 10.5 and 20.25 degrees become 10 30 0 and 20
    // 15 0.
    const Case Cases[] = {
        {"editor forms",
         "<exif:GPSLatitude>48,51.504N</exif:GPSLatitude><exif:GPSLongitude>2, 18, 1,0441</exif:GPSLongitude>"
         "<exif:GPSAltitude>76,711</exif:GPSAltitude>",
         48, 51, 30.24, 2, 18, 1.0441, 76.711},
        {"rationals", "<exif:GPSAltitude>76711/1000</exif:GPSAltitude>", 10, 30, 0, 20, 15, 0, 76.711},
        {"unreadable", "<exif:GPSLongitude>somewhere</exif:GPSLongitude><exif:GPSAltitude>high</exif:GPSAltitude>",
         10, 30, 0, 20, 15, 0, 100},
        {"none", "", 10, 30, 0, 20, 15, 0, 100},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Path = Dir.filePath(QString::fromLatin1(C.Name) + QStringLiteral(".jpg"));
        // The case without XMP writes the source bytes unchanged and so shows the plain EXIF
        // result.
        ASSERT_TRUE(metafix::WriteFileBytes(Path, C.Xmp.isEmpty() ? Jpeg : WithXmpSegment(Jpeg, C.Xmp)));
        TRenInfo Item(Path, true);
        Analyze(Item);
        EXPECT_TRUE(Item.GpsExists());
        EXPECT_DOUBLE_EQ(Item.GpsLatitudeDegrees(), C.LatD);
        EXPECT_DOUBLE_EQ(Item.GpsLatitudeMinutes(), C.LatM);
        EXPECT_NEAR(Item.GpsLatitudeSeconds(), C.LatS, 1e-6);
        EXPECT_EQ(Item.GpsLatitudeDirection(), QStringLiteral("N"));
        EXPECT_DOUBLE_EQ(Item.GpsLongitudeDegrees(), C.LonD);
        EXPECT_DOUBLE_EQ(Item.GpsLongitudeMinutes(), C.LonM);
        EXPECT_NEAR(Item.GpsLongitudeSeconds(), C.LonS, 1e-6);
        EXPECT_EQ(Item.GpsLongitudeDirection(), QStringLiteral("E"));
        EXPECT_DOUBLE_EQ(Item.GpsAltitude(), C.Alt);
    }
}

// --- file facts without a photograph -----------------------------------------

TEST(ItemAnalysisFileFacts, TimesAreLocalAndNewTimesFollow)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(metafix::WriteFileBytes(Path, "hello"));
    // Set after the write, as writing the text would replace the modification time.
    ASSERT_TRUE(SetFileTimes(Path, FixedModified, FixedAccessed));
    TRenInfo Item(Path, true);
    Analyze(Item);
    EXPECT_EQ(Item.Size(), 5);
    EXPECT_DOUBLE_EQ(Item.ModifiedDate(), Local(2020, 2, 29, 13, 14, 15, 250));
    EXPECT_DOUBLE_EQ(Item.AccessedDate(), Local(2019, 7, 1, 0, 0, 1));
    EXPECT_DOUBLE_EQ(Item.NewModifiedDate(), Item.ModifiedDate());
    EXPECT_DOUBLE_EQ(Item.NewAccessedDate(), Item.AccessedDate());
    EXPECT_DOUBLE_EQ(Item.NewCreatedDate(), Item.CreatedDate());
    // The text form stops at whole seconds, so the 250 ms of the file time do not appear in it.
    EXPECT_EQ(Item.ModifiedDateText(), QStringLiteral("2020-02-29 13:14:15"));
    // The birth time where the file system keeps one (just now), else none.
    if (Item.CreatedDate() != 0) {
        // Dates count in days, so 1.0 / 24 allows a difference of one hour.
        EXPECT_NEAR(Item.CreatedDate(), Now(), 1.0 / 24);
    }
}

// A path that cannot be found is no error for the analysis: it fills in zeros and defaults and
// goes on.
TEST(ItemAnalysisFileFacts, MissingPathGivesZeroSizeAndDates)
{
    TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/gone.jpg"), true);
    // Any value but 0 would do. It shows that the analysis overwrites new times set earlier
    // instead of leaving them.
    Item.SetNewModifiedDate(40000);
    Item.SetNewAccessedDate(40000);
    Analyze(Item);
    EXPECT_EQ(Item.Size(), 0);
    for (TDateTime D : {Item.CreatedDate(), Item.ModifiedDate(), Item.AccessedDate(), Item.NewCreatedDate(),
                        Item.NewModifiedDate(), Item.NewAccessedDate()})
        EXPECT_DOUBLE_EQ(D, 0);
    EXPECT_EQ(Item.Width(), 0);
    EXPECT_EQ(Item.DPI(), 72);
}

// ASCII names go to the look as they stand, the others encoded; a NUL byte
// anywhere would cut the name short, so such a name is never found.
TEST(ItemAnalysisFileFacts, NamesReachTheLookWhole)
{
    QTemporaryDir Dir;
    QString Deep = Dir.path();
    // Each round adds 101 characters. One name may not exceed 255 bytes on common Linux file
    // systems, so a path beyond 600 has to be built from several folders.
    while (Deep.size() < 600) {
        Deep += u'/' + QString(100, u'd');
        ASSERT_TRUE(QDir().mkpath(Deep));
    }
    // The accented letter takes two bytes in UTF-8, so this name takes the encoded way, while
    // plain.txt goes as it stands.
    const QString Wide = Dir.filePath(QStringLiteral("caf\u00e9.txt"));
    const QString Plain = Dir.filePath(QStringLiteral("plain.txt"));
    const QString Long = Deep + QStringLiteral("/long.txt");
    for (const QString &P : {Wide, Plain, Long})
        ASSERT_TRUE(metafix::WriteFileBytes(P, "abcd"));
    // Cut at the NUL byte, the three names that hold one would match files that exist and wrongly
    // be found. The last name lacks one letter of an existing file and must not match it either.
    const struct
    {
        QString Path;
        bool Found;
    } Cases[] = {
        {Wide, true},
        {Plain, true},
        {Long, true},
        {Plain + QChar(0) + QStringLiteral("x"), false},
        {Wide + QChar(0), false},
        {Long + QChar(0), false},
        {Dir.filePath(QStringLiteral("caf\u00e9.tx")), false},
    };
    for (const auto &C : Cases) {
        TRenInfo Item(C.Path, true);
        EXPECT_EQ(ReadAddedFileFacts(Item), C.Found) << qPrintable(C.Path);
        EXPECT_EQ(Item.Size(), C.Found ? 4 : 0) << qPrintable(C.Path);
    }
}

// The facts read when a file is added serve exactly one analysis. The next analysis looks at the
// file again.
TEST(ItemAnalysisFileFacts, TheAddsLookIsTakenOnceByTheAnalysis)
{
    QTemporaryDir Dir;
    TRenInfo Missing(Dir.filePath(QStringLiteral("gone.txt")), true);
    // A failed look returns false and leaves the size at 0.
    EXPECT_FALSE(ReadAddedFileFacts(Missing));
    EXPECT_EQ(Missing.Size(), 0);

    const QString Path = Dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(metafix::WriteFileBytes(Path, "abc"));
    ASSERT_TRUE(SetFileTimes(Path, FixedModified, FixedAccessed));
    TRenInfo Item(Path, true);
    ASSERT_TRUE(ReadAddedFileFacts(Item));
    EXPECT_EQ(Item.Size(), 3);
    EXPECT_DOUBLE_EQ(Item.ModifiedDate(), Local(2020, 2, 29, 13, 14, 15, 250));
    EXPECT_DOUBLE_EQ(Item.AccessedDate(), Local(2019, 7, 1, 0, 0, 1));
    EXPECT_DOUBLE_EQ(Item.NewModifiedDate(), Item.ModifiedDate());

    // The file changes between the add and its analysis: the analysis keeps
    // what the add saw, and the next one reads the file again.
    ASSERT_TRUE(metafix::WriteFileBytes(Path, "abcdefg"));
    // Uses up the facts from the add, hence still 3 bytes although the file now has 7.
    Analyze(Item);
    EXPECT_EQ(Item.Size(), 3);
    // Nothing is kept any more, so this call reads the file and sees 7 bytes and a new
    // modification time.
    Analyze(Item);
    EXPECT_EQ(Item.Size(), 7);
    EXPECT_NEAR(Item.ModifiedDate(), Now(), 1.0 / 24);

    // Times that share a second but not their milliseconds stay apart.
    ASSERT_TRUE(SetFileTimes(
        Path, QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9, 500)), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9, 0))));
    // Both times fall in the same second, 500 ms apart. Reusing the result of one for the other by
    // its seconds alone would make them equal.
    Analyze(Item);
    EXPECT_DOUBLE_EQ(Item.ModifiedDate(), Local(2021, 5, 6, 7, 8, 9, 500));
    EXPECT_DOUBLE_EQ(Item.AccessedDate(), Local(2021, 5, 6, 7, 8, 9, 0));
}

// The function takes seconds since 1970 and nanoseconds, and returns the local date and time.
TEST(ItemAnalysisFileFacts, FileTimeConversion)
{
    const QDateTime T(QDate(2024, 3, 5), QTime(14, 30, 0, 125));
    const qint64 Ms = T.toMSecsSinceEpoch();
    // The 125 ms are passed as 125000000 ns.
    EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime(Ms / 1000, (Ms % 1000) * 1000000), Local(2024, 3, 5, 14, 30, 0, 125));
    // Nanoseconds beyond a second carry into the seconds.
    EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime(Ms / 1000 - 1, (Ms % 1000) * 1000000 + 1000000000),
                     Local(2024, 3, 5, 14, 30, 0, 125));
    // Far outside the years a date can hold.
    EXPECT_DOUBLE_EQ(FileTimeToLocalDateTime(std::numeric_limits<qint64>::max() / 2), 0);
}

// --- mappings on a store filled by hand --------------------------------------

namespace {

// Adds the pairs in the order given. Values are decoded as UTF-8 and keys as Latin-1, so keys
// should be plain ASCII.
std::unique_ptr<TMetaData> Store(std::initializer_list<std::pair<const char *, const char *>> Pairs)
{
    auto Meta = std::make_unique<TMetaData>();
    for (const auto &P : Pairs)
        Meta->AddValue(QString::fromLatin1(P.first), QString::fromUtf8(P.second));
    return Meta;
}

QString Value(const TMetaData &Meta, const char *Key)
{
    return Meta.GetValue(QString::fromLatin1(Key));
}

} // namespace

// Splits texts such as 3/12 into number and count, where a part that is missing or not a number
// becomes 0 without spoiling the other.
TEST(ItemAnalysisMapping, TrackAndDiscTexts)
{
    struct Case
    {
        const char *Text;
        int Number, Count;
    };
    // The separators accepted are a slash, a backslash, a space and the word "of". In 1/2/3 the
    // second slash leaves no readable count, so it is 0. 99999999999 is too large for 32 bits and
    // gives 0, while its count of 2 is kept.
    const Case Cases[] = {
        {"3/12", 3, 12}, {"3 of 12", 3, 12}, {"7", 7, 0},     {"1/2/3", 1, 0}, {"2\\9", 2, 9},
        {"4 12", 4, 12}, {"x/5", 0, 5},      {"", 0, 0},      {"5/", 5, 0},    {"99999999999/2", 0, 2},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Text);
        // Starting from -1 shows that both results are set even for the empty text.
        qint32 Number = -1, Count = -1;
        SplitNumberOfCount(QString::fromLatin1(C.Text), Number, Count);
        EXPECT_EQ(Number, C.Number);
        EXPECT_EQ(Count, C.Count);
    }
}

// Different keys for the same fact are brought to one name. ReadAudioMeta fills the item and also
// writes the common names back into the store.
TEST(ItemAnalysisMapping, AudioFactsFromAlternativeKeys)
{
    TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/song.mp3"), true);
    auto Meta = Store({{"TrackNumber", "5/9"},
                       {"PartOfSet", "1 of 2"},
                       {"Lead Performer", "The Band"},
                       {"Author", "Someone Else"},
                       {"AlbumTitle", "Live"},
                       {"Year", "1999"},
                       {"AudioChannels", "6"},
                       {"SampleRate", "44100"}});
    ReadAudioMeta(Item, *Meta);
    EXPECT_EQ(Item.Track(), 5);
    // The count has no key of its own here: it is the 9 from the track text 5/9, and the disc
    // count is the 2 from 1 of 2.
    EXPECT_EQ(Item.TrackCount(), 9);
    EXPECT_EQ(Item.Disc(), 1);
    EXPECT_EQ(Item.DiscCount(), 2);
    EXPECT_EQ(Item.id3Year(), QStringLiteral("1999"));
    EXPECT_EQ(Value(*Meta, "Track"), QStringLiteral("5"));
    EXPECT_EQ(Value(*Meta, "TrackCount"), QStringLiteral("9"));
    EXPECT_EQ(Value(*Meta, "DiscCount"), QStringLiteral("2"));
    // Lead Performer is preferred to Author when both are present.
    EXPECT_EQ(Value(*Meta, "Artist"), QStringLiteral("The Band"));
    EXPECT_EQ(Value(*Meta, "Album"), QStringLiteral("Live"));
    EXPECT_EQ(Value(*Meta, "Channels"), QStringLiteral("6"));
    EXPECT_EQ(Value(*Meta, "SampleRate"), QStringLiteral("44100"));
    // Compared with the function's own result, so the test does not depend on the wording for six
    // channels.
    EXPECT_EQ(Value(*Meta, "AudioChannelsText"), AudioChannelsToText(6));
}

// Shows which key wins when several could supply a fact, for videos and for documents.
TEST(ItemAnalysisMapping, VideoAndDocumentFacts)
{
    TRenInfo Video(QStringLiteral("/nonexistent-nimbrel/clip.mp4"), true);
    auto VideoMeta = Store({{"SourceImageWidth", "1920"},
                            {"Width", "640"},
                            {"ImageHeight", "1080"},
                            {"FrameRate", "29.97"},
                            {"CreationTime", "2020:05:06 07:08:09"},
                            {"ModifyTime", "2023:01:01 00:00:00"},
                            {"Channels", "2"}});
    ReadVideoMeta(Video, *VideoMeta);
    // The source width of 1920 wins over the plain Width of 640.
    EXPECT_EQ(Video.Width(), 1920);
    EXPECT_EQ(Video.Height(), 1080);
    EXPECT_EQ(Video.VideoFrameRate(), QStringLiteral("29.97"));
    // The creation time is taken although a later modification time is present.
    EXPECT_DOUBLE_EQ(Video.MediaDate(), Local(2020, 5, 6, 7, 8, 9));
    EXPECT_EQ(Value(*VideoMeta, "FrameRate"), QStringLiteral("29.97"));
    EXPECT_EQ(Value(*VideoMeta, "Channels"), QStringLiteral("2"));
    // The channel text is made from "audiochannels" only.
    EXPECT_TRUE(Value(*VideoMeta, "AudioChannelsText").isEmpty());

    TRenInfo Doc(QStringLiteral("/nonexistent-nimbrel/paper.pdf"), true);
    auto DocMeta = Store({{"PageCount", "12"}, {"Slides", "40"}});
    ReadDocumentMeta(Doc, *DocMeta);
    // The page count goes before the number of slides, so 12 is expected and not 40.
    EXPECT_EQ(Value(*DocMeta, "Pages"), QStringLiteral("12"));
}

// A size that is 0 or no number counts as absent, and the next key is tried. If none is left, the
// size stays 0.
TEST(ItemAnalysisMapping, SizesOfZeroAreNoSizes)
{
    struct Case
    {
        std::vector<std::pair<const char *, const char *>> Pairs;
        int Width, Height;
    };
    // The frame's own size comes first: 512 is taken although the EXIF keys say 3456 and 4608. In
    // the fourth case the width is 0 and the height is the letter x, so both fall back to the EXIF
    // pair 800 and 600.
    const Case Cases[] = {
        {{{"ImageWidth", "640"}, {"ImageLength", "480"}}, 640, 480},
        {{{"PixelXDimension", "0"}, {"PixelYDimension", "0"}, {"ImageWidth", "64"}, {"ImageHeight", "48"}}, 64, 48},
        {{{"PixelXDimension", "3456"}, {"PixelYDimension", "4608"}, {"ImageWidth", "512"}, {"ImageHeight", "512"}},
         512, 512},
        {{{"ImageWidth", "0"}, {"PixelXDimension", "800"}, {"ImageHeight", "x"}, {"PixelYDimension", "600"}}, 800, 600},
        {{{"PixelXDimension", "0"}}, 0, 0},
    };
    for (const Case &C : Cases) {
        TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/photo.jpg"), true);
        TMetaData Meta;
        for (const auto &[Key, Text] : C.Pairs)
            Meta.AddValue(QString::fromLatin1(Key), QString::fromLatin1(Text));
        ReadImageMeta(Item, Meta);
        EXPECT_EQ(Item.Width(), C.Width);
        EXPECT_EQ(Item.Height(), C.Height);
    }
    TRenInfo Video(QStringLiteral("/nonexistent-nimbrel/clip.mp4"), true);
    auto VideoMeta = Store({{"ImageWidth", "0"}, {"SourceImageWidth", "1280"}, {"ImageHeight", "720"}});
    ReadVideoMeta(Video, *VideoMeta);
    // Videos follow the same rule: the width of 0 is passed over for the source width, while the
    // height of 720 is usable at once.
    EXPECT_EQ(Video.Width(), 1280);
    EXPECT_EQ(Video.Height(), 720);
}

// A text that cannot be read as a date leaves the media date at 0.
TEST(ItemAnalysisMapping, BadDateTextsGiveNoDate)
{
    // 10-character texts that are no date, and a time that cannot be.
    for (const char *Text : {"2021-13-45", "20x1-01-01", "2021:06:15 25:61:00", "----------"}) {
        SCOPED_TRACE(Text);
        TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/photo.jpg"), true);
        // In the third text the day is valid but the time, 25:61, is not. The whole value is then
        // refused, not shortened to the day.
        auto Meta = Store({{"DateTimeOriginal", Text}});
        ReadImageMeta(Item, *Meta);
        EXPECT_DOUBLE_EQ(Item.MediaDate(), 0);
        EXPECT_EQ(Item.DPI(), 72);
    }
}

// Covers the written forms of a position and the cases in which an item must be left without one.
TEST(ItemAnalysisMapping, GpsPositions)
{
    struct Case
    {
        const char *Latitude, *Longitude, *Altitude;
        bool Exists;
        double LatDeg, LatMin, LatSec;
        const char *LatRef;
        double Alt;
    };
    // In 40,26.7717N the fraction of the minutes gives 0.7717 * 60 = 46.302 seconds. The altitude
    // is the leading number of its text, so the unit behind 12.5 is ignored. Without a longitude
    // nothing is stored, and even the valid altitude of 35 stays out.
    const Case Cases[] = {
        {"48 deg 51' 27.72\" N", "2 deg 17' 42\" E", "35", true, 48, 51, 27.72, "N", 35},
        {"40,26.7717N", "79,58.3367W", "12.5 m Above Sea Level", true, 40, 26, 46.302, "N", 12.5},
        // Less than half a second everywhere is no position.
        {"0 deg 0' 0.4\" N", "0 deg 0' 0.4\" E", "", false, 0, 0, 0.4, "N", 0},
        {"48 deg 51' 27.72\" N", "", "35", false, 0, 0, 0, "", 0},
        // Texts of a zero-denominator rational.
        {"inf deg nan' 0\" N", "nan deg 0' 0\" E", "inf", false, 0, 0, 0, "", 0},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Latitude);
        TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/photo.jpg"), true);
        auto Meta = Store({{"GPSLatitude", C.Latitude}, {"GPSLongitude", C.Longitude}, {"GPSAltitude", C.Altitude}});
        ReadGpsMeta(Item, *Meta);
        EXPECT_EQ(Item.GpsExists(), C.Exists);
        EXPECT_DOUBLE_EQ(Item.GpsLatitudeDegrees(), C.LatDeg);
        // In the case too close to zero the parts are stored all the same, 0.4 seconds north, and
        // only GpsExists says there is no position.
        EXPECT_DOUBLE_EQ(Item.GpsLatitudeMinutes(), C.LatMin);
        EXPECT_NEAR(Item.GpsLatitudeSeconds(), C.LatSec, 0.001);
        EXPECT_EQ(Item.GpsLatitudeDirection(), QString::fromLatin1(C.LatRef));
        EXPECT_DOUBLE_EQ(Item.GpsAltitude(), C.Alt);
        // Infinity or NaN taken over from the texts would spread through later calculations, so
        // such values must not reach the item.
        for (double V : {Item.GpsLatitudeSeconds(), Item.GpsLongitudeDegrees(), Item.GpsAltitude()})
            EXPECT_TRUE(std::isfinite(V));
    }
}

// The first position stays: a second call on the same item changes nothing, even with another
// valid position.
TEST(ItemAnalysisMapping, GpsIsReadOncePerItem)
{
    TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/photo.jpg"), true);
    auto First = Store({{"GPSLatitude", "10 deg 0' 0\" N"}, {"GPSLongitude", "20 deg 0' 0\" E"}});
    auto Second = Store({{"GPSLatitude", "30 deg 0' 0\" S"}, {"GPSLongitude", "40 deg 0' 0\" W"}});
    ReadGpsMeta(Item, *First);
    ReadGpsMeta(Item, *Second);
    EXPECT_DOUBLE_EQ(Item.GpsLatitudeDegrees(), 10);
    EXPECT_EQ(Item.GpsLongitudeDirection(), QStringLiteral("E"));
}

// Numbers may use the decimal comma of the user's locale or a decimal point, and both must give
// the same altitude.
TEST(ItemAnalysisMapping, AltitudeWithTheUsersDecimalComma)
{
    LocaleGuard Guard;
    // In the German locale the point separates thousands, so 35.5 would be misread or refused if
    // only the locale's rules were applied.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const auto &[Text, Expected] : {std::pair{"35,5", 35.5}, std::pair{"35.5 m Above Sea Level", 35.5},
                                         std::pair{"1234", 1234.0}}) {
        SCOPED_TRACE(Text);
        TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/photo.jpg"), true);
        auto Meta = Store({{"GPSLatitude", "48 deg 51' 27,72\" N"}, {"GPSLongitude", "2 deg 17' 42\" E"},
                           {"GPSAltitude", Text}});
        ReadGpsMeta(Item, *Meta);
        EXPECT_TRUE(Item.GpsExists());
        EXPECT_NEAR(Item.GpsLatitudeSeconds(), 27.72, 1e-9);
        EXPECT_DOUBLE_EQ(Item.GpsAltitude(), Expected);
    }
}

// --- ExifTool values ----------------------------------------------------------

TEST(ItemAnalysisExifTool, ReadGroupTakesUnloadedExifToolItemsOnly)
{
    // By the result below, the .pcx and .ape files are read through ExifTool while the .jpg is
    // not. The .raf file is left out because it is marked as loaded.
    TRenInfo A(QStringLiteral("/nonexistent-nimbrel/a.pcx"), true);
    TRenInfo Jpeg(QStringLiteral("/nonexistent-nimbrel/b.jpg"), true);
    TRenInfo Loaded(QStringLiteral("/nonexistent-nimbrel/c.raf"), true);
    TRenInfo D(QStringLiteral("/nonexistent-nimbrel/d.ape"), true);
    Loaded.FExifToolLoaded = true;
    const QList<TRenInfo *> List = {&A, &Jpeg, &Loaded, &D};
    // Items hold a pointer to the list and not a copy, so the list must stay alive as long as they
    // may use it.
    for (TRenInfo *I : List)
        I->FExifToolGroup = &List;
    // The group is formed from the list of the item asked, in list order, and leaves that item out
    // if it does not need ExifTool itself.
    EXPECT_EQ(ExifToolReadGroup(Jpeg), (QList<TRenInfo *>{&A, &D}));

    TRenInfo Alone(QStringLiteral("/nonexistent-nimbrel/e.pcx"), true);
    // An item that was given no list forms a group of its own.
    EXPECT_EQ(ExifToolReadGroup(Alone), (QList<TRenInfo *>{&Alone}));

    // Analysis of an ExifTool-only item keeps going without the bridge.
    Analyze(A);
    EXPECT_TRUE(A.ExifToolValues().IsEmpty());
}

// A reload drops the old values before it reads again, so nothing stale remains when the read
// finds nothing.
TEST(ItemAnalysisExifTool, ReloadEmptiesTheValuesAndKeepsTheirKind)
{
    TRenInfo Item(QStringLiteral("/nonexistent-nimbrel/a.pcx"), true);
    Item.ExifToolValues().AddValue(QStringLiteral("Title"), QStringLiteral("Old"));
    // Marks the item as read already, the state in which a group read would pass it over. The
    // reload must not be stopped by it.
    Item.FExifToolLoaded = true;
    ReloadExifToolValues(Item);
    // The file does not exist, so the new ExifTool read finds nothing: the
    // old value is gone and the item counts as read.
    EXPECT_TRUE(Item.FExifToolLoaded);
    EXPECT_TRUE(Item.ExifToolValues().IsEmpty());
    // Emptying the store must not lose the mark that says its values come from ExifTool.
    EXPECT_TRUE(Item.ExifToolValues().FileTypes.Contains(mftExifTool));
}

// The add session looks each file up inside its folder, kept open: every kind
// of path gives the answer and the facts of the look by full path, in an order
// that moves between folders, back, and stays in one.
TEST(ItemAnalysisFileFacts, TheAddSessionAnswersAsTheFullPath)
{
    QTemporaryDir Dir;
    const QString Base = Dir.path();
    // Accented letters in the folder as well as in the file name test the encoding of both halves
    // of a path.
    const QString Wide = Base + QStringLiteral("/d\u00e9j\u00e0");
    ASSERT_TRUE(QDir().mkpath(Wide));
    ASSERT_TRUE(QDir().mkpath(Base + QStringLiteral("/sub")));
    ASSERT_TRUE(metafix::WriteFileBytes(Base + QStringLiteral("/plain.txt"), "abc"));
    ASSERT_TRUE(SetFileTimes(Base + QStringLiteral("/plain.txt"), FixedModified, FixedAccessed));
    ASSERT_TRUE(metafix::WriteFileBytes(Base + QStringLiteral("/sub/inner.jpg"), "abcdefg"));
    ASSERT_TRUE(metafix::WriteFileBytes(Wide + QStringLiteral("/caf\u00e9.txt"), "ab"));
    // The target is relative, so it is resolved from the folder holding the link. The same goes
    // for the two links below, the first of which points to nothing.
    ASSERT_EQ(::symlink("plain.txt", QFile::encodeName(Base + QStringLiteral("/link.txt")).constData()), 0);
    ASSERT_EQ(::symlink("gone.txt", QFile::encodeName(Base + QStringLiteral("/dangling.txt")).constData()), 0);
    ASSERT_EQ(::symlink("sub", QFile::encodeName(Base + QStringLiteral("/linked")).constData()), 0);
    // Opening a pipe for reading normally waits for a writer, so a look that opened files instead
    // of asking for their status would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Base + QStringLiteral("/pipe")).constData(), 0600), 0);
    // Two files one after the other whose times share a second but not their milliseconds.
    for (const int Ms : {500, 0}) {
        const QString Path = Base + QStringLiteral("/ms%1.txt").arg(Ms);
        ASSERT_TRUE(metafix::WriteFileBytes(Path, "x"));
        const QDateTime Time(QDate(2021, 5, 6), QTime(7, 8, 9, Ms));
        ASSERT_TRUE(SetFileTimes(Path, Time, Time));
    }

    // A folder that fits a path while the file in it does not: the full path
    // is refused as too long, and so must the look inside the folder be.
    QString Deep = Base;
    // Deep ends at 3900 to 4000 characters, which still fits Linux's limit of 4096 bytes for a
    // path.
    while (Deep.size() < 3900) {
        Deep += u'/' + QString(100, u'd');
        ASSERT_TRUE(QDir().mkpath(Deep));
    }
    // 250 bytes are allowed for a single name, but together with the folder the path has at least
    // 4151 and is refused.
    const QByteArray LongName(250, 'n');
    // Made and removed inside its folder: its full path is too long for either.
    struct TLongFile
    {
        // The name is only pointed to, so LongName must outlive this object. It is declared
        // earlier and therefore destroyed later.
        int Folder;
        const char *Name;
        // Runs before Dir is destroyed, as locals go in reverse order. The folder is thus empty of
        // the file that could not be removed by its full path.
        ~TLongFile()
        {
            ::unlinkat(Folder, Name, 0);
            ::close(Folder);
        }
    } Long {::open(QFile::encodeName(Deep).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC), LongName.constData()};
    // O_PATH gives a descriptor that cannot read the folder but can serve as the starting point
    // for openat and unlinkat, which is all that is needed here.
    ASSERT_GE(Long.Folder, 0);
    // The name is looked up relative to the open folder, so the limit on the whole path does not
    // apply.
    const int File = ::openat(Long.Folder, Long.Name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(File, 0);
    ::close(File);

    // The order matters, since the session keeps a folder open between looks. The cases return to
    // a folder left earlier, ask twice in a folder that does not exist, put a NUL byte in either
    // half of the path, and include paths with nothing after the slash or no slash at all. A
    // folder is also asked for as a file, as the flag need not match what is there.
    const struct
    {
        QString Path;
        bool IsFile;
    } Cases[] = {
        {Base + QStringLiteral("/plain.txt"), true},
        {Base + QStringLiteral("/ms500.txt"), true},
        {Base + QStringLiteral("/ms0.txt"), true},
        {Base + QStringLiteral("/missing.txt"), true},
        {Base + QStringLiteral("/link.txt"), true},
        {Base + QStringLiteral("/dangling.txt"), true},
        {Base + QStringLiteral("/sub"), false},
        {Base + QStringLiteral("/sub"), true},
        {Base + QStringLiteral("/pipe"), true},
        {Base + QStringLiteral("/sub/inner.jpg"), true},
        {Base + QStringLiteral("/plain.txt"), true},  // back to a folder left before
        {Base + QStringLiteral("/linked/inner.jpg"), true},
        {Base + QStringLiteral("/linked/gone.jpg"), true},
        {Base + QStringLiteral("/plain.txt/inner.jpg"), true},  // a file used as a folder
        {Base + QStringLiteral("/nowhere/inner.jpg"), true},
        {Base + QStringLiteral("/nowhere/inner.jpg"), true},
        {Wide + QStringLiteral("/caf\u00e9.txt"), true},
        {Wide + QStringLiteral("/cafe.txt"), true},
        {Wide, false},
        {Base + QStringLiteral("/plain.txt") + QChar(0) + QStringLiteral("x"), true},
        {Base + QChar(0) + QStringLiteral("/plain.txt"), true},
        {Base + QStringLiteral("/sub/../plain.txt"), true},
        {Deep + u'/' + QString::fromLatin1(LongName), true},
        {Deep.left(Deep.lastIndexOf(u'/')), false},
        {QStringLiteral("/dev/null"), true},
        {QStringLiteral("/"), false},
        {QStringLiteral("/tmp"), false},
        {QStringLiteral("relative.txt"), true},
    };
    // One session serves all cases. A new one for each would never meet a folder left over from
    // the case before.
    TAddSession Session;
    for (const auto &C : Cases) {
        // For messages only: a NUL byte would end the printed text early, and the longest paths
        // are cut to their last 80 characters.
        const QString Shown = QString(C.Path).replace(QChar(0), QStringLiteral("\\0")).right(80);
        // Two separate items for the same path, as a look stores its facts on the item. The look
        // by full path supplies the expected values for the one through the session.
        TRenInfo ByPath(C.Path, C.IsFile), InFolder(C.Path, C.IsFile);
        const bool Found = ReadAddedFileFacts(ByPath);
        EXPECT_EQ(Session.ReadAddedFileFacts(InFolder), Found) << qPrintable(Shown);
        // The kind of facts kept must agree too, because it is left on the item for later use.
        EXPECT_EQ(InFolder.FKeptFileFacts, ByPath.FKeptFileFacts) << qPrintable(Shown);
        EXPECT_EQ(InFolder.Size(), ByPath.Size()) << qPrintable(Shown);
        EXPECT_DOUBLE_EQ(InFolder.CreatedDate(), ByPath.CreatedDate()) << qPrintable(Shown);
        EXPECT_DOUBLE_EQ(InFolder.ModifiedDate(), ByPath.ModifiedDate()) << qPrintable(Shown);
        EXPECT_DOUBLE_EQ(InFolder.AccessedDate(), ByPath.AccessedDate()) << qPrintable(Shown);
        EXPECT_DOUBLE_EQ(InFolder.NewCreatedDate(), ByPath.NewCreatedDate()) << qPrintable(Shown);
        EXPECT_DOUBLE_EQ(InFolder.NewModifiedDate(), ByPath.NewModifiedDate()) << qPrintable(Shown);
        EXPECT_DOUBLE_EQ(InFolder.NewAccessedDate(), ByPath.NewAccessedDate()) << qPrintable(Shown);
    }
    // The table holds both answers and every kind of entry.
    TRenInfo Pipe(Base + QStringLiteral("/pipe"), true), Link(Base + QStringLiteral("/link.txt"), true);
    // The loop above only compares the two looks and would miss a mistake they share, so the
    // checks from here on use known results.
    EXPECT_TRUE(Session.ReadAddedFileFacts(Pipe));
    EXPECT_EQ(Pipe.FKeptFileFacts, TKeptFileFacts::Special);
    EXPECT_TRUE(Session.ReadAddedFileFacts(Link));
    // The link is followed: 3 bytes and the fixed modification time belong to plain.txt, not to
    // the link.
    EXPECT_EQ(Link.Size(), 3);
    EXPECT_DOUBLE_EQ(Link.ModifiedDate(), Local(2020, 2, 29, 13, 14, 15, 250));
    TRenInfo Ms500(Base + QStringLiteral("/ms500.txt"), true), Ms0(Base + QStringLiteral("/ms0.txt"), true);
    // Asked directly one after the other in the same folder, so a time carried over from the first
    // file would show in the second.
    EXPECT_TRUE(Session.ReadAddedFileFacts(Ms500));
    EXPECT_TRUE(Session.ReadAddedFileFacts(Ms0));
    EXPECT_DOUBLE_EQ(Ms500.ModifiedDate(), Local(2021, 5, 6, 7, 8, 9, 500));
    EXPECT_DOUBLE_EQ(Ms0.ModifiedDate(), Local(2021, 5, 6, 7, 8, 9, 0));
    TRenInfo TooLong(Deep + u'/' + QString::fromLatin1(LongName), true);
    // The file does exist, yet the answer must be no, because the look by full path could not
    // reach it.
    EXPECT_FALSE(Session.ReadAddedFileFacts(TooLong));
}
