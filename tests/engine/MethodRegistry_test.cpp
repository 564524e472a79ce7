/*
 * Compares the rows of the method registry with the lookups and the objects made from them. A menu
 * row must be found by id, caption and legacy class name, and an object it creates must lead back
 * to it. The second test registers a kind that nothing removes afterwards, so the first counts
 * menu rows only and gives the same totals in either order.
 */
#include "core/lang.h"
#include "engine/BatchMethod.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/MethodRegistry.h"
#include "support/TestMethods.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(MethodRegistry, EachRowNamesItsKindOnce)
{
    QSet<QString> ids, legacy;
    int made = 0;
    for (const TMethodClassInfo &kind : MethodKinds()) {
        if (!kind.InMenu)
            continue;
        const std::string id = kind.MethodId.toStdString();
        // Checked before the insert, as the sets would silently swallow a duplicate.
        EXPECT_FALSE(ids.contains(kind.MethodId)) << id;
        EXPECT_FALSE(legacy.contains(kind.LegacyClassName)) << id;
        ids.insert(kind.MethodId);
        legacy.insert(kind.LegacyClassName);
        EXPECT_EQ(kind.Caption(), LangText(std::string("methodname_") + id));
        // Addresses are compared, so the lookup must return the row of the table itself and not an
        // equal copy. The same function accepts the legacy class name and the caption.
        EXPECT_EQ(FindMethodKind(kind.LegacyClassName), &kind) << id;
        EXPECT_EQ(FindMethodKind(kind.Caption()), &kind) << id;
        EXPECT_EQ(MethodKindById(kind.MethodId), &kind) << id;
        if (!kind.Create)
            continue;
        // The object takes its id and display name from its row.
        const std::unique_ptr<TBatchMethod> method = kind.Create();
        EXPECT_EQ(MethodKindOf(*method), &kind) << id;
        EXPECT_EQ(method->GetMethodId(), kind.MethodId);
        EXPECT_EQ(method->GetDisplayName(), kind.Caption()) << id;
        ++made;
    }
    EXPECT_EQ(ids.size(), 14);
    // Equal to the number of ids, so no menu row lacks a factory. Both totals change when a kind
    // is added to the menu.
    EXPECT_EQ(made, 14);
    // An unknown id throws here, so callers get no null pointer to check.
    EXPECT_THROW(CreateMethodOfKind(QString()), EMethodSetError);
}

TEST(MethodRegistry, KindsAddedAtRunTimeStayOutOfTheMenus)
{
    RegisterMethodKind(QStringLiteral("testregistry"), [] { return std::unique_ptr<TBatchMethod>(new TCaseMethod); });
    const TMethodClass kind = MethodKindById(QStringLiteral("testregistry"));
    ASSERT_NE(kind, nullptr);
    EXPECT_FALSE(kind->InMenu);
    EXPECT_TRUE(kind->LegacyClassName.isEmpty());
    EXPECT_TRUE(kind->Caption().isEmpty());
    // Its class names its own id; the registry does not guess it.
    const std::unique_ptr<TBatchMethod> method = CreateMethodOfKind(QStringLiteral("testregistry"));
    EXPECT_NE(dynamic_cast<TCaseMethod *>(method.get()), nullptr);
    // Being created through the registry does not tie an object to the row; the way back fails
    // because its own id is a different one.
    EXPECT_EQ(MethodKindOf(*method), nullptr);
    EXPECT_EQ(MethodKindOf(TBatchMethodNewName()), MethodKindById(QStringLiteral("newname")));
}
