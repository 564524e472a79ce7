/*
 * Checks the batch method that rewrites an item's new dates, together with the free functions that
 * convert its settings keys and shift a date. The Apply tests build a DatedItems list, set the
 * public fields of a TBatchMethodTimestamp, call Apply on the list and then read the new dates and
 * the error codes. Items start with status 100 and keep it when nothing goes wrong; other codes
 * tell the failures apart. The JSON and legacy tests save one method, load the result into another
 * and compare the fields. The run-start test also changes the shared RunContext and puts it back.
 */
#include "engine/BatchMethod_Timestamp.h"

#include "core/PascalDate.h"
#include "core/RenInfo.h"
#include "engine/RunContext.h"
#include "support/EngineFixtures.h"
#include "metadata/metadata.h"

#include <gtest/gtest.h>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// The time parts default to zero, so a date given without them means midnight exactly.
TDateTime D(int Y, int M, int Dd, int H = 0, int N = 0, int S = 0, int Z = 0)
{
    return EncodeDateTime(Y, M, Dd, H, N, S, Z);
}

// Comparing the decoded parts as text makes two values equal when they agree to the millisecond,
// and a failed check prints a readable date. Values that cannot be decoded come out as the same
// "no date".
std::string Text(TDateTime Value)
{
    int y, m, d, h, n, s, z;
    if (!DecodeDateTime(Value, y, m, d, h, n, s, z))
        return "no date";
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, m, d, h, n, s, z).toStdString();
}

// Items as the runner leaves them before the methods: new dates from the
// current ones, status 100.
class DatedItems
{
public:
    // The raw pointer goes into List before the unique_ptr is moved into Owned. The move empties
    // the local variable but leaves the object where it is, so the result has to be taken from
    // List. For "/d/a.jpg" the last slash is at index 2, so the new name starts at index 3 and is
    // "a.jpg".
    TRenInfo *Add(const QString &Path, TDateTime Created, TDateTime Accessed, TDateTime Modified)
    {
        auto item = std::make_unique<TRenInfo>(Path, true);
        item->SetNewName(Path.mid(Path.lastIndexOf(u'/') + 1));
        item->SetNewPath(item->Path());
        item->SetCreatedDate(Created);
        item->SetAccessedDate(Accessed);
        item->SetModifiedDate(Modified);
        item->SetNewCreatedDate(Created);
        item->SetNewAccessedDate(Accessed);
        item->SetNewModifiedDate(Modified);
        item->SetErrorCode(100);
        List.append(item.get());
        Owned.push_back(std::move(item));
        return List.last();
    }
    TRenInfo *Add(const QString &Path, TDateTime All) { return Add(Path, All, All, All); }

    // Borrowed pointers, valid only as long as this DatedItems exists.
    TRenInfoList List;

private:
    // Holds the items by pointer, so growth of the vector does not move them and the addresses in
    // List stay good.
    std::vector<std::unique_ptr<TRenInfo>> Owned;
};

} // namespace

TEST(BatchMethodTimestamp, KeysConvertBothWaysAndUnknownKeysRaise)
{
    using K = TTimestampApplyTo;
    // The set is given as modified, created but written as created, modified: the text follows a
    // fixed order and not the order of insertion.
    EXPECT_EQ(TimestampApplyToSetToStr({K::Modified, K::Created}), U("created,modified"));
    EXPECT_EQ(TimestampApplyToSetToStr({}), QString());
    EXPECT_EQ(StrToTimestampApplyToSet(U("Modified,ACCESSED")), TTimestampApplyToSet({K::Accessed, K::Modified}));
    EXPECT_TRUE(StrToTimestampApplyToSet(QString()).IsEmpty());

    // Upper-casing the text before reading it back tests the round trip and the indifference to
    // letter case in one go, for the values 0 to 9.
    for (int i = 0; i <= 9; ++i)
        EXPECT_EQ(int(StrToTimestampChange(TimestampChangeToStr(TTimestampChange(i)).toUpper())), i);
    EXPECT_EQ(TimestampChangeToStr(TTimestampChange::FileNamePattern), U("filenamepattern"));
    // Empty text is no error here; it reads as Absolute, unlike an unknown word, which raises.
    EXPECT_EQ(StrToTimestampChange(QString()), TTimestampChange::Absolute);

    // The calls are wrapped in lambdas so that the exception is thrown inside the try block below
    // and not while the table is built. The numbers 5 and 12 are cast to the enumerations to reach
    // the branch for unknown values. The messages are compared in full, with the rejected text or
    // number in brackets.
    struct TCase
    {
        std::function<void()> Call;
        const char *Message;
    } errors[] = {
        {[] { StrToTimestampApplyToSet(U("created,birth")); }, "TimestanmpApplyTo not recognized (birth)"},
        {[] { TimestampApplyToToStr(TTimestampApplyTo(5)); }, "Unknown TimestanmpApplyTo (5)"},
        {[] { StrToTimestampChange(U("later")); }, "TimestanmpChnage not recognized (later)"},
        {[] { TimestampChangeToStr(TTimestampChange(12)); }, "Unknown TimestanmpChange (12)"},
    };
    for (const TCase &c : errors) {
        try {
            c.Call();
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const ETimestampError &e) {
            EXPECT_EQ(e.Message(), U(c.Message));
        }
    }
}

// The steps run from years down to seconds, and a month too short for the day pulls the day back:
// 31 January plus one month gives 28 February. Traced for 2021-05-06 07:08:09.250: minus 1 year is
// 2020-05-06, minus 13 months is 2019-04-06, plus 30 days is 2019-05-06, plus 1 hour is 08:08:09,
// plus 61 minutes is 09:09:09, and minus 70 seconds is 09:07:59, with the 250 milliseconds
// untouched.
TEST(BatchMethodTimestamp, ShiftKeepsTheDayInTheMonthAndStopsAtTheCalendarsEnds)
{
    // The largest 32-bit step checks that large counts do not wrap around. As seconds it is 24855
    // days, 3 hours, 14 minutes and 7 seconds, which still lands inside the calendar; as years or
    // months it does not.
    constexpr qint32 Max = std::numeric_limits<qint32>::max();
    struct TCase
    {
        TDateTime From;
        qint32 Y, M, Dd, H, N, S;
        bool Ok;
        // The value left in the variable after the call, which is checked for failed shifts as
        // well as for successful ones.
        TDateTime Expected;
    } cases[] = {
        {D(2021, 1, 31, 10), 0, 1, 0, 0, 0, 0, true, D(2021, 2, 28, 10)},
        {D(2021, 3, 1, 1), 0, 0, 0, -2, 0, 0, true, D(2021, 2, 28, 23)},
        {D(2020, 2, 29, 12), 1, 0, 0, 0, 0, 0, true, D(2021, 2, 28, 12)},
        {D(2021, 5, 6, 7, 8, 9, 250), -1, -13, 30, 1, 61, -70, true, D(2019, 5, 6, 9, 7, 59, 250)},
        // across the day count's zero, where the time of day is the fraction's magnitude
        {D(1899, 12, 30, 0, 30), 0, 0, 0, -1, 0, 0, true, D(1899, 12, 29, 23, 30)},
        {D(1899, 12, 29, 23, 30), 0, 0, 0, 0, 45, 0, true, D(1899, 12, 30, 0, 15)},
        // a step that leaves the calendar keeps the steps before it
        {D(2021, 1, 1), 1, 0, 3000000, 0, 0, 0, false, D(2022, 1, 1)},
        {D(2021, 1, 1), 0, 0, 0, 0, 0, -Max, true, D(1952, 12, 13, 20, 45, 53)},
        {D(9999, 12, 31, 23, 59, 59), 0, 0, 0, 0, 0, 1, false, D(9999, 12, 31, 23, 59, 59)},
        {D(2021, 1, 1), Max, 0, 0, 0, 0, 0, false, D(2021, 1, 1)},
        {D(2021, 1, 1), 0, -Max, 0, 0, 0, 0, false, D(2021, 1, 1)},
    };
    for (const TCase &c : cases) {
        // ShiftDateTime changes its argument in place, so it works on a copy and the table's start
        // value stays available for the failure message.
        TDateTime v = c.From;
        EXPECT_EQ(ShiftDateTime(v, c.Y, c.M, c.Dd, c.H, c.N, c.S), c.Ok) << Text(c.From);
        EXPECT_EQ(Text(v), Text(c.Expected)) << Text(c.From);
    }
}

TEST(BatchMethodTimestamp, CopiesFileAndMediaDatesIntoCheckedItemsOnly)
{
    DatedItems items;
    // The three dates of an item all differ, so the value found afterwards shows which date was
    // the source.
    TRenInfo *a = items.Add(U("/d/a.jpg"), D(2020, 1, 1), D(2020, 2, 2), D(2020, 3, 3));
    TRenInfo *b = items.Add(U("/d/b.jpg"), D(2021, 1, 1), D(2021, 2, 2), D(2021, 3, 3));
    TRenInfo *off = items.Add(U("/d/c.jpg"), D(2022, 1, 1), D(2022, 2, 2), D(2022, 3, 3));
    b->SetErrorCode(116);
    off->SetChecked(false);

    TBatchMethodTimestamp method;
    method.Change = TTimestampChange::Modified;
    // Only the created date is a target, so the accessed date checked below must not move.
    method.ApplyTo = {TTimestampApplyTo::Created};
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewCreatedDate(), D(2020, 3, 3));
    EXPECT_EQ(a->NewAccessedDate(), D(2020, 2, 2));
    // An earlier error does not stop the dates; it stays.
    EXPECT_EQ(b->NewCreatedDate(), D(2021, 3, 3));
    EXPECT_EQ(b->ErrorCode(), 116);
    // The unchecked item keeps its own created date although its modified date would have been
    // available to copy.
    EXPECT_EQ(off->NewCreatedDate(), D(2022, 1, 1));

    // Only the first item gets a media date, so one Apply covers both an item with a source date
    // and one without.
    a->SetMediaDate(D(2019, 7, 4, 12));
    method.Change = TTimestampChange::Image;
    method.ApplyTo = {TTimestampApplyTo::Accessed, TTimestampApplyTo::Modified};
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewAccessedDate(), D(2019, 7, 4, 12));
    EXPECT_EQ(a->NewModifiedDate(), D(2019, 7, 4, 12));
    // no media date: the date stays as it was
    EXPECT_EQ(b->NewModifiedDate(), D(2021, 3, 3));
    EXPECT_EQ(a->ErrorCode(), 100);
}

TEST(BatchMethodTimestamp, FixedDateAndShiftFailuresMarkTheItems)
{
    DatedItems items;
    TRenInfo *a = items.Add(U("/d/a.txt"), D(2021, 1, 31, 10));
    TRenInfo *b = items.Add(U("/d/b.txt"), D(9999, 12, 1));
    TRenInfo *c = items.Add(U("/d/c.txt"), D(2021, 6, 1));
    TRenInfo *earlier = items.Add(U("/d/d.txt"), D(2021, 6, 1));
    earlier->SetErrorCode(109);

    TBatchMethodTimestamp method;
    method.ApplyTo = {TTimestampApplyTo::Created, TTimestampApplyTo::Accessed, TTimestampApplyTo::Modified};
    method.Change = TTimestampChange::Absolute;
    // 30 February does not exist, so no date can be formed and the items at status 100 change to
    // 114. The item that already carries 109 keeps that code, and the dates stay as they were.
    method.Year = 2021, method.Month = 2, method.Day = 30;
    method.Apply(items.List, true);
    for (TRenInfo *item : {a, b, c})
        EXPECT_EQ(item->ErrorCode(), 114);
    EXPECT_EQ(earlier->ErrorCode(), 109);
    EXPECT_EQ(a->NewModifiedDate(), D(2021, 1, 31, 10));

    // The failed run left 114 behind. With the codes back at 100, the check after the next run can
    // show that a valid date adds no error.
    for (TRenInfo *item : {a, b, c})
        item->SetErrorCode(100);
    // Year 2021 and month 2 are still set from the failed attempt, so the fixed date is now
    // 2021-02-28 13:14:15.
    method.Day = 28, method.Hour = 13, method.Minute = 14, method.Second = 15;
    method.Apply(items.List, true);
    EXPECT_EQ(c->NewAccessedDate(), D(2021, 2, 28, 13, 14, 15));
    EXPECT_EQ(c->ErrorCode(), 100);

    // A shift that cannot be made fails its item and every later one.
    DatedItems shifted;
    TRenInfo *s1 = shifted.Add(U("/d/a.txt"), D(2021, 1, 31, 10));
    TRenInfo *s2 = shifted.Add(U("/d/b.txt"), D(9999, 12, 1));
    // Taken alone this date could be shifted to 2021-07-01. It fails only because it comes after
    // the item from December 9999 in the list.
    TRenInfo *s3 = shifted.Add(U("/d/c.txt"), D(2021, 6, 1));
    method.Change = TTimestampChange::Relative;
    method.ApplyTo = {TTimestampApplyTo::Modified};
    // The same fields are offsets in Relative mode, so the values left from the fixed date must be
    // cleared or they would be added to the shift.
    method.Year = 0, method.Month = 1, method.Day = 0, method.Hour = 0, method.Minute = 0, method.Second = 0;
    method.Apply(shifted.List, true);
    EXPECT_EQ(s1->NewModifiedDate(), D(2021, 2, 28, 10));
    EXPECT_EQ(s1->ErrorCode(), 100);
    EXPECT_EQ(s2->ErrorCode(), 114);
    EXPECT_EQ(s2->NewModifiedDate(), D(9999, 12, 1));
    EXPECT_EQ(s3->ErrorCode(), 114);
    EXPECT_EQ(s3->NewModifiedDate(), D(2021, 6, 1));
}

TEST(BatchMethodTimestamp, NamePatternsParseDatesFromTheName)
{
    // Each part, down to the 600 milliseconds, has a recognisable value, so the expected dates
    // show which parts came from the name and which were kept from the item.
    const TDateTime old = D(2000, 1, 2, 3, 4, 5, 600);
    // A pattern replaces just the parts it captures: "at 10h20m30s" gives 10:20:30 and leaves
    // 2000-01-02 and the milliseconds alone. In "img_1999_2019-07" the second year wins, giving
    // 2019-07-02 with the old day.
    struct TCase
    {
        const char *Path;
        TTimestampChange Change;
        const char *Pattern;
        // Expected status: 118 when the name does not match, 114 when the captured parts form no
        // real date, such as 2019-02-30, and 116 when a tag in the pattern is not closed. With any
        // of these the date must stay at its old value.
        qint32 Code;
        TDateTime Expected;
    } cases[] = {
        {"/d/IMG_2019-07-04_001.jpg", TTimestampChange::FileNamePattern, "<Year>-<Month>-<Day>", 100,
         D(2019, 7, 4, 3, 4, 5, 600)},
        {"/d/04.07.2019.jpg", TTimestampChange::FileNamePattern, "<Day>.<Month>.<Year>", 100,
         D(2019, 7, 4, 3, 4, 5, 600)},
        // the dot matches only a dot
        {"/d/04-07-2019.jpg", TTimestampChange::FileNamePattern, "<Day>.<Month>.<Year>", 118, old},
        {"/d/at 10h20m30s.jpg", TTimestampChange::FileNamePattern, "<Hour>H<Min>M<Sec>S", 100,
         D(2000, 1, 2, 10, 20, 30, 600)},
        // <Minute> is no date part: nothing is captured for it
        {"/d/at 10h20m.jpg", TTimestampChange::FileNamePattern, "<Hour>h<Minute>", 100, D(2000, 1, 2, 10, 4, 5, 600)},
        // literal text matches in any letter case; a repeated part takes its later group
        {"/d/img_1999_2019-07.jpg", TTimestampChange::FileNamePattern, "IMG_<Year>_<Year>-<Month>", 100,
         D(2019, 7, 2, 3, 4, 5, 600)},
        {"/d/2019-02-30.jpg", TTimestampChange::FileNamePattern, "<Year>-<Month>-<Day>", 114, old},
        {"/d/2019-07-04.jpg", TTimestampChange::FileNamePattern, "<Year>-<Month>-<Day", 116, old},
        {"/p/2019-07-04/a.jpg", TTimestampChange::DirNamePattern, "<Year>-<Month>-<Day>", 100,
         D(2019, 7, 4, 3, 4, 5, 600)},
        // other tags are filled in as literal text: a '(' in the name neither
        // breaks the expression nor takes a group
        {"/p/x (1)_2019-07-04/x (1).jpg", TTimestampChange::DirNamePattern, "<Name>_<Year>-<Month>-<Day>", 100,
         D(2019, 7, 4, 3, 4, 5, 600)},
        // and a '.' in it matches only a dot
        {"/p/x-1_2019-07-04/x.1.jpg", TTimestampChange::DirNamePattern, "<Name>_<Year>", 118, old},
    };
    for (const TCase &c : cases) {
        // A new list and method for each row keep a status or date from one case out of the next.
        DatedItems items;
        TRenInfo *item = items.Add(U(c.Path), old);
        TBatchMethodTimestamp method;
        method.Change = c.Change;
        method.ApplyTo = {TTimestampApplyTo::Modified};
        method.Pattern = U(c.Pattern);
        method.Apply(items.List, true);
        EXPECT_EQ(item->ErrorCode(), c.Code) << c.Path << " " << c.Pattern;
        EXPECT_EQ(Text(item->NewModifiedDate()), Text(c.Expected)) << c.Path << " " << c.Pattern;
        if (c.Code == 114) {
            EXPECT_FALSE(item->ErrorMessage().isEmpty());
        }
    }
}

TEST(BatchMethodTimestamp, AnExpressionPcreRejectsGives117)
{
    // More capture groups than PCRE2 allows.
    DatedItems items;
    TRenInfo *a = items.Add(U("/d/2019.jpg"), D(2000, 1, 1));
    TRenInfo *b = items.Add(U("/d/2020.jpg"), D(2000, 1, 1));
    // An expression that cannot be compiled overwrites an earlier code: 109 becomes 117 below. An
    // impossible fixed date, by contrast, leaves an earlier code alone.
    b->SetErrorCode(109);
    TBatchMethodTimestamp method;
    method.Change = TTimestampChange::FileNamePattern;
    method.ApplyTo = {TTimestampApplyTo::Modified};
    // Each tag adds a capture group, and 70000 of them exceed PCRE2's limit of 65535, so the
    // expression fails to compile before any name is looked at.
    method.Pattern = U("<Year>").repeated(70000);
    method.Apply(items.List, true);
    for (TRenInfo *item : {a, b}) {
        EXPECT_EQ(item->ErrorCode(), 117);
        EXPECT_FALSE(item->ErrorMessage().isEmpty());
        EXPECT_EQ(item->NewModifiedDate(), D(2000, 1, 1));
    }
}

TEST(BatchMethodTimestamp, RunStartAndMetadataDates)
{
    DatedItems items;
    TRenInfo *a = items.Add(U("/d/a.jpg"), D(2000, 1, 1));
    TRenInfo *b = items.Add(U("/d/b.jpg"), D(2001, 1, 1));
    // A fatal assertion, because the pointer is used on the next line.
    ASSERT_NE(a->MetaData(), nullptr);
    // The value has colons between the date parts, as in EXIF, and must still be read as 15 June
    // 2021.
    a->MetaData()->AddValue(U("DateTaken"), U("2021:06:15 10:20:30"));
    b->MetaData()->AddValue(U("DateTaken"), U("not a date at all, really"));
    a->MetaData()->AddValue(U("Empty"), QString());

    TBatchMethodTimestamp method;
    method.ApplyTo = {TTimestampApplyTo::Modified};
    method.Change = TTimestampChange::Metadata;
    // The field was stored as "DateTaken", so finding it through this spelling shows that the
    // lookup ignores letter case.
    method.MetadataField = U("datetaken");
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewModifiedDate(), D(2021, 6, 15, 10, 20, 30));
    // Text that does not parse as a date leaves the item's date unchanged.
    EXPECT_EQ(b->NewModifiedDate(), D(2001, 1, 1));
    method.MetadataField = U("Empty");
    // The first run moved this date to 2021. Setting it back makes it visible whether the empty
    // field changes anything.
    a->SetNewModifiedDate(D(2000, 1, 1));
    method.Apply(items.List, true);
    EXPECT_EQ(a->NewModifiedDate(), D(2000, 1, 1));
    EXPECT_EQ(a->ErrorCode(), 100);

    // The start time belongs to a context shared with other code in the same process, so it is
    // saved here and restored straight after Apply, before the checks.
    const TDateTime saved = RunContext().StartTime;
    RunContext().StartTime = D(2024, 5, 6, 7, 8, 9, 10);
    method.Change = TTimestampChange::Now;
    method.ApplyTo = {TTimestampApplyTo::Created, TTimestampApplyTo::Accessed};
    method.Apply(items.List, true);
    RunContext().StartTime = saved;
    for (TRenInfo *item : {a, b}) {
        // Both targets receive the run's start time down to its 10 milliseconds, not the clock
        // time at the moment of the call.
        EXPECT_EQ(item->NewCreatedDate(), D(2024, 5, 6, 7, 8, 9, 10));
        EXPECT_EQ(item->NewAccessedDate(), D(2024, 5, 6, 7, 8, 9, 10));
    }
}

TEST(BatchMethodTimestamp, JsonWritesTheNumbersOnlyForFixedDatesAndShifts)
{
    TBatchMethodTimestamp method;
    method.ApplyTo = {TTimestampApplyTo::Modified, TTimestampApplyTo::Created};
    method.Change = TTimestampChange::Relative;
    method.Year = -1, method.Month = 2, method.Day = -3, method.Hour = 4, method.Minute = -5, method.Second = 6;
    method.Pattern = U("<Day>.<Month>");
    method.MetadataField = U("DateTaken");
    const nlohmann::ordered_json o = method.SaveToJSON();
    // ordered_json keeps keys in the order they were inserted, so comparing the dump fixes the key
    // order as well as the values. The targets are written as created, modified although they were
    // set the other way round.
    EXPECT_EQ(o.dump(), "{\"methodname\":\"timestamp\",\"active\":true,\"applyto\":\"created,modified\","
                        "\"change\":\"relative\",\"year\":-1,\"month\":2,\"day\":-3,\"hour\":4,\"minute\":-5,"
                        "\"second\":6,\"pattern\":\"<Day>.<Month>\",\"metadatafield\":\"DateTaken\"}");
    TBatchMethodTimestamp back;
    back.LoadFromJSON(o);
    EXPECT_EQ(back.ApplyTo, method.ApplyTo);
    EXPECT_EQ(back.Change, TTimestampChange::Relative);
    EXPECT_EQ(back.Year, -1);
    EXPECT_EQ(back.Second, 6);
    EXPECT_EQ(back.Pattern, method.Pattern);
    EXPECT_EQ(back.MetadataField, method.MetadataField);

    // The six numbers still hold their values, but with Now they are left out of the object. The
    // pattern and the metadata field are written even though this source has no use for them.
    method.Change = TTimestampChange::Now;
    EXPECT_EQ(method.SaveToJSON().dump(),
              "{\"methodname\":\"timestamp\",\"active\":true,\"applyto\":\"created,modified\",\"change\":\"now\","
              "\"pattern\":\"<Day>.<Month>\",\"metadatafield\":\"DateTaken\"}");

    // Defaults of a sparse object; stored texts outside the sets raise.
    back.LoadFromJSON(nlohmann::ordered_json::parse(R"({"pattern":"","year":"x"})"));
    // The object loaded into still held the values of the earlier load, so these checks prove that
    // missing keys reset their fields. The empty pattern falls back to the default one, and the
    // year given as text reads as 0.
    EXPECT_TRUE(back.ApplyTo.IsEmpty());
    EXPECT_EQ(back.Change, TTimestampChange::Absolute);
    EXPECT_EQ(back.Year, 0);
    EXPECT_EQ(back.Pattern, U("<Year>-<Month>-<Day>"));
    EXPECT_TRUE(back.MetadataField.isEmpty());
    EXPECT_THROW(back.LoadFromJSON(nlohmann::ordered_json::parse(R"({"change":"tomorrow"})")), ETimestampError);
    // Only a comma separates the keys, so "created;modified" counts as one unknown key.
    EXPECT_THROW(back.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"created;modified"})")),
                 ETimestampError);
}

TEST(BatchMethodTimestamp, LegacyFormHasNoMetadataField)
{
    TBatchMethodTimestamp method;
    method.ApplyTo = {TTimestampApplyTo::Accessed};
    method.Change = TTimestampChange::Absolute;
    method.Year = 2021, method.Month = 7, method.Day = 4;
    method.Pattern = U("<Year>");
    // Set on purpose although the legacy list has no line for it: the value must be missing from
    // the list and come back empty after loading.
    method.MetadataField = U("DateTaken");
    QStringList list;
    method.SaveToStrings(list);
    EXPECT_EQ(list, QStringList({U("applyto=accessed"), U("change=absolute"), U("year=2021"), U("month=7"),
                                 U("day=4"), U("hour=0"), U("minute=0"), U("second=0"), U("pattern=<Year>")}));

    TBatchMethodTimestamp back;
    back.LoadFromStrings(list);
    EXPECT_EQ(back.ApplyTo, method.ApplyTo);
    EXPECT_EQ(back.Change, TTimestampChange::Absolute);
    EXPECT_EQ(back.Day, 4);
    EXPECT_EQ(back.Pattern, U("<Year>"));
    EXPECT_TRUE(back.MetadataField.isEmpty());

    // The one-line form goes into an object that is already filled. The year is not a number and
    // becomes 0, and the missing pattern returns to the default instead of keeping "<Year>".
    back.LoadCommonLegacy(U("applyto:\"modified\";change:\"filenamepattern\";year:\"x\";"));
    EXPECT_EQ(back.ApplyTo, TTimestampApplyToSet({TTimestampApplyTo::Modified}));
    EXPECT_EQ(back.Change, TTimestampChange::FileNamePattern);
    EXPECT_EQ(back.Year, 0);
    EXPECT_EQ(back.Pattern, U("<Year>-<Month>-<Day>"));
    EXPECT_THROW(back.LoadFromStrings({U("change=sometime")}), ETimestampError);
}
