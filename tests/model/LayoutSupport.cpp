/*
 * Helpers shared by the layout tests: they build catalogs from short descriptions, turn grids into
 * text and back, and look for broken layout rules. In the text each pair of brackets is a page and
 * braces hold a folder's members, so "[a F{b c}] [d]" is two pages with a folder F on the first.
 * Tests write grids in this form and print them with describe() when something fails.
 */
#include "LayoutSupport.h"

#include "model/Graphemes.h"

#include <QRegularExpression>
#include <QUrl>

namespace tessera::test {

AppEntry entry(const App& app)
{
    // Without a name the identifier stands in, which is what catalogOf() relies on.
    const QString name = app.name.isEmpty() ? app.id : app.name;
    const QString folder = app.system ? QStringLiteral("/System/Applications/") : QStringLiteral("/Applications/");
    AppEntry result;
    result.id = app.id;
    result.name = name;
    result.added = app.added;
    result.utility = app.utility;
    result.storeGame = app.storeGame;
    // The path is made from the identifier, not the name, so applications with equal names still
    // have different files.
    result.copies = {AppCopy{QUrl::fromLocalFile(folder + app.id + QStringLiteral(".app")), QStringLiteral("1.0"), 0}};
    return result;
}

Catalog catalog(const QList<App>& apps)
{
    Catalog result;
    for (const App& app : apps)
        result.insert(app.id, entry(app));
    return result;
}

Catalog catalogOf(const QStringList& ids)
{
    QList<App> apps;
    for (const QString& id : ids)
        apps.append(App{id});
    return catalog(apps);
}

// Reads the bracket notation; text outside brackets is ignored and "[]" gives an empty page. For
// example "F@x^games{b c}" becomes a folder titled F with the identifier "group:x", the automatic
// title read from "games" and the members b and c.
Grid grid(const QString& text)
{
    Grid result;
    static const QRegularExpression pagePattern(QStringLiteral("\\[([^\\]]*)\\]"));
    static const QRegularExpression tilePattern(QStringLiteral("([^\\s{}]+)\\{([^}]*)\\}|([^\\s{}]+)"));
    for (const auto& page : pagePattern.globalMatch(text)) {
        QList<Tile> tiles;
        for (const auto& tile : tilePattern.globalMatch(page.captured(1))) {
            // The third group is filled only by a plain word, so when it is empty a folder was
            // matched.
            if (tile.captured(3).isEmpty()) {
                // title[@id][^automatic title]
                QString head = tile.captured(1);
                std::optional<Message> automatic;
                // The caret part is cut off first because it comes last; otherwise it would end up
                // in the identifier.
                if (const qsizetype caret = head.indexOf(u'^'); caret >= 0) {
                    automatic = messageFromRawValue(QStringView(head).mid(caret + 1));
                    head.truncate(caret);
                }
                // Without an "@" the title serves as identifier too: "F{b c}" gives "group:F".
                QString id = head;
                if (const qsizetype at = head.indexOf(u'@'); at >= 0) {
                    id = head.mid(at + 1);
                    head.truncate(at);
                }
                tiles.append(Tile{QStringLiteral("group:") + id, head, automatic, tile.captured(2).split(u' ', Qt::SkipEmptyParts)});
            } else {
                tiles.append(Tile::app(tile.captured(3)));
            }
        }
        result.pages.append(tiles);
    }
    return result;
}

// Leaves out folder identifiers and automatic titles, so two grids that print alike may still
// differ.
QString describe(const Grid& grid)
{
    QStringList pages;
    for (const auto& page : grid.pages) {
        QStringList tiles;
        for (const Tile& tile : page)
            tiles.append(tile.isFolder() ? *tile.title + u'{' + tile.children.join(u' ') + u'}' : tile.id);
        pages.append(u'[' + tiles.join(u' ') + u']');
    }
    return pages.join(u' ');
}

// Returns the first broken rule it meets, or nullopt when all hold. Applications on pages and in
// folders share one set, so one that is both a tile and a member is found as a repeat.
std::optional<std::string> layoutFault(const ArrangementState& state)
{
    auto fault = [](const QString& text) { return std::optional<std::string>(text.toStdString()); };
    const qint64 capacity = state.size.capacity();
    QSet<QString> folderIds;
    QSet<QString> apps;
    for (qsizetype p = 0; p < state.grid.pages.size(); ++p) {
        const auto& page = state.grid.pages[p];
        if (page.isEmpty())
            return fault(QStringLiteral("page %1 is empty").arg(p));
        if (page.size() > capacity)
            return fault(QStringLiteral("page %1 holds %2 tiles").arg(p).arg(page.size()));
        for (const Tile& tile : page) {
            if (!tile.isFolder()) {
                if (tile.automaticTitle || !tile.children.isEmpty())
                    return fault(QStringLiteral("application tile %1 carries folder fields").arg(tile.id));
                if (apps.contains(tile.id))
                    return fault(QStringLiteral("%1 occurs twice").arg(tile.id));
                apps.insert(tile.id);
                continue;
            }
            if (!tile.id.startsWith(QLatin1String("group:")))
                return fault(QStringLiteral("folder id %1").arg(tile.id));
            if (folderIds.contains(tile.id))
                return fault(QStringLiteral("folder id %1 occurs twice").arg(tile.id));
            folderIds.insert(tile.id);
            // Stricter than a backup, where a folder with a single member passes.
            if (tile.children.size() < 2)
                return fault(QStringLiteral("folder %1 holds %2 members").arg(tile.id).arg(tile.children.size()));
            // Counts visible characters, not UTF-16 units, so a flag is one.
            if (Graphemes::count(*tile.title) > kNameLimit)
                return fault(QStringLiteral("folder %1 has a long title").arg(tile.id));
            for (const QString& child : tile.children) {
                if (apps.contains(child))
                    return fault(QStringLiteral("%1 occurs twice").arg(child));
                apps.insert(child);
            }
        }
    }
    // Has to wait until all pages are read, since the application with the same identifier may
    // come after the folder.
    for (const QString& id : folderIds)
        if (apps.contains(id))
            return fault(QStringLiteral("folder id %1 is also an application").arg(id));
    for (const QString& id : state.hidden)
        if (apps.contains(id))
            return fault(QStringLiteral("hidden %1 is in the grid").arg(id));
    for (auto it = state.aliases.begin(); it != state.aliases.end(); ++it)
        if (it.key().isEmpty() || it.value().isEmpty() || Graphemes::count(it.value()) > kNameLimit)
            return fault(QStringLiteral("alias of %1").arg(it.key()));
    return std::nullopt;
}

}
