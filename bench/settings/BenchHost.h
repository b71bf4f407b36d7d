#pragma once

#include "library/IconVault.h"
#include "settings/SettingsHost.h"

namespace tessera::bench {

// A host that does nothing but hold the icon cache the Apps tab shares.
class BenchHost : public SettingsHost {
public:
    explicit BenchHost(IconVault::Options options = {})
        : m_icons(std::move(options))
    {
    }
    void presentLauncher() override {}
    void showSettings() override {}
    IconVault& icons() override { return m_icons; }
    void reveal(const QString&) override {}

private:
    IconVault m_icons;
};

}
