/*
 * Finds the file the desktop shows as its background on one screen by reading the desktop's own
 * settings. The desktop's names choose a single reader: configuration files for Plasma and XFCE,
 * GSettings for the rest. Each reader passes the stored text through localPath, and where a
 * picture comes in several sizes, fitting picks one for the screen's pixels. Settings that are
 * missing, unreadable or name no local file give nullopt. The path is not checked for being a
 * readable picture. Settings are read again at each call; what outlives a call is the
 * mutex-guarded table of GSettings objects and a few constant lists and patterns.
 */
#include "Wallpaper.h"

#include "platform/RegularFile.h"
#include "platform/XmlProlog.h"

// GLib names a structure field `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>
#include <memory>

namespace tessera {
namespace {

// Settings files are small; anything larger is not the desktop's.
constexpr qint64 kSettingsLimit = 4 * 1024 * 1024;

// Any outcome other than bytes becomes nullopt, so callers cannot tell a missing file from one
// that was refused.
std::optional<QByteArray> readSettingsFile(const QString& path)
{
    // The user's configuration may well be links into a folder of dotfiles.
    auto result = RegularFile::read(path, kSettingsLimit, RegularFile::Links::follow);
    if (auto* bytes = std::get_if<QByteArray>(&result))
        return std::move(*bytes);
    return std::nullopt;
}

// A file URL or an absolute path; nothing for anything else.
std::optional<QString> localPath(const QString& text)
{
    // Text taken from an XML element may carry line breaks and indentation, which would hide the
    // leading slash.
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(trimmed);
    const QUrl url(trimmed);
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
        return QDir::cleanPath(url.toLocalFile());
    return std::nullopt;
}

// One picture of a set made for several screen sizes.
struct Sized {
    QString path;
    QSize size;
};

// The picture that suits a screen: the smallest that covers it, else the largest.
std::optional<QString> fitting(const QList<Sized>& pictures, QSize screen)
{
    // For a 1920x1080 screen and pictures of 1280x720, 2560x1440 and 3840x2160, the second is the
    // smallest that covers. A 5120x2880 screen is covered by none and gets the third. An empty
    // list gives nullopt.
    std::optional<QString> covering, largest;
    // Starting at -1 lets a picture of area 0, such as one whose size attributes were missing,
    // still count as the largest.
    qint64 coveringArea = std::numeric_limits<qint64>::max(), largestArea = -1;
    for (const Sized& picture : pictures) {
        // Widened before multiplying, since the product of two int sizes can overflow an int.
        const qint64 area = qint64(picture.size.width()) * picture.size.height();
        // An unknown screen has the size -1x-1, which every picture would cover, and the smallest
        // would win; the validity test sends that case to the largest instead.
        if (screen.isValid() && picture.size.width() >= screen.width() && picture.size.height() >= screen.height()
            && area < coveringArea) {
            covering = picture.path;
            coveringArea = area;
        }
        if (area > largestArea) {
            largest = picture.path;
            largestArea = area;
        }
    }
    return covering ? covering : largest;
}

// GNOME may name a background description instead of a picture (Debian's own does): its first
// still picture, one file or a set of sizes.
std::optional<QString> describedPicture(const QString& path, QSize screen)
{
    // Walks the XML with a stack of open element names and returns at the end of the first file
    // element that yields a local path.
    const auto bytes = readSettingsFile(path);
    if (!bytes || XmlProlog::declaresEntities(*bytes))
        return std::nullopt;
    // Lists of unequal length compare at once, so deep nesting costs no more than the file.
    static const QStringList kFile{QStringLiteral("background"), QStringLiteral("static"), QStringLiteral("file")};
    static const QStringList kSize = kFile + QStringList{QStringLiteral("size")};
    // A syntax error also makes atEnd() true and ends the loop. A picture found before the error
    // has already been returned by then.
    QXmlStreamReader xml(*bytes);
    QStringList elements;
    QList<Sized> sizes;
    QString file;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            elements.append(xml.name().toString());
            if (elements == kSize) {
                // The attributes belong to the current start tag, so they must be read before
                // readElementText moves the reader on.
                const QSize size(xml.attributes().value(QLatin1String("width")).toInt(), xml.attributes().value(QLatin1String("height")).toInt());
                if (const auto picture = localPath(xml.readElementText()))
                    sizes.append({*picture, size});
                // readElementText has consumed the end tag, so the loop never sees it. Without
                // this pop the stack would stay one level too deep and the closing file element
                // would not match.
                elements.removeLast();
            } else if (elements == kFile) {
                // Drops text left from an earlier file element that named no usable path.
                file.clear();
            }
        } else if (token == QXmlStreamReader::Characters && elements == kFile) {
            // The text of one element may arrive in several pieces, so it is collected until the
            // end tag.
            file += xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            if (elements == kFile) {
                // Sizes take precedence over loose text, which in a file element with size
                // children is normally just the whitespace between them.
                if (!sizes.isEmpty())
                    return fitting(sizes, screen);
                if (const auto picture = localPath(file))
                    return picture;
            }
            // Popped after the comparison above, which needs the closing element still on the
            // stack.
            if (!elements.isEmpty())
                elements.removeLast();
        }
    }
    return std::nullopt;
}

// ---- GSettings (GNOME and the desktops built like it)

struct GSettingsPlace {
    const char* schema;
    const char* key;
    // When set, this key is tried first while the dark color scheme is preferred.
    const char* darkKey; // nullptr where the desktop has no dark variant
};

constexpr GSettingsPlace kGnome{"org.gnome.desktop.background", "picture-uri", "picture-uri-dark"};
constexpr GSettingsPlace kCinnamon{"org.cinnamon.desktop.background", "picture-uri", nullptr};
// This key holds a plain file name instead of a URI; localPath accepts both.
constexpr GSettingsPlace kMate{"org.mate.background", "picture-filename", nullptr};

// The release function is part of the type, so the pointers need no stored deleter. T is void for
// the GObject types because unrefObject takes an untyped pointer.
template <typename T, void (*Free)(T*)>
struct GFree {
    void operator()(T* object) const
    {
        if (object)
            Free(object);
    }
};
void unrefObject(gpointer object) { g_object_unref(object); }
using SourcePtr = std::unique_ptr<GSettingsSchemaSource, GFree<GSettingsSchemaSource, g_settings_schema_source_unref>>;
using SchemaPtr = std::unique_ptr<GSettingsSchema, GFree<GSettingsSchema, g_settings_schema_unref>>;
using KeyPtr = std::unique_ptr<GSettingsSchemaKey, GFree<GSettingsSchemaKey, g_settings_schema_key_unref>>;
using BackendPtr = std::unique_ptr<GSettingsBackend, GFree<void, unrefObject>>;
using SettingsPtr = std::unique_ptr<GSettings, GFree<void, unrefObject>>;

// Reads text keys through one schema source and backend. A key is read only when its schema
// has it with the text type: GLib stops the program on any other.
class GSettingsReader {
public:
    // Without a schema folder or keyfile the reader uses the desktop's own settings. Giving either
    // one switches text() to objects of its own, so the shared table is never filled from another
    // environment.
    explicit GSettingsReader(const Wallpaper::Environment& environment)
        : m_system(environment.schemaFolder.isEmpty() && environment.keyfile.isEmpty())
    {
        if (environment.schemaFolder.isEmpty()) {
            // The default source belongs to GLib and may be null. A reference is taken because
            // SourcePtr will release one.
            GSettingsSchemaSource* source = g_settings_schema_source_get_default();
            if (source)
                m_source.reset(g_settings_schema_source_ref(source));
        } else {
            // A folder without usable schemas leaves m_source null, and text() then answers
            // nullopt. With no parent source given, the installed schemas are not searched as a
            // fallback.
            GError* error = nullptr;
            m_source.reset(g_settings_schema_source_new_from_directory(
                QFile::encodeName(environment.schemaFolder).constData(), nullptr, FALSE, &error));
            if (error)
                g_error_free(error);
        }
        // The root path "/" lets the keyfile stand for the whole settings tree. A null m_backend
        // means GLib's default backend.
        if (!environment.keyfile.isEmpty())
            m_backend.reset(g_keyfile_settings_backend_new(QFile::encodeName(environment.keyfile).constData(), "/", nullptr));
    }

    std::optional<QString> text(const char* schemaId, const char* key) const
    {
        if (!m_source)
            return std::nullopt;
        // TRUE also searches the parent sources, as the default source is a chain over several
        // data folders.
        const SchemaPtr schema(g_settings_schema_source_lookup(m_source.get(), schemaId, TRUE));
        if (!schema || !g_settings_schema_has_key(schema.get(), key))
            return std::nullopt;
        const KeyPtr schemaKey(g_settings_schema_get_key(schema.get(), key));
        if (!g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey.get()), G_VARIANT_TYPE_STRING))
            return std::nullopt;
        // Holds only an object made for this call. A kept one stays out of it, since releasing
        // that would leave a dangling pointer in the table.
        SettingsPtr own;
        GSettings* settings = m_system ? systemSettings(schema.get()) : nullptr;
        if (!settings) {
            own.reset(g_settings_new_full(schema.get(), m_backend.get(), nullptr));
            settings = static_cast<GSettings*>(own.get());
        }
        // GLib returns a newly allocated copy, which is converted and then freed here.
        gchar* value = g_settings_get_string(settings, key);
        QString result = QString::fromUtf8(value);
        g_free(value);
        return result;
    }

private:
    // The desktop's own settings objects are made once and kept, as for the reduce-motion
    // setting: each would otherwise subscribe to the settings service anew. Values are still
    // read fresh at every call.
    static GSettings* systemSettings(GSettingsSchema* schema)
    {
        static QMutex mutex;
        static QHash<QByteArray, GSettings*> kept;
        // Covers both the lookup and the creation, so two threads cannot make an object for the
        // same schema. The pointer is used after unlocking, which works because entries are never
        // removed or released.
        QMutexLocker lock(&mutex);
        const QByteArray id = g_settings_schema_get_id(schema);
        // A first request inserts a null entry, which the reference then fills in place.
        GSettings*& settings = kept[id];
        if (!settings)
            settings = g_settings_new_full(schema, nullptr, nullptr);
        return settings;
    }

    bool m_system;
    SourcePtr m_source;
    BackendPtr m_backend;
};

std::optional<QString> gsettingsPicture(const GSettingsPlace& place, const Wallpaper::Screen& screen,
                                        const Wallpaper::Environment& environment)
{
    const GSettingsReader reader(environment);
    std::optional<QString> path;
    // A missing color-scheme key gives an empty optional, which does not equal the text, so the
    // ordinary key is used.
    if (place.darkKey && reader.text("org.gnome.desktop.interface", "color-scheme") == QLatin1String("prefer-dark"))
        if (const auto dark = reader.text(place.schema, place.darkKey))
            path = localPath(*dark);
    // Also reached when the dark key is absent, empty or not a local path.
    if (!path)
        if (const auto value = reader.text(place.schema, place.key))
            path = localPath(*value);
    // The suffix alone decides whether the file is a description to look into or the picture
    // itself.
    if (path && path->endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return describedPicture(*path, screen.pixels);
    return path;
}

// ---- KDE Plasma

// A KDE configuration file: groups such as "Containments][1][Wallpaper][org.kde.image][General"
// (the header without its outer brackets) holding keys and values.
using KdeGroups = QHash<QString, QHash<QString, QString>>;

// Works left to right, so an escaped backslash is used up before the next character is seen: two
// backslashes followed by "s" become one backslash and "s", not a space.
QString unescapeKde(QStringView value)
{
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': result.append(QLatin1Char(' ')); break;
        case 't': result.append(QLatin1Char('\t')); break;
        case 'n': result.append(QLatin1Char('\n')); break;
        case 'r': result.append(QLatin1Char('\r')); break;
        // Covers the doubled backslash; for an unknown escape the backslash is dropped and the
        // character kept.
        default: result.append(next); break;
        }
    }
    return result;
}

// A file that cannot be read gives no groups, the same as an empty one. Keys ahead of the first
// header land in the group with the empty name, and a repeated key keeps its last value.
KdeGroups readKdeConfig(const QString& path)
{
    KdeGroups groups;
    const auto bytes = readSettingsFile(path);
    if (!bytes)
        return groups;
    QString group;
    for (const QByteArray& rawLine : bytes->split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Only the outer brackets go: "[Containments][1]" becomes "Containments][1", the form
            // that lookups in this table must use.
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // Splits at the first equals sign, so a value may contain more of them. A line without
        // one, or with nothing before it, is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        QString key = line.left(equals).trimmed();
        // "Key[$e]" carries flags; "Key[de]" is a translation, which these files do not need.
        if (const qsizetype bracket = key.indexOf(QLatin1Char('[')); bracket >= 0) {
            if (key.mid(bracket, 2) != QLatin1String("[$"))
                continue;
            key.truncate(bracket);
        }
        // Trimmed before unescaping, so that a space written as an escape at either end of the
        // value survives.
        groups[group].insert(key, unescapeKde(QStringView(line).mid(equals + 1).trimmed()));
    }
    return groups;
}

// The number Plasma gives the screen: from its table of connectors, else its place in the list.
int plasmaScreenId(const Wallpaper::Screen& screen, const QString& configFolder)
{
    const KdeGroups shell = readKdeConfig(configFolder + QStringLiteral("/plasmashellrc"));
    const auto connectors = shell.value(QStringLiteral("ScreenConnectors"));
    for (auto it = connectors.begin(); it != connectors.end(); ++it) {
        bool number = false;
        const int id = it.key().toInt(&number);
        // An entry such as "1=HDMI-1" gives 1 for the screen named HDMI-1. The number test skips
        // other keys of the group.
        if (number && !screen.name.isEmpty() && it.value() == screen.name)
            return id;
    }
    return screen.index;
}

const QStringList& imageSuffixes()
{
    // Kept in lower case, because packageImage lowers each suffix before looking it up.
    static const QStringList suffixes = {"png", "jpg", "jpeg", "webp", "svg", "svgz", "bmp", "tif", "tiff",
                                         "gif", "avif", "jxl", "heic", "heif"};
    return suffixes;
}

// The image of a wallpaper package that suits the screen, among those named "<width>x<height>";
// a package without sizes gives its first image.
std::optional<QString> packageImage(const QString& folder, QSize screen)
{
    const QDir images(folder + QStringLiteral("/contents/images"));
    QStringList files;
    // Sorting by name makes the choice of the first image below the same on every run.
    for (const QFileInfo& info : images.entryInfoList(QDir::Files, QDir::Name))
        if (imageSuffixes().contains(info.suffix().toLower()))
            files.append(info.filePath());
    if (files.isEmpty())
        return std::nullopt;
    static const QRegularExpression sized(QStringLiteral("^(\\d+)x(\\d+)$"));
    QList<Sized> pictures;
    for (const QString& file : files) {
        // "1920x1080.png" has the base name "1920x1080" and matches. Once one file matches, those
        // without a size in their name are left out.
        const QRegularExpressionMatch match = sized.match(QFileInfo(file).completeBaseName());
        if (match.hasMatch())
            pictures.append({file, QSize(match.captured(1).toInt(), match.captured(2).toInt())});
    }
    if (pictures.isEmpty())
        return files.first();
    return fitting(pictures, screen);
}

// Looks through the containments for a desktop on this screen that uses the image plugin, then
// resolves its Image value to a file or a wallpaper package.
std::optional<QString> plasmaPicture(const Wallpaper::Screen& screen, const Wallpaper::Environment& environment)
{
    const KdeGroups applets = readKdeConfig(environment.configFolder + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    const QString activity = readKdeConfig(environment.configFolder + QStringLiteral("/kactivitymanagerdrc"))
                                 .value(QStringLiteral("main"))
                                 .value(QStringLiteral("currentActivity"));
    const QString screenId = QString::number(plasmaScreenId(screen, environment.configFolder));

    // Anchored at both ends so that only a containment's own group matches, not the groups nested
    // below it.
    static const QRegularExpression containment(QStringLiteral("^Containments\\]\\[(\\d+)$"));
    // The desktops of this screen, by containment number; the current activity's first.
    std::optional<int> chosen;
    bool chosenInActivity = false;
    for (auto it = applets.begin(); it != applets.end(); ++it) {
        const QRegularExpressionMatch match = containment.match(it.key());
        if (!match.hasMatch())
            continue;
        const auto& keys = it.value();
        // A containment without lastScreen yields an empty text, which equals no screen number.
        // Panels are recorded on a screen too but are not desktops.
        if (keys.value(QStringLiteral("lastScreen")) != screenId || keys.value(QStringLiteral("plugin")) == QLatin1String("org.kde.panel"))
            continue;
        // A containment that names no wallpaper plugin counts as using the image one.
        if (keys.value(QStringLiteral("wallpaperplugin"), QStringLiteral("org.kde.image")) != QLatin1String("org.kde.image"))
            continue;
        const int number = match.captured(1).toInt();
        const bool inActivity = !activity.isEmpty() && keys.value(QStringLiteral("activityId")) == activity;
        const QString image = applets.value(it.key() + QStringLiteral("][Wallpaper][org.kde.image][General")).value(QStringLiteral("Image"));
        // Skipped before the comparison, so a desktop without a picture cannot displace one that
        // has it.
        if (image.isEmpty())
            continue;
        // The hash has no fixed order, so the rule must not depend on it: the current activity
        // wins, then the lower number. With 3 and 7 elsewhere and 12 in the current activity, 12
        // is chosen; if none is in it, 3 is.
        if (!chosen || (inActivity && !chosenInActivity) || (inActivity == chosenInActivity && number < *chosen)) {
            chosen = number;
            chosenInActivity = inActivity;
        }
    }
    if (!chosen)
        return std::nullopt;
    const QString image = applets.value(QStringLiteral("Containments][%1][Wallpaper][org.kde.image][General").arg(*chosen))
                              .value(QStringLiteral("Image"));
    const auto path = localPath(image);
    if (!path)
        return std::nullopt;
    // A folder is taken as a wallpaper package holding the picture in several sizes; anything else
    // is returned as it stands.
    if (QFileInfo(*path).isDir())
        return packageImage(*path, screen.pixels);
    return path;
}

// ---- XFCE

// The xfconf channel as "backdrop/screen0/monitorHDMI-1/workspace0/last-image" → value.
QHash<QString, QString> readXfconfChannel(const QString& path)
{
    QHash<QString, QString> values;
    const auto bytes = readSettingsFile(path);
    if (!bytes || XmlProlog::declaresEntities(*bytes))
        return values;
    QXmlStreamReader xml(*bytes);
    QStringList names;
    // The characters of the open properties' path, and of every key taken so far. The keys repeat
    // their parents' names, so a long name above many properties could make them far larger than
    // the file; they may hold no more characters than the file may hold bytes.
    qsizetype pathLength = 0;
    qsizetype keyLength = 0;
    const auto enter = [&](const QString& name) {
        names.append(name);
        // The extra one stands for the slash. "backdrop" and "screen0" count 9 + 8 = 17, one more
        // than the joined key needs.
        pathLength += name.size() + 1;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == QLatin1String("property")) {
                enter(xml.attributes().value(QLatin1String("name")).toString());
                // Not an alternative to entering the property: one with a value may also have
                // children, whose keys need its name on the stack.
                if (xml.attributes().hasAttribute(QLatin1String("value"))) {
                    keyLength += pathLength;
                    // Tested before the key is joined, so the oversized text is never built. The
                    // whole result is dropped, not just this key.
                    if (keyLength > kSettingsLimit)
                        return {};
                    values.insert(names.join(QLatin1Char('/')), xml.attributes().value(QLatin1String("value")).toString());
                }
            } else if (xml.name() != QLatin1String("channel")) {
                enter(QString()); // a value of an array, which the backdrop does not use
            }
            break;
        // Must undo exactly what the start tag entered. The channel element adds no name, so
        // popping for it would shift the paths of what follows.
        case QXmlStreamReader::EndElement:
            if (xml.name() != QLatin1String("channel") && !names.isEmpty())
                pathLength -= names.takeLast().size() + 1;
            break;
        default:
            break;
        }
    }
    // A damaged or cut-off file gives nothing at all, even if values had been read before the
    // error.
    if (xml.hasError())
        return {};
    return values;
}

// Searches the monitor by name, then by number. The first place that names an image settles the
// answer, even when that image turns out to be no local path.
std::optional<QString> xfcePicture(const Wallpaper::Screen& screen, const Wallpaper::Environment& environment)
{
    const auto values = readXfconfChannel(environment.configFolder + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"));
    // The monitor by output name; older settings number the monitors instead.
    QStringList monitors;
    if (!screen.name.isEmpty())
        monitors.append(QStringLiteral("backdrop/screen0/monitor") + screen.name);
    monitors.append(QStringLiteral("backdrop/screen0/monitor") + QString::number(screen.index));
    for (const QString& monitor : monitors) {
        // The first workspace that names an image; which one is current only the desktop knows.
        QStringList workspaces;
        const QString prefix = monitor + QStringLiteral("/workspace");
        for (auto it = values.begin(); it != values.end(); ++it)
            if (it.key().startsWith(prefix)) {
                // Keeps the first four parts, such as "backdrop/screen0/monitorHDMI-1/workspace0",
                // so the several properties of one workspace give one entry.
                const QString workspace = it.key().section(QLatin1Char('/'), 0, 3);
                if (!workspaces.contains(workspace))
                    workspaces.append(workspace);
            }
        // Compared as numbers, since as text workspace10 would come before workspace2.
        std::sort(workspaces.begin(), workspaces.end(), [&](const QString& a, const QString& b) {
            return a.mid(prefix.size()).toInt() < b.mid(prefix.size()).toInt();
        });
        // The monitor's own properties come last, for settings that are not kept per workspace.
        workspaces.append(monitor);
        for (const QString& place : workspaces) {
            // image-path counts only where last-image is absent; a last-image that is present but
            // empty moves on to the next place.
            const QString image = values.value(place + QStringLiteral("/last-image"), values.value(place + QStringLiteral("/image-path")));
            if (image.isEmpty())
                continue;
            // Style 0 is "no image".
            if (values.value(place + QStringLiteral("/image-style")) == QLatin1String("0"))
                return std::nullopt;
            return localPath(image);
        }
    }
    return std::nullopt;
}

// Compares whole entries, ignoring case, so a longer name that merely contains this one does not
// match.
bool names(const QStringList& desktops, QLatin1String name)
{
    return std::any_of(desktops.begin(), desktops.end(), [&](const QString& d) { return d.compare(name, Qt::CaseInsensitive) == 0; });
}

}

Wallpaper::Environment Wallpaper::Environment::current()
{
    Environment environment;
    // The variable is a colon-separated list: "ubuntu:GNOME" gives two names. If it is unset the
    // list is empty, and desktopPicture falls through to the GNOME settings.
    environment.desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    environment.configFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return environment;
}

Wallpaper::Screen Wallpaper::describe(const QPointer<QScreen>& screen)
{
    // The pointer clears itself when its screen is unplugged, and the primary screen then stands
    // in. With no screen at all, a default description is returned.
    QScreen* target = screen ? screen.data() : QGuiApplication::primaryScreen();
    if (!target)
        return {};
    const QList<QScreen*> screens = QGuiApplication::screens();
    // indexOf gives -1 for a screen not in the list, which is raised to 0. Geometry is in logical
    // pixels while pictures are measured in physical ones: 1280x720 at a ratio of 1.5 becomes
    // 1920x1080.
    return {target->name(), int(std::max<qsizetype>(screens.indexOf(target), 0)),
            (QSizeF(target->geometry().size()) * target->devicePixelRatio()).toSize()};
}

std::optional<QString> Wallpaper::desktopPicture(const QPointer<QScreen>& screen)
{
    return desktopPicture(describe(screen), Environment::current());
}

// Works from plain values and touches no QScreen. The first desktop name that matches decides, and
// a reader that finds nothing is not followed by another.
std::optional<QString> Wallpaper::desktopPicture(const Screen& screen, const Environment& environment)
{
    const QStringList& desktops = environment.desktops;
    if (names(desktops, QLatin1String("KDE")))
        return plasmaPicture(screen, environment);
    if (names(desktops, QLatin1String("XFCE")))
        return xfcePicture(screen, environment);
    if (names(desktops, QLatin1String("X-Cinnamon")) || names(desktops, QLatin1String("Cinnamon")))
        return gsettingsPicture(kCinnamon, screen, environment);
    if (names(desktops, QLatin1String("MATE")))
        return gsettingsPicture(kMate, screen, environment);
    // Also serves desktops not named above. Where the GNOME schema is not installed, the reader
    // returns nullopt.
    return gsettingsPicture(kGnome, screen, environment);
}

}
