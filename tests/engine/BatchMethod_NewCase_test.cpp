/*
 * Runs the case-changing method over small item lists and checks the new names, the item codes and
 * the stored settings. Most name checks are tables handed to RunCases, which builds one item and
 * one method per row, applies it and expects code 100. Bad patterns need several items with
 * different codes, so they have a test of their own. Settings are written and read back both as
 * JSON and as key=value strings, including an older key that holds type and location in one word.
 * Title case depends on the shared Config() object, so a test that changes it has to put the old
 * values back.
 */
#include "engine/BatchMethod_NewCase.h"

#include "core/RenInfo.h"
#include "support/EngineFixtures.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using T = TNewCaseType;
using L = TNewCaseLocation;

// One row for RunCases. The fields are filled by position and the optional ones come last, so a
// row that sets PosStart must also write out Pattern and Regex, as the position rows do with ""
// and false.
struct TCase
{
    const char *Name;
    TNewCaseType Type;
    TNewCaseLocation Location;
    TApplyTo ApplyTo;
    const char *Expected;
    // Matters for rows with L::Pattern. It may hold plain text, tags or, with Regex set, an
    // expression.
    const char *Pattern = "";
    bool Regex = false;
    // Start and length for rows with L::Position. Each is a number or a text to look for, as in
    // the move method.
    const char *PosStart = "";
    const char *PosCount = "";
};

// Applies each row to a list and a method of its own. Since it expects code 100 every time, rows
// with an invalid pattern do not belong in these tables.
void RunCases(const std::vector<TCase> &Cases)
{
    for (const TCase &c : Cases) {
        MethodItems items;
        TRenInfo *item = items.Add(QStringLiteral("/d/") + U(c.Name));
        TBatchMethodNewCase method;
        method.NewCaseType = c.Type;
        method.NewCaseLocation = c.Location;
        method.ApplyTo = c.ApplyTo;
        method.Pattern = U(c.Pattern);
        method.RegularExpressions = c.Regex;
        method.PosStart = U(c.PosStart);
        method.PosCount = U(c.PosCount);
        method.Apply(items.List, true);
        EXPECT_EQ(item->NewName(), U(c.Expected)) << c.Name << " type " << int(c.Type) << " location "
                                                  << int(c.Location);
        EXPECT_EQ(item->ErrorCode(), 100) << c.Name;
    }
}

// Inverse swaps letter by letter, beyond ASCII too: "ÄrGer" becomes "äRgER". A letter whose other
// case is not a single letter stays as it is, so the text does not change its length.
TEST(BatchMethodNewCase, WholeText)
{
    RunCases({
        {"my file.jpg", T::Upper, L::All, TApplyTo::Name, "MY FILE.jpg"},
        {"IMG.JPG", T::Lower, L::All, TApplyTo::NameAndExtension, "img.jpg"},
        {"a.txt", T::Upper, L::All, TApplyTo::Extension, "a.TXT"},
        {"Ärger.txt", T::Upper, L::All, TApplyTo::Name, "ÄRGER.txt"},
        {"Hello.txt", T::Inverse, L::All, TApplyTo::Name, "hELLO.txt"},
        {"ÄrGer.txt", T::Inverse, L::All, TApplyTo::Name, "äRgER.txt"},
        // the capital of the ligature is two letters: no one-to-one swap
        {"ﬁle.txt", T::Inverse, L::All, TApplyTo::Name, "ﬁle.txt"},
        // a name without extension: nothing to change, and no dot added
        {"README", T::Upper, L::All, TApplyTo::Extension, "README"},
    });
}

// The first letter of each word is raised, except in words on the exception list. In "the lord of
// the rings" the first "the" is raised because it opens the text, while "of" and the second "the"
// stay small. Underscore, hyphen, space and opening bracket each start a new word here. The last
// two rows show that Title also works with the first-letter locations.
TEST(BatchMethodNewCase, TitleCase)
{
    RunCases({
        {"the lord of the rings.txt", T::Title, L::All, TApplyTo::Name, "The Lord of the Rings.txt"},
        // later letters keep their case
        {"hELLO.txt", T::Title, L::All, TApplyTo::Name, "HELLO.txt"},
        // an exception followed by a separator that ends the text is capitalised
        {"a tale of the.", T::Title, L::All, TApplyTo::NameAndExtension, "A Tale of The."},
        {"of_mice-and (men).txt", T::Title, L::All, TApplyTo::Name, "Of_Mice-and (Men).txt"},
        {"élan vital.txt", T::Title, L::All, TApplyTo::Name, "Élan Vital.txt"},
        {"the_big day.txt", T::Title, L::FirstLetterWord, TApplyTo::Name, "The_Big Day.txt"},
        {"river.txt", T::Title, L::FirstLetter, TApplyTo::Name, "River.txt"},
    });
}

// Shows that exceptions and separators are read from the configuration. With "x" as the exception
// and "+" as the separator, "x+the+x+y" gives "X+The+x+Y": the first word is raised anyway, "the"
// is now an ordinary word, and the inner "x" stays small. In "x y+x" the space no longer splits,
// so "y" is not raised.
TEST(BatchMethodNewCase, TitleCaseFollowsTheSettings)
{
    TConfig &config = Config();
    // Copies, not references, because the values are needed again after the configuration has been
    // overwritten.
    const QStringList exceptions = config.RenameTitleCaseExceptions;
    const QString separators = config.RenameWordSeparator;
    config.RenameTitleCaseExceptions = {QStringLiteral("x")};
    config.SetWordSeparator(QStringLiteral("+"));
    RunCases({
        {"x+the+x+y.txt", T::Title, L::All, TApplyTo::Name, "X+The+x+Y.txt"},
        {"x y+x.txt", T::Title, L::All, TApplyTo::Name, "X y+x.txt"},
        {"x+x+.txt", T::Title, L::All, TApplyTo::Name, "X+X+.txt"},
    });
    // Config() is shared by the tests in this program, and the title case rows elsewhere need the
    // original lists. The EXPECT checks in RunCases do not stop the test, so these lines are still
    // reached when a row fails.
    config.RenameTitleCaseExceptions = exceptions;
    config.SetWordSeparator(separators);
}

// FirstLetter touches the first letter of the text, and FirstLetterWord the first letter of each
// word. With the extension included the dot also separates words, so "a b.c d" becomes "A B.C D".
TEST(BatchMethodNewCase, FirstLetters)
{
    RunCases({
        {"river.txt", T::Upper, L::FirstLetter, TApplyTo::Name, "River.txt"},
        {"River.txt", T::Lower, L::FirstLetter, TApplyTo::Name, "river.txt"},
        {"river.txt", T::Inverse, L::FirstLetter, TApplyTo::Name, "River.txt"},
        {"ärger.txt", T::Upper, L::FirstLetter, TApplyTo::Name, "Ärger.txt"},
        {"the_big-day.txt", T::Upper, L::FirstLetterWord, TApplyTo::Name, "The_Big-Day.txt"},
        {"The_Big-Day.txt", T::Lower, L::FirstLetterWord, TApplyTo::Name, "the_big-day.txt"},
        {"a b.c d", T::Upper, L::FirstLetterWord, TApplyTo::NameAndExtension, "A B.C D"},
    });
}

// Plain patterns and expressions both ignore case and change each match: "jpg" finds "Jpg" and
// "jpg" in one name. Tags in a pattern are expanded first, so "<name>" matches the whole of "x_x".
// For positions, "2" and "3" cover "bcd", and "b" starts just after that letter. Quotes turn a
// number into a text: '2' in "a2b2c" starts after the first 2 and reaches "b". A start that is
// empty, not found or past the end changes nothing.
TEST(BatchMethodNewCase, PatternAndPosition)
{
    RunCases({
        {"photo_Jpg_jpg.txt", T::Upper, L::Pattern, TApplyTo::Name, "photo_JPG_JPG.txt", "jpg"},
        {"photo_JPG.txt", T::Lower, L::Pattern, TApplyTo::Name, "photo_jpg.txt", "Jpg"},
        {"x_x.txt", T::Upper, L::Pattern, TApplyTo::Name, "X_X.txt", "<name>"},
        {"baaad.txt", T::Upper, L::Pattern, TApplyTo::Name, "bAAAd.txt", "a+", true},
        {"BAAAD.txt", T::Lower, L::Pattern, TApplyTo::Name, "BaaaD.txt", "a+", true},
        {"ab-cd.txt", T::Title, L::Pattern, TApplyTo::Name, "Ab-Cd.txt", "[a-z]+", true},
        // the whole match changes, also where the expression has its own groups
        {"abcd.txt", T::Upper, L::Pattern, TApplyTo::Name, "aBCd.txt", "b)(c", true},
        {"abcdef.txt", T::Upper, L::Position, TApplyTo::Name, "aBCDef.txt", "", false, "2", "3"},
        {"abcdef.txt", T::Upper, L::Position, TApplyTo::Name, "abCDef.txt", "", false, "b", "2"},
        {"abcdef.txt", T::Upper, L::Position, TApplyTo::Name, "ABCdef.txt", "", false, "1", "d"},
        {"a2b2c.txt", T::Upper, L::Position, TApplyTo::Name, "a2B2c.txt", "", false, "'2'", "1"},
        {"abcdef.txt", T::Upper, L::Position, TApplyTo::Name, "abcDEF.txt", "", false, "4", "99999999999"},
        {"abcdef.txt", T::Upper, L::Position, TApplyTo::Name, "abcdef.txt", "", false, "9", "2"},
        {"abcdef.txt", T::Upper, L::Position, TApplyTo::Name, "abcdef.txt", "", false, "x", "2"},
        {"abcdef.txt", T::Upper, L::Position, TApplyTo::Name, "abcdef.txt", "", false, "", "2"},
        {"äöüß.txt", T::Upper, L::Position, TApplyTo::Name, "äÖÜß.txt", "", false, "2", "2"},
    });
}

// The two kinds of bad pattern treat earlier codes differently. A broken tag gives 116 but leaves
// an item with 105 alone, while a broken expression gives 117 to that item as well. The condition
// limits both, so zzz.txt keeps 100.
TEST(BatchMethodNewCase, InvalidPatternsGiveCodes)
{
    MethodItems items;
    TRenInfo *a = items.Add(QStringLiteral("/d/abc.txt"));
    TRenInfo *passing = items.Add(QStringLiteral("/d/abd.txt"));
    TRenInfo *failed = items.Add(QStringLiteral("/d/abe.txt"));
    TRenInfo *outside = items.Add(QStringLiteral("/d/zzz.txt"));
    passing->SetErrorCode(115);   // a passing code is still replaced
    failed->SetErrorCode(105);

    TBatchMethodNewCase method;
    method.NewCaseType = T::Upper;
    method.NewCaseLocation = L::Pattern;
    // The tag is never closed, which makes the pattern invalid before any name is searched.
    method.Pattern = QStringLiteral("<name");
    method.Condition.SetActive(true);
    method.Condition.SetPattern(QStringLiteral("ab"));
    method.Apply(items.List, true);
    EXPECT_EQ(a->ErrorCode(), 116);
    EXPECT_EQ(passing->ErrorCode(), 116);
    EXPECT_EQ(failed->ErrorCode(), 105);
    EXPECT_EQ(outside->ErrorCode(), 100);
    EXPECT_EQ(a->NewName(), QStringLiteral("abc.txt"));

    // A bad expression marks every item it reaches, whatever its code.
    method.Pattern = QStringLiteral("[b");
    method.RegularExpressions = true;
    // Puts one item back to 100, so the second run meets three different codes: 100 here, 116 from
    // the first run, and 105.
    a->SetErrorCode(100);
    method.Apply(items.List, true);
    for (TRenInfo *item : {a, passing, failed}) {
        EXPECT_EQ(item->ErrorCode(), 117);
        EXPECT_FALSE(item->ErrorMessage().isEmpty());
        EXPECT_FALSE(item->ErrorMessage().startsWith(QStringLiteral("TRegExpr")));
    }
    EXPECT_EQ(a->NewName(), QStringLiteral("abc.txt"));
    EXPECT_EQ(outside->ErrorCode(), 100);
}

// ApplyTo asks for the extension, but a folder has none, so the whole name changes, including the
// part before the dot.
TEST(BatchMethodNewCase, FoldersChangeTheWholeName)
{
    MethodItems items;
    TRenInfo *folder = items.Add(QStringLiteral("/d/my.folder"), false);
    TBatchMethodNewCase method;
    method.NewCaseType = T::Upper;
    method.ApplyTo = TApplyTo::Extension;
    method.Apply(items.List, true);
    EXPECT_EQ(folder->NewName(), QStringLiteral("MY.FOLDER"));
}

// The optional fields are filled in every row, so a key missing from the expected text is missing
// because of the location. The pattern and its flag are written for Pattern, the two positions for
// Position, and none of them for the other locations.
TEST(BatchMethodNewCase, JsonKeepsOnlyTheKeysOfTheLocation)
{
    struct TJsonCase
    {
        TNewCaseType Type;
        TNewCaseLocation Location;
        const char *Expected;
    } cases[] = {
        {T::Title, L::All, R"({"methodname":"newcase","active":true,"newcasetype":"title","newcaselocation":"all","applyto":"extension"})"},
        {T::Upper, L::Pattern, R"({"methodname":"newcase","active":true,"newcasetype":"upper","newcaselocation":"pattern","applyto":"extension","pattern":"p<name>","regularexpressions":true})"},
        {T::Inverse, L::Position, R"({"methodname":"newcase","active":true,"newcasetype":"inverse","newcaselocation":"position","applyto":"extension","posstart":"2","poscount":"x"})"},
        {T::Lower, L::FirstLetterWord, R"({"methodname":"newcase","active":true,"newcasetype":"lower","newcaselocation":"firstletter_word","applyto":"extension"})"},
        {T::Upper, L::FirstLetter, R"({"methodname":"newcase","active":true,"newcasetype":"upper","newcaselocation":"firstletter","applyto":"extension"})"},
    };
    for (const TJsonCase &c : cases) {
        TBatchMethodNewCase method;
        method.NewCaseType = c.Type;
        method.NewCaseLocation = c.Location;
        method.ApplyTo = TApplyTo::Extension;
        method.Pattern = QStringLiteral("p<name>");
        method.RegularExpressions = true;
        method.PosStart = QStringLiteral("2");
        method.PosCount = QStringLiteral("x");
        const nlohmann::ordered_json json = method.SaveToJSON();
        EXPECT_EQ(json.dump(), c.Expected);
        TBatchMethodNewCase loaded;
        loaded.LoadFromJSON(json);
        // Compares the JSON and not the fields: in the row for All, the loaded method has no way
        // to know the pattern that was not stored.
        EXPECT_EQ(loaded.SaveToJSON(), json);
    }

    TBatchMethodNewCase defaults;
    // Set to something other than the default first, so that Lower after the load proves that a
    // missing key resets the field.
    defaults.NewCaseType = T::Title;
    defaults.LoadFromJSON(nlohmann::ordered_json::object());
    EXPECT_EQ(defaults.NewCaseType, T::Lower);
    EXPECT_EQ(defaults.NewCaseLocation, L::All);
    EXPECT_EQ(defaults.ApplyTo, TApplyTo::Name);
    EXPECT_EQ(defaults.GetTagText(), QString());
}

// The older key names type and location in one word: "uppercase_firstletter_word" means Upper with
// FirstLetterWord, and a word without an ending means All. Case is ignored, as "UpperCase" shows,
// and "invert" is the older word for Inverse.
TEST(BatchMethodNewCase, OlderCaseTypeKey)
{
    struct TKeyCase
    {
        const char *CaseType;
        TNewCaseType Type;
        TNewCaseLocation Location;
    } cases[] = {
        {"lowercase", T::Lower, L::All},
        {"UpperCase", T::Upper, L::All},
        {"lowercase_firstletter", T::Lower, L::FirstLetter},
        {"uppercase_firstletter", T::Upper, L::FirstLetter},
        {"lowercase_firstletter_word", T::Lower, L::FirstLetterWord},
        {"uppercase_firstletter_word", T::Upper, L::FirstLetterWord},
        {"lowercase_pattern", T::Lower, L::Pattern},
        {"uppercase_pattern", T::Upper, L::Pattern},
        {"invert", T::Inverse, L::All},
    };
    for (const TKeyCase &c : cases) {
        // "casetype" wins over the newer keys when present
        TBatchMethodNewCase fromJson;
        // None of the rows expects Title or Position, so if the newer keys had any influence, the
        // checks below would show it.
        nlohmann::ordered_json json = {{"newcasetype", "title"}, {"newcaselocation", "position"}, {"casetype", c.CaseType}};
        fromJson.LoadFromJSON(json);
        EXPECT_EQ(fromJson.NewCaseType, c.Type) << c.CaseType;
        EXPECT_EQ(fromJson.NewCaseLocation, c.Location) << c.CaseType;

        TBatchMethodNewCase legacy;
        legacy.LoadFromStrings({QStringLiteral("casetype=") + U(c.CaseType), QStringLiteral("pattern=p"),
                                QStringLiteral("regularexpressions=1"), QStringLiteral("applyto=nameandextension")});
        EXPECT_EQ(legacy.NewCaseType, c.Type) << c.CaseType;
        EXPECT_EQ(legacy.NewCaseLocation, c.Location) << c.CaseType;
        EXPECT_EQ(legacy.Pattern, QStringLiteral("p"));
        EXPECT_TRUE(legacy.RegularExpressions);
        EXPECT_EQ(legacy.ApplyTo, TApplyTo::NameAndExtension);

        // what the legacy form writes reads back the same
        QStringList saved;
        legacy.SaveToStrings(saved);
        TBatchMethodNewCase again;
        again.LoadFromStrings(saved);
        // The pattern takes part in this comparison just for the two pattern rows, because the
        // JSON of the other locations leaves it out.
        EXPECT_EQ(again.SaveToJSON(), legacy.SaveToJSON()) << c.CaseType;
    }

    TBatchMethodNewCase empty;
    empty.NewCaseType = T::Upper;
    empty.LoadFromStrings({});
    EXPECT_EQ(empty.NewCaseType, T::Lower);
    EXPECT_EQ(empty.NewCaseLocation, L::All);
}

// Unlike missing keys, which fall back to defaults, a word outside the set raises ENewCaseError.
// This holds for both stored forms, and the conversion to text raises as well for a value that is
// no enumerator. "titlecase" is refused because the older key never had a word for Title.
TEST(BatchMethodNewCase, UnknownKeysRaise)
{
    TBatchMethodNewCase method;
    EXPECT_THROW(method.LoadFromJSON({{"newcasetype", "capitals"}}), ENewCaseError);
    EXPECT_THROW(method.LoadFromJSON({{"newcaselocation", "middle"}}), ENewCaseError);
    EXPECT_THROW(method.LoadFromJSON({{"casetype", "titlecase"}}), ENewCaseError);
    EXPECT_THROW(method.LoadFromStrings({QStringLiteral("casetype=x")}), ENewCaseError);
    EXPECT_THROW(NewCaseTypeToStr(TNewCaseType(9)), ENewCaseError);
    EXPECT_THROW(NewCaseLocationToStr(TNewCaseLocation(9)), ENewCaseError);
    // EXPECT_THROW cannot look at the message, so the exception is caught by hand. The message
    // repeats the text with the capitals it was given, although case does not matter for the
    // lookup.
    try {
        StrToNewCaseType(QStringLiteral("Capitals"));
        ADD_FAILURE() << "no exception";
    } catch (const ENewCaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("NewCaseType not recognized (Capitals)"));
    }
    EXPECT_EQ(StrToNewCaseLocation(QStringLiteral("FirstLetter_Word")), L::FirstLetterWord);
}

// Stored settings find their class by id, so both spellings must lead to this method. dynamic_cast
// gives null for a null pointer and for another class alike, which covers an unknown id and a
// wrong one in one check.
TEST(BatchMethodNewCase, IsRegistered)
{
    for (const char *id : {"newcase", "TRenMethod_NewCase"})
        EXPECT_NE(dynamic_cast<TBatchMethodNewCase *>(TBatchMethodPersist::CreateMethod(U(id)).get()), nullptr) << id;
}

} // namespace
