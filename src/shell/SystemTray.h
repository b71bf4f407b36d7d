#pragma once

#include "shell/StatusItemHost.h"

namespace tessera {

// The status area of the desktop through Qt's tray icon: the StatusNotifierItem of the session
// bus where the desktop offers one, else the X11 system tray. Without either, the item is
// made but not seen.
class SystemTray final : public StatusItemHost {
public:
    std::unique_ptr<StatusItem> add(Item item) override;
};

}
