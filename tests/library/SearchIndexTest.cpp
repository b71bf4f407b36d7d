/*
 * Tests how SearchIndex turns names into searchable text, ranks a query against them and lists the
 * matching tiles of a grid. Catalog entries go in when the index is built; grid, aliases and
 * language come with each `find`, which orders hits by level and, within a level, by layout. The
 * small tests pin single rules with hand-made entries; the larger ones use generated catalogs, in
 * part to compare `find` with plain ranking. The MandarinLatin tests hold `transliterate`, the
 * source of romanised Chinese names, against `transliterateByRules`.
 */
#include "library/SampleCatalog.h"
#include "support/QtPrinting.h"

#include "library/MandarinLatin.h"
#include "library/SearchIndex.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace tessera;

namespace {

// Without `files` the entry gets one copy named like the application, which adds no further name
// to search. Other file names do add some, as CopiesAreNames shows.
AppEntry app(const QString& id, const QString& name, const QStringList& files = {})
{
    AppEntry entry;
    entry.id = id;
    entry.name = name;
    for (const QString& file : files.isEmpty() ? QStringList{name} : files)
        entry.copies.append(AppCopy{QUrl::fromLocalFile(QStringLiteral("/Applications/") + file + QStringLiteral(".app")), {}, 0});
    return entry;
}

// The identifier is the key, so the entries of one call need distinct identifiers. Their order
// here has no bearing on results, which follow the grid.
Catalog catalogOf(const QList<AppEntry>& entries)
{
    Catalog catalog;
    for (const AppEntry& entry : entries)
        catalog.insert(entry.id, entry);
    return catalog;
}

// The outer braces fill the Grid, the inner ones its list of pages, which gets exactly one page.
Grid onePage(const QList<Tile>& tiles)
{
    return Grid{{tiles}};
}

// Keeps order and duplicates. A folder gives its own identifier and not those of its members.
QStringList idsOf(const QList<Tile>& tiles)
{
    QStringList ids;
    for (const Tile& tile : tiles)
        ids.append(tile.id);
    return ids;
}

// An empty result has two causes: the index does not know the identifier, or the query does not
// match. The query is normalised first because `rank` compares with text that is already
// normalised.
std::optional<int> rankOf(const SearchIndex& index, const QString& id, const QString& query)
{
    const SearchIndex::Names* names = index.names(id);
    if (!names)
        return std::nullopt;
    return names->rank(SearchIndex::normalize(query));
}

// A lower level is a better match, and no value means no match. RankEnglish goes through them all:
// 0 a whole name, 1 whole initials, 2 the start of a name, 3 the start of initials, 4 inside a
// name, 5 inside initials, 6 inside the identifier, 7 letters scattered in order.
struct RankCase {
    const char* query;
    std::optional<int> level;
};

// The trace puts the query into a failure message, which would otherwise show only two levels.
// Queries are decoded as UTF-8, so the tables can hold any script.
void expectRanks(const SearchIndex::Names& names, std::initializer_list<RankCase> cases)
{
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names.rank(SearchIndex::normalize(QString::fromUtf8(c.query))), c.level);
    }
}

}

TEST(SearchIndex, Normalize)
{
    // Letters and digits stay; case, accents, width, spaces and punctuation go. The result can be
    // longer than the input, as "ß" becomes "ss", so positions in the two texts do not correspond.
    const std::pair<const char*, const char*> cases[] = {
        {"Visual Studio Code", "visualstudiocode"},
        {"Café-Ólé 2", "cafeole2"},
        {"ＸＣＯＤＥ", "xcode"},          // full width
        {"ｶﾀｶﾅ", "カタカナ"},              // half-width kana widened
        {"Straße", "strasse"},
        {"İstanbul", "istanbul"},
        {"Ångström", "angstrom"},
        {"🚀 Rocket!", "rocket"},
        {"微信", "微信"},
        {"B站", "b站"},
        {"  .,;-  ", ""},
        {"", ""},
        {"e\xcc\x81t\xc3\xa9", "ete"},      // decomposed and composed accents alike
        {"Ελληνικά", "ελληνικα"},
        {"हिन्दी", "हिनदी"},                // the virama is a diacritic, the vowel signs stay
        {"한국어", "한국어"},
        {"שָׁלוֹם", "שלום"},
        {"①½", "①½"},                       // numbers that are not digits
    };
    for (const auto& [text, normalized] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SearchIndex::normalize(QString::fromUtf8(text)), QString::fromUtf8(normalized));
    }
    // A lone surrogate is no letter and goes.
    EXPECT_EQ(SearchIndex::normalize(QString(QChar(0xD800)) + QStringLiteral("A")), QStringLiteral("a"));
}

TEST(SearchIndex, Initials)
{
    // A word starts after a separator or where a capital follows a small letter. A run of capitals
    // counts as one word, so "XMLEditor" gives only "x", and a number gives its first digit, so
    // "2016" gives "2".
    const std::pair<const char*, const char*> cases[] = {
        {"Visual Studio Code", "vsc"},
        {"GarageBand", "gb"},
        {"iMovie", "im"},
        {"Microsoft Word 2016", "mw2"},
        {"XMLEditor", "x"},
        {"3D Builder", "3b"},
        {"wēi xìn", "wx"},
        {"Safari", "s"},
        {"Ärger-Über", "äü"},
        {"--", ""},
    };
    for (const auto& [text, initials] : cases) {
        SCOPED_TRACE(text);
        // The expected text is normalised too: "äü" in the table stands for "au", the form in
        // which initials are kept.
        EXPECT_EQ(SearchIndex::initials(QString::fromUtf8(text)), SearchIndex::normalize(QString::fromUtf8(initials)));
    }
}

TEST(SearchIndex, NamesRecord)
{
    // The repeated and the empty name must leave no trace: one word remains. Besides the plain
    // initials "vsc" there are forms that spell out the end of the name, "vscode" with the last
    // word whole and "vstudiocode" with the last two.
    const SearchIndex::Names code({QStringLiteral("Visual Studio Code"), QStringLiteral("Visual Studio Code"), QString()}, QStringLiteral("com.example.Code"));
    EXPECT_EQ(code.words, QStringList{QStringLiteral("visualstudiocode")});
    // Sorted in a copy, because the order of the initials is not part of what is checked.
    QStringList initials = code.initials;
    initials.sort();
    EXPECT_EQ(initials, (QStringList{QStringLiteral("vsc"), QStringLiteral("vscode"), QStringLiteral("vstudiocode")}));
    EXPECT_EQ(code.identifier, QStringLiteral("comexamplecode"));

    // Spelling out the last word keeps the full year: "ap2024" is two initials and "2024", while
    // "aphotoshop2024" shortens only the first word.
    const SearchIndex::Names photoshop({QStringLiteral("Adobe Photoshop 2024")}, QString());
    EXPECT_TRUE(photoshop.initials.contains(QStringLiteral("aphotoshop2024")));
    EXPECT_TRUE(photoshop.initials.contains(QStringLiteral("ap2024")));
    EXPECT_TRUE(photoshop.identifier.isEmpty());

    // A plain one-word name has no single-letter initial; a one-ideograph name keeps the
    // initial of its transliteration.
    EXPECT_TRUE(SearchIndex::Names({QStringLiteral("Safari")}, QString()).initials.isEmpty());
    const SearchIndex::Names rice({QStringLiteral("米")}, QString());
    EXPECT_EQ(rice.words, (QStringList{QStringLiteral("米"), QStringLiteral("mi")}));
    EXPECT_EQ(rice.initials, QStringList{QStringLiteral("m")});
    // "m" is also the start of the word "mi", which alone would be level 2. The best level wins.
    EXPECT_EQ(rice.rank(QStringLiteral("m")), 1);

    EXPECT_EQ(SearchIndex::Names({}, QString()), SearchIndex::Names());
}

TEST(SearchIndex, RankEnglish)
{
    // The initials are "vsc", "vscode" and "vstudiocode". So "vstudio" begins one of them (3) and
    // "sco" lies inside "vscode" (5), while "vsd" occurs only as separate letters in the order of
    // "visualstudiocode" (7). "exam" is found in the identifier alone (6).
    const SearchIndex::Names code({QStringLiteral("Visual Studio Code")}, QStringLiteral("org.example.editor"));
    expectRanks(code, {
        {"visualstudiocode", 0}, {"vsc", 1}, {"vscode", 1}, {"vis", 2}, {"vstudio", 3},
        {"code", 4}, {"sco", 5}, {"vsd", 7}, {"exam", 6}, {"vscodex", std::nullopt}, {"xyz", std::nullopt},
    });

    const SearchIndex index(catalogOf({app(QStringLiteral("com.apple.safari"), QStringLiteral("Safari"))}));
    // "sfr" matches as scattered letters, but "sf" does not, although both letters occur in order:
    // two letters are too few for level 7. "srf" fails because no "f" follows the "r". "s" is
    // level 2 and not 1, since a plain one-word name has no initial.
    for (const RankCase& c : std::initializer_list<RankCase>{
             {"safari", 0}, {"sa", 2}, {"afari", 4}, {"apple", 6}, {"sfr", 7}, {"srf", std::nullopt},
             {"sf", std::nullopt}, {"s", 2}, {"SAFARI", 0}, {"ｓａｆ", 2}}) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.safari"), QString::fromUtf8(c.query)), c.level);
    }
    // Through the synonyms, in Chinese and transliterated.
    EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.safari"), QStringLiteral("浏览器")), 0);
    // A synonym is treated like a name of the application: 浏览器 is read as three syllables, which
    // give the word "liulanqi" and the initials "llq".
    EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.safari"), QStringLiteral("liulanqi")), 0);
    EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.safari"), QStringLiteral("llq")), 1);
}

TEST(SearchIndex, RankChinese)
{
    AppEntry wechat = app(QStringLiteral("com.tencent.xinwechat"), QStringLiteral("WeChat"));
    // The Chinese name joins "WeChat" and does not replace it. It is read as "wēi xìn", which
    // gives the word "weixin" and the initials "wx", while "wc" comes from the capitals in
    // "WeChat".
    wechat.localizedNames.insert(Language::chinese, QStringLiteral("微信"));
    const SearchIndex index(catalogOf({wechat, app(QStringLiteral("com.bilibili.bilibilipc"), QStringLiteral("哔哩哔哩"))}));
    const QString wechatId = QStringLiteral("com.tencent.xinwechat");
    const QString bilibili = QStringLiteral("com.bilibili.bilibilipc");
    // "b站" is in neither the name nor the file name given above, so level 0 has to come from the
    // synonyms. "bilibili" is also part of the identifier, but that alone would give 6; the
    // transliterated name makes it 0.
    const std::tuple<QString, const char*, std::optional<int>> cases[] = {
        {wechatId, "微信", 0}, {wechatId, "weixin", 0}, {wechatId, "wx", 1}, {wechatId, "微", 2},
        {wechatId, "wei", 2}, {wechatId, "信", 4}, {wechatId, "xin", 4}, {wechatId, "WēiXìn", 0},
        {wechatId, "wechat", 0}, {wechatId, "wc", 1},
        {bilibili, "b站", 0}, {bilibili, "B 站", 0}, {bilibili, "bzhan", 0}, {bilibili, "bz", 1},
        {bilibili, "哔哩", 2}, {bilibili, "bilibili", 0}, {bilibili, "blbl", 1},
    };
    for (const auto& [id, query, level] : cases) {
        SCOPED_TRACE(query);
        EXPECT_EQ(rankOf(index, id, QString::fromUtf8(query)), level);
    }
}

TEST(SearchIndex, Synonyms)
{
    const QHash<QString, QStringList>& synonyms = SearchIndex::synonyms();
    // A new row in the table needs this number raised as well.
    EXPECT_EQ(synonyms.size(), 12);
    EXPECT_EQ(synonyms.value(QStringLiteral("com.apple.mobilesms")), QStringList{QStringLiteral("短信")});
    EXPECT_FALSE(synonyms.contains(QStringLiteral("com.apple.mobileSMS")));
    // Lookup in the hash is case-sensitive, so a key with a capital letter would not be found
    // under the lower-case identifiers used here.
    for (auto row = synonyms.cbegin(); row != synonyms.cend(); ++row)
        EXPECT_EQ(row.key(), row.key().toLower());

    const SearchIndex index(catalogOf({app(QStringLiteral("com.apple.mobilesms"), QStringLiteral("Messages"))}));
    EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.mobilesms"), QStringLiteral("短信")), 0);
    EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.mobilesms"), QStringLiteral("duanxin")), 0);
}

TEST(SearchIndex, CopiesAreNames)
{
    // Both copies belong to one application. The file name "Xcode-beta" normalises to "xcodebeta",
    // as does the query "xcode beta", and its hyphen separates two words for the initials "xb".
    const SearchIndex index(catalogOf({app(QStringLiteral("com.apple.dt.xcode"), QStringLiteral("Xcode"), {QStringLiteral("Xcode"), QStringLiteral("Xcode-beta")})}));
    EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.dt.xcode"), QStringLiteral("xcode beta")), 0);
    EXPECT_EQ(rankOf(index, QStringLiteral("com.apple.dt.xcode"), QStringLiteral("xb")), 1);
    // Counts applications, not their names or copies.
    EXPECT_EQ(index.size(), 1);
    EXPECT_EQ(index.names(QStringLiteral("missing")), nullptr);
}

TEST(SearchIndex, FindOrdersByLevelThenLayout)
{
    const Catalog catalog = catalogOf({
        app(QStringLiteral("a.toolbox"), QStringLiteral("Toolbox")),
        app(QStringLiteral("a.hammer"), QStringLiteral("Hammer")),
        app(QStringLiteral("a.tool"), QStringLiteral("Tool")),
        app(QStringLiteral("a.mytools"), QStringLiteral("My Tools")),
    });
    const SearchIndex index(catalog);
    // The layout differs from the order of the catalog, and My Tools, the weakest match, stands
    // first in it. The expected order can therefore come only from the level first and the layout
    // second.
    const Grid grid{{
        {Tile::app(QStringLiteral("a.mytools")),
            Tile{QStringLiteral("group:1"), QStringLiteral("Tools"), std::nullopt, {QStringLiteral("a.hammer"), QStringLiteral("a.toolbox")}}},
        {Tile::app(QStringLiteral("a.tool"))},
    }};
    const QList<Tile> found = index.find(QStringLiteral("tool"), grid, {}, Language::english);
    // "tool": the application Tool equals (0); the folder and Toolbox begin with it (2, folder
    // before its member); My Tools holds it (4). Hammer does not match.
    EXPECT_EQ(idsOf(found), (QStringList{QStringLiteral("a.tool"), QStringLiteral("group:1"), QStringLiteral("a.toolbox"), QStringLiteral("a.mytools")}));
    // Stops the test here if tiles are missing, since the lines below index into the list.
    ASSERT_EQ(found.size(), 4);
    EXPECT_EQ(found[1], grid.pages[0][1]); // the folder tile itself, unchanged
    // A member found inside a folder is returned as an ordinary application tile.
    EXPECT_EQ(found[2], Tile::app(QStringLiteral("a.toolbox")));

    // A query with nothing left after normalising finds nothing, although an empty text would
    // count as the start of every name.
    EXPECT_TRUE(index.find(QStringLiteral(" .,!? "), grid, {}, Language::english).isEmpty());
    EXPECT_TRUE(index.find(QString(), grid, {}, Language::english).isEmpty());
    EXPECT_TRUE(index.find(QStringLiteral("tool"), Grid{}, {}, Language::english).isEmpty());
    // Hidden applications are not in the grid and so are never found.
    EXPECT_TRUE(index.find(QStringLiteral("hammer"), onePage({Tile::app(QStringLiteral("a.tool"))}), {}, Language::english).isEmpty());
    // The same application twice in a grid is found twice, in layout order.
    EXPECT_EQ(idsOf(index.find(QStringLiteral("ham"), onePage({Tile::app(QStringLiteral("a.hammer")), Tile::app(QStringLiteral("a.hammer"))}), {}, Language::english)),
        (QStringList{QStringLiteral("a.hammer"), QStringLiteral("a.hammer")}));
}

TEST(SearchIndex, FindFolderByShownName)
{
    const SearchIndex index(catalogOf({app(QStringLiteral("com.apple.terminal"), QStringLiteral("Terminal"))}));
    // The folder has a stored title, "Stuff", and an automatic one, whose wording depends on the
    // language passed to `find`. The same index therefore has to answer differently for each
    // language.
    const Tile folder{QStringLiteral("group:utilities"), QStringLiteral("Stuff"), Message::utilities, {QStringLiteral("com.apple.terminal")}};
    const Grid grid = onePage({folder});
    const struct {
        const char* query;
        Language language;
        bool found;
    } cases[] = {
        {"utilities", Language::english, true},
        {"dienstprogramme", Language::german, true},
        {"dienstprogramme", Language::english, false},
        {"utilities", Language::german, false},
        {"实用工具", Language::chinese, true},
        {"sygj", Language::chinese, true}, // shí yòng gōng jù
        {"stuff", Language::english, false}, // the automatic title wins over the stored one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const QStringList ids = idsOf(index.find(QString::fromUtf8(c.query), grid, {}, c.language));
        // Looks only for the folder, so a hit on the application inside it would not disturb the
        // check.
        EXPECT_EQ(ids.contains(QStringLiteral("group:utilities")), c.found);
    }
    // Without an automatic title the stored title is the shown name.
    const Grid plain = onePage({Tile{QStringLiteral("group:x"), QStringLiteral("Stuff"), std::nullopt, {QStringLiteral("com.apple.terminal")}}});
    EXPECT_EQ(idsOf(index.find(QStringLiteral("stuff"), plain, {}, Language::english)), QStringList{QStringLiteral("group:x")});
}

TEST(SearchIndex, FindThroughAliases)
{
    const SearchIndex index(catalogOf({app(QStringLiteral("com.apple.mail"), QStringLiteral("Mail")), app(QStringLiteral("a.notes"), QStringLiteral("Notes"))}));
    // "a.unknown" is in the grid but not in the catalog; "a.gone" below has an alias but no tile.
    // Together they show that the grid decides what can be found, not the index or the aliases.
    const Grid grid = onePage({Tile::app(QStringLiteral("a.notes")), Tile::app(QStringLiteral("com.apple.mail")), Tile::app(QStringLiteral("a.unknown"))});
    const QMap<QString, QString> aliases = {
        {QStringLiteral("com.apple.mail"), QStringLiteral("Mail Work")},
        {QStringLiteral("a.unknown"), QStringLiteral("Mystery Writer")},
        {QStringLiteral("a.gone"), QStringLiteral("Mail Writer")},
    };
    const auto find = [&](const char* query) { return idsOf(index.find(QString::fromUtf8(query), grid, aliases, Language::english)); };
    // The alias alone matches at level 1; the catalog name does not.
    EXPECT_EQ(find("mw"), (QStringList{QStringLiteral("com.apple.mail"), QStringLiteral("a.unknown")}));
    // Mail's own name equals; the other alias does not match.
    EXPECT_EQ(find("mail"), QStringList{QStringLiteral("com.apple.mail")});
    // An application missing from the index is still found by its alias.
    EXPECT_EQ(find("mystery"), QStringList{QStringLiteral("a.unknown")});
    // An alias of an application that is not in the grid finds nothing.
    EXPECT_TRUE(find("mailwriter").isEmpty());
    // An application whose catalog name matches at level 4 and alias at level 2 comes out at 2,
    // before one whose name matches at level 3.
    const Grid two = onePage({Tile::app(QStringLiteral("a.notes")), Tile::app(QStringLiteral("com.apple.mail"))});
    // "otes" begins the alias, normalised to "otesmail" (2), but only lies inside "notes" (4).
    // Mail therefore comes first although Notes stands before it in the grid.
    const QMap<QString, QString> nicknames = {{QStringLiteral("com.apple.mail"), QStringLiteral("Otes Mail")}};
    EXPECT_EQ(idsOf(index.find(QStringLiteral("otes"), two, nicknames, Language::english)),
        (QStringList{QStringLiteral("com.apple.mail"), QStringLiteral("a.notes")}));
}

TEST(SearchIndex, EmptyIndex)
{
    const SearchIndex empty(Catalog{});
    EXPECT_EQ(empty, SearchIndex());
    EXPECT_EQ(empty.size(), 0);
    const Grid grid = onePage({Tile::app(QStringLiteral("a.one"))});
    EXPECT_TRUE(empty.find(QStringLiteral("one"), grid, {}, Language::english).isEmpty());
    // Aliases are ranked apart from the index, so even an empty index finds an application that
    // has one.
    EXPECT_EQ(idsOf(empty.find(QStringLiteral("one"), grid, {{QStringLiteral("a.one"), QStringLiteral("One")}}, Language::english)),
        QStringList{QStringLiteral("a.one")});
}

// Searching the full name of any application of a large catalog shows that application first.
TEST(SearchIndex, EveryFullNameFindsItsApplicationFirst)
{
    const QList<sample::SampleApp> apps = sample::sampleApps(2000);
    const Catalog catalog = sample::sampleCatalog(apps);
    const SearchIndex index(catalog);
    const Grid grid = sample::sampleGrid(apps);
    // Counts applications and not tiles: a folder is one tile with ten members. A gap in the
    // generated grid would otherwise look like a failing search.
    ASSERT_EQ(grid.apps().size(), 2000);
    int failures = 0;
    for (const sample::SampleApp& entry : apps) {
        // Full names are distinct once normalised, so the queried application alone should reach
        // level 0 and layout should not matter.
        const QList<Tile> found = index.find(entry.name, grid, {}, Language::english);
        if (found.isEmpty() || found.first().id != entry.id) {
            ADD_FAILURE() << entry.name.toStdString() << " shows " << (found.isEmpty() ? "nothing" : found.first().id.toStdString());
            // Gives up at the eleventh failure, so that a general fault does not report thousands
            // of names.
            if (++failures > 10)
                break;
        }
    }
    // The English names of the Chinese applications find them too.
    for (const sample::SampleApp& entry : apps) {
        if (!entry.chinese)
            continue;
        // sampleCatalog draws this name again until it differs from all other full names, so here
        // too one application alone should match at level 0.
        const QString english = catalog.value(entry.id).localizedNames.value(Language::english);
        const QList<Tile> found = index.find(english, grid, {}, Language::english);
        ASSERT_FALSE(found.isEmpty()) << english.toStdString();
        EXPECT_EQ(found.first().id, entry.id) << english.toStdString();
    }
}

// The quick prefilter of `find` passes over an application only when ranking would not match.
TEST(SearchIndex, FindAgreesWithRanking)
{
    const QList<sample::SampleApp> apps = sample::sampleApps(400, 99);
    const Catalog catalog = sample::sampleCatalog(apps);
    const SearchIndex index(catalog);
    // The first six pages take 210 applications, so the seventh starts with a folder of the next
    // ten. The comparison thus covers folder members too.
    const Grid grid = sample::sampleGrid(apps);
    // The fixed seed gives the same queries in each run, so a failure can be repeated.
    std::mt19937 random(5);
    QStringList queries = {QStringLiteral("a"), QStringLiteral("pn"), QStringLiteral("wei"), QStringLiteral("音"), QStringLiteral("qq"), QStringLiteral("2019")};
    for (int i = 0; i < 300; ++i) {
        const sample::SampleApp& entry = apps[static_cast<qsizetype>(random() % static_cast<quint32>(apps.size()))];
        const SearchIndex::Names* names = index.names(entry.id);
        ASSERT_NE(names, nullptr);
        // Even rounds cut from words, odd ones from initials. One-word names may have no initials
        // and fall back to words, since an empty list would make the remainder below divide by
        // zero.
        const QStringList& texts = (i % 2 == 0) ? names->words : (names->initials.isEmpty() ? names->words : names->initials);
        const QString text = texts[static_cast<qsizetype>(random() % static_cast<quint32>(texts.size()))];
        const qsizetype start = static_cast<qsizetype>(random() % static_cast<quint32>(text.size()));
        // A piece of one to five characters from any position; `mid` cuts it short at the end of
        // the text. Pieces from the start aim at the prefix levels, others at the levels for text
        // inside a name.
        queries.append(text.mid(start, 1 + static_cast<qsizetype>(random() % 5)));
        // Scattered letters, for the in-order level.
        QString scattered;
        // Keeps about a third of the letters in their order. The result can be empty, and the loop
        // below passes over such queries.
        for (const QChar c : text)
            if (random() % 3 == 0)
                scattered.append(c);
        queries.append(scattered);
    }
    for (const QString& query : queries) {
        const QString normalized = SearchIndex::normalize(query);
        if (normalized.isEmpty())
            continue;
        QList<std::pair<int, QString>> expected;
        // Ranks each application directly, in layout order and without any prefilter. All
        // identifiers in the grid come from the same list as the catalog, so `names` is not null
        // here.
        for (const QString& id : grid.apps())
            if (const std::optional<int> level = index.names(id)->rank(normalized))
                expected.append({*level, id});
        // The sort has to be stable: applications of equal level must stay in layout order, as
        // `find` returns them.
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList expectedIds;
        for (const auto& [level, id] : expected)
            expectedIds.append(id);
        QStringList foundIds;
        // Folders are left out because the expected list ranks applications only.
        for (const Tile& tile : index.find(query, grid, {}, Language::english))
            if (!tile.isFolder())
                foundIds.append(tile.id);
        ASSERT_EQ(foundIds, expectedIds) << query.toStdString();
    }
}

// Queries of any length and content are answered and never crash; none is read as a pattern.
TEST(SearchIndex, AnyQueryIsAnswered)
{
    const QList<sample::SampleApp> apps = sample::sampleApps(300, 3);
    const SearchIndex index(sample::sampleCatalog(apps));
    const Grid grid = sample::sampleGrid(apps);
    // Normalised, this alias is "starlight": the signs that would form a pattern are dropped like
    // any punctuation.
    const QMap<QString, QString> aliases = {{apps[0].id, QStringLiteral("Star*Light (.+)?")}};
    // Besides patterns these are combining marks without a letter, joined emoji, Hangul in parts,
    // a lone surrogate, a null character, noncharacters and very long texts.
    QStringList queries = {
        QStringLiteral(".*"), QStringLiteral("(.+)?"), QStringLiteral("[a-z]"), QStringLiteral("%s%n"), QStringLiteral("\\"),
        QStringLiteral("\u0301\u0301\u0301"), QStringLiteral("👨‍👩‍👧‍👦"), QStringLiteral("🇩🇪🇫🇷"), QStringLiteral("a\u200db"),
        QStringLiteral("각\u11a8"), QStringLiteral("\u1100\u1161\u11a8"), QString(QChar(0xDC00)) + QStringLiteral("x"),
        QString(QChar(0)), QStringLiteral("\uFFFF\uFFFE"), QString(100'000, u'a'), QString(20'000, QChar(0x0301)),
        QStringLiteral("lightstar"), QStringLiteral("starlight"),
    };
    std::mt19937 random(11);
    for (int i = 0; i < 300; ++i) {
        QString query;
        const int length = static_cast<int>(random() % 12);
        // A third of the units are ASCII; the rest come from the whole 16-bit range and so include
        // surrogates without a partner.
        for (int c = 0; c < length; ++c)
            query.append(QChar(static_cast<char16_t>(random() % 3 == 0 ? random() % 0x80 : random() % 0x10000)));
        queries.append(query);
    }
    for (const QString& query : queries) {
        // Which tiles come back is left open here; the loop checks only that an answer comes and
        // that its tiles have identifiers.
        const QList<Tile> found = index.find(query, grid, aliases, Language::english);
        for (const Tile& tile : found)
            EXPECT_FALSE(tile.id.isEmpty());
        // Names records of any text can be built and ranked against.
        const SearchIndex::Names names({query}, query);
        (void)names.rank(SearchIndex::normalize(query.left(50)));
    }
    EXPECT_TRUE(index.find(QStringLiteral(".*"), grid, aliases, Language::english).isEmpty());
    // `value(0)` gives an empty string for an empty list, so finding nothing fails the comparison
    // and does not index out of range.
    EXPECT_EQ(idsOf(index.find(QStringLiteral("starlight"), grid, aliases, Language::english)).value(0), apps[0].id);
}

TEST(MandarinLatin, AgreesWithTheTransform)
{
    ASSERT_TRUE(MandarinLatin::hasTable());
    EXPECT_EQ(MandarinLatin::transliterate(QStringLiteral("微信")), QStringLiteral("wēi xìn"));
    // Mostly places where Chinese meets something else, since there it must be settled whether a
    // space is set: Latin letters, digits, brackets, full-width forms, kana, a combining mark, a
    // lone surrogate. 重 and 藏 have more than one reading.
    QStringList texts = {
        QStringLiteral("B站"), QStringLiteral("QQ音乐"), QStringLiteral("Safari 浏览器"), QStringLiteral("Chrome浏览器"),
        QStringLiteral("微信2"), QStringLiteral("2微信"), QStringLiteral("(微)信"), QStringLiteral("微(a)"), QStringLiteral("a.微,b"),
        QStringLiteral("重庆"), QStringLiteral("西藏文"), QStringLiteral("Ｂ站"), QStringLiteral("微信 ｡"), QStringLiteral("café微"),
        QStringLiteral("𠀀𠀁微"), QStringLiteral("微\u0301信"), QStringLiteral("カタカナ微"), QStringLiteral("微") + QChar(0xD800),
    };
    // Every fourth application is Chinese, which adds 500 names.
    for (const sample::SampleApp& entry : sample::sampleApps(2000))
        if (entry.chinese)
            texts.append(entry.name);
    for (const QString& text : texts)
        ASSERT_EQ(MandarinLatin::transliterate(text), MandarinLatin::transliterateByRules(text)) << text.toStdString();
}

// Every ideograph of the indexed range reads as the transform reads it.
TEST(MandarinLatin, EveryIdeograph)
{
    ASSERT_TRUE(MandarinLatin::hasTable());
    // That is 27,648 code points. The upper bound lies well below 0xFFFF, so the 16-bit counter
    // cannot wrap round and loop for ever.
    for (char16_t c = 0x3400; c <= 0x9FFF; ++c) {
        const QString one(QChar{c});
        ASSERT_EQ(MandarinLatin::transliterate(one), MandarinLatin::transliterateByRules(one)) << std::hex << int(c);
    }
}

// The memo of the last grid never gives results of another grid.
TEST(SearchIndex, FindFollowsTheGrid)
{
    const SearchIndex index(catalogOf({app(QStringLiteral("a.tool"), QStringLiteral("Tool")), app(QStringLiteral("a.toy"), QStringLiteral("Toy"))}));
    Grid grid = onePage({Tile::app(QStringLiteral("a.tool")), Tile::app(QStringLiteral("a.toy"))});
    EXPECT_EQ(idsOf(index.find(QStringLiteral("to"), grid, {}, Language::english)), (QStringList{QStringLiteral("a.tool"), QStringLiteral("a.toy")}));
    // The copy keeps both tiles when the first is removed from `grid`. Searching it again
    // afterwards shows that an earlier grid is answered anew and not with the shorter result.
    const Grid before = grid;
    grid.pages[0].removeFirst();
    EXPECT_EQ(idsOf(index.find(QStringLiteral("to"), grid, {}, Language::english)), QStringList{QStringLiteral("a.toy")});
    EXPECT_EQ(idsOf(index.find(QStringLiteral("to"), before, {}, Language::english)), (QStringList{QStringLiteral("a.tool"), QStringLiteral("a.toy")}));
    // An equal grid that shares nothing with the last one.
    Grid rebuilt;
    rebuilt.pages.append(QList<Tile>{Tile::app(QStringLiteral("a.toy"))});
    EXPECT_EQ(idsOf(index.find(QStringLiteral("to"), rebuilt, {}, Language::english)), QStringList{QStringLiteral("a.toy")});
    // Folder names that change between queries.
    Grid folders = onePage({Tile{QStringLiteral("group:f"), QStringLiteral("Tote"), std::nullopt, {QStringLiteral("a.tool")}}});
    EXPECT_EQ(idsOf(index.find(QStringLiteral("tote"), folders, {}, Language::english)), QStringList{QStringLiteral("group:f")});
    // Identifier and members stay the same and only the title changes, so remembered folder names
    // must not be matched by identifier alone.
    folders.rename(QStringLiteral("group:f"), QStringLiteral("Bag"));
    EXPECT_TRUE(index.find(QStringLiteral("tote"), folders, {}, Language::english).isEmpty());
    EXPECT_EQ(idsOf(index.find(QStringLiteral("bag"), folders, {}, Language::english)), QStringList{QStringLiteral("group:f")});

    // Copies and assignments answer alike.
    SearchIndex copy = index;
    EXPECT_EQ(copy, index);
    EXPECT_EQ(idsOf(copy.find(QStringLiteral("toy"), grid, {}, Language::english)), QStringList{QStringLiteral("a.toy")});
    // Replaces an index that has just answered for this very grid. The next query must find
    // nothing, so no result or name of the old index may survive the assignment.
    copy = SearchIndex();
    EXPECT_TRUE(copy.find(QStringLiteral("toy"), grid, {}, Language::english).isEmpty());
    copy = index;
    EXPECT_EQ(idsOf(copy.find(QStringLiteral("toy"), grid, {}, Language::english)), QStringList{QStringLiteral("a.toy")});
}

// Indexes are built off the main thread, several at once when scans overlap.
TEST(SearchIndex, BuildsOnAnyThread)
{
    const QList<sample::SampleApp> apps = sample::sampleApps(300, 41);
    const Catalog catalog = sample::sampleCatalog(apps);
    const SearchIndex here(catalog);
    // All four slots exist before the first thread starts. The vector never grows while threads
    // hold references into it, and each thread writes only its own slot.
    std::vector<std::optional<SearchIndex>> built(4);
    std::vector<std::thread> threads;
    for (auto& slot : built)
        threads.emplace_back([&slot, &catalog] { slot.emplace(catalog); });
    // Joining comes before any slot is read, and a thread that is still joinable when destroyed
    // would end the program.
    for (std::thread& thread : threads)
        thread.join();
    // The slot is checked for a value before it is compared with the index built on this thread.
    for (const auto& index : built)
        EXPECT_TRUE(index && *index == here);
}
