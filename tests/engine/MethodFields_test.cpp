/*
 * Checks the field rows through which batch methods expose their settings by key. The first test
 * walks the registered menu kinds that can be created, compares the keys they save with their
 * rows, and sends a value through each row with SetField and GetField. The second works on
 * concrete methods and pins down typed reads, choice names and the cases where the JSON and the
 * legacy string form treat a field differently.
 */
#include "engine/BatchMethod.h"
#include "engine/BatchMethod_NewCase.h"
#include "engine/BatchMethod_Renumber.h"
#include "engine/BatchMethod_Timestamp.h"
#include "engine/MethodFields.h"
#include "engine/MethodRegistry.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// A value of the row's kind other than the default.
QVariant OtherValue(const TMethodField &Field, const QVariant &Current)
{
    // The value must differ from the current one, or a SetField that does nothing would pass. For
    // example, false becomes true, 0 becomes 2 and an empty text becomes "x".
    switch (Field.Kind) {
    case TFieldKind::Bool: return !Current.toBool();
    case TFieldKind::Int: return Current.toInt() + 2;
    case TFieldKind::Text: return Current.toString() + QStringLiteral("x");
    case TFieldKind::Lines: return QStringList {QStringLiteral("one"), QStringLiteral("two")};
    // An invented text would not be a member of the set and could throw, as "bogus" does for
    // applyto below. For choices only the round trip is tested, not a change.
    case TFieldKind::Choice: return Current;  // the set is the type's own
    }
    return {};
}

}  // namespace

TEST(MethodFields, EveryStoredKeyIsARowReachableByKey)
{
    // These keys may appear in the JSON of a method without having a row of their own.
    const QSet<QString> common {QStringLiteral("methodname"), QStringLiteral("description"), QStringLiteral("active"),
        QStringLiteral("condition")};
    for (const TMethodClassInfo &kind : MethodKinds()) {
        // Kinds registered at run time by other tests are not in the menu and need not have rows,
        // so they are left out.
        if (!kind.InMenu || !kind.Create)
            continue;
        const std::string id = kind.MethodId.toStdString();
        std::unique_ptr<TBatchMethod> method = kind.Create();
        ASSERT_FALSE(method->Fields().empty()) << id;

        // What the JSON form writes comes from the rows.
        const nlohmann::ordered_json saved = method->SaveToJSON();
        // This direction catches a key that is saved without a row. The loop after it goes from
        // the rows to the values.
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            EXPECT_TRUE(common.contains(key) || FindMethodField(method->Fields(), key)) << id << " " << it.key();
        }

        for (const TMethodField &field : method->Fields()) {
            const QString key = QString::fromLatin1(field.Key);
            const QVariant before = method->GetField(key);
            // An invalid value means the key was not found, so there would be nothing to build the
            // other value from.
            ASSERT_TRUE(before.isValid()) << id << " " << field.Key;
            const QVariant other = OtherValue(field, before);
            ASSERT_TRUE(method->SetField(key, other)) << id << " " << field.Key;
            EXPECT_EQ(method->GetField(key), other) << id << " " << field.Key;
        }
        // An unknown key is reported by an invalid value or by false, not by an exception.
        EXPECT_FALSE(method->GetField(u"nosuchkey").isValid());
        EXPECT_FALSE(method->SetField(u"nosuchkey", true));
    }
}

TEST(MethodFields, TypedAccessChoicesAndStoredQuirks)
{
    TBatchMethodRenumber renumber;
    // The member is set directly and read by key, which shows that the row refers to the member
    // itself and holds no copy.
    renumber.NumberLength = 5;
    EXPECT_EQ(renumber.Field<qint32>(u"numberlength"), 5);
    // A choice is read as its stored text, while the member keeps the enum value.
    EXPECT_EQ(renumber.Field<QString>(u"applyto"), QStringLiteral("name"));
    ASSERT_TRUE(renumber.SetField(u"applyto", QStringLiteral("extension")));
    EXPECT_EQ(renumber.ApplyTo, TApplyTo::Extension);
    // A known key with a text outside the set throws, unlike an unknown key, which only returns
    // false.
    EXPECT_THROW(renumber.SetField(u"applyto", QStringLiteral("bogus")), EApplyToError);

    // One legacy number stands for the new number and the difference.
    renumber.SetField(u"change", QStringLiteral("relative"));
    // The two numbers differ so that the saved one can be recognised. With the change set to
    // relative the difference wins, so newnumber holds -2 and the 7 is not stored.
    renumber.SetField(u"newnumber", 7);
    renumber.SetField(u"numberdifference", -2);
    QStringList legacy;
    renumber.SaveToStrings(legacy);
    EXPECT_EQ(StringsValue(legacy, QStringLiteral("newnumber")), QStringLiteral("-2"));
    EXPECT_TRUE(StringsValue(legacy, QStringLiteral("numberdifference")).isEmpty());
    TBatchMethodRenumber again;
    again.LoadFromStrings(legacy);
    // Loading cannot tell which of the two was meant, so both members receive the -2.
    EXPECT_EQ(again.NewNumber, -2);
    EXPECT_EQ(again.NumberDifference, -2);

    // Rows written only in some states.
    TBatchMethodTimestamp timestamp;
    timestamp.SetField(u"change", QStringLiteral("now"));
    // The date parts matter only for an absolute change, so "now" leaves the year out of the JSON.
    EXPECT_FALSE(timestamp.SaveToJSON().contains("year"));
    timestamp.SetField(u"change", QStringLiteral("absolute"));
    EXPECT_TRUE(timestamp.SaveToJSON().contains("year"));
    // An empty pattern reads as the default one.
    timestamp.LoadFromJSON(nlohmann::ordered_json::parse(R"({"pattern": ""})"));
    EXPECT_FALSE(timestamp.Pattern.isEmpty());

    TBatchMethodNewCase newCase;
    newCase.Pattern = QStringLiteral("x");
    // The JSON form leaves out a pattern that the current setting does not use, while the legacy
    // form below still writes it.
    EXPECT_FALSE(newCase.SaveToJSON().contains("pattern"));
    QStringList caseStrings;
    newCase.SaveToStrings(caseStrings);
    EXPECT_EQ(StringsValue(caseStrings, QStringLiteral("pattern")), QStringLiteral("x"));
}
