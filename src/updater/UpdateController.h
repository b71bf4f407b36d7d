#pragma once

#include "model/Language.h"
#include "model/Message.h"
#include "updater/PreparedUpdate.h"
#include "updater/UpdateEnvironment.h"
#include "updater/UpdateFailure.h"
#include "updater/UpdateVersion.h"
#include "updater/UpdateWork.h"

#include <QObject>

#include <memory>
#include <optional>

class QThreadPool;
class QWidget;

namespace tessera {

class UpdateHost;
class UpdateRoads;
class UpdateTransport;

// The self-updater's state machine and schedule. It keeps the updater's four settings, decides
// every 900 s whether an automatic check is due, runs one road at a time (a check or an
// installation), publishes what it is doing to the update window and the About tab, and owns the
// update window. Main thread only.
class UpdateController : public QObject {
    Q_OBJECT

public:
    // What the updater is doing or has found.
    struct Stage {
        enum class Kind { idle, checking, current, downloading, verifying, ready, waiting, installing, opened, failed };

        Kind kind = Kind::idle;
        // While downloading, after the first progress report: the fraction done, 0 to 1.
        std::optional<double> fraction;
        // When failed: the reason, one of versionError, invalidRelease, verificationError,
        // networkError, installationError or reopenAfterInstall.
        std::optional<Message> message;

        static Stage of(Kind kind) { return Stage{kind, std::nullopt, std::nullopt}; }
        static Stage downloading(std::optional<double> fraction) { return Stage{Kind::downloading, fraction, std::nullopt}; }
        static Stage failed(Message reason) { return Stage{Kind::failed, std::nullopt, reason}; }

        bool operator==(const Stage&) const = default;
    };

private:
    Q_PROPERTY(tessera::UpdateController::Stage stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(std::optional<tessera::UpdateVersion> availableVersion READ availableVersion NOTIFY availableVersionChanged)
    Q_PROPERTY(tessera::PreparedUpdatePointer pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(double lastCheck READ lastCheck NOTIFY lastCheckChanged)
    Q_PROPERTY(bool automatic READ automatic WRITE setAutomatic NOTIFY automaticChanged)
    Q_PROPERTY(bool onQuit READ onQuit WRITE setOnQuit NOTIFY onQuitChanged)

public:
    // Whether showing the window makes the application active.
    enum class Activation { activate, none };

    static constexpr double kInterval = 900;
    static constexpr double kCheckSpacing = 3600;
    static constexpr double kPostponement = 14400;
    static constexpr auto kLastCheckKey = "updates.lastCheck";
    static constexpr auto kAutomaticKey = "updates.automatic";
    static constexpr auto kInstallOnQuitKey = "updates.installOnQuit";
    static constexpr auto kDeferredUntilKey = "updates.deferredUntil";
    static constexpr auto kImagePrefix = "Tessera-v";
    static constexpr auto kImageSuffix = "-macos-universal.dmg";

    // Reads the settings; touches no other file and starts nothing.
    explicit UpdateController(UpdateEnvironment environment, QObject* parent = nullptr);
    ~UpdateController() override;

    // The application controller, held weakly; none before launch.
    UpdateHost* host() const;
    void setHost(UpdateHost* host);

    const Stage& stage() const;
    const std::optional<UpdateVersion>& availableVersion() const;
    const PreparedUpdatePointer& pending() const;
    // When the last check started, in seconds since 1970; 0 before the first.
    double lastCheck() const;
    bool automatic() const;
    void setAutomatic(bool automatic);
    bool onQuit() const;
    void setOnQuit(bool onQuit);

    // The running application's version, fixed for the controller's life.
    const std::optional<UpdateVersion>& current() const;
    // The user postponed the pending update.
    bool deferred() const;
    // A prepared in-place update waits for the quit: automatic checks and install-on-quit are on
    // and the update was not postponed.
    bool autoInstall() const;

    // The update window; none before it was first shown.
    QWidget* window() const;
    bool windowVisible() const;
    // The road that runs; none when idle.
    const UpdateWorkPointer& work() const;

    // Once after launch: removes cached images no newer than the running version, ticks, and then
    // ticks every 900 s. Without a running version it does nothing.
    void start();
    // The automatic schedule: checks when the last check is an hour old (or lies in the future)
    // and no postponement of at most four hours is still running.
    void tick();
    // A check the user asked for: starts one, or offers the prepared update, unless a road runs;
    // then shows the window, activated.
    void check();
    // Starts a check.
    void begin();
    // Installs the pending update: in place once no layout edit is under way, else by opening its
    // image. Nothing without a pending update.
    void install();
    void show(Activation activation);
    // Titles the window in the host's interface language, or the system's without a host.
    void updateTitle();
    // Keeps automatic checks and the install at quit away for four hours.
    void postpone();
    // Stops the road and drops a pending update (postponing it), back to idle, and orders the
    // window out; nothing while installing.
    void cancel();
    // At quit: stops the schedule and the road, waits for a preparation or verification that
    // runs and drops its result, installs a pending update when install-on-quit applies and no
    // layout edit is under way, and lets go of the pending update.
    void finish();

    // Swaps the installed application for the prepared one. Fails with `installation` without a
    // running version, during a layout edit or when the library cannot be saved, else with what
    // the installation reports. On success the pending update, its cached image and the stored
    // postponement are gone.
    UpdateResult<void> replace(PreparedUpdatePointer prepared);

signals:
    void stageChanged();
    void availableVersionChanged();
    void pendingChanged();
    void lastCheckChanged();
    void automaticChanged();
    void onQuitChanged();

protected:
    // The roads publish through these.
    void setStage(Stage stage);
    void setAvailableVersion(std::optional<UpdateVersion> version);
    void setPending(PreparedUpdatePointer pending);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Private;
    friend class CheckRoad;
    friend class InstallRoad;

    // What the roads use of the controller.
    const UpdateEnvironment& environment() const;
    UpdateTransport& session();
    // The roads, loaded on first use; none when they do not load.
    UpdateRoads* roads();
    // Where the check road prepares an update, at utility priority, one at a time.
    QThreadPool& preparationPool();
    // Where the installation road verifies and attaches an image, one at a time.
    QThreadPool& verificationPool();
    // Where a download is written to its file, one chunk after the other.
    QThreadPool& writingPool();
    // The object whose calls bring the pools' results back to the main thread.
    QObject& resultReceiver();
    // A road is over: the controller lets go of it, unless another road has taken its place.
    void ended(const UpdateWork& road);

    void purge();
    void cancelWork();
    // Waits for the work that left the main thread and drops what it gave back.
    void settle();
    void buildWindow();
    void refreshWindow();
    Language language() const;
    bool hostEditing() const;

    std::unique_ptr<Private> d;
};

}

Q_DECLARE_METATYPE(tessera::UpdateController::Stage)
