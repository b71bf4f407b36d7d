#pragma once

// What the settings benchmarks share: a ready library of sample applications, stand-ins for
// the window's host and triggers, and a count of the window's paints.
#include "library/IconVault.h"
#include "library/Library.h"
#include "platform/ManualClock.h"
#include "samples/SampleApps.h"
#include "settings/SettingsHost.h"
#include "settings/TriggerStatus.h"
#include "updater/UpdateController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace tessera::bench {

// A host that does nothing but hold what the tabs share: an updater of its own settings and
// the icon cache.
class Host : public SettingsHost {
public:
    explicit Host(IconVault::Options icons = {})
        : m_icons(std::move(icons))
    {
    }
    void presentLauncher() override {}
    void showSettings() override {}
    IconVault& icons() override { return m_icons; }
    void reveal(const QString&) override {}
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

private:
    QTemporaryDir m_folder;
    ManualClock m_clock;
    std::unique_ptr<UpdateController> m_updater;
    IconVault m_icons;
};

class NoTriggers : public TriggerStatus {
public:
    std::optional<HotKeyIssue> shortcutIssue() const override { return std::nullopt; }
    std::optional<HotKeyIssue> f4Issue() const override { return std::nullopt; }
    bool pinchOK() const override { return true; }
    void retry() override {}
};

// Counts the paints of the window itself; its children paint in the same pass.
class PaintProbe : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until the window has painted once more.
inline void waitForPaint(const PaintProbe& probe, int before)
{
    while (probe.paints == before)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A library of `count` sample applications in `folder`, after its first scan.
inline std::unique_ptr<Library> readyLibrary(const QTemporaryDir& folder, int count, Clock& clock)
{
    const QString applications = folder.path() + QStringLiteral("/Applications");
    if (!samples::writeSamples(applications, count))
        qFatal("cannot write the sample applications");
    Library::Setup setup;
    setup.storage = folder.path() + QStringLiteral("/storage");
    setup.places = {folder.path() + QStringLiteral("/System"), applications, folder.path() + QStringLiteral("/home/Applications"),
                    QUrl::fromLocalFile(folder.path() + QStringLiteral("/System/Keychain Access.app"))};
    setup.roots = setup.places.baseDirectories();
    setup.keychain = AppCatalog::Keychain::skip;
    setup.clock = &clock;
    setup.legacyDatabase = std::nullopt;
    auto library = std::make_unique<Library>(std::move(setup));
    library->refresh(Library::Refresh::automatic);
    while (!library->ready())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (library->catalog().size() != count)
        qFatal("expected %d applications, found %lld", count, qlonglong(library->catalog().size()));
    return library;
}

}
