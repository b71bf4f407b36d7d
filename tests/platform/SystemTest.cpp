#include "platform/System.h"

#include <gtest/gtest.h>

using tessera::System;

TEST(System, OverriddenLanguagesAreAnsweredUntilRestored)
{
    System::overridePreferredLanguages(QStringList{"he-IL", "en-US"});
    EXPECT_EQ(System::preferredLanguages(), (QStringList{"he-IL", "en-US"}));
    System::overridePreferredLanguages(std::nullopt);
    EXPECT_FALSE(System::preferredLanguages().isEmpty());
}
