/*
 * Provides a settings host whose launcher, settings and reveal actions do nothing. The icon vault
 * is built with the host from the caller's options, while the update controller is made on the
 * first request, with an INI file in a temporary folder and a manual clock, and then reused.
 */
#pragma once

#include "library/IconVault.h"
#include "platform/ManualClock.h"
#include "settings/SettingsHost.h"
#include "updater/UpdateController.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace tessera::bench {

// A host that does nothing but hold what the tabs share: the icon cache and an updater of its
// own settings.
class BenchHost : public SettingsHost {
public:
    explicit BenchHost(IconVault::Options options = {})
        : m_icons(std::move(options))
    {
    }
    void presentLauncher() override {}
    void showSettings() override {}
    UpdateController& updater() override
    {
        if (!m_updater) {
            UpdateEnvironment environment;
            environment.settings = std::make_shared<QSettings>(m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
            environment.clock = &m_clock;
            environment.current = UpdateVersion{1, 2, 3};
            m_updater = std::make_unique<UpdateController>(std::move(environment));
        }
        return *m_updater;
    }
    IconVault& icons() override { return m_icons; }
    void reveal(const QString&) override {}

private:
    IconVault m_icons;
    QTemporaryDir m_folder;
    ManualClock m_clock;
    // Declared last, so it is destroyed before the clock it points to and the folder that holds
    // its settings.
    std::unique_ptr<UpdateController> m_updater;
};

}
