// Random sequences of moves, reconciliations, rescans, resizes and arrangements on random
// layouts; after every step the layout rules hold and no application is lost or invented.
#include "LayoutSupport.h"

#include "model/LibraryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tessera;
using namespace tessera::test;

namespace {

// With the steps below this makes up to 40000 random operations, fewer when a dissolve finds no
// folder or a failure ends the run.
constexpr int kSequences = 2000;
constexpr int kSteps = 20;

// The 46 applications that catalogs, hidden sets and grids are drawn from. Identifiers are unique,
// while names and added times repeat on purpose, so that sorting meets ties.
QList<App> appPool()
{
    QList<App> pool = {
        App("com.apple.safari", "Safari", 5, true), App("com.apple.mail", "Mail", 3, true),
        App("com.apple.terminal", "Terminal", 1, true, true), App("com.apple.textedit", "TextEdit", 1, true),
        App("com.apple.console", "Console", 2, true, true), App("com.apple.calculator", "Calculator", 2, true),
        App("com.apple.chess", "Chess", 4, true, false, true), App("com.apple.notes", "notes", 4, true),
        App("com.bytedance.macos.feishu", "Feishu", 7), App("com.electron.lark", "Lark", 7),
        App("com.example.tool", "Tool", 6, false, true), App("com.example.sysutil", "Sys Util", 6, true, true),
        App("com.example.gameutil", "Game Util", 6, true, true, true), App("com.example.transfer", "Überweisung", 3),
    };
    for (int i = 0; i < 8; ++i)
        pool.append(App(QStringLiteral("com.example.game%1").arg(i), QStringLiteral("Game %1").arg(i), i % 3, false, false, true));
    // Names repeat and differ in case: 1 and 15 are both "App 1", 8 and 22 are both "app 1". The
    // identifiers stay different, so these must remain separate applications.
    for (int i = 0; i < 24; ++i)
        pool.append(App(QStringLiteral("com.example.app%1").arg(i), QString::fromLatin1(i % 2 ? "App %1" : "app %1").arg(i % 7), i % 5));
    return pool;
}

// Draws all its choices from one generator, which it borrows and which must outlive it. The order
// of the draws decides the results, so an added or removed call changes everything that comes
// after it, even with the same seed.
class Sequence {
public:
    explicit Sequence(std::mt19937_64& random) : m_random(random) {}

    // Both ends are included.
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    // The list must not be empty, or the range would run from 0 to -1; callers with a list that
    // may be empty check first. The result refers into the list, so when a temporary is passed the
    // element has to be copied in the same expression.
    template <typename T>
    const T& pick(const QList<T>& list) { return list[number(0, static_cast<int>(list.size()) - 1)]; }

    GridSize size()
    {
        return GridSize{number(GridSize::kMinColumns, GridSize::kMaxColumns), number(GridSize::kMinRows, GridSize::kMaxRows)};
    }

    Catalog catalog(const QList<App>& pool)
    {
        // The share is drawn anew for each catalog, so some hold nearly the whole pool and others
        // only a few applications or none.
        const double share = std::uniform_real_distribution<double>(0.1, 1.0)(m_random);
        QList<App> apps;
        for (const App& app : pool)
            if (chance(share))
                apps.append(app);
        return test::catalog(apps);
    }

    QSet<QString> hidden(const QList<App>& pool)
    {
        QSet<QString> ids;
        // Up to four draws, but a repeated one adds nothing to the set. They come from the whole
        // pool, so a hidden application may be absent from the catalog.
        for (int i = number(0, 4); i > 0; --i)
            ids.insert(pick(pool).id);
        return ids;
    }

    QString title()
    {
        // The last two titles have 100 and 90 visible characters, more than a layout may keep, so
        // the operations under test have to shorten them.
        static const QList<QString> titles = {
            QStringLiteral("Games"), QStringLiteral("Utilities"), QStringLiteral("Other"), QStringLiteral("游戏"),
            QStringLiteral("Work"), QString(100, u'x'), QStringLiteral("🇸🇪").repeated(90),
        };
        return pick(titles);
    }

    std::optional<Message> automaticTitle()
    {
        static const QList<std::optional<Message>> titles = {std::nullopt, Message::games, Message::other, Message::utilities};
        return pick(titles);
    }

    // A grid as a file or an import may hold it: duplicates, strange folders, unknown and
    // hidden applications, empty and over-full pages.
    Grid garbage(const QList<App>& pool)
    {
        QStringList ids;
        for (const App& app : pool)
            ids.append(app.id);
        // No application in the pool has these identifiers; reconciling must drop them.
        ids.append({QStringLiteral("gone.one"), QStringLiteral("gone.two")});
        Grid grid;
        for (int p = number(0, 5); p > 0; --p) {
            QList<Tile> page;
            // Up to 14 tiles, more than the 12 slots of a 4 by 3 grid, and sometimes none.
            for (int t = number(0, 14); t > 0; --t) {
                if (chance(0.7)) {
                    Tile tile = Tile::app(pick(ids));
                    // Children and an automatic title belong to folders; layoutFault() rejects
                    // both on an application tile.
                    if (chance(0.1))
                        tile.children = {pick(ids)};
                    if (chance(0.1))
                        tile.automaticTitle = Message::games;
                    page.append(tile);
                    continue;
                }
                // Identifiers that break the rules: a listed one can recur in the same grid,
                // "launchpad-7" lacks the "group:" prefix and the last is also an application.
                // "group:A" stands twice to make a clash likelier.
                static const QList<QString> folderIds = {
                    QStringLiteral("group:utilities"), QStringLiteral("group:A"), QStringLiteral("group:A"),
                    QStringLiteral("launchpad-7"), QStringLiteral("com.example.app1"),
                };
                Tile folder{chance(0.5) ? freshFolderId() : pick(folderIds), title(), automaticTitle(), {}};
                // Nought to four members, although a regular folder needs at least two.
                for (int c = number(0, 4); c > 0; --c)
                    folder.children.append(pick(ids));
                page.append(folder);
            }
            grid.pages.append(page);
        }
        return grid;
    }

    QString movedId(const Grid& grid)
    {
        // One draw in ten names an unknown application and three pick from all the applications
        // placed. The rest pick a tile, which may be a folder, as do those three when the grid has
        // no applications.
        const int kind = number(0, 9);
        if (kind == 0)
            return QStringLiteral("gone.one");
        if (kind <= 3 && !grid.apps().isEmpty())
            return pick(grid.apps());
        const QList<Tile> tiles = grid.tiles();
        return tiles.isEmpty() ? QStringLiteral("gone.one") : pick(tiles).id;
    }

    Landing landing(const Grid& grid, const QString& moved, qint64 capacity)
    {
        const int pages = static_cast<int>(grid.pages.size());
        const int cap = static_cast<int>(capacity);
        switch (number(0, 2)) {
        case 0:
            // Page and slot may lie just outside the grid on either side: with 2 pages the page
            // runs from -1 to 3.
            return Landing::slot(number(-1, pages + 1), chance(0.1) ? -1 : number(0, cap + 1));
        case 1: {
            const QList<Tile> folders = grid.folders();
            // Mostly a real folder; otherwise the target can be an application or an identifier
            // that is not in the grid.
            const QString id = !folders.isEmpty() && chance(0.8) ? pick(folders).id : movedId(grid);
            return Landing::folder(id, number(-1, 6));
        }
        default:
            // One time in ten the tile is paired with itself. The title is cut to 40 UTF-16 units,
            // which is ten whole flags of four units, so no flag is split.
            return Landing::pair(chance(0.1) ? moved : movedId(grid), title().left(40), automaticTitle());
        }
    }

    QMap<QString, Activity> activity(const QList<App>& pool)
    {
        QMap<QString, Activity> result;
        // Applications without an entry are part of the test, and the small ranges make equal
        // values frequent.
        for (const App& app : pool)
            if (chance(0.4))
                result.insert(app.id, Activity{static_cast<double>(number(0, 5)), number(0, 9)});
        return result;
    }

private:
    std::mt19937_64& m_random;
};

// Operations may change the order, so only the contents are compared. The list keeps repeats, so
// an application placed twice makes it differ.
QStringList sortedApps(const Grid& grid)
{
    QStringList apps = grid.apps();
    std::sort(apps.begin(), apps.end());
    return apps;
}

// What a reconciled grid must contain, once each: the catalog without the hidden applications,
// sorted like the result of sortedApps().
QStringList visibleApps(const Catalog& catalog, const QSet<QString>& hidden)
{
    QStringList ids;
    for (auto it = catalog.keyBegin(); it != catalog.keyEnd(); ++it)
        if (!hidden.contains(*it))
            ids.append(*it);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}

TEST(LayoutRandom, OperationsKeepTheRules)
{
    // A fixed seed, so that a failure comes back on the next run and can be studied by its
    // sequence number.
    std::mt19937_64 random(0x7e55e7a);
    Sequence next(random);
    const QList<App> pool = appPool();
    const QList<Language> languages = {Language::english, Language::chinese, Language::german};
    int moves = 0;
    int possibleMoves = 0;

    for (int sequence = 0; sequence < kSequences; ++sequence) {
        LibraryFile file;
        // Refers into the file, so file.rescan() and the direct calls work on the same layout.
        ArrangementState& state = file.layout;
        state.size = next.size();
        state.hidden = next.hidden(pool);
        state.aliases = {{QStringLiteral("com.example.app3"), QStringLiteral("Zed")}};
        Catalog catalog = next.catalog(pool);
        const Language language = next.pick(languages);
        double now = 1000;

        // Describes the operation for the failure message. The check below reads it by reference,
        // so it has to be set before the check is called.
        QString step = QStringLiteral("start");
        // The rules of layoutFault() hold after each operation. Beyond that, a step that takes in
        // a catalog must leave exactly the visible applications placed, and any other step must
        // leave the same applications as before. The current catalog and hidden set are read by
        // reference, so both must be up to date by then.
        auto holds = [&](const Grid& before, bool reconciled) {
            const auto fault = layoutFault(state);
            if (fault) {
                ADD_FAILURE() << "sequence " << sequence << ", " << step.toStdString() << ": " << *fault << "\nbefore: "
                              << describe(before).toStdString() << "\nafter:  " << describe(state.grid).toStdString();
                return false;
            }
            if (reconciled && sortedApps(state.grid) != visibleApps(catalog, state.hidden)) {
                ADD_FAILURE() << "sequence " << sequence << ", " << step.toStdString() << ": not every visible application placed\n"
                              << describe(state.grid).toStdString();
                return false;
            }
            if (!reconciled && sortedApps(state.grid) != sortedApps(before)) {
                ADD_FAILURE() << "sequence " << sequence << ", " << step.toStdString() << ": the applications changed\nbefore: "
                              << describe(before).toStdString() << "\nafter:  " << describe(state.grid).toStdString();
                return false;
            }
            return true;
        };

        const Grid legacy = next.garbage(pool);
        // Two ways for irregular data to come in: as the optional old grid of a first setup, or as
        // a layout already read that is then reconciled. Either must give a regular layout at
        // once.
        if (next.chance(0.5)) {
            step = QStringLiteral("initialize");
            state.initialize(catalog, language, next.chance(0.7) ? std::optional<Grid>(legacy) : std::nullopt);
        } else {
            step = QStringLiteral("reconcile a read layout");
            state.grid = legacy;
            state.reconcile(catalog, language, Reconciliation::later);
        }
        // Stops the whole run: steps on a layout that is already broken would only report the same
        // trouble again.
        if (!holds(legacy, true))
            break;

        bool good = true;
        for (int s = 0; s < kSteps && good; ++s) {
            // A copy, needed for the comparison and the failure message after the state has
            // changed.
            const Grid before = state.grid;
            const qint64 capacity = state.size.capacity();
            // Of twenty draws, twelve move a tile, two reconcile, one rescans, two resize, two
            // arrange and one dissolves a folder.
            const int kind = next.number(0, 19);
            if (kind < 12) {
                const QString id = next.movedId(before);
                const Landing landing = next.landing(before, id, capacity);
                step = QStringLiteral("move %1 (landing %2)").arg(id).arg(landing.value.index());
                ++moves;
                // An empty result means the move is not possible; the grid then stays as it is and
                // is still checked. Both counts feed the expectation at the end.
                if (const auto moved = before.moving(id, landing, capacity)) {
                    ++possibleMoves;
                    state.grid = *moved;
                }
                good = holds(before, false);
            } else if (kind < 14) {
                step = QStringLiteral("reconcile");
                // Applications appear and disappear here, so the result is measured against the
                // new catalog and not against the grid before.
                catalog = next.catalog(pool);
                if (next.chance(0.3))
                    state.hidden = next.hidden(pool);
                state.reconcile(catalog, language, next.chance(0.2) ? Reconciliation::initial : Reconciliation::later);
                good = holds(before, true);
            } else if (kind < 15) {
                step = QStringLiteral("rescan");
                catalog = next.catalog(pool);
                // Moves the clock on by nought to two lifetimes in half steps: a draw of 3 adds
                // one and a half. Rescans thus fall before, on and after the end of a lifetime.
                now += next.number(0, 4) * LayoutReserve::kLifetime / 2;
                file.rescan(catalog, now);
                good = holds(before, true);
            } else if (kind < 17) {
                // Reaches one past the permitted 4 to 11 columns and 3 to 8 rows on each side. The
                // check takes the capacity from state.size afterwards, so it follows what resize()
                // made of the request.
                const GridSize size{next.number(3, 12), next.number(2, 9)};
                step = QStringLiteral("resize to %1x%2").arg(size.columns).arg(size.rows);
                state.resize(size);
                good = holds(before, false);
            } else if (kind < 19) {
                const Arrangement mode = next.pick(allArrangements());
                step = QStringLiteral("arrange ") + rawValue(mode);
                state.arrange(mode, catalog, language, next.activity(pool));
                good = holds(before, false);
            } else {
                const QList<Tile> folders = before.folders();
                // Nothing was changed, so there is nothing to check; the step is still used up.
                if (folders.isEmpty())
                    continue;
                const QString id = next.pick(folders).id;
                step = QStringLiteral("dissolve ") + id;
                state.grid.dissolve(id, capacity);
                good = holds(before, false);
            }
        }
        if (!good)
            break;
    }
    // The generator must reach the interesting moves, not only the impossible ones.
    EXPECT_GT(possibleMoves, moves / 4);
}
