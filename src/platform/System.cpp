#include "System.h"

// GLib names a structure field `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/GLibPointers.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QLocale>
#include <QMutex>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace tessera {
namespace {

struct LanguageOverride {
    QMutex mutex;
    std::optional<QStringList> languages;
};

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
    static GSettings* const settings = []() -> GSettings* {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        if (!schema)
            return nullptr;
        GSettings* result = nullptr;
        if (g_settings_schema_has_key(schema, "enable-animations"))
            result = g_settings_new_full(schema, nullptr, nullptr);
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
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return false;
    bool inGroup = false;
    bool reduce = false;
    char line[512];
    constexpr const char* kKey = "AnimationDurationFactor";
    while (std::fgets(line, sizeof line, file)) {
        const char* text = line;
        while (*text == ' ' || *text == '\t')
            ++text;
        if (*text == '[') {
            inGroup = std::strncmp(text, "[KDE]", 5) == 0;
            continue;
        }
        if (!inGroup || std::strncmp(text, kKey, std::strlen(kKey)) != 0)
            continue;
        const char* rest = text + std::strlen(kKey);
        if (*rest == '[') { // a flag such as [$i]
            rest = std::strchr(rest, ']');
            if (!rest)
                continue;
            ++rest;
        }
        while (*rest == ' ')
            ++rest;
        if (*rest != '=')
            continue;
        char* end = nullptr;
        const double factor = std::strtod(rest + 1, &end);
        if (end != rest + 1)
            reduce = factor <= 0.0;
    }
    std::fclose(file);
    return reduce;
}

// The file is parsed again only when its modification time or size changed, so a call costs a stat.
bool kdeReducesMotion()
{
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
    const bool exists = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    QMutexLocker lock(&cache.mutex);
    if (!exists) {
        cache.exists = false;
        cache.reduce = false;
        return false;
    }
    if (!cache.exists || cache.size != info.st_size || cache.modified.tv_sec != info.st_mtim.tv_sec
        || cache.modified.tv_nsec != info.st_mtim.tv_nsec) {
        cache.exists = true;
        cache.size = info.st_size;
        cache.modified = info.st_mtim;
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
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const auto bytes = RegularFile::read(config + QStringLiteral("/kdeglobals"), 1024 * 1024, RegularFile::Links::follow);
    const QByteArray* data = std::get_if<QByteArray>(&bytes);
    if (!data)
        return std::nullopt;
    const glib::KeyFilePtr file(g_key_file_new());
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
    const int forced = forcedReduceMotion.load(std::memory_order_relaxed);
    if (forced >= 0)
        return forced == 1;
    return gnomeReducesMotion() || kdeReducesMotion();
}

void System::overrideReduceMotion(std::optional<bool> reduce)
{
    forcedReduceMotion.store(reduce ? int(*reduce) : -1, std::memory_order_relaxed);
}

QString System::iconThemeName()
{
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("KDE"));
    std::optional<QString> theme = kde ? kdeIconTheme() : gnomeIconTheme();
    if (!theme)
        theme = kde ? gnomeIconTheme() : kdeIconTheme();
    return theme.value_or(QStringLiteral("hicolor"));
}

}
