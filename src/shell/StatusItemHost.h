#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace tessera {

// The item of ours in the desktop's status area (the system tray). It stays while this object
// lives.
class StatusItem {
public:
    virtual ~StatusItem() = default;
};

// The desktop's status area, a seam so that tests see the items without a tray.
class StatusItemHost {
public:
    struct Item {
        QIcon icon;
        QString toolTip;
        // Opens on a right click, placed by the host; it must outlive the item.
        QMenu* menu = nullptr;
        // A left click.
        std::function<void()> clicked;
    };

    virtual ~StatusItemHost() = default;

    // Shows a new item.
    virtual std::unique_ptr<StatusItem> add(Item item) = 0;
};

}
