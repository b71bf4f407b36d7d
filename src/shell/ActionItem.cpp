#include "shell/ActionItem.h"

namespace tessera {

ActionItem::ActionItem(const QString& title, const QKeySequence& shortcut, Block block, QObject* parent)
    : QAction(title, parent)
    , m_block(std::move(block))
{
    if (!shortcut.isEmpty())
        setShortcut(shortcut);
    connect(this, &QAction::triggered, this, [this] {
        // The function may close the menu that owns the item: a copy outlives that.
        const Block block = m_block;
        if (block)
            block();
    });
}

}
