/*
 * Checks how a layout is filled from a catalog of installed applications: at first, at later
 * reconciliations, and in a rescan that keeps a reserve for missing ones. Grids are written as
 * text, with brackets around a page and braces around the members of a folder; "^" adds an
 * automatic title and "@" the identifier after "group:". The result is turned back into such text,
 * without those two marks, and compared. The larger tables also ask layoutFault() whether the
 * result is well formed.
 */
#include "LayoutSupport.h"

#include "model/LibraryFile.h"
#include "platform/System.h"

#include <gtest/gtest.h>

using namespace tessera;
using namespace tessera::test;

namespace {

// A fixed language keeps the generated titles independent of the machine that runs the tests.
const Language kEnglish = Language::english;

// Expected grids name the generated folder titles %O (other) and %G (games).
QString expand(const char* text)
{
    // The titles come from the same messages that the layout uses, so a reworded message does not
    // break the expected grids.
    return QString::fromUtf8(text).replace(QStringLiteral("%O"), kEnglish(Message::other)).replace(QStringLiteral("%G"), kEnglish(Message::games));
}

// The values of an App are, in order, identifier, name, time added, system, utility and store
// game. These system applications have no name and share the time 0, so neither can decide their
// order.
App sys(const char* id, bool utility = false)
{
    return App(id, "", 0, true, utility);
}

}

TEST(FirstLayout, BuiltIn)
{
    struct Case {
        const char* name;
        QList<App> apps;
        QSet<QString> hidden;
        const char* expected;
    };
    // TextEdit is not marked as a utility and Terminal comes before it in the catalog, yet the
    // folder takes both with TextEdit first: a built-in list decides. Calculator is marked as a
    // utility but stays in front because it is listed there. A folder needs at least two members,
    // so a single utility remains a plain tile. Names compare without regard to case and with
    // numbers by value, which puts "b 9" before "B 10".
    const Case cases[] = {
        {"utilities folder in list order",
            {sys("com.apple.safari"), sys("com.apple.terminal", true), sys("com.apple.textedit")}, {},
            "[com.apple.safari %O{com.apple.textedit com.apple.terminal}]"},
        {"one utility stays a plain tile", {sys("com.apple.safari"), sys("com.apple.textedit")}, {},
            "[com.apple.safari com.apple.textedit]"},
        {"one remaining utility stays a plain tile", {sys("com.apple.safari"), App{"com.example.tool", {}, 0, false, true}}, {},
            "[com.apple.safari com.example.tool]"},
        {"remaining utilities follow by identifier; listed front apps stay in front",
            {App{"com.example.zed", {}, 0, false, true}, sys("com.apple.terminal", true), App{"com.example.alpha", {}, 0, false, true},
                sys("com.apple.calculator", true), sys("com.apple.mail")},
            {}, "[com.apple.mail com.apple.calculator %O{com.apple.terminal com.example.alpha com.example.zed}]"},
        {"hidden applications are left out", {sys("com.apple.safari"), sys("com.apple.mail"), sys("com.apple.terminal", true)},
            {"com.apple.mail", "com.apple.terminal"}, "[com.apple.safari]"},
        {"system applications come first, then by name",
            {App{"com.example.aaa", "Aaa", 1}, App{"com.apple.zzz", "Zzz", 9, true}, sys("com.apple.safari"), App{"com.example.b10", "B 10"},
                App{"com.example.b9", "b 9"}},
            {}, "[com.apple.safari com.apple.zzz com.example.aaa com.example.b9 com.example.b10]"},
        {"store games pair up", {App{"g2", "Beta", 0, false, false, true}, App{"g1", "Alpha", 0, false, false, true}, App{"g3", "Gamma", 0, false, false, true}}, {},
            "[%G{g1 g2 g3}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrangementState state;
        state.hidden = c.hidden;
        // The returned number counts applications taken over from a legacy grid; without such a
        // grid it is 0.
        EXPECT_EQ(state.initialize(catalog(c.apps), kEnglish, std::nullopt), 0);
        EXPECT_EQ(describe(state.grid), expand(c.expected));
        EXPECT_EQ(layoutFault(state), std::nullopt);
    }
}

TEST(FirstLayout, UtilitiesFolderRecord)
{
    ArrangementState state;
    state.initialize(catalog({sys("com.apple.terminal", true), sys("com.apple.console", true)}), kEnglish, std::nullopt);
    ASSERT_EQ(state.grid.pages.size(), 1);
    // The title is automatic and uses the message "other", which does not mark a utilities folder
    // by itself. The fixed identifier is what lets later utilities find this folder, even after a
    // rename.
    EXPECT_EQ(state.grid.pages[0][0], (Tile{"group:utilities", kEnglish(Message::other), Message::other, {"com.apple.terminal", "com.apple.console"}}));
}

TEST(FirstLayout, FromLegacyGrid)
{
    struct Case {
        const char* name;
        QStringList installed;
        const char* legacy;
        qint64 count;
        const char* expected;
    };
    // In the third row the old messenger is not installed, so both its places are read as the new
    // identifier. The first is kept and the second dropped as a duplicate, which leaves the folder
    // with b alone, and a folder of one becomes a plain tile. That makes two applications kept. If
    // both messengers are installed, the old one keeps its place and the new one is appended.
    const Case cases[] = {
        {"legacy layout kept, new applications after it", {"a", "x", "y", "n"}, "[x gone] [F{y a}]", 3, "[x] [F{y a} n]"},
        {"nothing installed of it gives the built-in layout", {"com.apple.safari", "n"}, "[gone F{lost h}]", 0, "[com.apple.safari n]"},
        {"the renamed messenger keeps its places", {"com.electron.lark", "b"},
            "[com.bytedance.macos.feishu F{b com.bytedance.macos.feishu}]", 2, "[com.electron.lark b]"},
        {"the renamed messenger inside a folder", {"com.electron.lark", "b", "c"},
            "[c F{b com.bytedance.macos.feishu}]", 3, "[c F{b com.electron.lark}]"},
        {"both messengers installed: no rename", {"com.electron.lark", "com.bytedance.macos.feishu"},
            "[com.bytedance.macos.feishu]", 1, "[com.bytedance.macos.feishu com.electron.lark]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<App> apps;
        // Identifiers starting with "com.apple." are marked as system applications; the rest get
        // no flags.
        for (const QString& id : c.installed)
            apps.append(App{id, {}, 0, id.startsWith(QLatin1String("com.apple."))});
        ArrangementState state;
        // The hidden h is not installed in any row, so the legacy grid with "gone", "lost" and h
        // has nothing to keep and the built-in layout takes over.
        state.hidden = {"h"};
        EXPECT_EQ(state.initialize(catalog(apps), kEnglish, grid(QString::fromUtf8(c.legacy))), c.count);
        EXPECT_EQ(describe(state.grid), QString::fromUtf8(c.expected));
        EXPECT_EQ(layoutFault(state), std::nullopt);
    }
}

TEST(Reconcile, PlacesNewApplications)
{
    // The times 1, 2 and 3 fix the order in which these are placed, whatever their position in a
    // row.
    const App u{"u", "U", 1, true, true};
    const App u2{"u2", "U2", 2, true, true};
    const App terminal{"com.apple.terminal", "Terminal", 0, true, true};
    const App g1{"g1", "G1", 1, false, false, true};
    const App g2{"g2", "G2", 2, false, false, true};
    const App g3{"g3", "G3", 3, false, false, true};
    struct Case {
        const char* name;
        const char* before;
        QList<App> apps;
        const char* expected;
    };
    // Store games look for a games folder first, then for another store game to pair with; the new
    // folder stands where that tile was. A utility that is also a store game follows the games
    // rule. In the row with "Utilities^games", the terminal is a store game added at time 1 and
    // joins the folder. Its title together with the terminal then marks it as the utilities
    // folder, so u2, added at time 2, finds it.
    const Case cases[] = {
        {"two new store games pair, a third joins", "[a]", {App{"a"}, g1, g2, g3}, "[a %G{g1 g2 g3}]"},
        {"a store game on the grid pairs with the first new one", "[a s]", {App{"a"}, App{"s", {}, 0, false, false, true}, g1},
            "[a %G{s g1}]"},
        {"a games folder by title", "[Games{x y}]", {App{"x"}, App{"y"}, g1}, "[Games{x y g1}]"},
        {"a games folder by its Chinese title", "[游戏{x y}]", {App{"x"}, App{"y"}, g1}, "[游戏{x y g1}]"},
        {"a games folder by automatic title", "[Mine^games{x y}]", {App{"x"}, App{"y"}, g1}, "[Mine{x y g1}]"},
        {"titles are case-sensitive", "[games{x y}]", {App{"x"}, App{"y"}, g1}, "[games{x y} g1]"},
        {"utilities title without the terminal does not match", "[Utilities{x y}]", {App{"x"}, App{"y"}, u},
            "[Utilities{x y} u]"},
        {"utilities title with the terminal matches", "[Utilities{com.apple.terminal y}]", {terminal, App{"y"}, u},
            "[Utilities{com.apple.terminal y u}]"},
        {"other titles match too", "[实用工具{com.apple.terminal y}]", {terminal, App{"y"}, u}, "[实用工具{com.apple.terminal y u}]"},
        {"automatic title utilities matches", "[Mine^utilities{com.apple.terminal y}]", {terminal, App{"y"}, u},
            "[Mine{com.apple.terminal y u}]"},
        {"automatic title other needs the identifier", "[Mine^other{com.apple.terminal y}]", {terminal, App{"y"}, u},
            "[Mine{com.apple.terminal y} u]"},
        {"the utilities folder after a rename", "[Tools@utilities{x y}]", {App{"x"}, App{"y"}, u}, "[Tools{x y u}]"},
        {"only system utilities go there", "[Tools@utilities{x y}]", {App{"x"}, App{"y"}, App{"v", {}, 0, false, true}},
            "[Tools{x y} v]"},
        {"a utility that is a store game goes to the games folder", "[Utilities{x y} Games{p q}]",
            {App{"x"}, App{"y"}, App{"p"}, App{"q"}, App{"ug", {}, 1, true, true, true}}, "[Utilities{x y} Games{p q ug}]"},
        {"a games folder that gains the terminal becomes the utilities folder", "[Utilities^games{x y}]",
            {App{"x"}, App{"y"}, App{"com.apple.terminal", {}, 1, true, true, true}, u2},
            "[Utilities{x y com.apple.terminal u2}]"},
        {"the first matching folder wins", "[a Games{x y} Mine^games{p q}]", {App{"a"}, App{"x"}, App{"y"}, App{"p"}, App{"q"}, g1},
            "[a Games{x y g1} Mine{p q}]"},
        {"later applications in the order they were added, then by name, then by identifier", "[]",
            {App{"b", "Same", 5}, App{"a", "Same", 5}, App{"c", "Zed", 1}, App{"d", "Able", 5}, App{"e", "App 10", 5}, App{"f", "App 9", 5}},
            "[c d f e a b]"},
        {"gone, hidden and twice-placed applications leave", "[a gone h F{a b c}]", {App{"a"}, App{"b"}, App{"c"}, App{"h"}},
            "[a F{b c}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrangementState state;
        state.grid = grid(QString::fromUtf8(c.before));
        // Only the last row has h on the grid; in the others this has no effect.
        state.hidden = {"h"};
        state.reconcile(catalog(c.apps), kEnglish, Reconciliation::later);
        EXPECT_EQ(describe(state.grid), expand(c.expected));
        EXPECT_EQ(layoutFault(state), std::nullopt);
    }
}

TEST(Reconcile, AFolderNeverPairsAsAStoreGame)
{
    // A folder whose identifier names a hidden store game must keep its members.
    ArrangementState state;
    // The folder gets the identifier "group:h", which the catalog below also gives to a store
    // game. If the tile were looked up by identifier alone, g1 would pair with it and the folder
    // would lose x and y. Instead g1 and g2 form a folder of their own.
    state.grid = grid("[X@h{x y}]");
    state.hidden = {"group:h"};
    const Catalog apps = catalog({App{"x"}, App{"y"}, App{"group:h", {}, 0, false, false, true}, App{"g1", {}, 1, false, false, true},
        App{"g2", {}, 2, false, false, true}});
    state.reconcile(apps, kEnglish, Reconciliation::later);
    EXPECT_EQ(describe(state.grid), expand("[X{x y} %G{g1 g2}]"));
}

TEST(Reconcile, AppendsRespectThePageCapacity)
{
    ArrangementState state;
    // Four columns by three rows give 12 places. The 11 applications leave one free, which n1
    // takes, so n2 opens a second page.
    state.size = {4, 3};
    QStringList ids;
    for (int i = 0; i < 11; ++i)
        ids.append(QStringLiteral("a%1").arg(i, 2, 10, QLatin1Char('0')));
    state.grid = grid(QStringLiteral("[") + ids.join(u' ') + QStringLiteral("]"));
    // Added only after the grid was built from the list, so that the catalog knows two
    // applications the grid lacks.
    ids.append({"n1", "n2"});
    state.reconcile(catalogOf(ids), kEnglish, Reconciliation::later);
    ASSERT_EQ(state.grid.pages.size(), 2);
    EXPECT_EQ(state.grid.pages[0].size(), 12);
    EXPECT_EQ(state.grid.pages[1], QList<Tile>{Tile::app("n2")});
}

TEST(Reconcile, EmptyCatalogEmptiesTheGrid)
{
    ArrangementState state;
    state.grid = grid("[a F{b c}] [d]");
    state.reconcile({}, kEnglish, Reconciliation::later);
    // Pages that lose their last tile are removed, so the result is no pages at all, not two empty
    // ones.
    EXPECT_TRUE(state.grid.pages.isEmpty());
}

TEST(Label, FollowsTheLanguage)
{
    AppEntry entry = test::entry(App{"com.tencent.xinwechat", "WeChat"});
    entry.localizedNames.insert(Language::chinese, QStringLiteral("微信"));
    EXPECT_EQ(ArrangementState::label(entry, Language::chinese), QStringLiteral("微信"));
    // There is no German name, so the general one is used.
    EXPECT_EQ(ArrangementState::label(entry, Language::german), QStringLiteral("WeChat"));
    // Language::system follows the preferred languages of the system, replaced here so that the
    // result does not depend on the machine.
    System::overridePreferredLanguages(QStringList{"zh-Hans-CN"});
    EXPECT_EQ(ArrangementState::label(entry, Language::system), QStringLiteral("微信"));
    System::overridePreferredLanguages(QStringList{"de-DE"});
    EXPECT_EQ(ArrangementState::label(entry, Language::system), QStringLiteral("WeChat"));
    // The replacement outlives this test unless it is taken back, and later tests would then still
    // see German.
    System::overridePreferredLanguages(std::nullopt);
}

TEST(Rescan, KeepsAReserveWhileApplicationsAreMissing)
{
    constexpr double kWeek = LayoutReserve::kLifetime;
    struct Case {
        const char* name;
        const char* layout;
        std::optional<std::pair<const char*, double>> reserve;
        QStringList installed;
        double now;
        const char* expected;
        std::optional<std::pair<const char*, double>> expectedReserve;
    };
    // A reserve is the grid from before applications went missing, with the time it expires. While
    // it is valid the layout is rebuilt from it: "[a b]" without b, plus the new n, gives "[a n]",
    // whatever the current order was. At 999 the return of b restores "[b a]" and ends the
    // reserve. At 1000 the reserve has already expired, so b counts as new and goes last. A new
    // reserve holds the layout as it was before the rescan and expires one lifetime after now.
    const Case cases[] = {
        {"nothing missing", "[a b]", std::nullopt, {"a", "b"}, 100, "[a b]", std::nullopt},
        {"a missing application starts a reserve", "[a F{b c}]", std::nullopt, {"a", "c"}, 100, "[a c]",
            std::pair{"[a F{b c}]", 100 + kWeek}},
        {"still missing: reserve unchanged, layout rebuilt from it", "[c a n]", std::pair{"[a b]", 1000.0}, {"a", "n"}, 500,
            "[a n]", std::pair{"[a b]", 1000.0}},
        {"back before expiry: the old places return", "[a]", std::pair{"[b a]", 1000.0}, {"a", "b"}, 999, "[b a]", std::nullopt},
        {"at expiry the reserve goes first", "[a]", std::pair{"[b a]", 1000.0}, {"a", "b"}, 1000, "[a b]", std::nullopt},
        {"at expiry a new reserve may start", "[a c]", std::pair{"[a b]", 1000.0}, {"a"}, 1000, "[a]",
            std::pair{"[a c]", 1000 + kWeek}},
        {"a hidden application is not missing", "[a h]", std::nullopt, {"a"}, 100, "[a]", std::nullopt},
        {"an empty base grid drops the reserve", "[a]", std::pair{"[]", 1000.0}, {"a"}, 100, "[a]", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFile file;
        file.layout.grid = grid(QString::fromUtf8(c.layout));
        file.layout.hidden = {"h"};
        if (c.reserve)
            file.reserve = LayoutReserve{grid(QString::fromUtf8(c.reserve->first)), c.reserve->second};
        file.rescan(catalogOf(c.installed), c.now);
        EXPECT_EQ(describe(file.layout.grid), QString::fromUtf8(c.expected));
        // Must stop the test on a mismatch, since the reserve is dereferenced below.
        ASSERT_EQ(file.reserve.has_value(), c.expectedReserve.has_value());
        if (c.expectedReserve) {
            EXPECT_EQ(describe(file.reserve->grid), QString::fromUtf8(c.expectedReserve->first));
            EXPECT_EQ(file.reserve->expires, c.expectedReserve->second);
        }
    }
}
