/*
 * Answers what the desktop prefers in languages, motion and icon theme, asking GNOME through
 * GSettings and KDE through its kdeglobals file. For languages and motion an override, once set,
 * hides the desktop's answer. Either desktop's setting is enough to reduce motion, while for the
 * icon theme the session's own desktop is asked first and the other only when that gives nothing.
 * A source that is absent or unreadable counts as no answer, so control passes on to the next
 * source or to a default.
 */
#include "System.h"

#include "RegularFile.h"

// GLib names a structure field `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/GLibPointers.h"

#include <QDir>
#include <QLocale>
#include <QMutex>

#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tessera {
namespace {

struct LanguageOverride {
    QMutex mutex;
    std::optional<QStringList> languages;
};

// The state is built at the first call, so a caller that runs during static initialization still
// finds a working mutex. Hold that mutex for each access to the languages.
LanguageOverride& languageOverride()
{
    static LanguageOverride state;
    return state;
}

// -1 none, 0 motion as usual, 1 reduced.
std::atomic<int> forcedReduceMotion{-1};

// GNOME's interface settings, opened once; none when the schema is not installed.
GSettings* gnomeInterface()
{
    // Runs once, and threads that arrive meanwhile wait for it. A null result is kept too, so a
    // schema installed later goes unnoticed until the program restarts.
    static GSettings* const settings = []() -> GSettings* {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        // GLib aborts the program when settings are opened for a schema that is not installed,
        // hence the lookup first.
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        if (!schema)
            return nullptr;
        GSettings* result = nullptr;
        // Reading a key that the schema lacks also aborts, so the settings are opened only when
        // this key is there. gnomeReducesMotion can then read it unchecked.
        if (g_settings_schema_has_key(schema, "enable-animations"))
            result = g_settings_new_full(schema, nullptr, nullptr);
        // The settings object holds its own reference to the schema, so the one from the lookup is
        // dropped on both paths.
        g_settings_schema_unref(schema);
        return result;
    }();
    return settings;
}

bool gnomeReducesMotion()
{
    GSettings* settings = gnomeInterface();
    return settings && !g_settings_get_boolean(settings, "enable-animations");
}

// Reads "AnimationDurationFactor" of the [KDE] group; true when it is 0.
bool parseKdeGlobals(const std::string& path)
{
    // A settings file is small; a larger one, or one that cannot be read, changes nothing.
    constexpr qint64 kLargestSettings = 1 << 20;
    const auto read = RegularFile::read(QString::fromStdString(path), kLargestSettings, RegularFile::Links::follow);
    const QByteArray* bytes = std::get_if<QByteArray>(&read);
    if (!bytes)
        return false;
    bool inGroup = false;
    bool reduce = false;
    const QByteArray kKey = "AnimationDurationFactor";
    // The last valid line of the group wins. "AnimationDurationFactor[$i]=0" leaves "[$i]=0" after
    // the key, then "=0" after the flag, then 0.0, which means reduced.
    for (const QByteArray& line : bytes->split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.startsWith('[')) {
            inGroup = text.startsWith("[KDE]");
            continue;
        }
        if (!inGroup || !text.startsWith(kKey))
            continue;
        QByteArray rest = text.sliced(kKey.size());
        if (rest.startsWith('[')) { // a flag such as [$i]
            const qsizetype close = rest.indexOf(']');
            if (close < 0)
                continue;
            rest = rest.sliced(close + 1);
        }
        rest = rest.trimmed();
        // This also turns away longer keys that merely begin with the same letters, since what
        // remains of their name stands before the equals sign.
        if (!rest.startsWith('='))
            continue;
        bool ok = false;
        const double factor = rest.sliced(1).trimmed().toDouble(&ok);
        // Text that is no number keeps the result of an earlier line; a negative factor counts as
        // 0.
        if (ok)
            reduce = factor <= 0.0;
    }
    return reduce;
}

// The file is parsed again only when its modification time or size changed, so a call costs a stat.
bool kdeReducesMotion()
{
    // Worked out once, so a later change of these variables has no effect here, unlike in
    // kdeIconTheme, which reads its variable at each call.
    static const std::string path = [] {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        if (config && *config)
            return std::string(config) + "/kdeglobals";
        const char* home = std::getenv("HOME");
        return std::string(home ? home : "") + "/.config/kdeglobals";
    }();
    struct Cache {
        QMutex mutex;
        bool exists = false;
        timespec modified{};
        off_t size = 0;
        bool reduce = false;
    };
    static Cache cache;

    struct stat info {};
    // stat follows symbolic links, as the read does, so the time and size compared are those of
    // the file that is really parsed.
    const bool exists = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    QMutexLocker lock(&cache.mutex);
    if (!exists) {
        // Forgetting the file makes it be parsed again when it comes back, even with the same time
        // and size.
        cache.exists = false;
        cache.reduce = false;
        return false;
    }
    if (!cache.exists || cache.size != info.st_size || cache.modified.tv_sec != info.st_mtim.tv_sec
        || cache.modified.tv_nsec != info.st_mtim.tv_nsec) {
        cache.exists = true;
        cache.size = info.st_size;
        cache.modified = info.st_mtim;
        // Parsed with the lock held, so other callers wait for this result instead of reading the
        // file as well.
        cache.reduce = parseKdeGlobals(path);
    }
    return cache.reduce;
}

std::optional<QString> gnomeIconTheme()
{
    GSettings* settings = gnomeInterface();
    if (!settings)
        return std::nullopt;
    GSettingsSchema* schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    // gnomeInterface vouches only for "enable-animations", so this key needs its own check before
    // it is read.
    const bool known = schema && g_settings_schema_has_key(schema, "icon-theme");
    if (schema)
        g_settings_schema_unref(schema);
    if (!known)
        return std::nullopt;
    gchar* value = g_settings_get_string(settings, "icon-theme");
    QString theme = QString::fromUtf8(value);
    g_free(value);
    return theme.isEmpty() ? std::nullopt : std::optional<QString>(theme);
}

// [Icons] Theme of the user's kdeglobals, read by GLib's key file reader.
std::optional<QString> kdeIconTheme()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is ignored as if the variable were unset.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const auto bytes = RegularFile::read(config + QStringLiteral("/kdeglobals"), 1024 * 1024, RegularFile::Links::follow);
    const QByteArray* data = std::get_if<QByteArray>(&bytes);
    if (!data)
        return std::nullopt;
    const glib::KeyFilePtr file(g_key_file_new());
    // Unlike the line reader above, GLib refuses the whole file when one line is malformed, and
    // then KDE names no theme.
    if (!g_key_file_load_from_data(file.get(), data->constData(), gsize(data->size()), G_KEY_FILE_NONE, nullptr))
        return std::nullopt;
    const glib::TextPtr value(g_key_file_get_string(file.get(), "Icons", "Theme", nullptr));
    if (!value || !*value)
        return std::nullopt;
    return QString::fromUtf8(value.get());
}

}

QStringList System::preferredLanguages()
{
    auto& state = languageOverride();
    {
        QMutexLocker lock(&state.mutex);
        // An override with an empty list is still an override and is returned as it is; only
        // nullopt lets the system's languages through.
        if (state.languages)
            return *state.languages;
    }
    return QLocale::system().uiLanguages();
}

void System::overridePreferredLanguages(std::optional<QStringList> languages)
{
    auto& state = languageOverride();
    QMutexLocker lock(&state.mutex);
    state.languages = std::move(languages);
}

bool System::reduceMotion()
{
    // Relaxed order is enough because no other data is published along with this number.
    const int forced = forcedReduceMotion.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced == 1;
    return gnomeReducesMotion() || kdeReducesMotion();
}

void System::overrideReduceMotion(std::optional<bool> reduce)
{
    // True is stored as 1, false as 0 and nullopt as -1, the value that sends reduceMotion back to
    // the desktop.
    forcedReduceMotion.store(reduce ? int(*reduce) : -1, std::memory_order_relaxed);
}

QString System::iconThemeName()
{
    // The variable is a list parted by colons, and an entry must match exactly: "ubuntu:GNOME"
    // gives two entries, neither of them KDE, so GNOME is asked first.
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("KDE"));
    std::optional<QString> theme = kde ? kdeIconTheme() : gnomeIconTheme();
    if (!theme)
        theme = kde ? gnomeIconTheme() : kdeIconTheme();
    return theme.value_or(QStringLiteral("hicolor"));
}

}
