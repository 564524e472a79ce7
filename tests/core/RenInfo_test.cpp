/*
 * Checks the item that stands for one file or folder during renaming: its status, the parts of its
 * old and new names, its dates and display texts, its media kinds, its hashes and the callbacks
 * that fill in missing facts. Names are split from the text of the path, so many tests use paths
 * that need not exist; real files are made in temporary folders where content or a folder's
 * listing matters. Readers, GPS places and ExifTool values are fetched on first request, so
 * several tests depend on what is set before the first read.
 */
#include "core/RenInfo.h"

#include "core/Stuff.h"
#include "core/StuffDates.h"
#include "core/StuffFileOps.h"
#include "core/lang.h"
#include "metadata/metadata.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Looks the expected text up by a key such as err_100, so the tests hold whatever wording the
// catalogue has.
QString Err(int code)
{
    return LangText("err_" + std::to_string(code));
}

// A failed ASSERT leaves this helper only; the calling test goes on with its next line.
void WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

} // namespace

// --- status codes ------------------------------------------------------------

TEST(RenInfoStatus, CodesWithAndWithoutText)
{
    // Codes missing here, such as 103, 106 or 110, lie inside the table's range but have no text
    // of their own.
    const QList<int> withText = {100, 101, 104, 105, 107, 108, 109, 114, 115, 116, 117, 118, 119, 120,
                                 122, 123, 124, 125, 127, 128, 129, 130};
    // Starts below 100 and ends above 130 to show that codes outside the table give an empty text
    // and not a failure.
    for (int code = 95; code <= 135; ++code) {
        SCOPED_TRACE(code);
        // Code 102 puts the forbidden characters themselves, then a space, in front of its
        // catalogue text.
        if (code == 102)
            EXPECT_EQ(StatusCodeText(code), QStringLiteral("<>:\"/\\|*? ") + LangText("err_102"));
        else if (withText.contains(code))
            EXPECT_EQ(StatusCodeText(code), Err(code));
        else
            EXPECT_TRUE(StatusCodeText(code).isEmpty());
    }
    EXPECT_EQ(ForbiddenFileNameChars.size(), 9);
}

TEST(RenInfoStatus, PassesAndOkVariantsFollowTheTable)
{
    const QList<int> passes = {100, 115, 122, 125, 127, 128, 129, 130};
    // Each of these is in the list of passes as well: an OK variant is still a success.
    const QList<int> okVariants = {128, 129, 130};
    for (int code = 100; code <= 130; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(IsSuccessCode(code), passes.contains(code));
        EXPECT_EQ(IsOkVariantCode(code), okVariants.contains(code));
    }
}

TEST(RenInfoStatus, SetterStoresEveryCodeAndOnly100EmptiesTheMessage)
{
    struct Case { int before; QString message; int code; int expectCode; QString expectMessage; };
    const Case cases[] = {
        {116, "bad", 100, 100, ""},        // 100 empties the message
        {100, "Error", 101, 101, "Error"}, // other codes keep it
        {116, "x", 105, 105, "x"},         // no first-error rule in the setter
        {100, "", 99, 99, ""},             // out-of-table codes are stored too
    };
    for (const Case &c : cases) {
        TRenInfo item(QStringLiteral("/a/b.txt"), true);
        // The code goes in before the message, because setting 100 afterwards would wipe the
        // message the case wants to start with.
        item.SetErrorCode(c.before);
        item.SetErrorMessage(c.message);
        item.SetErrorCode(c.code);
        EXPECT_EQ(item.ErrorCode(), c.expectCode);
        EXPECT_EQ(item.ErrorMessage(), c.expectMessage);
    }
}

TEST(RenInfoStatus, ErrorText)
{
    // The text is the code's own text, then a colon and the message if there is one. Code 110 has
    // no text but is in range, so its message still shows, as ": detail". Codes 99 and 131 are out
    // of range and give nothing, even with a message.
    struct Case { int code; QString message; QString expect; };
    const Case cases[] = {
        {100, "", Err(100)},
        {101, "Error", Err(101) + ": Error"},
        {110, "detail", ": detail"},
        {110, "", ""},
        {99, "detail", ""},
        {131, "detail", ""},
    };
    for (const Case &c : cases) {
        TRenInfo item(QStringLiteral("/a/b.txt"), true);
        item.SetErrorCode(c.code);
        item.SetErrorMessage(c.message);
        EXPECT_EQ(item.ErrorText(), c.expect) << c.code;
    }
}

// --- names and paths -----------------------------------------------------------

TEST(RenInfoNames, SplitAtConstruction)
{
    // For a file, folder part, name and extension joined give the path back. For a folder the name
    // is already whole and the extension repeats its tail: "/x/" and "y.z" make the path, while
    // ".z" is extra. Code that adds the extension must therefore ask isFile first.
    struct Case { QString path; bool isFile; QString dir, name, ext; };
    const Case cases[] = {
        {"/home/ann/photo.JPG", true, "/home/ann/", "photo", ".JPG"},
        {"/home/ann/archive.tar.gz", true, "/home/ann/", "archive.tar", ".gz"},
        {"/home/ann/README", true, "/home/ann/", "README", ""},
        {"/home/v1.2/README", true, "/home/v1.2/", "README", ""},   // a dot in the folder is no extension
        {"/x/y.z", false, "/x/", "y.z", ".z"},                     // folders keep their whole name
        {"/x/plain", false, "/x/", "plain", ""},
        {"/home/ann/.bashrc", true, "/home/ann/", ".bashrc", ""},          // a leading dot is part of the name
        {"/home/ann/.config.bak", true, "/home/ann/", ".config", ".bak"},  // later dots as usual
        {"/x/.hidden", false, "/x/", ".hidden", ""},
    };
    for (const Case &c : cases) {
        TRenInfo item(c.path, c.isFile);
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(item.Filename(), c.path);
        EXPECT_EQ(item.Path(), c.dir);
        EXPECT_EQ(item.Name(), c.name);
        EXPECT_EQ(item.Extension(), c.ext);
        EXPECT_EQ(item.Ext(), c.ext);
        EXPECT_EQ(item.LowerCaseExt(), c.ext.toLower());
        EXPECT_EQ(item.ShortFilename(), c.path);
        EXPECT_EQ(item.isFile(), c.isFile);
        EXPECT_TRUE(item.Checked());
        // -1 means the size is not known yet, which is different from 0 for an empty file, and it
        // shows as no text.
        EXPECT_EQ(item.Size(), -1);
        EXPECT_TRUE(item.SizeText().isEmpty());
        EXPECT_EQ(item.IconIndex(), -1);
    }
}

TEST(RenInfoNames, ShortNameAndReaderSourceStayThoseOfTheFirstName)
{
    TRenInfo item(QStringLiteral("/a/photo.jpg"), true);
    // A new Filename moves neither the short name nor the file that metadata is read from; both
    // were fixed by the constructor.
    item.SetFilename(QStringLiteral("/a/renamed.jpg"));
    EXPECT_EQ(item.Filename(), QStringLiteral("/a/renamed.jpg"));
    EXPECT_EQ(item.ShortFilename(), QStringLiteral("/a/photo.jpg"));
    EXPECT_EQ(item.MetaSourceName(), QStringLiteral("/a/photo.jpg"));
    item.SetShortFilename(QStringLiteral("/a/short.jpg"));
    EXPECT_EQ(item.ShortFilename(), QStringLiteral("/a/short.jpg"));
}

TEST(RenInfoNames, ItemsOfOneFolderShareItsText)
{
    const TRenInfo a(QStringLiteral("/home/ann/a.txt"), true), b(QStringLiteral("/home/ann/b.txt"), true);
    // Compares the buffers and not the letters. Copies of a QString share one buffer until one is
    // changed, so equal pointers prove that the folder text is stored once for both items.
    EXPECT_EQ(a.Path().constData(), b.Path().constData());
    EXPECT_EQ(a.Extension().constData(), b.Extension().constData());
    // Another folder and extension come in between, then a is read again below, to show that
    // sharing does not let a newer item change an older one's text.
    const TRenInfo c(QStringLiteral("/home/bob/c.png"), true);
    EXPECT_EQ(c.Path(), QStringLiteral("/home/bob/"));
    EXPECT_EQ(c.Extension(), QStringLiteral(".png"));
    EXPECT_EQ(a.Path(), QStringLiteral("/home/ann/"));
}

TEST(RenInfoNames, NewExtAndNewBasename)
{
    // New names are split at the last dot for folders too, although Name keeps a folder's old name
    // whole.
    TRenInfo folder(QStringLiteral("/x/y.z"), false);
    folder.SetNewName(QStringLiteral("y.z"));
    EXPECT_EQ(folder.NewBasename(), QStringLiteral("y"));
    EXPECT_EQ(folder.NewExt(), QStringLiteral(".z"));

    TRenInfo file(QStringLiteral("/x/a.txt"), true);
    file.SetNewName(QStringLiteral("b.tar.gz"));
    EXPECT_EQ(file.NewBasename(), QStringLiteral("b.tar"));
    EXPECT_EQ(file.NewExt(), QStringLiteral(".gz"));
    file.SetNewName(QStringLiteral("noext"));
    EXPECT_EQ(file.NewBasename(), QStringLiteral("noext"));
    EXPECT_TRUE(file.NewExt().isEmpty());
    file.SetNewName(QStringLiteral(".profile"));
    EXPECT_EQ(file.NewBasename(), QStringLiteral(".profile"));
    EXPECT_TRUE(file.NewExt().isEmpty());
}

TEST(RenInfoNames, GetDirNameOnALinuxPath)
{
    // Parts: "/" (the drive's place), home, ann, photos.
    TRenInfo item(QStringLiteral("/home/ann/photos/photo.jpg"), true);
    // Positive levels count up from the file: 1 is photos, 3 is home, 4 is the root and so empty.
    // Negative ones count down from the root: -1 is the root, -2 is home, -4 is photos. Going too
    // deep stops at the last folder, so -5 gives photos as well, and 0 acts like 1. INT_MIN has no
    // positive counterpart in an int, so the index must not simply be negated.
    const std::pair<int, const char *> cases[] = {
        // The root and any level past it are no folder: empty.
        {1, "photos"}, {2, "ann"}, {3, "home"}, {4, ""}, {5, ""}, {0, "photos"},
        {-1, ""}, {-2, "home"}, {-4, "photos"}, {-5, "photos"},
        {INT_MIN, "photos"}, {INT_MAX, ""},
    };
    for (const auto &[index, expect] : cases)
        EXPECT_EQ(item.GetDirName(index), QString::fromUtf8(expect)) << index;

    // The root is the only part here, so level -2 stops at it and stays empty.
    TRenInfo atRoot(QStringLiteral("/photo.jpg"), true);
    EXPECT_EQ(atRoot.GetDirName(1), QString());
    EXPECT_EQ(atRoot.GetDirName(-2), QString());
    TRenInfo inTmp(QStringLiteral("/tmp/a.txt"), true);
    EXPECT_EQ(inTmp.GetDirName(-1), QString());
    EXPECT_EQ(inTmp.GetDirName(1), QStringLiteral("tmp"));
}

TEST(RenInfoNames, NewFullPathAndHasChanges)
{
    TRenInfo item(QStringLiteral("/a/b.txt"), true);
    // No slash at the end: GetNewFullPath has to add one, or the result would be "/ab.txt".
    item.SetNewPath(QStringLiteral("/a"));
    item.SetNewName(QStringLiteral("b.txt"));
    EXPECT_EQ(item.GetNewFullPath(), QStringLiteral("/a/b.txt"));
    // "/a" is not the item's Path "/a/", and HasChanges compares exactly.
    EXPECT_TRUE(item.HasChanges());
    item.SetNewPath(QStringLiteral("/a/"));
    EXPECT_FALSE(item.HasChanges());

    item.SetNewName(QStringLiteral("B.txt"));   // case-only change counts
    EXPECT_TRUE(item.HasChanges());
    item.SetNewName(QStringLiteral("b.txt"));

    // The new date is still at its default, so setting the old one alone already makes the two
    // differ. Whoever fills in an item's dates must set both, or it counts as changed.
    item.SetModifiedDate(45000.5);
    EXPECT_TRUE(item.HasChanges());
    item.SetNewModifiedDate(45000.5);
    EXPECT_FALSE(item.HasChanges());
    // The current access date was never set, so a new value of 1 differs from its default.
    item.SetNewAccessedDate(1);
    EXPECT_TRUE(item.HasChanges());
}

// --- values and texts ----------------------------------------------------------

TEST(RenInfoValues, DisplayTextsFollowTheirValues)
{
    TRenInfo file(QStringLiteral("/a/b.txt"), true);
    file.SetSize(1024);
    EXPECT_EQ(file.SizeText(), FileSizeToText(1024));
    EXPECT_FALSE(file.SizeText().isEmpty());
    file.SetSize(-1);
    EXPECT_TRUE(file.SizeText().isEmpty());

    TRenInfo folder(QStringLiteral("/a/dir"), false);
    // A folder can hold a size but does not show it.
    folder.SetSize(4096);
    EXPECT_TRUE(folder.SizeText().isEmpty());

    // The fields get four different days, so a getter that reads the wrong field gives a wrong
    // date.
    const TDateTime d = 45292.5;   // 2024-01-01 12:00:00
    file.SetModifiedDate(d);
    file.SetNewModifiedDate(d + 1);
    file.SetCreatedDate(d + 2);
    file.SetNewCreatedDate(d + 3);
    EXPECT_EQ(file.ModifiedDateText(), QStringLiteral("2024-01-01 12:00:00"));
    EXPECT_EQ(file.NewModifiedDateText(), QStringLiteral("2024-01-02 12:00:00"));
    EXPECT_EQ(file.CreatedDateText(), QStringLiteral("2024-01-03 12:00:00"));
    EXPECT_EQ(file.NewCreatedDateText(), QStringLiteral("2024-01-04 12:00:00"));
}

TEST(RenInfoValues, MediaTypeOrder)
{
    // Several kinds can be true at once and the first match wins: video, then image, audio,
    // document. An item that is both image and video is therefore a video.
    struct Case { bool image, video, audio, document; const char *expect; };
    const Case cases[] = {
        {true, true, false, false, "video"},
        {true, false, true, true, "image"},
        {false, false, true, true, "audio"},
        {false, false, false, true, "document"},
        {false, false, false, false, "other"},
    };
    for (const Case &c : cases) {
        TRenInfo item(QStringLiteral("/a/b.bin"), true);
        item.SetIsImage(c.image);
        item.SetIsVideo(c.video);
        item.SetIsAudio(c.audio);
        item.SetIsDocument(c.document);
        EXPECT_EQ(item.MediaType(), QString::fromLatin1(c.expect));
        // Being a document does not make an item media.
        EXPECT_EQ(item.IsMedia(), c.image || c.video || c.audio);
    }
}

TEST(RenInfoValues, KindsComeFromTheReaderFactory)
{
    // The file does not exist, so its kind can come from the extension alone, and upper case must
    // not matter.
    TRenInfo jpg(QStringLiteral("/nowhere/photo.JPG"), true);
    EXPECT_TRUE(jpg.IsImage());
    EXPECT_NE(jpg.MetaData(), nullptr);
    EXPECT_EQ(jpg.MetaSourceName(), jpg.Filename());

    // One extension can carry two kinds; MediaType then settles on video.
    TRenInfo mp4(QStringLiteral("/nowhere/clip.mp4"), true);
    EXPECT_TRUE(mp4.IsVideo());
    EXPECT_TRUE(mp4.IsAudio());
    EXPECT_EQ(mp4.MediaType(), QStringLiteral("video"));

    // Without a reader, metadata questions must still be answered, with an empty text or 0, and
    // the document kind must come from elsewhere than a reader.
    TRenInfo txt(QStringLiteral("/nowhere/notes.txt"), true);
    EXPECT_EQ(txt.MetaData(), nullptr);
    EXPECT_TRUE(txt.IsDocument());
    EXPECT_TRUE(txt.GetMetaValue(QStringLiteral("width")).isEmpty());
    EXPECT_EQ(txt.GetMetaIntValue(QStringLiteral("width")), 0);

    TRenInfo zip(QStringLiteral("/nowhere/a.zip"), true);
    EXPECT_EQ(zip.MediaType(), QStringLiteral("other"));
}

TEST(RenInfoValues, TheReaderIsMadeOnceWhenFirstAskedFor)
{
    // The items here are const, so the reader has to be made behind a const getter. Getting the
    // same pointer twice shows that it is kept and not built anew.
    const TRenInfo jpg(QStringLiteral("/nowhere/photo.jpg"), true);
    TMetaData *first = jpg.MetaData();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(jpg.MetaData(), first);
    EXPECT_TRUE(first->FileTypes.Contains(mftImage));

    // A name that is all extension has none of its own, but its reader is that of the dot part.
    const TRenInfo dotJpg(QStringLiteral("/nowhere/.jpg"), true);
    EXPECT_TRUE(dotJpg.Extension().isEmpty());
    EXPECT_NE(dotJpg.MetaData(), nullptr);
    EXPECT_TRUE(dotJpg.IsImage());

    // Here the kind is asked for before the reader, while the items above ask the other way round;
    // either may be the first request.
    const TRenInfo upper(QStringLiteral("/nowhere/CLIP.MP4"), true);
    EXPECT_TRUE(upper.IsVideo());
    EXPECT_NE(upper.MetaData(), nullptr);
    const TRenInfo csv(QStringLiteral("/nowhere/TABLE.CSV"), true);  // a kind without a reader
    EXPECT_TRUE(csv.IsDocument());
    EXPECT_EQ(csv.MetaData(), nullptr);
}

TEST(RenInfoValues, RareFactsReadTheirDefaultsUntilSet)
{
    // Nothing but the path is given, so each getter has to answer with a zero, false or empty
    // default.
    TRenInfo item(QStringLiteral("/a/b.jpg"), true);
    EXPECT_EQ(item.Width(), 0);
    EXPECT_EQ(item.MediaDate(), 0);
    EXPECT_FALSE(item.GpsExists());
    EXPECT_EQ(item.GpsAltitude(), 0);
    EXPECT_TRUE(item.VideoFrameRate().isEmpty());
    EXPECT_TRUE(item.NewNameOverride().isEmpty());
    EXPECT_TRUE(item.GpsLatitudeDirection().isEmpty());

    item.SetWidth(0);  // a default leaves the item as it was
    item.SetWidth(640);
    item.SetTrackCount(12);
    item.SetGpsExists(true);
    item.SetGpsAltitude(-3.5);
    item.SetVideoFrameRate(QStringLiteral("25"));
    item.SetNewNameOverride(QStringLiteral("x.jpg"));
    EXPECT_EQ(item.Width(), 640);
    EXPECT_EQ(item.TrackCount(), 12);
    EXPECT_TRUE(item.GpsExists());
    EXPECT_EQ(item.GpsAltitude(), -3.5);
    EXPECT_EQ(item.VideoFrameRate(), QStringLiteral("25"));
    EXPECT_EQ(item.NewNameOverride(), QStringLiteral("x.jpg"));
    // Height was never set, so it must still read 0 now that other rare facts are stored.
    EXPECT_EQ(item.Height(), 0);

    // Going back to a default has to replace the stored value; skipping the call because 0 is the
    // default would leave 640 in place.
    item.SetWidth(0);
    item.SetNewNameOverride(QString());
    EXPECT_EQ(item.Width(), 0);
    EXPECT_TRUE(item.NewNameOverride().isEmpty());
}

TEST(RenInfoValues, FolderTakesTheKindsOfItsFirstFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("album")));
    const QString album = dir.filePath(QStringLiteral("album"));
    // The file b.mp3 is written first on purpose: the folder must pick a.jpg by name and not by
    // order of creation.
    WriteFile(album + QStringLiteral("/b.mp3"), "x");
    WriteFile(album + QStringLiteral("/a.jpg"), "x");

    TRenInfo folder(album, false);
    EXPECT_EQ(folder.MetaSourceName(), album + QStringLiteral("/a.jpg"));
    EXPECT_TRUE(folder.IsImage());
    // The mp3 adds nothing, since the first file alone decides the kinds.
    EXPECT_FALSE(folder.IsAudio());
    EXPECT_EQ(folder.FileTypeDescription(), LangText("txtfolder"));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("empty")));
    // With no file inside there is no source to read, so there is no reader either.
    TRenInfo empty(dir.filePath(QStringLiteral("empty")), false);
    EXPECT_TRUE(empty.MetaSourceName().isEmpty());
    EXPECT_EQ(empty.MetaData(), nullptr);
}

TEST(RenInfoValues, CsvValuesAreOneBased)
{
    TRenInfo item(QStringLiteral("/a/b.txt"), true);
    // Asked before any values are loaded, so the list is still empty.
    EXPECT_TRUE(item.GetCsvValue(1).isEmpty());
    // Position n reads entry n - 1. With two entries, 0, -1 and 3 all fall outside and give an
    // empty text.
    item.FCsvValues = {QStringLiteral("one"), QStringLiteral("two")};
    EXPECT_TRUE(item.GetCsvValue(0).isEmpty());
    EXPECT_EQ(item.GetCsvValue(1), QStringLiteral("one"));
    EXPECT_EQ(item.GetCsvValue(2), QStringLiteral("two"));
    EXPECT_TRUE(item.GetCsvValue(3).isEmpty());
    EXPECT_TRUE(item.GetCsvValue(-1).isEmpty());
}

TEST(RenInfoValues, CoordinatesUseAPointWhateverTheLocale)
{
    // Keeps the current default locale so that it can be put back at the end. German writes a
    // decimal comma, which would give -40,4462 if the locale were used.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TRenInfo item(QStringLiteral("/a/b.jpg"), true);
    item.SetGpsLatitudeDegrees(40);
    item.SetGpsLatitudeMinutes(26);
    // 40 + 26/60 + 46.3/3600 is 40.44619, rounded to four places as 40.4462. South makes it
    // negative.
    item.SetGpsLatitudeSeconds(46.3);
    item.SetGpsLatitudeDirection(QStringLiteral("S"));
    item.SetGpsLongitudeDegrees(3);
    item.SetGpsLongitudeMinutes(30);
    // The longitude's seconds are left unset and count as 0, so 3 + 30/60 gives 3.5, padded to
    // four places.
    item.SetGpsLongitudeDirection(QStringLiteral("E"));
    EXPECT_EQ(item.LatitudeStr(), QStringLiteral("-40.4462"));
    EXPECT_EQ(item.LongitudeStr(), QStringLiteral("3.5000"));
    // Reached even when a check above fails, since EXPECT does not leave the test.
    QLocale::setDefault(saved);
}

// --- hashes ------------------------------------------------------------------

TEST(RenInfoHashes, DigestsOfTheContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("abc.txt"));
    WriteFile(small, "abc");
    TRenInfo item(small, true);
    EXPECT_TRUE(item.Md5().isEmpty()) << "not analysed yet: Size is -1";
    // The hash was already asked for once and came back empty. That answer must not be remembered,
    // or the digest would stay empty after the size is known.
    item.SetSize(3);
    EXPECT_EQ(item.Md5(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // MD5 is given in lower case and SHA-1 in upper case; code that compares digests has to allow
    // for that.
    EXPECT_EQ(item.Sha1(), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D"));

    // Larger than any read block, with a tail that is not a whole block.
    QByteArray big(200001, '\0');
    // The values wrap at 256, which gives changing bytes in place of a long run of zeros.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + 3);
    const QString bigPath = dir.filePath(QStringLiteral("big.bin"));
    WriteFile(bigPath, big);
    TRenInfo bigItem(bigPath, true);
    bigItem.SetSize(big.size());
    // Qt hashes the same bytes in one call, which gives an expected value that does not depend on
    // how the item reads the file.
    EXPECT_EQ(bigItem.Md5(), QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(bigItem.Sha1(),
              QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Sha1).toHex()).toUpper());
}

TEST(RenInfoHashes, EmptyForEmptyOrMissingFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty"));
    WriteFile(empty, "");
    TRenInfo item(empty, true);
    // A size of 0 gives no digest, even though empty content could be hashed; empty files
    // therefore cannot be matched by hash.
    item.SetSize(0);
    EXPECT_TRUE(item.Md5().isEmpty());
    EXPECT_TRUE(item.Sha1().isEmpty());

    TRenInfo gone(dir.filePath(QStringLiteral("gone.txt")), true);
    // The size claims content, so the empty result has to come from the file that cannot be
    // opened.
    gone.SetSize(10);
    EXPECT_TRUE(gone.Md5().isEmpty());
    EXPECT_TRUE(gone.Sha1().isEmpty());
}

// --- callbacks ---------------------------------------------------------------

TEST(RenInfoCallbacks, GpsLookupRunsOnlyWhenNeededAndInstalled)
{
    // GpsExists is true but no callback is installed yet, so the stored city is returned as it is.
    TRenInfo item(QStringLiteral("/a/b.jpg"), true);
    item.SetGpsCity(QStringLiteral("kept"));
    item.SetGpsExists(true);
    EXPECT_EQ(item.GpsCity(), QStringLiteral("kept")) << "outside a run nothing is looked up";

    int calls = 0;
    // Clearing the field destroys the stored callable while it is still running, so the getter has
    // to call through something that outlives the field. The flag set just before records that the
    // place is known.
    item.FOnGpsLookup = [&calls](TRenInfo *i) {
        ++calls;
        i->SetGpsCity(QStringLiteral("Lyon"));
        i->SetGpsCountryShort(QStringLiteral("FR"));
        i->SetGpsLocationFetched(true);
        i->FOnGpsLookup = nullptr;   // a run may clear its callbacks while one runs
    };
    // The first read starts the lookup, which also replaces the city "kept". The second read finds
    // the fetched values, so the count stays at 1.
    EXPECT_EQ(item.GpsCountryShort(), QStringLiteral("FR"));
    EXPECT_EQ(item.GpsCity(), QStringLiteral("Lyon"));
    EXPECT_EQ(calls, 1);

    // A callback is installed but the item has no coordinates, so reading the state must not run
    // it.
    TRenInfo noGps(QStringLiteral("/a/c.jpg"), true);
    noGps.FOnGpsLookup = [&calls](TRenInfo *) { ++calls; };
    EXPECT_TRUE(noGps.GpsState().isEmpty());
    EXPECT_EQ(calls, 1);
}

TEST(RenInfoCallbacks, ExifToolLoaderFillsOnce)
{
    TRenInfo item(QStringLiteral("/a/b.crw"), true);
    EXPECT_TRUE(item.ExifToolValue(QStringLiteral("Model")).isEmpty());

    int calls = 0;
    // The loader reaches the values through the same item it is filling, so that access must not
    // start the loader again. It raises the loaded flag itself, and the count of 1 after two reads
    // shows that nothing is loaded twice.
    item.FOnExifToolLoad = [&calls](TRenInfo *i) {
        ++calls;
        i->ExifToolValues().AddValue(QStringLiteral("Model"), QStringLiteral("X100"));
        i->FExifToolLoaded = true;
    };
    // Keys are found in any letter case: the value was stored under Model.
    EXPECT_EQ(item.ExifToolValue(QStringLiteral("MODEL")), QStringLiteral("X100"));
    EXPECT_EQ(item.ExifToolValue(QStringLiteral("model")), QStringLiteral("X100"));
    EXPECT_EQ(calls, 1);
    // The container carries its own kind marker, so code that is handed the values can tell that
    // they came from ExifTool.
    EXPECT_TRUE(item.ExifToolValues().FileTypes.Contains(mftExifTool));
}
