/*
 * Supplies two samples of a stored library for tests: one as JSON with every field present, one as
 * a filled LibraryFile with values that are hard to write and read back without loss. Both are
 * built anew on each call, so a test may change its copy without touching another's.
 */
#pragma once

#include "model/LibraryFile.h"

#include <QUrl>

#include <nlohmann/json.hpp>

namespace tessera::test {

// A library document that holds every field, optional ones included.
inline nlohmann::json libraryDocument()
{
    // The parser throws on malformed text, so a slip in the literal shows up as an exception in
    // the test that calls this.
    return nlohmann::json::parse(R"({
        "format": 1,
        "settings": {
            "language": "system", "firstPage": false, "showLabels": true, "background": "wallpaper",
            "blur": 22.0, "shade": 0.26, "scale": 1.0, "floatMotion": true, "hotkey": true,
            "shortcut": {"key": 49, "flags": 6144, "display": "⌃⌥ Space"},
            "f4": false, "corner": 0, "pinch": 0, "menuBar": false, "screen": 0,
            "customSources": ["file:///opt/Apps/"]
        },
        "layout": {
            "grid": {"pages": [
                [{"id": "com.a", "children": []},
                 {"id": "group:X", "title": "Tools", "automaticTitle": "utilities", "children": ["com.b", "com.c"]}],
                [{"id": "com.d", "children": []}]
            ]},
            "size": {"columns": 7, "rows": 5},
            "aliases": {"com.a": "Alpha"},
            "hidden": ["com.h"]
        },
        "page": 0, "imported": 0, "initialized": true,
        "activity": {"com.a": {"last": 1700000000.5, "count": 3}},
        "reserve": {"grid": {"pages": [[{"id": "com.a", "children": []}]]}, "expires": 1700604800.0}
    })");
}

// A library with folders, names, hidden applications, history, a reserve and texts that need
// escaping, for round trips.
inline LibraryFile richLibrary()
{
    LibraryFile file;
    file.settings.language = Language::portuguese;
    file.settings.firstPage = true;
    // These numbers show lost digits: 0.1 has no exact binary form, and 1.1300000000000001 needs
    // all 17 digits to come back the same.
    file.settings.blur = 0.1;
    file.settings.shade = 1e-300;
    file.settings.scale = 1.1300000000000001;
    file.settings.corner = 7;
    file.settings.pinch = -3;
    // The largest unsigned 32-bit number, which a signed 32-bit field could not hold.
    file.settings.shortcut = Shortcut{4294967295u, 0, QStringLiteral("⌘\"\\/")};
    file.settings.customSources = {QUrl::fromLocalFile(QStringLiteral("/opt/My Apps/")),
                                   QUrl::fromLocalFile(QStringLiteral("/home/ünï/Spiel.app"))};
    Tile folder{QStringLiteral("group:0F2C6A39-6A38-4C3B-9D0E-6C1E4C1B4A11"), QStringLiteral("Work/Play \"now\""),
                Message::games, {QStringLiteral("com.b"), QStringLiteral("com.c")}};
    Tile plain{QStringLiteral("group:ABC"), QStringLiteral("🇸🇪 Tools\n"), std::nullopt, {QStringLiteral("com.e")}};
    // The empty page in the middle must not vanish, and JSON requires the control character U+0001
    // to be escaped.
    file.layout.grid.pages = {{Tile::app(QStringLiteral("com.a")), folder}, {}, {plain, Tile::app(QStringLiteral("x/y\u0001"))}};
    file.layout.size = GridSize{11, 3};
    file.layout.aliases = {{QStringLiteral("com.a"), QStringLiteral("Ålpha/β")}, {QStringLiteral("com.b"), QStringLiteral("B")}};
    file.layout.hidden = {QStringLiteral("com.z"), QStringLiteral("com.h"), QStringLiteral("com.m")};
    file.page = -1;
    // Far above 2^53, so it would change if it passed through a double.
    file.imported = std::numeric_limits<qint64>::max();
    file.initialized = true;
    // The -0.0 equals 0.0 in a comparison, so a lost sign goes unnoticed there; 5e-324 is the
    // smallest positive double.
    file.activity = {{QStringLiteral("com.a"), Activity{1700000000.123456789, 12}},
                     {QStringLiteral("com.b"), Activity{-0.0, std::numeric_limits<qint64>::min()}},
                     {QStringLiteral("com.c"), Activity{5e-324, 0}}};
    // Copies the grid, so it has to come after the pages are set.
    file.reserve = LayoutReserve{file.layout.grid, 1700604800.75};
    return file;
}

}
