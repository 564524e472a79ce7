/*
 * Expands media tags against real files that command-line tools generate once for the whole suite:
 * a photo, an MP3, a FLAC, a WAV and a video. Item analyses such a file into a list entry, Expand
 * runs a pattern through the shared tag parser, and Check does both for a table of cases. The
 * expected values follow from the options given to the tools, so the two have to change together.
 * Configuration, run context and default locale are global; SetUp sets the first two afresh, and a
 * guard puts the configuration values and the locale back after each test.
 */
#include "core/ExifToolItems.h"
#include "core/ItemAnalysis.h"
#include "core/RenInfo.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "engine/RunContext.h"
#include "engine/TagsMedia.h"
#include "metadata/ExifToolUtil.h"
#include "support/MetaFixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

// Takes copies when it is constructed and writes them back when it is destroyed, so the settings
// return even if a test stops at a failed assertion.
struct SettingsGuard
{
    bool ZeroPadding = Config().RenameIncNrZeroPadding;
    QString ReplaceChar = Config().RenameReplaceChar;
    // A default-constructed QLocale is a copy of the default locale of that moment, which is what
    // the destructor needs.
    QLocale Locale;
    ~SettingsGuard()
    {
        Config().RenameIncNrZeroPadding = ZeroPadding;
        Config().RenameReplaceChar = ReplaceChar;
        QLocale::setDefault(Locale);
    }
};

// Media files made once per run by the tools, as a user's camera, phone or
// music program would leave them.
class MediaTagsTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. A failure is kept in FixtureError rather than
    // asserted here, and SetUp then reports it for each test.
    static void SetUpTestSuite()
    {
        // The video's creation time is stored in UTC and shown in local time.
        qputenv("TZ", "UTC");
        // The C library picks up the changed TZ here, before any date is read. With UTC, the
        // 06:07:08Z written into the video is also its local time.
        tzset();
        Dir = new QTemporaryDir();
        QString Error;
        // The && chain stops at the first tool that fails, so later tools do not run and Error is
        // left with what that tool reported.
        const bool Ok =
            // 400 x 300 at 300 dpi, with camera dates, a model and a position.
            metafix::RunConvert({QStringLiteral("-size"), QStringLiteral("400x300"), QStringLiteral("xc:skyblue"),
                                    QStringLiteral("-density"), QStringLiteral("300"), QStringLiteral("-units"),
                                    QStringLiteral("PixelsPerInch")},
                Path("photo.jpg"), &Error)
            && metafix::RunTool(QStringLiteral("exiftool"),
                {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-EXIF:Model=NC-100"),
                    QStringLiteral("-EXIF:DateTimeOriginal=2021:06:15 10:20:30"),
                    QStringLiteral("-EXIF:SubSecTimeOriginal=7"),
                    QStringLiteral("-EXIF:CreateDate=2021:06:15 10:25:00"),
                    QStringLiteral("-EXIF:GPSLatitude=12 34 12.3456"), QStringLiteral("-EXIF:GPSLatitudeRef=N"),
                    QStringLiteral("-EXIF:GPSLongitude=98 7 6.5"), QStringLiteral("-EXIF:GPSLongitudeRef=W"),
                    QStringLiteral("-EXIF:GPSAltitude=35.6"), QStringLiteral("-EXIF:GPSAltitudeRef#=0"),
                    Path("photo.jpg")},
                &Error)
            // An MP3 with ID3 track, disc, year and a title that holds name-breaking characters.
            && metafix::RunTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                    QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"),
                    QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                    QStringLiteral("-id3v2_version"), QStringLiteral("3"), QStringLiteral("-metadata"),
                    QStringLiteral("track=3/12"), QStringLiteral("-metadata"), QStringLiteral("disc=1/2"),
                    QStringLiteral("-metadata"), QStringLiteral("date=2019"), QStringLiteral("-metadata"),
                    QStringLiteral("title=Ode: A/B?"), Path("song.mp3")},
                &Error)
            // An hour-long FLAC of silence and a short untagged WAV.
            && metafix::RunTool(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                    QStringLiteral("1"), Path("long.flac"), QStringLiteral("trim"), QStringLiteral("0"),
                    QStringLiteral("3725")},
                &Error)
            && metafix::RunTool(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                    QStringLiteral("1"), Path("beep.wav"), QStringLiteral("synth"), QStringLiteral("1"),
                    QStringLiteral("sine"), QStringLiteral("440")},
                &Error)
            // A three-second video with a creation time.
            && metafix::RunTool(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                    QStringLiteral("-i"), QStringLiteral("color=c=blue:size=320x240:duration=3:rate=10"),
                    QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-metadata"),
                    QStringLiteral("creation_time=2023-04-05T06:07:08Z"), Path("clip.mp4")},
                &Error);
        if (!Ok)
            FixtureError = Error.isEmpty() ? QStringLiteral("fixture tools failed") : Error;
        // As the program does at start: ExifTool's formats are read once.
        TExifToolUtil().GetInfo();
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the directory with the generated media.
        delete Dir;
        Dir = nullptr;
    }
    void SetUp() override
    {
        // Being fatal, this keeps the test body from running on missing files and shows the tool's
        // message instead.
        ASSERT_TRUE(FixtureError.isEmpty()) << FixtureError.toStdString();
        Config().RenameReplaceChar = QStringLiteral("-");
        Config().RenameIncNrZeroPadding = true;
        RunContext().Clear();
        // A count of one digit, so the run's size adds no padding to a track unless a test raises
        // it.
        RunContext().ItemCount = 5;
    }

    // Dir exists only between the suite's set-up and tear-down, so this must not be called from
    // static initialisers.
    static QString Path(const char *Name) { return Dir->filePath(QString::fromLatin1(Name)); }

    // An analysed item as the list holds it after adding, at status "OK",
    // with the ExifTool loader a run installs.
    static std::unique_ptr<TRenInfo> Item(const char *Name, bool IsFile = true)
    {
        auto I = std::make_unique<TRenInfo>(Path(Name), IsFile);
        Analyze(*I);
        // Set after the analysis, so that a test starts from scOk whatever status the analysis
        // left.
        I->SetErrorCode(scOk);
        // Installing the loader reads nothing yet; it is called when a tag first asks for an
        // ExifTool value.
        I->FOnExifToolLoad = [](TRenInfo *Loaded) { LoadExifToolValues(*Loaded); };
        return I;
    }

    // The item is passed as non-const because expanding can change it: it may get a status,
    // looked-up places or loaded values.
    static QString Expand(const QString &Pattern, TRenInfo &I)
    {
        TTagParser &Parser = TagParser();
        return Parser.Expand(Parser.Normalize(Pattern), 0, I);
    }

    struct TCase
    {
        const char *File;
        const char *Pattern;
        const char *Expected;
    };
    // Every case gets a newly analysed item, so a status or a cached value from one pattern cannot
    // influence the next.
    void Check(std::initializer_list<TCase> Cases)
    {
        for (const TCase &C : Cases) {
            auto I = Item(C.File);
            EXPECT_EQ(Expand(QString::fromUtf8(C.Pattern), *I), QString::fromUtf8(C.Expected))
                << C.File << " " << C.Pattern;
        }
    }

    // Static because GoogleTest creates a new fixture object per test, while the media files are
    // to be made once.
    static QTemporaryDir *Dir;
    static QString FixtureError;
    // As a member it is constructed before SetUp runs, so it saves the values from before SetUp
    // changes them.
    SettingsGuard Settings;
};

QTemporaryDir *MediaTagsTest::Dir = nullptr;
QString MediaTagsTest::FixtureError;

}  // namespace

// ---- audio ------------------------------------------------------------------

TEST_F(MediaTagsTest, TrackDiscAndYearOfTaggedAndUntaggedAudio)
{
    Check({
        {"song.mp3", "<Audio Track>", "03"},  // 3 of 12: two digits
        {"song.mp3", "<ID3 Track>", "03"},
        {"song.mp3", "<Audio TrackCount>", "12"},
        {"song.mp3", "<Audio Disc>", "1"},  // 1 of 2: one digit
        {"song.mp3", "<Audio DiscCount>", "2"},
        {"song.mp3", "<Audio Year>", "2019"},
        {"song.mp3", "<Audio Year:yy>", "19"},
        {"song.mp3", "<Audio Track:000>", "003"},  // the post-format pads further
        {"beep.wav", "<Audio Track>", ""},  // no track: empty
        {"beep.wav", "<Audio TrackCount>", "0"},  // the counts and the year give their zero
        {"beep.wav", "<Audio DiscCount>", "0"},
        {"beep.wav", "<Audio Year>", "0"},
    });
    // With padding off, the track count of 12 no longer sets the width.
    Config().RenameIncNrZeroPadding = false;
    Check({{"song.mp3", "<Audio Track>", "3"}});
}

TEST_F(MediaTagsTest, TrackWithoutCountPadsToTheRunOrTheParameter)
{
    // Built without Item, so no analysis runs: the track is the one set below and there is no
    // track count to take a width from.
    TRenInfo I(Path("beep.wav"), true);
    I.SetTrack(3);
    RunContext().ItemCount = 250;
    struct Case
    {
        bool Padding;
        const char *Pattern, *Expected;
    };
    // With padding on, the wider of the run's digits and the parameter wins: 250 items need three
    // digits, so a parameter of 1 cannot narrow the result.
    const Case Cases[] = {
        {true, "<Audio Track>", "003"},  // digits of 250
        {true, "<Audio Track:1>", "003"}, {false, "<Audio Track>", "3"},
        {false, "<Audio Track:00000>", "00003"},  // only the post-format pads
    };
    for (const Case &C : Cases) {
        Config().RenameIncNrZeroPadding = C.Padding;
        EXPECT_EQ(Expand(QString::fromLatin1(C.Pattern), I), QString::fromLatin1(C.Expected)) << C.Pattern;
    }
    RunContext().ItemCount = 5;
    Config().RenameIncNrZeroPadding = true;
    EXPECT_EQ(
        Expand(QStringLiteral("<Audio Track:0000>"), I), QStringLiteral("0003"));  // parameter longer than 5's digit
    // Track 0 means no track. The result is empty even though a width is given, not a row of
    // zeros.
    I.SetTrack(0);
    EXPECT_EQ(Expand(QStringLiteral("<Audio Track:0000>"), I), QString());
}

TEST_F(MediaTagsTest, BitRateAndOtherAudioFactsThroughExifTool)
{
    // The bit rate and the sample rate are the ones passed to ffmpeg and sox in SetUpTestSuite.
    // The bit rate comes as ExifTool words it, with its unit.
    Check({
        {"song.mp3", "<ExifTool:AudioBitrate>", "128 kbps"},
        {"song.mp3", "<ExifTool:audiobitrate>", "128 kbps"},
        {"beep.wav", "<ExifTool:SampleRate>", "8000"},
    });
}

// ---- size, resolution and dates ----------------------------------------------

TEST_F(MediaTagsTest, ImageAndVideoSize)
{
    // A third parameter asks for a length instead of pixels: 400 pixels at 300 dpi are 1.33
    // inches, shown as 1.3.
    Check({
        {"photo.jpg", "<Width>", "400"}, {"photo.jpg", "<Img Height>", "300"}, {"photo.jpg", "<DPI>", "300"},
        {"photo.jpg", "<Width:00000>", "00400"}, {"photo.jpg", "<Width:0:inch>", "1.3"},
        {"clip.mp4", "<Video Width>", "320"}, {"clip.mp4", "<Video Height>", "240"},
        {"beep.wav", "<Width>", ""},  // no size: empty
    });
}

TEST_F(MediaTagsTest, ResolutionUnitsUseTheLocaleSeparator)
{
    // Width and resolution are set by hand, so the numbers do not depend on the photo.
    TRenInfo I(Path("photo.jpg"), true);
    I.SetWidth(4000);
    I.SetDPI(300);
    struct Case
    {
        const char *Pattern, *Expected;
    };
    // 4000 / 300 = 13.33 inches, and times 2.54 that is 33.87 cm, rounded to 33.9. The unit is
    // read in any case, and pt gives the pixel count unchanged, padded like a plain width.
    const Case Cases[] = {
        {"<Width>", "4000"},
        {"<Width:0:cm>", "33.9"},
        {"<Width:0:CM>", "33.9"},
        {"<Width:0:inch>", "13.3"},
        {"<Width:0:mm>", "338.7"},
        {"<Width:0:pt>", "4000"},
        {"<Width:000000:pt>", "004000"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Expand(QString::fromLatin1(C.Pattern), I), QString::fromLatin1(C.Expected)) << C.Pattern;
    // From here on the number formatting should use a decimal comma. The guard restores the
    // earlier locale after the test.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Expand(QStringLiteral("<Width:0:cm>"), I), QStringLiteral("33,9"));
    // At 1 dpi the inches equal the pixels, which gives a number long enough for the locale to
    // group its digits.
    I.SetWidth(400000);  // no thousands separator
    I.SetDPI(1);
    EXPECT_EQ(Expand(QStringLiteral("<Width:0:inch>"), I), QStringLiteral("400000,0"));
    // Zero cannot be divided by, so the width stays in pixels and carries no decimals.
    I.SetDPI(0);  // no resolution: pixels
    EXPECT_EQ(Expand(QStringLiteral("<Width:0:cm>"), I), QStringLiteral("400000"));
}

TEST_F(MediaTagsTest, MediaDates)
{
    // The photo's taken and created times differ, 10:20:30 and 10:25:00, so a mix-up of the two
    // would show. For the minute, 20 + 45 = 65 runs into the next hour and leaves 05.
    Check({
        {"photo.jpg", "<Img Year>", "2021"},
        {"photo.jpg", "<Img Month:00>", "06"},
        {"photo.jpg", "<Img Day:00>", "15"},
        {"photo.jpg", "<Img Hour>", "10"},
        {"photo.jpg", "<Img Min>", "20"},
        {"photo.jpg", "<Img Min:+45>", "05"},  // moved in the part's unit
        {"photo.jpg", "<Img Subsec>", "07"},  // the taken date's subsecond, two digits
        {"photo.jpg", "<Img DateOriginal>", "2021-06-15"},
        {"photo.jpg", "<Img TimeOriginal>", "10-20-30"},
        {"photo.jpg", "<Img DateOriginal:dd.mm.yyyy>", "15.06.2021"},
        {"photo.jpg", "<Img DateCreate>", "2021-06-15"},
        {"photo.jpg", "<Img TimeCreate>", "10-25-00"},
        {"clip.mp4", "<Video Date>", "2023-04-05"},
        {"clip.mp4", "<Video Time>", "06-07-08"},
        {"clip.mp4", "<Video Date Year>", "2023"},
        {"clip.mp4", "<Video Date Sec>", "08"},
        {"clip.mp4", "<Video Date:yyyymmdd:+1d>", "20230406"},
        {"beep.wav", "<Img Year>", ""},  // no date: every form empty
        {"beep.wav", "<Video Date>", ""},
        {"beep.wav", "<Img Hour>", ""},
        {"beep.wav", "<Img DateOriginal>", ""},
        {"beep.wav", "<Img Subsec>", "00"},
    });
    TRenInfo I(Path("photo.jpg"), true);
    I.SetSubsecond(7);
    EXPECT_EQ(Expand(QStringLiteral("<Img Subsec>"), I), QStringLiteral("07"));
    // Two digits are a minimum; a longer subsecond is not cut.
    I.SetSubsecond(123);
    EXPECT_EQ(Expand(QStringLiteral("<Img Subsec>"), I), QStringLiteral("123"));
}

TEST_F(MediaTagsTest, PlayTime)
{
    // 3725 seconds are 3600 + 2 x 60 + 5. The text form leaves out units that are zero, so the
    // clip shows seconds alone. Without a play time the text is empty, while a single part still
    // gives 00.
    Check({
        {"long.flac", "<Duration>", "1hr, 2min, 5sec"},
        {"long.flac", "<Video Duration>", "1hr, 2min, 5sec"},
        {"long.flac", "<Duration Hour>", "01"},
        {"long.flac", "<Duration Min>", "02"},
        {"long.flac", "<Duration Sec:0>", "5"},
        {"clip.mp4", "<Video Duration>", "3secs"},
        {"clip.mp4", "<Video Sec>", "03"},
        {"clip.mp4", "<Video Hour>", "00"},
        {"photo.jpg", "<Duration>", ""},
        {"photo.jpg", "<Duration Sec>", "00"},
    });
}

// ---- GPS ----------------------------------------------------------------------

TEST_F(MediaTagsTest, GpsTextsInEveryForm)
{
    // The decimal value is degrees + minutes / 60 + seconds / 3600: 12 + 0.56667 + 0.00343 =
    // 12.5701. West makes the longitude negative, while its degree form stays positive and leaves
    // the side to the direction tag. The altitude is rounded to a whole number, 35.6 to 36.
    Check({
        {"photo.jpg", "<GPS Lat>", "12.5701"}, {"photo.jpg", "<GPS Lat Deg>", "12"},
        {"photo.jpg", "<GPS Lat Min>", "34"}, {"photo.jpg", "<GPS Lat Sec>", "12.35"},
        {"photo.jpg", "<GPS Lat Dir>", "N"}, {"photo.jpg", "<GPS Lng>", "-98.1185"},
        {"photo.jpg", "<GPS Lng Deg:000>", "098"},  // flag: padded
        {"photo.jpg", "<GPS Lng Min>", "7"}, {"photo.jpg", "<GPS Lng Sec>", "6.50"},
        {"photo.jpg", "<GPS Lng Dir>", "W"}, {"photo.jpg", "<GPS Alt>", "36"},
        {"photo.jpg", "<GPS Lat:000000000>", "0012.5701"}, {"photo.jpg", "<GPS Lng:000000000>", "-98.1185"},  // no flag
    });
    // A decimal comma in the user's locale changes none of them.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The colon is pattern text. Unlike the lengths in inches or centimetres, coordinates keep
    // their decimal point in every locale.
    Check({{"photo.jpg", "<GPS Lat Sec>:<GPS Lat>", "12.35:12.5701"}});
}

TEST_F(MediaTagsTest, NoGpsMarksAnOkItemOnceAndGivesZeros)
{
    auto I = Item("beep.wav");
    // Numeric forms fall back to zero with their usual decimals, while the direction and the place
    // name are empty.
    EXPECT_EQ(Expand(QStringLiteral("<GPS Lat Deg>|<GPS Lat Sec>|<GPS Lat Dir>|<GPS City>|<GPS Lat>"), *I),
        QStringLiteral("0|0.00|||0.0000"));
    EXPECT_EQ(I->ErrorCode(), scNoGps);

    auto Failed = Item("beep.wav");
    // An item that already has another status keeps it: the missing position is noted on items at
    // scOk and does not hide an earlier error.
    Failed->SetErrorCode(scFileExists);
    EXPECT_EQ(Expand(QStringLiteral("<GPS City>"), *Failed), QString());
    EXPECT_EQ(Failed->ErrorCode(), scFileExists);

    // The counterpart: a file with a position keeps its scOk after a GPS tag.
    auto WithGps = Item("photo.jpg");
    Expand(QStringLiteral("<GPS Lat>"), *WithGps);
    EXPECT_EQ(WithGps->ErrorCode(), scOk);
}

TEST_F(MediaTagsTest, PlaceNamesComeFromTheLookupAndAreCleaned)
{
    // No lookup installed (no run, or no service): a failed lookup's answer.
    auto Alone = Item("photo.jpg");
    EXPECT_EQ(Expand(QStringLiteral("<GPS City>|<GPS Country Short>"), *Alone), QStringLiteral("|"));
    EXPECT_EQ(Alone->ErrorCode(), scOk);

    auto I = Item("photo.jpg");
    int Calls = 0;
    I->FOnGpsLookup = [&Calls](TRenInfo *Asked) {
        ++Calls;
        // The slash, the colon and both quotes each become the replacement character, and the line
        // break at the end leaves nothing behind.
        Asked->SetGpsCity(QStringLiteral("Ville/Nord: \"Port\"\n"));
        Asked->SetGpsState(QStringLiteral("Ouest"));
        Asked->SetGpsStateShort(QStringLiteral("OU"));
        Asked->SetGpsCountry(QStringLiteral("Nimbria"));
        Asked->SetGpsCountryShort(QStringLiteral("NB"));
        // The lookup itself records that it has answered; the five place tags in the pattern below
        // then share one call.
        Asked->SetGpsLocationFetched(true);
    };
    EXPECT_EQ(Expand(QStringLiteral("<GPS City> <GPS State> <GPS State Short> <GPS Country> <GPS Country Short>"), *I),
        QStringLiteral("Ville-Nord- -Port- Ouest OU Nimbria NB"));
    EXPECT_EQ(Calls, 1);

    // A lookup that found nothing leaves its code and empty names.
    auto Missed = Item("photo.jpg");
    // A miss is marked as fetched as well, and its status has to outlast the expansion.
    Missed->FOnGpsLookup = [](TRenInfo *Asked) {
        Asked->SetErrorCode(scNoGeoResult);
        Asked->SetGpsLocationFetched(true);
    };
    EXPECT_EQ(Expand(QStringLiteral("[<GPS City>]"), *Missed), QStringLiteral("[]"));
    EXPECT_EQ(Missed->ErrorCode(), scNoGeoResult);
}

// ---- hashes ---------------------------------------------------------------------

TEST_F(MediaTagsTest, HashesOfEmptySmallAndLargeFiles)
{
    ASSERT_TRUE(metafix::WriteFileBytes(Path("empty.bin"), QByteArray()));
    // "abc" is a standard test input for both digests, so the expected values can be checked with
    // other tools.
    ASSERT_TRUE(metafix::WriteFileBytes(Path("abc.txt"), QByteArrayLiteral("abc")));
    {
        // 100 MiB of zeros, sparse: nothing to write, all to read.
        QFile Big(Path("big.bin"));
        // The inner block matters: its end destroys the QFile and so closes the file before the
        // hashes read it.
        ASSERT_TRUE(Big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(Big.resize(100LL << 20));
    }
    struct Case
    {
        const char *File, *Md5, *Sha1;
    };
    // The comparison is case-sensitive: MD5 is expected in lower case and SHA1 in upper case.
    const Case Cases[] = {
        {"empty.bin", "", ""},  // an empty file has no digest
        {"abc.txt", "900150983cd24fb0d6963f7d28e17f72", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"big.bin", "2f282b84e7e608d5852449ed940bfc51", "2C2CECCB5EC5574F791D45B63C940CFF20550F9A"},
    };
    for (const Case &C : Cases) {
        auto I = Item(C.File);
        EXPECT_EQ(Expand(QStringLiteral("<MD5>"), *I), QString::fromLatin1(C.Md5)) << C.File;
        EXPECT_EQ(Expand(QStringLiteral("<SHA1>"), *I), QString::fromLatin1(C.Sha1)) << C.File;
    }
    // The shared directory lasts until the end of the suite, so the large file is not left there
    // for the other tests.
    QFile::remove(Path("big.bin"));

    // Computed once: a later change of the file does not show.
    auto Cached = Item("abc.txt");
    EXPECT_EQ(Expand(QStringLiteral("<MD5>"), *Cached), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // The new content has the same length, so nothing but its bytes differs. The item still
    // answers with the digest it worked out first.
    ASSERT_TRUE(metafix::WriteFileBytes(Path("abc.txt"), QByteArrayLiteral("abd")));
    EXPECT_EQ(Expand(QStringLiteral("<MD5>"), *Cached), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

TEST_F(MediaTagsTest, HashesReadRegularFilesOnly)
{
    // A named pipe with no writer would block a plain read for ever.
    const QString Fifo = Path("pipe.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    // Made directly rather than through Item, so that no analysis tries to open the pipe.
    TRenInfo Pipe(Fifo, true);
    // An empty file has no digest either, so a size above zero makes sure that the empty result
    // comes from the kind of file.
    Pipe.SetSize(10);
    Pipe.SetErrorCode(scOk);
    EXPECT_EQ(Expand(QStringLiteral("<MD5><SHA1>"), Pipe), QString());
    QFile::remove(Fifo);

    ASSERT_TRUE(QDir(Dir->path()).mkpath(QStringLiteral("folder")));
    auto Folder = Item("folder", false);
    EXPECT_EQ(Expand(QStringLiteral("<MD5><SHA1>"), *Folder), QString());
}

// ---- ExifTool, CSV, kind and type ---------------------------------------------------

TEST_F(MediaTagsTest, ExifToolValuesByNameInAnyCaseAndCleaned)
{
    // Values are cleaned like other tag texts. In the title "Ode: A/B?" the colon, the slash and
    // the question mark each become "-", and the track 3/12 turns into 3-12. An unknown name, or
    // none at all, gives an empty text.
    Check({
        {"photo.jpg", "<ExifTool:Model>", "NC-100"},
        {"photo.jpg", "<ExifTool:MODEL>", "NC-100"},
        {"photo.jpg", "<ExifTool:ImageWidth>", "400"},
        {"photo.jpg", "<ExifTool:DateTimeOriginal>", "2021-06-15 10-20-30"},  // ':' cannot be in a name
        {"song.mp3", "<ExifTool:Title>", "Ode- A-B-"},
        {"song.mp3", "<ExifTool:Track>", "3-12"},
        {"clip.mp4", "<ExifTool:ImageHeight>", "240"},
        {"photo.jpg", "<ExifTool:NoSuchTag>", ""},
        {"photo.jpg", "<ExifTool>", ""},
    });
    // Loaded once per item, on first use.
    auto I = Item("photo.jpg");
    int Loads = 0;
    // Replaces the loader from Item with one that counts and still loads, so the two tags below
    // get real values while showing how often it was called.
    I->FOnExifToolLoad = [&Loads](TRenInfo *Loaded) {
        ++Loads;
        LoadExifToolValues(*Loaded);
    };
    EXPECT_EQ(Expand(QStringLiteral("<ExifTool:Model>_<ExifTool:FileType>"), *I), QStringLiteral("NC-100_JPEG"));
    EXPECT_EQ(Loads, 1);
}

TEST_F(MediaTagsTest, ExifToolValueOfAFileItCannotReadIsEmpty)
{
    ASSERT_TRUE(metafix::WriteFileBytes(Path("notes.qzx"), QByteArrayLiteral("plain text")));
    auto I = Item("notes.qzx");
    // The brackets are plain pattern text and frame the value, which makes an empty one visible.
    EXPECT_EQ(Expand(QStringLiteral("[<ExifTool:FileType>]"), *I), QStringLiteral("[]"));
}

TEST_F(MediaTagsTest, CsvColumnsFromImportedData)
{
    auto I = Item("photo.jpg");
    EXPECT_EQ(Expand(QStringLiteral("[<Csv>][<Csv:1>][<Csv:2>]"), *I), QStringLiteral("[][][]"));  // nothing imported

    // Columns count from 1, so a/b: c is column 2 and is cleaned when it is used.
    I->FCsvValues = {QStringLiteral("first"), QStringLiteral("a/b: c")};
    struct Case
    {
        const char *Pattern, *Expected;
    };
    // A parameter that is no usable column number falls back to the first column: zero, negative,
    // not a number, or too large for a 32-bit integer. A valid number past the last column is
    // different and gives an empty text.
    const Case Cases[] = {
        {"<Csv>", "first"},
        {"<Csv:1>", "first"},
        {"<Csv:0>", "first"},
        {"<Csv:-3>", "first"},
        {"<Csv:x>", "first"},
        {"<Csv:2>", "a-b- c"},
        {"<Csv:3>", ""},
        {"<Csv:99999999999>", "first"},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(Expand(QString::fromLatin1(C.Pattern), *I), QString::fromLatin1(C.Expected)) << C.Pattern;
    // None of these forms, not even a column that does not exist, changes the status.
    EXPECT_EQ(I->ErrorCode(), scOk);
}

TEST_F(MediaTagsTest, MediaKindAndFileType)
{
    ASSERT_TRUE(QDir(Dir->path()).mkpath(QStringLiteral("album")));
    ASSERT_TRUE(metafix::WriteFileBytes(Path("notes.qzx"), QByteArrayLiteral("plain text")));
    // A file of unknown kind counts as other, and its type is then the extension in upper case
    // with its dot.
    Check({
        {"photo.jpg", "<MediaType>", "image"},
        {"clip.mp4", "<MediaType>", "video"},
        {"song.mp3", "<MediaType>", "audio"},
        {"notes.qzx", "<MediaType>", "other"},
        {"photo.jpg", "<FileType>", "JPEG image"},
        {"song.mp3", "<FileType>", "MP3 audio"},
        {"notes.qzx", "<FileType>", ".QZX"},
    });
    auto Folder = Item("album", false);
    // The folder text comes from the language catalogue, so the test compares with the catalogue
    // and not with a fixed word.
    EXPECT_EQ(Expand(QStringLiteral("<FileType>"), *Folder), LangText("txtfolder"));
}
