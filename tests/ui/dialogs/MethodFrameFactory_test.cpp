/*
 * Checks that a frame creator can be found once it is registered and that an id unknown to the
 * method registry is refused, which requires that nothing else has registered "newname" earlier in
 * the process.
 */
#include "engine/BatchMethod.h"
#include "engine/MethodRegistry.h"
#include "ui/dialogs/MethodFrameFactory.h"

#include <QLabel>
#include <gtest/gtest.h>

TEST(MethodFrameFactory, FramesAreKeyedByTheRegistrysIds)
{
    EXPECT_FALSE(FindMethodFrame(QStringLiteral("newname")));
    EXPECT_FALSE(
        RegisterMethodFrame(QStringLiteral("nosuchmethod"), [](TBatchMethod &, QWidget *) { return nullptr; }));
    EXPECT_FALSE(FindMethodFrame(QStringLiteral("nosuchmethod")));

    ASSERT_TRUE(RegisterMethodFrame(
        QStringLiteral("newname"), [](TBatchMethod &, QWidget *Parent) { return new QLabel(Parent); }));
    const TMethodFrameCreator make = FindMethodFrame(QStringLiteral("newname"));
    ASSERT_TRUE(make);
    std::unique_ptr<TBatchMethod> method = CreateMethodOfKind(QStringLiteral("newname"));
    // The creator gets the method by reference, so method is declared first and outlives the
    // frame.
    std::unique_ptr<QWidget> frame(make(*method, nullptr));
    EXPECT_NE(qobject_cast<QLabel *>(frame.get()), nullptr);
}
