#include "DragTesting.h"

#include "view/QueryBar.h"

#include <QLineEdit>
#include <QTest>

namespace tessera::test {

void DragStageTest::startDragLayout(Language language)
{
    const QList<Tile> apps = addApps(105);
    Tile toolsFolder{tools(), QStringLiteral("Tools"), std::nullopt, {id(1), id(2), id(3)}};
    Tile gamesFolder{games(), QStringLiteral("Games"), std::nullopt, {}};
    for (int i = 4; i <= 36; ++i)
        gamesFolder.children.append(id(i));
    QList<Tile> first{toolsFolder, gamesFolder};
    first += apps.mid(36, 33);
    start(fileWith({first, apps.mid(69, 35), {apps[104]}}, language));
    makeStage();
    stage->show(nullptr);
}

void DragStageTest::type(const QString& text)
{
    QTest::keyClicks(stage->search()->editor(), text);
}

}
