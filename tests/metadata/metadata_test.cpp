// Covers metadata/metadata (the tag store) and exiftoolmeta.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include "metadata/ByteReader.h"
#include "metadata/exiftoolmeta.h"
#include "metadata/metadata.h"

namespace {

// The registry is process-wide: each test uses keys of its own.
class Child2 : public TMetaData {};
class Child4 : public TMetaData {};
// Derives from Child4 so that a lookup can tell an exact class match from a match through the base
// class.
class Child4Sub : public Child4 {};

// Days since 30 December 1899, with the time of day as the fraction: 1 January 1900 at 12:00 gives
// 2 + 0.5 = 2.5. The wall-clock fields are used as they stand, so the zone of dt has no effect.
TDateTime dayCount(const QDateTime &dt)
{
    const double days = QDate(1899, 12, 30).daysTo(dt.date());
    return days + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace

TEST(MetaStore, KeysAreCaseInsensitiveAndTheFirstValueStays)
{
    TMetaData r;
    r.AddValue("StoreMake", "A");
    r.AddValue("storemake", "B");
    // Goes past TMetaData::AddValue straight to the store, so keeping the first value is shown to
    // be a rule of the store as well.
    r.Values.AddValue("STOREMAKE", "C");
    EXPECT_EQ(r.GetValue("STOREMAKE"), "A");
    EXPECT_EQ(r.Values.Count(), 1);
    EXPECT_EQ(r.Values.begin()->first, "storemake");

    // Another store of the process does not change the display form.
    TExifToolMeta other;
    other.AddValue("STOREMAKE", "X");
    EXPECT_EQ(MetaKeys().value("storemake").Name, "StoreMake");
    // The list shows the spelling registered first, "StoreMake", although this store was filled
    // with "STOREMAKE".
    EXPECT_EQ(MetaDataToStringList(other.Values), QStringList{"StoreMake=X"});
}

TEST(MetaStore, AddValueTrimsAndSkipsEmpty)
{
    struct Case { QString value; bool stored; QString expect; };
    // Trailing blanks, control characters and NULs are cut while leading spaces stay, so "  a b
    // \t\r\n" becomes "  a b". A value with nothing left is not stored at all.
    const Case cases[] = {
        {"  ", false, {}},
        {QString::fromLatin1("abc\0", 4), true, "abc"},
        {"  a b \t\r\n", true, "  a b"},
        {"", false, {}},
    };
    int i = 0;
    for (const Case &c : cases) {
        TMetaData r;
        const QString key = QString("TrimKey%1").arg(i++);
        r.AddValue(key, c.value);
        EXPECT_EQ(r.Values.Contains(key), c.stored) << key.toStdString();
        EXPECT_EQ(r.GetValue(key), c.expect) << key.toStdString();
    }
    TMetaData r;
    r.AddValue("", "value");
    EXPECT_EQ(r.Values.Count(), 0);
    // A zero counts as nothing to store, so the key stays absent; negative numbers are kept as
    // text.
    r.AddIntValue("IntZero", 0);
    r.AddIntValue("IntNeg", -42);
    // Trimming belongs to TMetaData::AddValue: added directly to Values, the two spaces survive.
    r.Values.AddValue("RawSpaces", "  ");
    EXPECT_FALSE(r.Values.Contains("IntZero"));
    EXPECT_EQ(r.GetValue("intneg"), "-42");
    EXPECT_EQ(r.GetIntValue("intneg"), -42);
    EXPECT_EQ(r.GetValue("RawSpaces"), "  ");
}

TEST(MetaStore, ChildrenAreSearchedByPriorityAfterOwnValues)
{
    TMetaData file;
    auto *exif = file.Children.GetOrAdd<Child4>(4);
    // Added second but with the lower priority number, so it moves in front of exif and its
    // ChildArtist is the one found.
    auto *xmp = file.Children.GetOrAdd<Child2>(2);
    exif->AddValue("ChildArtist", "from exif");
    xmp->AddValue("ChildArtist", "from xmp");
    exif->AddValue("ChildOnlyExif", "e");
    ASSERT_EQ(file.Children.Count(), 2);
    EXPECT_EQ(file.Children.At(0), xmp);
    EXPECT_EQ(file.GetValue("childartist"), "from xmp");
    EXPECT_EQ(file.GetValue("CHILDONLYEXIF"), "e");

    // Grandchildren are searched before later children.
    auto *grand = xmp->Children.GetOrAdd<Child4>(6);
    // Priority 6 ranks this node among the children of xmp only. The search goes depth first, so
    // it is reached before exif with its 4.
    grand->AddValue("ChildOnlyExif", "grand");
    EXPECT_EQ(file.GetValue("childonlyexif"), "grand");

    file.AddValue("ChildArtist", "own");
    EXPECT_EQ(file.GetValue("childartist"), "own");
    EXPECT_EQ(file.GetValue("ChildMissing"), "");
}

TEST(MetaStore, GetOrAddFindsExactClassOnly)
{
    TMetaData file;
    file.SetFileTypes({mftImage});
    auto *a = file.Children.GetOrAdd<Child4>(4);
    // Asking again with another priority returns the existing child and leaves its priority at 4.
    EXPECT_EQ(file.Children.GetOrAdd<Child4>(1), a);
    EXPECT_EQ(a->Priority, 4);
    // The kinds set on the parent before the child was created are carried over to it.
    EXPECT_EQ(a->FileTypes, (TMetaFileTypes{mftImage}));
    EXPECT_EQ(file.Children.FindByClass<Child4Sub>(), nullptr);
    auto *sub = file.Children.GetOrAdd<Child4Sub>(3);
    EXPECT_NE(static_cast<Child4 *>(sub), a);
    EXPECT_EQ(file.Children.At(0), sub);
    // The subclass object now stands first and is also a Child4, yet the search passes it by
    // because the class has to match exactly.
    EXPECT_EQ(file.Children.FindByClass<Child4>(), a);
}

TEST(MetaStore, RegistryRecordsKindsOfEveryStore)
{
    TMetaData jpeg;
    jpeg.SetFileTypes({mftImage});
    TExifToolMeta tool;
    tool.SetFileTypes({mftExifTool});
    jpeg.AddValue("RegShared", "1");
    tool.AddValue("regshared", "2");
    tool.AddValue("RegToolOnly", "3");

    // Kinds add up per key, across stores and spellings of the key.
    EXPECT_EQ(MetaKeys().value("regshared").FileTypes, (TMetaFileTypes{mftImage, mftExifTool}));
    const QStringList known = GetKnownMetaKeys();
    EXPECT_TRUE(known.contains("RegShared"));
    // A key seen only in stores of kind mftExifTool is left out of the general list; RegShared is
    // in it because an image store used it too.
    EXPECT_FALSE(known.contains("RegToolOnly"));
    EXPECT_TRUE(GetKnownMetaKeysEx(mftImage).contains("RegShared"));
    EXPECT_FALSE(GetKnownMetaKeysEx(mftImage).contains("RegToolOnly"));
    EXPECT_TRUE(GetKnownMetaKeysEx(mftExifTool).contains("RegToolOnly"));
    // mftExifTool alone packs to the single bit 1 << 6 = 64, so a shifted order of the kinds would
    // show up here.
    EXPECT_EQ((TMetaFileTypes{mftExifTool}).ToByte(), 64);
}

TEST(MetaStore, StringListUsesDisplayNamesSortedWithoutCase)
{
    TMetaData r;
    r.AddValue("ListZeta", "z");
    r.AddValue("listalpha", "a");
    r.AddValue("ListBeta", "b=c");
    // A case-sensitive sort would put "ListBeta" before "listalpha". The "=" inside a value is not
    // escaped, so a line has to be split at its first "=".
    EXPECT_EQ(MetaDataToStringList(r.Values),
              (QStringList{"listalpha=a", "ListBeta=b=c", "ListZeta=z"}));
}

TEST(MetaStore, FirstValueAndIntegers)
{
    TMetaData r;
    r.AddValue("FirstB", "12");
    r.AddValue("FirstC", "x7");
    EXPECT_EQ(r.GetFirstValue({}), "");
    EXPECT_EQ(r.GetFirstValue({"FirstA", "FirstB", "FirstC"}), "12");
    EXPECT_EQ(r.GetFirstIntValue({"FirstA", "firstb"}), 12);
    // The key is present, but "x7" is no number and reads as 0.
    EXPECT_EQ(r.GetFirstIntValue({"FirstC"}), 0);
    r.AddValue("FirstBig", "99999999999");
    // 99999999999 does not fit in 32 bits; the result is 0, not a clipped or wrapped number.
    EXPECT_EQ(r.GetIntValue("FirstBig"), 0);
}

TEST(MetaStore, NormalizeKey)
{
    const TMetaData r;
    // The prefix goes up to the first colon only, so "tiff:x:y" keeps its second one. "-" and "_"
    // are dropped and the letter after them is raised, "#" names give an empty key, and the
    // non-ASCII letters here keep their case.
    const std::pair<QString, QString> cases[] = {
        {"dc:creator", "Creator"},
        {"exif:date-time_taken", "DateTimeTaken"},
        {"xmp:#comment", ""},
        {"#comment", ""},
        {"a-b_c", "ABC"},
        {"tiff:x:y", "X:y"},
        {"crs:ÿ-é", "ÿé"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(r.NormalizeKey(in), out) << in.toStdString();
}

TEST(MetaStore, DateTexts)
{
    const QDateTime noon(QDate(2021, 7, 4), QTime(12, 30, 15));
    // Text after the seconds, such as ".250+02:00", is ignored and the clock time is taken as
    // written. Unreadable text gives 0, which is also the number for 30 December 1899 at midnight,
    // so callers can't tell the two apart.
    const struct { QString text; TDateTime expect; } cases[] = {
        {"2021:07:04", dayCount(QDateTime(QDate(2021, 7, 4), QTime(0, 0)))},
        {"2021:07:04 12:30:15", dayCount(noon)},
        {"2021-07-04T12:30:15.250+02:00", dayCount(noon)},
        {"  2021-07-04 12:30:15   ", dayCount(noon)},
        {"2021-02-30", 0},            // not a date: no date, no exception
        {"20xx-02-10", 0},
        {"2021:02:30 10:00:00", 0},
        {"2021:13:01 10:00:00", 0},
        {"2021:01:01 24:00:00", 0},
        {"2021:01:01 10:0a:00", 0},
        {"2021:01:01 10:00", 0},      // 16 characters
        {"", 0},
        {"    :  :     :  :  ", 0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(MetaStrToDateTime(c.text), c.expect) << c.text.toStdString();

    const QDateTime utc(QDate(2020, 1, 15), QTime(8, 0, 0), QTimeZone::utc());
    // The UTC prefix asks for a conversion to local time. The expected value is converted by Qt in
    // the zone of the machine, so the test holds in any zone.
    EXPECT_DOUBLE_EQ(MetaStrToDateTime("UTC2020-01-15 08:00:00"), dayCount(utc.toLocalTime()));

    TMetaData r;
    r.AddValue("DateKey", "1899:12:31 06:00:00");
    // One day after the base date plus 6 of 24 hours: 1 + 0.25.
    EXPECT_DOUBLE_EQ(r.GetDateValue("datekey"), 1.25);
}

TEST(MetaStore, LoadFromFileErrorsPassToTheCaller)
{
    QTemporaryDir dir;
    TMetaData r;
    EXPECT_THROW(r.LoadFromFile(dir.filePath("missing.jpg")), EMetaDataError);
}
