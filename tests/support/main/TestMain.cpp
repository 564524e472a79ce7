#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of the non-window libraries get a core application object, so that
// Qt's file, locale and event facilities behave as in the program.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
