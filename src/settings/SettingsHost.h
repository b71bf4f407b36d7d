#pragma once

namespace tessera {

class UpdateController;

// What the settings window asks of the application controller, which implements it.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // Brings up the launcher with its usual animation; the settings window stays open.
    virtual void presentLauncher() = 0;
    // Brings the settings window to the front as the key window.
    virtual void showSettings() = 0;
    // The self-updater, which the About tab shows and drives.
    virtual UpdateController& updater() = 0;
};

}
