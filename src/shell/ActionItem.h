#pragma once

#include <QAction>
#include <QKeySequence>
#include <QString>

#include <functional>

namespace tessera {

// A menu item that runs its own function when chosen. Menus of program code are made of these;
// the function is set once, at creation, and kept for the item's life.
class ActionItem final : public QAction {
    Q_OBJECT

public:
    using Block = std::function<void()>;

    ActionItem(const QString& title, const QKeySequence& shortcut, Block block, QObject* parent = nullptr);

    const Block& block() const { return m_block; }

private:
    const Block m_block;
};

}
