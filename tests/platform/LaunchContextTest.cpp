/*
 * Feeds a table of argument lists to LaunchContext::parse and compares the three flags and the
 * list of paths it returns. The working folder is always passed as /home/u, so the expected paths
 * do not depend on where the test runs. No file has to exist for these cases, since the paths are
 * compared as text.
 */
#include "platform/LaunchContext.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(LaunchContextTest, ArgumentsAsTheCommandLineGivesThem)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool chinese, background, loginItem;
        QStringList paths;
    };
    // An option that takes a value takes the next argument with it: "fusion" after -style and
    // "xcb" after --platform do not become paths, while -reverse stands alone and leaves Notes.app
    // to be one. A flag with anything added, such as --chinese=1, sets nothing and is no path
    // either.
    const Case cases[] = {
        {"nothing", {}, false, false, false, {}},
        {"chinese", {"--chinese"}, true, false, false, {}},
        {"background", {"--background"}, false, true, false, {}},
        {"the autostart entry's launch", {"--login-item"}, false, false, true, {}},
        {"all three", {"--background", "--login-item", "--chinese"}, true, true, true, {}},
        {"exact flags only", {"--chinese=1", "-chinese", "--Background", "--login-item-x"}, false, false, false, {}},
        {"relative paths from the working folder", {"Notes.app", "../Apps/./Mail.app"}, false, false, false,
         {"/home/u/Notes.app", "/home/Apps/Mail.app"}},
        {"absolute paths cleaned", {"/Applications//Notes.app/"}, false, false, false, {"/Applications/Notes.app"}},
        {"file addresses, and no other kind", {"file:///opt/Apps/My%20App.app", "https://example.com/x.app"},
         false, false, false, {"/opt/Apps/My App.app"}},
        {"Qt's options and their values", {"-style", "fusion", "--platform", "xcb", "-reverse", "Notes.app"},
         false, false, false, {"/home/u/Notes.app"}},
        {"after -- everything is a path", {"--", "--background", "-x"}, false, false, false,
         {"/home/u/--background", "/home/u/-x"}},
        {"empty arguments left out", {"", "--chinese"}, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchContext context = LaunchContext::parse(c.arguments, "/home/u");
        EXPECT_EQ(context.chinese, c.chinese);
        EXPECT_EQ(context.background, c.background);
        EXPECT_EQ(context.loginItem, c.loginItem);
        EXPECT_EQ(context.paths, c.paths);
    }
}

}
}
