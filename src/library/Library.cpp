/*
 * Keeps the application catalog, the user's arrangement of it and the preferences in step with the
 * disk. refresh() runs a scan on a pool thread; finishScan() takes the result back and receive()
 * merges it into m_file, the record that edits, preferences and activity also change. Layout edits
 * go through update(), which keeps the undo history, and end in install(). A short delay gathers
 * changes before flush() writes them, and a longer one gathers folder changes before the next
 * scan. Signals and callbacks tell listeners what changed.
 */
#include "Library.h"

#include "library/DesktopMemory.h"
#include "model/Graphemes.h"
#include "model/LibraryFileCodec.h"
#include "platform/ThreadPriority.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessera {
namespace {

// Runs a debounce's delay on the library's clock, so that tests move it by hand.
class ClockTimer final : public Debounce::Timer {
public:
    explicit ClockTimer(Clock& clock) : m_clock(clock) {}

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_timer = m_clock.after(double(delay.count()) / 1000.0, std::move(fire), Clock::Precision::precise);
    }

    void stop() override { m_timer.cancel(); }

private:
    Clock& m_clock;
    Clock::Timer m_timer;
};

constexpr std::chrono::milliseconds kSaveDelayMs{200};

// The resolved language of a preference record.
Language resolvedLanguage(const Preferences& preferences)
{
    return preferences.language.resolved();
}

bool isApplicationBundle(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).suffix().toLower() == QLatin1String("app");
}

QUrl comparable(const QUrl& url)
{
    return url.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
}

// An empty grid has page 0 as its last, so the upper limit never falls below the lower one when
// clamping.
qint64 lastPage(const Grid& grid)
{
    return std::max<qint64>(grid.pages.size() - 1, 0);
}

}

// The saved file is read here, so its settings are there for the first refresh(), while the
// catalog stays empty until a scan ends. Minus infinity in m_blockedUntil lets even an automatic
// refresh through at first.
Library::Library(Setup setup, QObject* parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_storage(m_setup.storage)
    , m_pendingScan(DirectoryChanges::kSettleDelay, std::make_unique<ClockTimer>(*m_setup.clock))
    , m_pendingWrite(kSaveDelayMs, std::make_unique<ClockTimer>(*m_setup.clock))
    , m_blockedUntil(-std::numeric_limits<double>::infinity())
    , m_desktopMemory(std::make_shared<DesktopMemory>())
{
    if (!m_setup.calendar)
        m_setup.calendar = [clock = m_setup.clock] { return clock->wallTime(); };
    if (!m_setup.scan)
        m_setup.scan = [memory = m_desktopMemory](const QList<QUrl>& roots, const QList<QUrl>& sources,
                                                  AppCatalog::Keychain keychain, Language language,
                                                  const AppCatalog::Places& places) {
            return AppCatalog::scan(roots, sources, keychain, language, places, memory.get());
        };
    Persistence::Loaded loaded = m_storage.read();
    m_file = std::move(loaded.file);
    m_recovered = loaded.recovered;
    // After a recovery nothing is known to be on disk, so the first flush writes.
    if (!m_recovered)
        m_lastSaved = m_file;

    m_firstPool.setMaxThreadCount(1);
    m_utilityPool.setMaxThreadCount(1);
    connect(&m_watcher, &QFutureWatcher<Outcome>::finished, this, &Library::finishScan);
    // Quitting, also on SIGTERM or SIGINT through the shell's signal bridge, writes what waits.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &Library::flush);
}

Library::~Library()
{
    if (m_pendingWrite.pending())
        flush();
    // The pools wait for a running scan; its result is dropped with the watcher.
    m_watcher.disconnect(this);
}

// Scanning

void Library::refresh(Refresh refresh)
{
    const bool manual = refresh == Refresh::manual;
    if (m_scanning) {
        m_rescan = true;
        return;
    }
    // Only automatic requests are held back after a scan; manual ones, which include those that
    // folder changes cause, pass.
    if (!manual && m_setup.clock->now() < m_blockedUntil)
        return;
    m_pendingScan.cancel();
    setScanning(true);

    // The worker gets copies and does not touch the library. m_started keeps what the scan began
    // with, so that finishScan() can tell whether the settings have moved on since.
    m_started = Started{m_file.settings.customSources, resolvedLanguage(m_file.settings), !m_ready, manual};
    const bool firstLoad = m_started.firstLoad;
    // Scans after the first call ThreadPriority::lowerToUtility() on their thread, so they run in
    // another pool than the first load.
    QThreadPool& pool = firstLoad ? m_firstPool : m_utilityPool;
    m_watcher.setFuture(QtConcurrent::run(&pool,
        [scan = m_setup.scan, roots = m_setup.roots, sources = m_started.sources, keychain = m_setup.keychain,
            language = m_started.language, places = m_setup.places, firstLoad,
            database = firstLoad ? m_setup.legacyDatabase : std::nullopt] {
            // A scan after the first gives way to whatever the user is doing.
            if (!firstLoad)
                ThreadPriority::lowerToUtility();
            Outcome outcome;
            outcome.result = scan(roots, sources, keychain, language, places);
            outcome.index = SearchIndex(outcome.result.entries);
            if (database)
                outcome.legacy = Legacy::read(*database, language(Message::other));
            return outcome;
        }));
}

// A source added during a scan sets m_rescan through configure() and refresh(). Here the sources
// then differ from m_started, so the result is dropped and a new scan starts at once, without the
// settle delay.
void Library::finishScan()
{
    Outcome outcome = m_watcher.result();
    const Started started = m_started;
    if (m_file.settings.customSources != started.sources || resolvedLanguage(m_file.settings) != started.language) {
        // The sources or the language changed while it ran: the result is stale.
        setScanning(false);
        // Scanning had to be switched off first, or refresh() would only set this flag again; the
        // new scan answers the noted request.
        m_rescan = false;
        refresh(Refresh::manual);
        return;
    }
    if (started.firstLoad && m_legacy != outcome.legacy) {
        m_legacy = std::move(outcome.legacy);
        emit legacyChanged();
    }
    // The library still counts as scanning here, so a refresh that a listener asks for during
    // receive() sets m_rescan and is picked up below.
    receive(outcome.result, std::move(outcome.index), started.manual);
    setScanning(false);
    m_blockedUntil = m_setup.clock->now() + kBlockAfterScan;
    if (m_rescan) {
        m_rescan = false;
        scheduleRefresh();
    }
}

// An empty result reports an error but keeps the previous catalog, index and layout. One equal to
// the current catalog ends early unless the scan was manual. Otherwise the catalog and index are
// replaced first, because the layout is then fitted to the new catalog.
void Library::receive(const ScanResult& result, SearchIndex index, bool manual)
{
    // This comes before the early returns, so the folders are watched even when nothing was found
    // or nothing changed.
    m_changes.watch(result.directories, [this] { scheduleRefresh(); });
    if (m_inaccessible != result.inaccessible) {
        m_inaccessible = result.inaccessible;
        emit inaccessibleChanged();
    }

    const Language language = m_file.settings.language;
    if (result.entries.isEmpty()) {
        m_error = language(Message::unavailable);
        m_failure = Failure::unavailable;
        emit errorChanged();
        if (!m_ready) {
            m_ready = true;
            emit readyChanged();
        }
        if (m_onChange)
            m_onChange();
        return;
    }
    // Applications were found, so an earlier "none found" no longer holds; a save error stays.
    if (m_failure == Failure::unavailable)
        setFailure(Failure::none);

    if (m_ready && m_catalog == result.entries && !manual)
        return;

    const qsizetype oldCount = m_catalog.size();
    m_catalog = result.entries;
    m_index = std::move(index);
    emit catalogChanged();

    if (m_file.initialized) {
        m_file.rescan(m_catalog, wallTime());
    } else {
        // Only the first load reads the legacy database, so m_legacy may date from an earlier scan
        // that found no applications.
        m_file.imported = m_file.layout.initialize(m_catalog, language, m_legacy);
        m_file.initialized = true;
    }
    const bool becameReady = !m_ready;
    m_ready = true;
    // The page is limited once the layout is final: page 4 of a grid that now has 3 pages becomes
    // 2.
    m_file.page = std::clamp<qint64>(m_file.page, 0, lastPage(m_file.layout.grid));
    emit fileChanged();
    if (becameReady)
        emit readyChanged();
    saveSoon();
    if (m_onChange)
        m_onChange();
    // The first load has an old count of 0 and gives no notice; one application exchanged for
    // another leaves the count alone and is silent too.
    if (manual && oldCount != 0 && oldCount != m_catalog.size())
        notice(m_file.settings.language(Message::updated, qint64(m_catalog.size())));
}

void Library::scheduleRefresh()
{
    // The request counts as manual, so a folder change is not lost to the block that follows a
    // scan.
    m_pendingScan.schedule([this] { refresh(Refresh::manual); });
}

// Saving

void Library::saveSoon()
{
    m_pendingWrite.schedule([this] { flush(); });
}

// Writes at once, unless the file equals the last successful save. After a failure m_lastSaved and
// m_recovered stay as they were, so a later flush tries again.
void Library::flush()
{
    m_pendingWrite.cancel();
    if (m_lastSaved && *m_lastSaved == m_file)
        return;
    const FileResult<void> saved = m_storage.save(m_file, m_recovered);
    if (!saved) {
        const QString text = m_file.settings.language(Message::saveError);
        m_error = text;
        m_failure = Failure::save;
        emit errorChanged();
        notice(text);
        return;
    }
    m_recovered = false;
    m_lastSaved = m_file;
    if (m_failure == Failure::save)
        setFailure(Failure::none);
}

// Layout edits

Library::Edit Library::update(const LayoutEdit& edit)
{
    if (!m_ready || m_catalog.isEmpty())
        return Edit::refused;
    // The edit works on a copy, and the comparison comes after reconciling, so an edit that
    // reconciling cancels out leaves no undo step and no write.
    ArrangementState layout = m_file.layout;
    edit(layout);
    layout.reconcile(m_catalog, m_file.settings.language, Reconciliation::later);
    if (layout == m_file.layout)
        return Edit::unchanged;
    m_undoStack.append(m_file.layout);
    // The oldest step goes first. undo() and redo() only move steps from one stack to the other,
    // so they need no limit of their own.
    if (m_undoStack.size() > kHistoryLimit)
        m_undoStack.removeFirst();
    m_redoStack.clear();
    emit historyChanged();
    // Reconciled just now with this very catalog: a second pass would change nothing.
    install(std::move(layout));
    return Edit::applied;
}

// A layout from the history may predate a scan, so it is fitted to the current catalog before it
// is installed.
void Library::replace(ArrangementState layout)
{
    layout.reconcile(m_catalog, m_file.settings.language, Reconciliation::later);
    install(std::move(layout));
}

// The layout must already be reconciled with m_catalog. The page needs only its upper limit here,
// as receive() and remember() keep it from going below 0.
void Library::install(ArrangementState layout)
{
    m_file.reserve.reset();
    m_file.layout = std::move(layout);
    m_file.page = std::min(m_file.page, lastPage(m_file.layout.grid));
    emit fileChanged();
    saveSoon();
    if (m_onChange)
        m_onChange();
}

void Library::undo()
{
    if (m_undoStack.isEmpty())
        return;
    ArrangementState entry = m_undoStack.takeLast();
    m_redoStack.append(m_file.layout);
    emit historyChanged();
    replace(std::move(entry));
}

void Library::redo()
{
    if (m_redoStack.isEmpty())
        return;
    ArrangementState entry = m_redoStack.takeLast();
    m_undoStack.append(m_file.layout);
    emit historyChanged();
    replace(std::move(entry));
}

void Library::rename(const Tile& tile, const QString& name)
{
    // Cut here, whoever calls: a longer name would fail the file's validation at the next start.
    const QString text = Graphemes::prefix(name.trimmed(), kNameLimit);
    update([&](ArrangementState& layout) {
        // An empty name removes an application's alias, so label() falls back to the catalog's
        // name; for a folder the grid gets the empty text.
        if (tile.isFolder())
            layout.grid.rename(tile.id, text);
        else if (text.isEmpty())
            layout.aliases.remove(tile.id);
        else
            layout.aliases.insert(tile.id, text);
    });
}

void Library::hide(const QString& id)
{
    update([&](ArrangementState& layout) { layout.hidden.insert(id); });
}

void Library::unhide(const QString& id)
{
    update([&](ArrangementState& layout) { layout.hidden.remove(id); });
}

// This goes through update(), so a reset can be undone. Without a legacy grid, Reset::toLegacy
// does the same as any other reset.
void Library::reset(Reset reset)
{
    const std::optional<Grid> legacy = reset == Reset::toLegacy ? m_legacy : std::nullopt;
    update([&](ArrangementState& layout) { layout.initialize(m_catalog, m_file.settings.language, legacy); });
}

void Library::arrange(Arrangement mode)
{
    update([&](ArrangementState& layout) {
        layout.arrange(mode, m_catalog, m_file.settings.language, m_file.activity);
    });
}

// Preferences and the rest of the file

void Library::configure(const PreferenceEdit& edit)
{
    // A copy is edited so that old and new values can be compared: an edit without effect ends
    // before any signal, and only changed sources or another resolved language start a scan. The
    // callback comes last and gets the previous preferences.
    Preferences settings = m_file.settings;
    edit(settings);
    // A source that the file cannot hold would make the next start refuse the whole file.
    const qsizetype before = settings.customSources.size();
    settings.customSources.removeIf([](const QUrl& url) { return !LibraryFileCodec::storesSource(url); });
    if (settings.customSources.size() != before)
        notice(m_file.settings.language(Message::selectSource));
    if (settings == m_file.settings)
        return;
    const Preferences previous = m_file.settings;
    m_file.settings = std::move(settings);
    emit fileChanged();
    saveSoon();
    if (m_file.settings.customSources != previous.customSources
        || resolvedLanguage(m_file.settings) != resolvedLanguage(previous))
        refresh(Refresh::manual);
    if (m_onPreference)
        m_onPreference(previous);
}

// A source must be a local folder that the library file can store. One ending in ".app", in
// whatever case, must also yield application metadata. Any other is refused only when its cleaned
// path is exactly a listed one or the home folder: "/Users/" is refused, a folder inside the home
// folder is not.
bool Library::acceptsSource(const QUrl& url) const
{
    if (!url.isLocalFile() || !LibraryFileCodec::storesSource(url))
        return false;
    const QFileInfo info(url.toLocalFile());
    if (!info.isDir())
        return false;
    if (isApplicationBundle(url))
        return AppCatalog::metadata(url, AppCatalog::Reading::explicitly, Language::english, m_setup.places).has_value();
    const QString path = QDir::cleanPath(url.toLocalFile());
    static const QStringList kRefused = {QStringLiteral("/"), QStringLiteral("/System"), QStringLiteral("/Volumes"),
                                          QStringLiteral("/Users")};
    return !kRefused.contains(path) && path != QDir::cleanPath(QDir::homePath());
}

// Returns false if any URL could not be stored, even though the accepted ones are added: one new
// folder beside an unstorable one gives a notice, a new source and false. Other refused URLs
// beside an accepted one are passed over silently.
bool Library::addSources(const QList<QUrl>& urls)
{
    QList<QUrl> accepted;
    bool unstorable = false;
    for (const QUrl& url : urls) {
        if (acceptsSource(url))
            accepted.append(url);
        else if (!LibraryFileCodec::storesSource(url))
            unstorable = true;
    }
    // A folder the file cannot hold is refused aloud, even beside others that are taken.
    const bool refusedAloud = accepted.isEmpty() || unstorable;
    if (refusedAloud) {
        notice(m_file.settings.language(Message::selectSource));
        if (accepted.isEmpty())
            return false;
    }
    const QList<QUrl> noted = m_file.settings.customSources;
    QSet<QUrl> roots;
    for (const QUrl& root : m_setup.roots)
        roots.insert(comparable(root));
    configure([&](Preferences& settings) {
        for (const QUrl& url : accepted) {
            // The list grows as the loop runs, so a URL given twice is added once; the roots are
            // scanned anyway and need no entry.
            if (!settings.customSources.contains(url) && !roots.contains(comparable(url)))
                settings.customSources.append(url);
        }
    });
    for (const QUrl& url : accepted) {
        if (!isApplicationBundle(url))
            continue;
        const std::optional<AppCatalog::Candidate> app =
            AppCatalog::metadata(url, AppCatalog::Reading::explicitly, Language::english, m_setup.places);
        if (app && m_file.layout.hidden.contains(app->id))
            unhide(app->id);
    }
    // configure() has already started a scan if the sources changed; choosing known ones again
    // still asks for one here.
    if (m_file.settings.customSources == noted)
        refresh(Refresh::manual);
    return !refusedAloud;
}

void Library::track(const QString& id)
{
    Activity& entry = m_file.activity[id];
    entry.last = wallTime();
    entry.count += 1;
    emit fileChanged();
    saveSoon();
}

void Library::remember(qint64 page)
{
    if (page == m_file.page)
        return;
    m_file.page = std::max<qint64>(page, 0);
    emit fileChanged();
    saveSoon();
}

void Library::clearActivity()
{
    m_file.activity.clear();
    emit fileChanged();
    saveSoon();
}

// Names

QList<Tile> Library::find(const QString& query) const
{
    // The grid and the aliases are passed in with each search, so a rename needs no new index.
    return m_index.find(query, m_file.layout.grid, m_file.layout.aliases, m_file.settings.language);
}

QString Library::label(const QString& id) const
{
    const QString alias = m_file.layout.aliases.value(id);
    if (!alias.isEmpty())
        return alias;
    const auto entry = m_catalog.constFind(id);
    if (entry != m_catalog.constEnd())
        return ArrangementState::label(*entry, m_file.settings.language);
    return {};
}

QString Library::title(const Tile& tile) const
{
    // An automatic title is stored as a message and worded on each call, so it follows a change of
    // language.
    if (tile.automaticTitle)
        return m_file.settings.language(*tile.automaticTitle);
    if (tile.title)
        return *tile.title;
    return label(tile.id);
}

// Two utilities are settled before the categories are compared, so theirs may differ. Otherwise
// the categories must be equal as written: "business" twice gives Message::productivity, but
// "business" with "productivity" gives Message::folder, as does a shared category outside the
// table.
Message Library::proposedName(const QString& first, const QString& second) const
{
    const auto a = m_catalog.constFind(first);
    const auto b = m_catalog.constFind(second);
    if (a == m_catalog.constEnd() || b == m_catalog.constEnd())
        return Message::folder;
    if (a->utility && b->utility)
        return Message::utilities;
    if (a->category != b->category)
        return Message::folder;
    static const QHash<QString, Message> kByCategory = {
        {QStringLiteral("developer-tools"), Message::developerTools},
        {QStringLiteral("productivity"), Message::productivity},
        {QStringLiteral("business"), Message::productivity},
        {QStringLiteral("social-networking"), Message::social},
        {QStringLiteral("graphics-design"), Message::creativity},
        {QStringLiteral("photography"), Message::creativity},
        {QStringLiteral("utilities"), Message::utilities},
        {QStringLiteral("games"), Message::games},
        {QStringLiteral("music"), Message::entertainment},
        {QStringLiteral("entertainment"), Message::entertainment},
        {QStringLiteral("video"), Message::entertainment},
    };
    return kByCategory.value(a->category, Message::folder);
}

// Small helpers

void Library::setFailure(Failure failure)
{
    m_failure = failure;
    // Only clearing touches the text here; receive() and flush() set it themselves along with
    // m_failure.
    if (failure == Failure::none && m_error) {
        m_error.reset();
        emit errorChanged();
    }
}

void Library::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged();
}

void Library::notice(const QString& text)
{
    if (m_onNotice)
        m_onNotice(text);
}

double Library::wallTime() const
{
    return m_setup.calendar();
}

}
