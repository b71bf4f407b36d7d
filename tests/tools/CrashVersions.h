#pragma once

#include "model/LibraryFile.h"

namespace tessera::test {

// The library that the crash test's saver writes as version `number`: a library of some twenty
// kilobytes whose every version differs in several places, so that a partial or mixed file
// cannot pass for a whole one.
inline LibraryFile crashVersion(qint64 number)
{
    static const LibraryFile base = [] {
        LibraryFile file;
        file.initialized = true;
        for (int page = 0; page < 5; ++page) {
            QList<Tile> tiles;
            for (int slot = 0; slot < 30; ++slot)
                tiles.append(Tile::app(QStringLiteral("com.example.application%1").arg(page * 100 + slot)));
            tiles.append(Tile{QStringLiteral("group:%1").arg(page), QStringLiteral("Folder/%1").arg(page), std::nullopt,
                              {QStringLiteral("com.example.member%1a").arg(page), QStringLiteral("com.example.member%1b").arg(page)}});
            file.layout.grid.pages.append(tiles);
        }
        for (int i = 0; i < 150; ++i)
            file.activity.insert(QStringLiteral("com.example.application%1").arg(i), Activity{1700000000.25 + i, i});
        return file;
    }();
    LibraryFile file = base;
    file.page = number;
    file.imported = number * 7;
    file.layout.aliases.insert(QStringLiteral("com.example.application0"), QStringLiteral("Version %1").arg(number));
    file.layout.hidden.insert(QStringLiteral("hidden.%1").arg(number));
    file.activity[QStringLiteral("com.example.application149")].count = number;
    return file;
}

}
