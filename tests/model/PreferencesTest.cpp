/*
 * Pins the values that newly made preferences start with, and checks that comparing two of them
 * notices a change in a nested member and in a list.
 */
#include "model/Preferences.h"

#include <gtest/gtest.h>

using tessera::Language;
using tessera::Preferences;
using tessera::Shortcut;

TEST(Preferences, Defaults)
{
    const Preferences preferences;
    EXPECT_EQ(preferences.language, Language(Language::system));
    EXPECT_FALSE(preferences.firstPage);
    EXPECT_TRUE(preferences.showLabels);
    EXPECT_EQ(preferences.background, QString("wallpaper"));
    EXPECT_EQ(preferences.blur, 22.0);
    EXPECT_EQ(preferences.shade, 0.26);
    EXPECT_EQ(preferences.scale, 1.0);
    EXPECT_TRUE(preferences.floatMotion);
    EXPECT_TRUE(preferences.hotkey);
    EXPECT_EQ(preferences.shortcut, (Shortcut{49, 6144, QString::fromUtf8("⌃⌥ Space")}));
    EXPECT_FALSE(preferences.f4);
    EXPECT_EQ(preferences.corner, 0);
    EXPECT_EQ(preferences.pinch, 0);
    EXPECT_FALSE(preferences.menuBar);
    EXPECT_EQ(preferences.screen, 0);
    EXPECT_TRUE(preferences.customSources.isEmpty());
}

TEST(Preferences, CompareFieldByField)
{
    const Preferences defaults;
    Preferences changed;
    EXPECT_EQ(changed, defaults);
    // Only the display text changes and both numbers stay the same, yet the preferences must count
    // as different.
    changed.shortcut.display = "other";
    EXPECT_NE(changed, defaults);
    // Going back to the defaults first leaves the added source as the only difference.
    changed = defaults;
    changed.customSources.append(QUrl::fromLocalFile("/opt/Apps"));
    EXPECT_NE(changed, defaults);
}
