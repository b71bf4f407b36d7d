// The open folder: its panel over the page, its board and its title.
#include "Stage.h"

#include "library/Library.h"
#include "model/Grid.h"

namespace tessera {

void Stage::closeFolder(Board::Pace) {}

void Stage::loadFolder(const QList<QString>& children, const std::optional<QString>& select)
{
    QList<Tile> tiles;
    for (const QString& id : children)
        tiles.append(Tile::app(id));
    const GridSize size = m_library.file().layout.size;
    const qint64 perPage = size.columns * std::min<qint64>(size.rows, 4);
    m_contents->display(groups(tiles, perPage), m_folderPage, select, QString());
}

}
