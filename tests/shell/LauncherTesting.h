#pragma once

#include "FakeAppState.h"
#include "FakeHotKeys.h"
#include "FakePointer.h"
#include "FakeScreens.h"
#include "FakeStatusItems.h"

#include "model/LibraryFile.h"
#include "platform/ManualClock.h"
#include "shell/Launcher.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace tessera::test {

// A launcher whose menu and status hooks write down that they ran: "menu", "status"; with
// `realMenus` they also build the menus and the status item.
class RecordingLauncher final : public Launcher {
public:
    using Launcher::Launcher;

    QStringList hooks;
    bool realMenus = false;

protected:
    void installMainMenu() override
    {
        hooks << QStringLiteral("menu");
        if (realMenus)
            Launcher::installMainMenu();
    }
    void refreshStatus() override
    {
        hooks << QStringLiteral("status");
        if (realMenus)
            Launcher::refreshStatus();
    }
};

// A launcher over the real library in a temporary home of sample applications, on a manual
// clock, with fake hot keys, screens, pointer, touchpads and application state, motion on, and
// English as the system's language. The updater checks nothing by itself and keeps its settings
// and cache in the home.
class LauncherTest : public ::testing::Test {
protected:
    static constexpr int kSamples = 30;
    static constexpr HotKeys::Status kTaken = HotKeys::kEventHotKeyExistsErr;
    static inline const FakeHotKeys::Chord kStandardChord{49, 6144};

    void SetUp() override;
    void TearDown() override;

    // Makes the launcher for a start with these arguments; `launch` also runs the start's steps.
    void create(const QStringList& arguments = {});
    void launch(const QStringList& arguments = {});
    // Runs the event loop until the library has applied its first scan; fails the test otherwise.
    void awaitReady();
    // The quit's steps, then the launcher goes.
    void quit();
    // Presents the launcher and lets the clock run until its animations are over.
    void presentAndSettle();

    // The animations on a view, one line each: "zoom: x1.095 > x1 in 0.25", with " kept" when
    // the animation stays once over.
    static QStringList animations(const Flipped* view);

    QString home() const { return m_folder.path(); }
    QString storage() const { return home() + QStringLiteral("/storage"); }
    QString updateCache() const { return home() + QStringLiteral("/updates"); }
    void writeLibrary(const LibraryFile& file) const;
    // What "Library.json" holds now; fails the test when it cannot be read.
    LibraryFile storedLibrary() const;

    ManualClock clock{100.0};
    FakeScreens screens;
    FakeAppState application;
    FakePointer pointer;
    // Every hot-key call of every launcher of the test, in order.
    std::shared_ptr<QStringList> hotKeyCalls = std::make_shared<QStringList>();
    QMap<FakeHotKeys::Chord, HotKeys::Status> refusedChords;
    std::function<void(const QString& call)> hotKeyObserver;
    // The hot keys of the launcher that lives; null without one.
    FakeHotKeys* hotKeys = nullptr;
    // What the launcher shows in the status area.
    std::shared_ptr<FakeStatusItems::Shown> statusItems = std::make_shared<FakeStatusItems::Shown>();
    // A descriptor the next launcher reports its frames on.
    int frameDescriptor = -1;
    // Changes the services of the next launcher just before it is made.
    std::function<void(Launcher::Services& services)> adjustServices;
    std::unique_ptr<RecordingLauncher> launcher;

private:
    QTemporaryDir m_folder;
};

}
