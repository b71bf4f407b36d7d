#pragma once

#include "model/Language.h"
#include "shell/ActionItem.h"

#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <QStringView>

#include <memory>

namespace tessera {

// What every menu of the launcher shares: the direction of its language, items with a symbol,
// submenus that hang in a menu with the menu's direction, and application pictures.
namespace Menus {

// Symbols of items, in points; a submenu's item draws its symbol a weight heavier.
constexpr qreal kSymbolSize = 14;
constexpr QFont::Weight kItemWeight = QFont::Normal;
constexpr QFont::Weight kSubmenuWeight = QFont::Medium;
// The pictures of applications, in points.
constexpr qreal kApplicationSize = 18;

// The text of an item that shows `title` as it is: menus read "&" as the mark of a mnemonic.
QString itemText(const QString& title);

// Right to left for Arabic and Hebrew.
Qt::LayoutDirection direction(const Language& language);

// A new menu with an empty title, laid out in the language's direction.
std::unique_ptr<QMenu> create(const Language& language);

// Takes every item and submenu out of a menu that is built again.
void clear(QMenu& menu);

// Adds an item that runs `block`; with the symbol's picture at regular weight when the symbol
// has one, else none.
ActionItem* add(QMenu& menu, const QString& title, QStringView symbol, ActionItem::Block block,
                const QKeySequence& shortcut = {});

// Adds an item that opens a new submenu with the same title and returns that submenu, which
// takes the menu's direction and belongs to it. The item shows the symbol at medium weight.
QMenu* submenu(QMenu& menu, const QString& title, QStringView symbol = {});

// The picture as an icon of `points` points, scaled only when a menu draws it.
QIcon picture(const QImage& image, qreal points = kApplicationSize);

}

}
