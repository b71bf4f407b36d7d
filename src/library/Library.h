#pragma once

#include "library/AppCatalog.h"
#include "library/Debounce.h"
#include "library/DirectoryChanges.h"
#include "library/ScanResult.h"
#include "library/SearchIndex.h"
#include "model/AppEntry.h"
#include "model/Arrangement.h"
#include "model/ArrangementState.h"
#include "model/Grid.h"
#include "model/Legacy.h"
#include "model/LibraryFile.h"
#include "model/Message.h"
#include "model/Persistence.h"
#include "model/Preferences.h"
#include "model/Tile.h"
#include "platform/Clock.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tessera {

class DesktopMemory;

// The one model controller: it owns the library file and its store, the catalog of installed
// applications and the folder watcher, scans in the background, and publishes its state to the
// shell, the launcher view and the settings window. Every edit of the layout goes through
// `update`, every edit of the preferences through `configure`. Main thread only.
class Library : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessera::LibraryFile file READ file NOTIFY fileChanged)
    Q_PROPERTY(tessera::Catalog catalog READ catalog NOTIFY catalogChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QSet<QUrl> inaccessible READ inaccessible NOTIFY inaccessibleChanged)
    Q_PROPERTY(std::optional<tessera::Grid> legacy READ legacy NOTIFY legacyChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)

public:
    // Where the library lives and what it scans. Tests point every place into a temporary folder.
    using Scan = std::function<ScanResult(const QList<QUrl>& roots, const QList<QUrl>& sources,
                                          AppCatalog::Keychain keychain, Language language,
                                          const AppCatalog::Places& places)>;

    struct Setup {
        QString storage;                                    // the folder of "Library.json"
        QList<QUrl> roots = AppCatalog::baseDirectories(); // the application folders
        AppCatalog::Places places = AppCatalog::Places::standard();
        AppCatalog::Keychain keychain = AppCatalog::Keychain::include;
        Clock* clock = &Clock::system();
        // Seconds since 1970, for the usage history and the layout reserve; the clock's wall
        // time when empty.
        std::function<double()> calendar;
        // The catalog scan, run on a background thread (so it must be safe there); tests hand
        // in a catalog of their own. Empty for AppCatalog's, with the library's memory of the
        // desktop entries.
        Scan scan;
        // The system launcher's database, read once during the first load.
        std::optional<QString> legacyDatabase = Legacy::database();
    };

    using LayoutEdit = std::function<void(ArrangementState&)>;
    using PreferenceEdit = std::function<void(Preferences&)>;

    static constexpr qsizetype kHistoryLimit = 40;
    static constexpr double kSaveDelay = 0.2;
    static constexpr double kBlockAfterScan = 2.0;

    // Reads the library file at once; starts no scan.
    explicit Library(Setup setup, QObject* parent = nullptr);
    // Writes a change that is still waiting for its save.
    ~Library() override;

    const LibraryFile& file() const { return m_file; }
    const Catalog& catalog() const { return m_catalog; }
    bool scanning() const { return m_scanning; }
    bool ready() const { return m_ready; }
    const QSet<QUrl>& inaccessible() const { return m_inaccessible; }
    const std::optional<Grid>& legacy() const { return m_legacy; }
    const std::optional<QString>& error() const { return m_error; }
    const QList<ArrangementState>& undoStack() const { return m_undoStack; }
    const QList<ArrangementState>& redoStack() const { return m_redoStack; }

    // The layout or the catalog was replaced.
    void setOnChange(std::function<void()> callback) { m_onChange = std::move(callback); }
    // A finished, localised text for the user.
    void setOnNotice(std::function<void(const QString&)> callback) { m_onNotice = std::move(callback); }
    // The preferences changed; it receives those before the change.
    void setOnPreference(std::function<void(const Preferences&)> callback) { m_onPreference = std::move(callback); }

    // Who asks for a scan: the user, a change of sources or a folder change (`manual`), or the
    // program itself at start and at each presentation (`automatic`).
    enum class Refresh { automatic, manual };
    // Starts a catalog scan unless one runs (then one more follows) or, for an automatic refresh,
    // within two seconds of the last applied scan.
    void refresh(Refresh refresh);
    // Writes the library file now when it differs from what is known to be on disk.
    void flush();
    // A save is waiting for its delay.
    bool savePending() const { return m_pendingWrite.pending(); }

    // What became of a layout edit. Most callers need not look: a refused or unchanged edit
    // leaves no trace.
    enum class Edit {
        applied,   // the layout changed, with an undo entry
        unchanged, // the reconciled result equals the current layout
        refused,   // not ready yet, or the catalog is empty
    };
    // Layout edits: applied to a copy, reconciled with the catalog, and installed with an undo
    // entry only when the layout changed. Dropped before the first scan and with an empty catalog.
    Edit update(const LayoutEdit& edit);
    void undo();
    void redo();
    void rename(const Tile& tile, const QString& name);
    void hide(const QString& id);
    void unhide(const QString& id);
    // Where a reset takes its first layout from: the built-in lists, or the legacy launcher's grid
    // when one was read.
    enum class Reset { toDefaults, toLegacy };
    void reset(Reset reset);
    void arrange(Arrangement mode);

    void configure(const PreferenceEdit& edit);
    // Keeps the usable folders and bundles as sources. False exactly when it posted the
    // "select a source" notice, which nobody sees while the launcher is hidden.
    bool addSources(const QList<QUrl>& urls);
    void track(const QString& id);
    void remember(qint64 page);
    void clearActivity();

    // The tiles of the current layout that match the query, best first.
    QList<Tile> find(const QString& query) const;
    QString label(const QString& id) const;
    QString title(const Tile& tile) const;
    Message proposedName(const QString& first, const QString& second) const;

signals:
    void fileChanged();
    void catalogChanged();
    void scanningChanged();
    void readyChanged();
    void inaccessibleChanged();
    void legacyChanged();
    void errorChanged();
    // The undo or the redo stack changed.
    void historyChanged();

private:
    enum class Failure { none, unavailable, save };

    struct Outcome {
        ScanResult result;
        SearchIndex index;
        std::optional<Grid> legacy;
    };

    void finishScan();
    void receive(const ScanResult& result, SearchIndex index, bool manual);
    // Reconciles a layout from the history with the catalog and installs it.
    void replace(ArrangementState layout);
    // Installs a reconciled layout: ends the reserve, keeps the page in range, saves, tells.
    void install(ArrangementState layout);
    void scheduleRefresh();
    void saveSoon();
    bool acceptsSource(const QUrl& url) const;
    void setFailure(Failure failure);
    void setScanning(bool scanning);
    void notice(const QString& text);
    double wallTime() const;

    Setup m_setup;
    Persistence m_storage;
    bool m_recovered = false;
    DirectoryChanges m_changes;
    Debounce m_pendingScan;
    Debounce m_pendingWrite;
    bool m_rescan = false;
    double m_blockedUntil;
    QList<ArrangementState> m_undoStack;
    QList<ArrangementState> m_redoStack;
    std::optional<LibraryFile> m_lastSaved;

    LibraryFile m_file;
    Catalog m_catalog;
    SearchIndex m_index;
    bool m_scanning = false;
    bool m_ready = false;
    QSet<QUrl> m_inaccessible;
    std::optional<Grid> m_legacy;
    std::optional<QString> m_error;
    Failure m_failure = Failure::none;

    std::function<void()> m_onChange;
    std::function<void(const QString&)> m_onNotice;
    std::function<void(const Preferences&)> m_onPreference;

    // What the running scan was started with, to tell whether its result still applies.
    struct Started {
        QList<QUrl> sources;
        Language language;
        bool firstLoad = false;
        bool manual = false;
    };
    Started m_started;
    // Separate pools: a scan never waits behind other background work, and the utility pool's
    // threads may lower their scheduling priority for good.
    // What the scans made of the desktop entries, shared with the scan that runs.
    std::shared_ptr<DesktopMemory> m_desktopMemory;
    QThreadPool m_firstPool;
    QThreadPool m_utilityPool;
    QFutureWatcher<Outcome> m_watcher;
};

}
