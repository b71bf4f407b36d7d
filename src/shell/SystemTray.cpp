/*
 * Shows each status item through a QSystemTrayIcon of its own and passes plain clicks on to the
 * item's callback.
 */
#include "shell/SystemTray.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace tessera {
namespace {

class TrayItem final : public StatusItem {
public:
    explicit TrayItem(StatusItemHost::Item item)
        : m_clicked(std::move(item.clicked))
    {
        m_icon.setIcon(item.icon);
        m_icon.setToolTip(item.toolTip);
        // The icon does not take ownership of the menu.
        m_icon.setContextMenu(item.menu);
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, &m_icon, [this](QSystemTrayIcon::ActivationReason reason) {
            // The right click opens the menu, which the tray places itself.
            if (reason == QSystemTrayIcon::Trigger && m_clicked)
                m_clicked();
        });
        m_icon.show();
    }

private:
    // Declared before the icon, so it is destroyed after it and outlives the connection that calls
    // it.
    std::function<void()> m_clicked;
    QSystemTrayIcon m_icon;
};

}

std::unique_ptr<StatusItem> SystemTray::add(Item item)
{
    return std::make_unique<TrayItem>(std::move(item));
}

}
