// Where applications go when nobody has placed them: the first layout and the reconciliation
// of a layout with the catalog.
#include "model/ArrangementState.h"

#include "model/NameCollator.h"
#include "model/NameKeys.h"

#include <algorithm>
#include <array>

namespace tessera {
namespace {

const QString kUtilitiesFolderId = QStringLiteral("group:utilities");
const QString kUtilitiesMarker = QStringLiteral("com.apple.terminal");
const QString kLegacyLark = QStringLiteral("com.bytedance.macos.feishu");
const QString kLark = QStringLiteral("com.electron.lark");

QList<QString> appleIds(std::initializer_list<const char*> suffixes)
{
    QList<QString> ids;
    ids.reserve(static_cast<qsizetype>(suffixes.size()));
    for (const char* suffix : suffixes)
        ids.append(QStringLiteral("com.apple.") + QLatin1String(suffix));
    return ids;
}

// The applications placed first on a built-in first layout, in order.
const QList<QString>& frontApps()
{
    static const QList<QString> ids = appleIds({
        "appstore", "safari", "mail", "addressbook", "ical", "reminders", "notes", "facetime", "mobilesms", "maps",
        "findmy", "photobooth", "photos", "preview", "music", "podcasts", "tv", "voicememos", "weather", "stocks",
        "ibooksx", "dictionary", "calculator", "freeform", "home", "clock", "siri.launcher", "systempreferences",
    });
    return ids;
}

// The applications of the utilities folder of a built-in first layout, in order.
const QList<QString>& otherApps()
{
    static const QList<QString> ids = appleIds({
        "shortcuts", "quicktimeplayerx", "textedit", "grapher", "backup.launcher", "fontbook", "exposelauncher",
        "chess", "stickies", "image_capture", "voiceoverutility", "airport.airportutility", "migrateassistant",
        "terminal", "activitymonitor", "console", "keychainaccess", "systemprofiler", "automator", "scripteditor2",
        "diskutility", "digitalcolormeter", "colorsyncutility", "screenshot.launcher", "bluetoothfileexchange",
        "audio.audiomidisetup", "screensharing", "printcenter",
    });
    return ids;
}

// Every identifier of the two lists, for membership tests.
const QSet<QString>& listedApps()
{
    static const QSet<QString> ids = [] {
        QSet<QString> all(frontApps().begin(), frontApps().end());
        all.unite(QSet<QString>(otherApps().begin(), otherApps().end()));
        return all;
    }();
    return ids;
}

bool isUtilitiesFolder(const Tile& tile)
{
    if (!tile.isFolder())
        return false;
    if (tile.id == kUtilitiesFolderId)
        return true;
    if (!tile.children.contains(kUtilitiesMarker))
        return false;
    static const std::array<QString, 4> titles = {
        QStringLiteral("其他"), QStringLiteral("Other"), QStringLiteral("Utilities"), QStringLiteral("实用工具"),
    };
    return tile.automaticTitle == Message::utilities || std::find(titles.begin(), titles.end(), *tile.title) != titles.end();
}

bool isGamesFolder(const Tile& tile)
{
    if (!tile.isFolder())
        return false;
    return tile.automaticTitle == Message::games || *tile.title == QStringLiteral("游戏") || *tile.title == QStringLiteral("Games");
}

bool earlier(const TilePlace& a, const TilePlace& b)
{
    return a.page != b.page ? a.page < b.page : a.index < b.index;
}

// The visible identifiers that `retain` may ask about: it asks only about the grid's members and
// top-level tiles. Whichever is smaller, the grid or the catalog, is walked to find them.
QSet<QString> visibleFor(const Grid& grid, const Catalog& catalog, const QSet<QString>& hidden)
{
    qsizetype members = 0;
    for (const auto& page : grid.pages)
        for (const Tile& tile : page)
            members += 1 + tile.children.size();
    QSet<QString> visible;
    if (members * 2 < catalog.size()) {
        visible.reserve(members);
        const auto consider = [&](const QString& id) {
            if (catalog.contains(id) && !hidden.contains(id))
                visible.insert(id);
        };
        for (const auto& page : grid.pages)
            for (const Tile& tile : page) {
                consider(tile.id);
                for (const QString& child : tile.children)
                    consider(child);
            }
        return visible;
    }
    visible.reserve(catalog.size());
    for (auto it = catalog.keyBegin(); it != catalog.keyEnd(); ++it)
        if (!hidden.contains(*it))
            visible.insert(*it);
    return visible;
}

bool isVisible(const QString& id, const Catalog& catalog, const QSet<QString>& hidden)
{
    return catalog.contains(id) && !hidden.contains(id);
}

// A new application with what its order and place need, worked out once.
struct Newcomer {
    const AppEntry* entry;
    bool system; // known for every entry of a first layout and for every utility
    qsizetype key; // the sort key of its label, in the reconciliation's NameKeys
};

// Places new applications one after the other. Tiles never move while it works (folders grow,
// tiles are replaced in place or appended at the end, and a folder that matched keeps matching),
// so the first utilities folder, games folder and lone store game are found once and then only
// updated where a placement touched the grid.
class Placer {
public:
    Placer(Grid& grid, const Catalog& catalog, Language language, qint64 capacity)
        : m_grid(grid), m_catalog(catalog), m_language(language), m_capacity(capacity)
    {
        for (qsizetype page = 0; page < grid.pages.size(); ++page)
            for (qsizetype index = 0; index < grid.pages[page].size(); ++index) {
                const Tile& tile = grid.pages[page][index];
                if (!m_utilities && isUtilitiesFolder(tile))
                    m_utilities = TilePlace{page, index};
                if (!m_games && isGamesFolder(tile))
                    m_games = TilePlace{page, index};
            }
    }

    void place(const AppEntry& entry, bool system)
    {
        if (m_utilities && entry.utility && system) {
            tileAt(*m_utilities).children.append(entry.id);
            return;
        }
        if (entry.storeGame && m_games) {
            tileAt(*m_games).children.append(entry.id);
            noteFolder(*m_games);
            return;
        }
        if (entry.storeGame) {
            if (const auto partner = lonelyGame()) {
                Tile& tile = tileAt(*partner);
                tile = Tile{freshFolderId(), m_language(Message::games), Message::games, {tile.id, entry.id}};
                m_games = partner;
                noteFolder(*partner);
                return;
            }
        }
        m_grid.append(Tile::app(entry.id), m_capacity);
        if (entry.storeGame && !m_partner)
            m_partner = TilePlace{m_grid.pages.size() - 1, m_grid.pages.last().size() - 1};
    }

private:
    Tile& tileAt(const TilePlace& place) { return m_grid.pages[place.page][place.index]; }

    // A folder that grew or was made may have become the first utilities folder.
    void noteFolder(const TilePlace& place)
    {
        if ((!m_utilities || earlier(place, *m_utilities)) && isUtilitiesFolder(tileAt(place)))
            m_utilities = place;
    }

    // The first top-level application tile of a store game, looked for on first need.
    std::optional<TilePlace> lonelyGame()
    {
        if (m_partnerSearched)
            return m_partner;
        m_partnerSearched = true;
        for (qsizetype page = 0; page < m_grid.pages.size() && !m_partner; ++page)
            for (qsizetype index = 0; index < m_grid.pages[page].size(); ++index) {
                const Tile& tile = m_grid.pages[page][index];
                // A folder never pairs: replacing it would lose its members.
                if (tile.isFolder())
                    continue;
                const auto found = m_catalog.constFind(tile.id);
                if (found != m_catalog.constEnd() && found->storeGame) {
                    m_partner = TilePlace{page, index};
                    break;
                }
            }
        return m_partner;
    }

    Grid& m_grid;
    const Catalog& m_catalog;
    Language m_language;
    qint64 m_capacity;
    std::optional<TilePlace> m_utilities;
    std::optional<TilePlace> m_games;
    std::optional<TilePlace> m_partner;
    bool m_partnerSearched = false;
};

}

QString ArrangementState::label(const AppEntry& entry, Language language)
{
    const auto found = entry.localizedNames.constFind(language.resolved());
    return found != entry.localizedNames.constEnd() ? *found : entry.name;
}

void ArrangementState::reconcile(const Catalog& catalog, Language language, Reconciliation mode)
{
    const qint64 capacity = size.capacity();
    grid.retain(visibleFor(grid, catalog, hidden), capacity);

    // What retain left is visible and unique, so equal counts mean nothing is new.
    const QList<QString> present = grid.apps();
    qsizetype hiddenInCatalog = 0;
    for (const QString& id : hidden)
        hiddenInCatalog += catalog.contains(id);
    const qsizetype fresh = catalog.size() - hiddenInCatalog - present.size();
    if (fresh <= 0)
        return;
    // Placed entries are told apart by address: hashing a pointer is much cheaper than a name.
    QSet<const AppEntry*> placed;
    placed.reserve(present.size());
    for (const QString& id : present)
        if (const auto found = catalog.constFind(id); found != catalog.constEnd())
            placed.insert(&*found);

    // The system language is resolved once here rather than once per label.
    const Language resolved = language.resolved();
    const NameCollator& collator = NameCollator::current();
    QList<Newcomer> newcomers;
    newcomers.reserve(fresh);
    NameKeys keys(collator, fresh);
    for (const AppEntry& entry : catalog) {
        if (placed.contains(&entry) || hidden.contains(entry.id))
            continue;
        const bool system = (mode == Reconciliation::initial || entry.utility) && entry.isSystem();
        newcomers.append(Newcomer{&entry, system, keys.add(label(entry, resolved))});
    }
    // Identifiers are unique, so the order is total and any sort gives the same result.
    std::sort(newcomers.begin(), newcomers.end(), [mode, &keys](const Newcomer& a, const Newcomer& b) {
        if (mode == Reconciliation::initial && a.system != b.system)
            return a.system;
        if (mode == Reconciliation::later && a.entry->added != b.entry->added)
            return a.entry->added < b.entry->added;
        if (const int order = keys.compare(a.key, b.key))
            return order < 0;
        return NameCollator::compareCodePoints(a.entry->id, b.entry->id) < 0;
    });

    Placer placer(grid, catalog, resolved, capacity);
    for (const Newcomer& newcomer : newcomers)
        placer.place(*newcomer.entry, newcomer.system);
}

qint64 ArrangementState::initialize(const Catalog& catalog, Language language, const std::optional<Grid>& legacy)
{
    const qint64 capacity = size.capacity();
    const auto visible = [&](const QString& id) { return isVisible(id, catalog, hidden); };

    if (legacy) {
        Grid taken = *legacy;
        if (!visible(kLegacyLark) && visible(kLark)) {
            for (auto& page : taken.pages)
                for (Tile& tile : page) {
                    if (tile.isFolder())
                        std::replace(tile.children.begin(), tile.children.end(), kLegacyLark, kLark);
                    else if (tile.id == kLegacyLark)
                        tile = Tile::app(kLark);
                }
        }
        taken.retain(visibleFor(taken, catalog, hidden), capacity);
        const qint64 count = taken.apps().size();
        if (count > 0) {
            grid = std::move(taken);
            reconcile(catalog, language, Reconciliation::initial);
            return count;
        }
    }

    grid = Grid();
    for (const QString& id : frontApps())
        if (visible(id))
            grid.append(Tile::app(id), capacity);

    QList<QString> utilities;
    for (const QString& id : otherApps())
        if (visible(id))
            utilities.append(id);
    QList<QString> remaining;
    for (const AppEntry& entry : catalog)
        if (entry.utility && !hidden.contains(entry.id) && !listedApps().contains(entry.id))
            remaining.append(entry.id);
    std::sort(remaining.begin(), remaining.end(),
        [](const QString& a, const QString& b) { return NameCollator::compareCodePoints(a, b) < 0; });
    utilities.append(remaining);

    if (utilities.size() >= 2)
        grid.append(Tile{kUtilitiesFolderId, language(Message::other), Message::other, utilities}, capacity);
    else if (utilities.size() == 1)
        grid.append(Tile::app(utilities.first()), capacity);

    reconcile(catalog, language, Reconciliation::initial);
    return 0;
}

}
