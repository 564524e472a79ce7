/*
 * Checks that LangText gives a text for entry err_100.
 */
#include <gtest/gtest.h>
#include "core/lang.h"

TEST(Smoke, CatalogueAnswers)
{
    EXPECT_FALSE(LangText("err_100").isEmpty());
}
