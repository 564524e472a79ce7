/*
 * Checks the method that finds one number in an item's name and either replaces it with the next
 * of a sequence or shifts it by a difference. Most tests first load an empty JSON object to get
 * usable defaults, then set fields, apply the method to a small item list and read names and error
 * codes back from the items. The sequence depends on an item's place in the list and the padding
 * on the numbers produced, so several tests need more than one item. The last test covers how
 * settings are written and read in the JSON and legacy forms.
 */
#include "engine/BatchMethod_Renumber.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// The settings a method gets from the editor's defaults.
void SetDefaults(TBatchMethodRenumber &Method)
{
    // An empty object makes each setting take its default. Call this before assigning fields,
    // because it overwrites them; without it NumberPosition would be 0, which selects no number,
    // and names would stay as they are.
    Method.LoadFromJSON(nlohmann::ordered_json::object());
}

TEST(BatchMethodRenumber, AbsoluteSequence)
{
    MethodItems items;
    for (const char *name : {"IMG_0042.jpg", "IMG_0043.jpg", "IMG_0044.jpg"})
        items.Add(QStringLiteral("/d/") + U(name));
    TBatchMethodRenumber method;
    SetDefaults(method);
    // The old zeros do not count in an absolute sequence: 0042 becomes 1, not 0001.
    method.Apply(items.List, true);
    // auto width follows the largest new number, here 3
    EXPECT_EQ(items.NewNames(), QStringList({"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"}));

    MethodItems twelve;
    for (int i = 0; i < 12; ++i)
        twelve.Add(QStringLiteral("/d/a%1.txt").arg(i + 50));
    // Twelve items in steps of 10 run from 1 to 1 + 11 * 10 = 111, so the width is three digits
    // and the first item gets 001. The same method object is used again and starts over at 1, so
    // no count is kept between calls.
    method.Skip = 10;
    method.Apply(twelve.List, true);
    EXPECT_EQ(twelve.List.first()->NewName(), QStringLiteral("a001.txt"));
    EXPECT_EQ(twelve.List.last()->NewName(), QStringLiteral("a111.txt"));

    // Items outside the condition still take their place in the sequence.
    MethodItems mixed;
    mixed.Add(QStringLiteral("/d/x9.txt"));
    mixed.Add(QStringLiteral("/d/skip9.txt"));
    mixed.Add(QStringLiteral("/d/x8.txt"));
    TBatchMethodRenumber conditioned;
    SetDefaults(conditioned);
    conditioned.Condition.SetActive(true);
    conditioned.Condition.SetPattern(QStringLiteral("skip"));
    // Inverts the condition, so the two x names are renumbered and skip9 is left out. It still
    // uses up number 2, which is why x8 becomes x3.
    conditioned.Condition.SetNotMatching(true);
    conditioned.Apply(mixed.List, true);
    EXPECT_EQ(mixed.NewNames(), QStringList({"x1.txt", "skip9.txt", "x3.txt"}));
}

TEST(BatchMethodRenumber, OneNumber)
{
    struct TCase
    {
        const char *Name;
        TRenumberChange Change;
        // Copied to both NewNumber and NumberDifference below; Change decides which of them takes
        // effect.
        qint32 Value;   // new number or difference
        qint32 Position;
        // Auto keeps the old width in relative mode: 0042 becomes 0043, and 0999 grows to 1000
        // without extra zeros.
        TZeroPadMode ZeroPad;
        // Used with Manual only, as a minimum: 1234 is not cut to three digits. A minus sign does
        // not count towards it, so -5 with length 3 gives -005.
        qint32 Length;
        // When true, a hyphen before the digits belongs to the number: -5 + 10 gives 5 and the
        // hyphen goes. When false it is plain text, so 5 + 10 gives a-15b; this is also why the 05
        // in 2021-05 rises to 06.
        bool Negative;
        TApplyTo ApplyTo;
        const char *Expected;
    } cases[] = {
        {"a1.txt", TRenumberChange::Absolute, 1, 1, TZeroPadMode::Manual, 3, false, TApplyTo::Name, "a001.txt"},
        {"a1.txt", TRenumberChange::Absolute, 1234, 1, TZeroPadMode::Manual, 3, false, TApplyTo::Name, "a1234.txt"},
        {"a7.txt", TRenumberChange::Absolute, 0, 1, TZeroPadMode::Manual, 0, false, TApplyTo::Name, "a0.txt"},
        {"a7.txt", TRenumberChange::Absolute, -5, 1, TZeroPadMode::Manual, 3, false, TApplyTo::Name, "a-005.txt"},
        {"IMG_0042.jpg", TRenumberChange::Relative, 1, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Name, "IMG_0043.jpg"},
        {"IMG_0999.jpg", TRenumberChange::Relative, 1, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Name, "IMG_1000.jpg"},
        // "no padding" means no leading zeros
        {"IMG_0042.jpg", TRenumberChange::Relative, 1, 1, TZeroPadMode::No, 3, false, TApplyTo::Name, "IMG_43.jpg"},
        {"a3b.txt", TRenumberChange::Relative, -5, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Name, "a-2b.txt"},
        // the N-th number, counted from the start; none there changes nothing
        {"2021-05 photo 7.jpg", TRenumberChange::Relative, 1, 2, TZeroPadMode::Auto, 3, false, TApplyTo::Name,
         "2021-06 photo 7.jpg"},
        {"2021-05 photo 7.jpg", TRenumberChange::Relative, 1, 4, TZeroPadMode::Auto, 3, false, TApplyTo::Name,
         "2021-05 photo 7.jpg"},
        {"a1b2.txt", TRenumberChange::Relative, 1, 0, TZeroPadMode::Auto, 3, false, TApplyTo::Name, "a1b2.txt"},
        {"abc.txt", TRenumberChange::Relative, 1, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Name, "abc.txt"},
        {"a-5b.txt", TRenumberChange::Relative, 10, 1, TZeroPadMode::Auto, 3, true, TApplyTo::Name, "a5b.txt"},
        {"a-5b.txt", TRenumberChange::Relative, 10, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Name, "a-15b.txt"},
        {"file.part1", TRenumberChange::Relative, 1, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Extension,
         "file.part2"},
        // only the working text is searched
        {"a.mp3", TRenumberChange::Relative, 1, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Name, "a.mp3"},
        {"a1.mp3", TRenumberChange::Relative, 1, 2, TZeroPadMode::Auto, 3, false, TApplyTo::NameAndExtension,
         "a1.mp4"},
        // digits of other scripts are not numbers here
        {"a\xD9\xA3.txt", TRenumberChange::Absolute, 1, 1, TZeroPadMode::Auto, 3, false, TApplyTo::Name,
         "a\xD9\xA3.txt"},
    };
    for (const TCase &c : cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/d/") + U(c.Name));
        TBatchMethodRenumber method;
        SetDefaults(method);
        method.Change = c.Change;
        method.NewNumber = c.Value;
        method.NumberDifference = c.Value;
        method.NumberPosition = c.Position;
        method.ZeroPad = c.ZeroPad;
        method.NumberLength = c.Length;
        method.NegativeNumbers = c.Negative;
        method.ApplyTo = c.ApplyTo;
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewName(), U(c.Expected)) << c.Name << " value " << c.Value << " position " << c.Position;
        // Holds for the unchanged rows as well: a name without the requested number is not an
        // error.
        EXPECT_EQ(item->ErrorCode(), 100) << c.Name;
    }
}

TEST(BatchMethodRenumber, OutOfRangeNumbersFailOnlyTheirItem)
{
    // The first number has twenty digits and does not fit 64 bits. The second is the largest
    // signed 64-bit value, so it can be read but adding 1 overflows. Both give 101, while the huge
    // padding length gives 104.
    struct TCase
    {
        const char *Name;
        qint32 Difference;
        TZeroPadMode ZeroPad;
        qint32 Length;
        qint32 Code;
    } cases[] = {
        {"a99999999999999999999.txt", 1, TZeroPadMode::Auto, 3, 101},
        {"a9223372036854775807.txt", 1, TZeroPadMode::Auto, 3, 101},
        {"a1.txt", 1, TZeroPadMode::Manual, 2000000000, 104},
    };
    for (const TCase &c : cases) {
        MethodItems items;
        // The failing item comes first, so a correct b6 shows that the loop carried on after it.
        TRenInfo *bad = items.Add(QStringLiteral("/d/") + U(c.Name));
        TRenInfo *good = items.Add(QStringLiteral("/d/b5.txt"));
        TBatchMethodRenumber method;
        SetDefaults(method);
        method.Change = TRenumberChange::Relative;
        method.NumberDifference = c.Difference;
        method.ZeroPad = c.ZeroPad;
        method.NumberLength = c.Length;
        ASSERT_NO_THROW(method.Apply(items.List, true)) << c.Name;
        EXPECT_EQ(bad->ErrorCode(), c.Code) << c.Name;
        EXPECT_EQ(bad->NewName(), U(c.Name));
        // In the 104 case the same length applies to b5 too, so that item is not expected to be
        // renamed.
        if (c.Code == 101) {
            // Skips the leading a and takes 19 digits, which is the whole second number and the
            // start of the first, so the message must quote the number at fault.
            EXPECT_TRUE(bad->ErrorMessage().contains(U(c.Name).mid(1, 19))) << bad->ErrorMessage().toStdString();
            EXPECT_EQ(good->NewName(), QStringLiteral("b6.txt"));
        }
    }
}

TEST(BatchMethodRenumber, Settings)
{
    // A new method is all zeros; reading fills the defaults.
    TBatchMethodRenumber fresh;
    EXPECT_EQ(fresh.NumberPosition, 0);
    EXPECT_EQ(fresh.NumberLength, 0);
    TBatchMethodRenumber defaults;
    // The skip value is a text instead of a number and falls back to 1, and the unknown zeropad
    // falls back to Auto. The change key is accepted in any letter case, unlike removetype in the
    // remove method.
    defaults.LoadFromJSON(nlohmann::ordered_json::parse(R"({"skip":"4","zeropad":"x","change":"RELATIVE"})"));
    EXPECT_EQ(defaults.NumberPosition, 1);
    EXPECT_EQ(defaults.Change, TRenumberChange::Relative);
    EXPECT_EQ(defaults.NewNumber, 1);
    EXPECT_EQ(defaults.NumberDifference, 1);
    EXPECT_EQ(defaults.Skip, 1);
    EXPECT_EQ(defaults.ZeroPad, TZeroPadMode::Auto);
    EXPECT_EQ(defaults.NumberLength, 3);
    EXPECT_EQ(defaults.ApplyTo, TApplyTo::Name);
    EXPECT_FALSE(defaults.NegativeNumbers);

    TBatchMethodRenumber method;
    method.NumberPosition = 2;
    method.Change = TRenumberChange::Relative;
    method.NewNumber = 7;
    method.NumberDifference = -3;
    method.Skip = 5;
    method.ZeroPad = TZeroPadMode::No;
    method.NumberLength = 4;
    method.ApplyTo = TApplyTo::Extension;
    method.NegativeNumbers = true;
    const nlohmann::ordered_json json = method.SaveToJSON();
    EXPECT_EQ(json.dump(), R"({"methodname":"renumber","active":true,"numberposition":2,"change":"relative",)"
                           R"("newnumber":7,"numberdifference":-3,"skip":5,"zeropad":"no","numberlength":4,)"
                           R"("applyto":"extension","negativenumbers":true})");
    TBatchMethodRenumber loaded;
    loaded.LoadFromJSON(json);
    EXPECT_EQ(loaded.SaveToJSON(), json);
    EXPECT_TRUE(loaded.GetTagText().isEmpty());
    EXPECT_THROW(loaded.LoadFromJSON(nlohmann::ordered_json::parse(R"({"applyto":"x"})")), EApplyToError);

    // The legacy form stores one number: the difference of a relative method.
    QStringList legacy;
    // With Change relative, the -3 is written and the 7 in NewNumber is lost. Loading puts the one
    // stored number into both fields, so a round trip through this form does not restore
    // NewNumber.
    method.SaveToStrings(legacy);
    EXPECT_EQ(StringsValue(legacy, QStringLiteral("newnumber")), QStringLiteral("-3"));
    TBatchMethodRenumber fromLegacy;
    fromLegacy.LoadFromStrings(legacy);
    EXPECT_EQ(fromLegacy.NewNumber, -3);
    EXPECT_EQ(fromLegacy.NumberDifference, -3);
    EXPECT_EQ(fromLegacy.Change, TRenumberChange::Relative);
    EXPECT_EQ(fromLegacy.Skip, 5);
    EXPECT_EQ(fromLegacy.ZeroPad, TZeroPadMode::No);
    EXPECT_EQ(fromLegacy.NumberLength, 4);
    EXPECT_EQ(fromLegacy.ApplyTo, TApplyTo::Extension);
    EXPECT_TRUE(fromLegacy.NegativeNumbers);

    // Loads into an object that already holds other settings: entries absent from the list must
    // return to their defaults, so Change goes from Relative back to Absolute and NewNumber from
    // -3 to 1. The word true does not switch a flag on in this form.
    fromLegacy.LoadFromStrings({QStringLiteral("numberposition=x"), QStringLiteral("numberlength=3.5"),
                                QStringLiteral("zeropad=Manual"), QStringLiteral("negativenumbers=true")});
    EXPECT_EQ(fromLegacy.NumberPosition, 1);
    EXPECT_EQ(fromLegacy.NewNumber, 1);
    EXPECT_EQ(fromLegacy.NumberLength, 3);
    EXPECT_EQ(fromLegacy.ZeroPad, TZeroPadMode::Manual);
    EXPECT_EQ(fromLegacy.Change, TRenumberChange::Absolute);
    EXPECT_FALSE(fromLegacy.NegativeNumbers);
}

} // namespace
