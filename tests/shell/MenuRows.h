#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

namespace tessera::test {

// A menu as rows, one per item, its submenu's items after it indented by two spaces:
// "title | shortcut | on|off [checked] [image] [submenu] ltr|rtl", a separator as "---".
inline QStringList menuRows(const QMenu& menu, int depth = 0)
{
    QStringList rows;
    const QString indent(2 * depth, u' ');
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            rows << indent + QStringLiteral("---");
            continue;
        }
        QStringList flags{action->isEnabled() ? QStringLiteral("on") : QStringLiteral("off")};
        if (action->isChecked())
            flags << QStringLiteral("checked");
        if (!action->icon().isNull())
            flags << QStringLiteral("image");
        if (action->menu())
            flags << QStringLiteral("submenu");
        flags << (menu.layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr"));
        const QString title = QString(action->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
        rows << indent + title + QStringLiteral(" | ") + action->shortcut().toString(QKeySequence::PortableText)
                    + QStringLiteral(" | ") + flags.join(u' ');
        if (const QMenu* submenu = action->menu())
            rows << menuRows(*submenu, depth + 1);
    }
    return rows;
}

// A menu bar as the rows of its menus, each after a row of its own title and direction.
inline QStringList barRows(const QMenuBar& bar)
{
    QStringList rows;
    for (const QAction* top : bar.actions()) {
        const QMenu* menu = top->menu();
        if (!menu)
            continue;
        rows << QStringLiteral("[%1] %2").arg(top->text(), menu->layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                                                        : QStringLiteral("ltr"));
        rows << menuRows(*menu, 1);
    }
    return rows;
}

}
