#pragma once

#include <QString>

namespace tessera {

class IconVault;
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
    // The launcher view's icon cache, which the Apps tab shares; the launcher view is made
    // when it does not exist yet.
    virtual IconVault& icons() = 0;
    // Shows the file or folder in the file manager; the settings window stays open.
    virtual void reveal(const QString& path) = 0;
};

}
