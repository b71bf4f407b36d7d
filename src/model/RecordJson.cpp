/*
 * Converts between JSON text and the records of the library and layout documents. For reading, the
 * text is parsed into a tree, and the readers walk it with a path that grows at each step, so that
 * a mismatch throws a JsonFailure naming the exact place. For writing, the records are built into
 * a tree, which is then dumped in compact or pretty form. The readers check types and a few value
 * forms, but leave most ranges to the caller, and they ignore members they do not look for. No
 * state is kept between calls.
 */
#include "model/RecordJson.h"

#include "model/Language.h"
#include "model/Message.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tessera {
namespace {

// Names the kind of a value for error messages. Integers and floating-point numbers are told apart
// because 3.0 is refused where an integer is expected, and the message must show why.
QString kindOf(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::object:
        return QStringLiteral("an object");
    case Json::value_t::array:
        return QStringLiteral("an array");
    case Json::value_t::string:
        return QStringLiteral("a string");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("an integer");
    case Json::value_t::number_float:
        return QStringLiteral("a number with a fraction or an exponent");
    // JSON text cannot express a binary value, and a parse that throws on errors does not return a
    // discarded one, so both share the general wording.
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return QStringLiteral("another value");
}

// Being noreturn, it can stand as the last statement of a function with a result, as in readUInt32
// and readInteger.
[[noreturn]] void wrongKind(const JsonPath& path, const char* expected, const Json& value)
{
    RecordJson::fail(path, QStringLiteral("expected %1, found %2").arg(QLatin1String(expected), kindOf(value)));
}

QString fromUtf8(const std::string& text)
{
    // Passing the size keeps a NUL character inside the string from cutting it short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// The result refers into the value, so it is usable only as long as the value lives unchanged.
const Json::object_t& objectOf(const Json& value, const JsonPath& path)
{
    if (!value.is_object())
        wrongKind(path, "an object", value);
    return value.get_ref<const Json::object_t&>();
}

const Json::array_t& arrayOf(const Json& value, const JsonPath& path)
{
    if (!value.is_array())
        wrongKind(path, "an array", value);
    return value.get_ref<const Json::array_t&>();
}

// Keeps the order and any duplicates; an empty array gives an empty list. The first element that
// is not a string ends the whole read, with its index in the path.
QList<QString> readStrings(const Json& value, const JsonPath& path)
{
    const Json::array_t& array = arrayOf(value, path);
    QList<QString> strings;
    strings.reserve(static_cast<qsizetype>(array.size()));
    for (std::size_t i = 0; i < array.size(); ++i)
        strings.append(RecordJson::readString(array[i], path.element(i)));
    return strings;
}

uint32_t readUInt32(const Json& value, const JsonPath& path)
{
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    // This test must come before is_number_integer, which is true for unsigned numbers too.
    // 4294967295 passes, and 4294967296 fails as out of range.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > kMax)
            RecordJson::fail(path, QStringLiteral("%1 is outside 0 to %2").arg(number).arg(kMax));
        return static_cast<uint32_t>(number);
    }
    // From parsed text only negative integers get here, such as -1, so the message speaks of the
    // range and not of a wrong kind.
    if (value.is_number_integer())
        RecordJson::fail(path, QStringLiteral("%1 is outside 0 to %2").arg(value.get<int64_t>()).arg(kMax));
    wrongKind(path, "an integer", value);
}

// Takes the pointer that JsonFields::optional returns, so null means that the member is absent or
// a JSON null. A key that is present but unknown fails; it is not treated as absent.
std::optional<Message> readMessage(const Json* value, const JsonPath& path)
{
    if (!value)
        return std::nullopt;
    const QString key = RecordJson::readString(*value, path);
    const std::optional<Message> message = messageFromRawValue(key);
    if (!message)
        RecordJson::fail(path, quoted(key) + QStringLiteral(" is not a message key"));
    return message;
}

Language readLanguage(const Json& value, const JsonPath& path)
{
    const QString raw = RecordJson::readString(value, path);
    const std::optional<Language> language = Language::fromRawValue(raw);
    if (!language)
        RecordJson::fail(path, quoted(raw) + QStringLiteral(" is not a language"));
    return *language;
}

// The result is the normalized URL from sourceFromText and may be spelled differently from the
// text, while the error quotes the text as it was read.
QUrl readSource(const Json& value, const JsonPath& path)
{
    const QString text = RecordJson::readString(value, path);
    std::optional<QUrl> url = RecordJson::sourceFromText(text);
    if (!url)
        RecordJson::fail(path, quoted(text) + QStringLiteral(" is not an absolute file URL"));
    return *url;
}

std::string utf8(const QString& text)
{
    // Identifiers are nearly always ASCII, which needs no encoder and no intermediate buffer.
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    // One byte for each UTF-16 unit is exact only for ASCII. At the first other unit the partial
    // result is dropped and the whole text is encoded anew: "é" is one unit but two bytes.
    std::string result(static_cast<std::size_t>(size), '\0');
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i].unicode() >= 0x80) {
            const QByteArray bytes = text.toUtf8();
            return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        result[static_cast<std::size_t>(i)] = static_cast<char>(units[i].unicode());
    }
    return result;
}

Json writeStrings(const QList<QString>& strings)
{
    Json array = Json::array();
    // The elements go straight into the array inside the Json value, so that its space can be
    // reserved once.
    Json::array_t& elements = array.get_ref<Json::array_t&>();
    elements.reserve(static_cast<std::size_t>(strings.size()));
    for (const QString& text : strings)
        elements.emplace_back(utf8(text));
    return array;
}

// Members are added in ascending key order where the caller can, so the hint is usually exact.
void add(Json::object_t& object, std::string key, Json value)
{
    // The hint affects only speed: a wrong one still puts the key in its sorted place. A key that
    // is already there keeps its old value, as emplace_hint does not overwrite.
    object.emplace_hint(object.end(), std::move(key), std::move(value));
}

}

// Refuses a value that is not an object right away, so the lookups below need no check of their
// own.
JsonFields::JsonFields(const Json& value, const JsonPath& path)
    : m_object(objectOf(value, path)), m_path(path)
{
}

// A member that is present as null counts as found here, unlike in optional; the typed reader then
// refuses it as the wrong kind, so "missing" is reported only for an absent key.
const Json& JsonFields::required(const char* key) const
{
    const auto found = m_object.find(key);
    if (found == m_object.end())
        RecordJson::fail(m_path.member(key), QStringLiteral("missing"));
    return found->second;
}

// Treats a null member like an absent one. The pointer refers into the object, and the caller
// still has to check the kind of the value.
const Json* JsonFields::optional(const char* key) const
{
    const auto found = m_object.find(key);
    if (found == m_object.end() || found->second.is_null())
        return nullptr;
    return &found->second;
}

// As in the three getters below, a missing member and one of the wrong kind both fail with the
// path of the member itself, not that of the object around it.
QString JsonFields::string(const char* key) const
{
    return RecordJson::readString(required(key), m_path.member(key));
}

bool JsonFields::boolean(const char* key) const
{
    return RecordJson::readBoolean(required(key), m_path.member(key));
}

qint64 JsonFields::integer(const char* key) const
{
    return RecordJson::readInteger(required(key), m_path.member(key));
}

double JsonFields::number(const char* key) const
{
    return RecordJson::readNumber(required(key), m_path.member(key));
}

// Does not return, and the readers rely on that: they use a value right after the check that would
// have failed, without another test.
void RecordJson::fail(const JsonPath& path, const QString& what)
{
    throw JsonFailure{path.text() + QStringLiteral(": ") + what};
}

// An exception of the JSON library carries no JsonPath, so the word "document" takes the place
// where fail puts the path.
QString RecordJson::describe(const nlohmann::json::exception& exception)
{
    return QStringLiteral("document: ") + message(exception);
}

QString RecordJson::message(const nlohmann::json::exception& exception)
{
    // nlohmann prefixes its messages with "[json.exception.<kind>.<id>] ".
    QString text = QString::fromUtf8(exception.what());
    // For "[json.exception.type_error.302] type must be string" the text left is "type must be
    // string"; the 2 added below covers the bracket and the space. A message without such a prefix
    // stays whole.
    const qsizetype end = text.indexOf(QLatin1String("] "));
    if (text.startsWith(u'[') && end > 0)
        text.remove(0, end + 2);
    return text;
}

std::optional<QUrl> RecordJson::sourceFromText(const QString& text)
{
    // The path must begin with a slash, so "file:a" is refused as relative. Empty text is refused
    // too, because an empty QUrl is not valid.
    const auto isSource = [](const QUrl& url) {
        return url.isValid() && url.scheme() == QLatin1String("file") && url.path().startsWith(u'/');
    };
    const QUrl url(text, QUrl::StrictMode);
    if (!isSource(url))
        return std::nullopt;
    // Qt keeps some characters as they are written that it encodes when it writes them (a "#"
    // inside the fragment), and the two forms compare unequal. The source is taken in its written
    // form, so that saving what was read changes nothing.
    const QUrl written(sourceText(url), QUrl::StrictMode);
    // The written form is parsed afresh and so has to pass the same test before it is accepted.
    if (!isSource(written))
        return std::nullopt;
    return written;
}

// The single spelling of a source, with a space written as %20. Both sourceFromText and
// writePreferences use it; if they differed, a URL that was read and saved could change.
QString RecordJson::sourceText(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString RecordJson::readString(const Json& value, const JsonPath& path)
{
    if (!value.is_string())
        wrongKind(path, "a string", value);
    return fromUtf8(value.get_ref<const std::string&>());
}

bool RecordJson::readBoolean(const Json& value, const JsonPath& path)
{
    if (!value.is_boolean())
        wrongKind(path, "a boolean", value);
    return value.get<bool>();
}

qint64 RecordJson::readInteger(const Json& value, const JsonPath& path)
{
    // nlohmann keeps non-negative integers as unsigned, negative ones as signed, and integers
    // beyond 64 bits as floating point, which fail here like any other non-integer token.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        // The largest accepted value is 9223372036854775807. One more still fits the unsigned
        // type, but would turn negative in the cast below.
        if (number > static_cast<uint64_t>(std::numeric_limits<qint64>::max()))
            fail(path, QStringLiteral("%1 is beyond the signed 64-bit range").arg(number));
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer())
        return value.get<int64_t>();
    wrongKind(path, "an integer", value);
}

// Integers are accepted as well, so 22 and 22.0 give the same result; readInteger is the stricter
// one and refuses 22.0.
double RecordJson::readNumber(const Json& value, const JsonPath& path)
{
    // The parser refuses numbers that overflow a double, so every number read is finite.
    if (!value.is_number())
        wrongKind(path, "a number", value);
    return value.get<double>();
}

Tile RecordJson::readTile(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    Tile tile;
    tile.id = fields.string("id");
    // An absent or null title leaves the tile without one. Any other value must be a string.
    if (const Json* title = fields.optional("title"))
        tile.title = readString(*title, path.member("title"));
    tile.automaticTitle = readMessage(fields.optional("automaticTitle"), path.member("automaticTitle"));
    tile.children = readStrings(fields.required("children"), path.member("children"));
    return tile;
}

// The pages are an array of arrays of tiles. The path gets the page index and then the tile index,
// so a fault in the first tile of the third page is reported under 2 and 0. Empty pages, and a
// grid without pages, are read as they are.
Grid RecordJson::readGrid(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    const JsonPath pagesPath = path.member("pages");
    const Json::array_t& pages = arrayOf(fields.required("pages"), pagesPath);
    Grid grid;
    grid.pages.reserve(static_cast<qsizetype>(pages.size()));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const JsonPath pagePath = pagesPath.element(p);
        const Json::array_t& tiles = arrayOf(pages[p], pagePath);
        QList<Tile> page;
        page.reserve(static_cast<qsizetype>(tiles.size()));
        for (std::size_t t = 0; t < tiles.size(); ++t)
            page.append(readTile(tiles[t], pagePath.element(t)));
        grid.pages.append(std::move(page));
    }
    return grid;
}

// Checks only that both members are 64-bit integers; zero and negative numbers pass through.
GridSize RecordJson::readSize(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    return GridSize{fields.integer("columns"), fields.integer("rows")};
}

// All four members are required. They are read in the order grid, size, aliases, hidden, so a
// document with several faults reports the first in that order.
ArrangementState RecordJson::readLayout(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    ArrangementState layout;
    layout.grid = readGrid(fields.required("grid"), path.member("grid"));
    layout.size = readSize(fields.required("size"), path.member("size"));

    const JsonPath aliasesPath = path.member("aliases");
    // The key is itself content here, not a fixed member name, so it is decoded like a string, and
    // the path step is made with entry instead of member.
    for (const auto& [key, name] : objectOf(fields.required("aliases"), aliasesPath))
        layout.aliases.insert(fromUtf8(key), readString(name, aliasesPath.entry(key)));

    const JsonPath hiddenPath = path.member("hidden");
    const Json::array_t& hidden = arrayOf(fields.required("hidden"), hiddenPath);
    layout.hidden.reserve(static_cast<qsizetype>(hidden.size()));
    // Repeated identifiers collapse in the set without a failure: ["a", "a"] gives one entry, and
    // the next write has it once.
    for (std::size_t i = 0; i < hidden.size(); ++i)
        layout.hidden.insert(readString(hidden[i], hiddenPath.element(i)));
    return layout;
}

// The two numbers are read differently: "last" may be 5 or 5.5, while "count" must be an integer,
// so 5.0 fails there.
Activity RecordJson::readActivity(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    return Activity{fields.number("last"), fields.integer("count")};
}

Shortcut RecordJson::readShortcut(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    Shortcut shortcut;
    shortcut.key = readUInt32(fields.required("key"), path.member("key"));
    shortcut.flags = readUInt32(fields.required("flags"), path.member("flags"));
    shortcut.display = fields.string("display");
    return shortcut;
}

// Every member is required, so the defaults in Preferences do not fill in for a missing one.
// Ranges are not checked: a "corner" of 9 is stored as it is.
Preferences RecordJson::readPreferences(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    Preferences preferences;
    preferences.language = readLanguage(fields.required("language"), path.member("language"));
    preferences.firstPage = fields.boolean("firstPage");
    preferences.showLabels = fields.boolean("showLabels");
    preferences.background = fields.string("background");
    preferences.blur = fields.number("blur");
    preferences.shade = fields.number("shade");
    preferences.scale = fields.number("scale");
    preferences.floatMotion = fields.boolean("floatMotion");
    preferences.hotkey = fields.boolean("hotkey");
    preferences.shortcut = readShortcut(fields.required("shortcut"), path.member("shortcut"));
    preferences.f4 = fields.boolean("f4");
    preferences.corner = fields.integer("corner");
    preferences.pinch = fields.integer("pinch");
    preferences.menuBar = fields.boolean("menuBar");
    preferences.screen = fields.integer("screen");

    const JsonPath sourcesPath = path.member("customSources");
    const Json::array_t& sources = arrayOf(fields.required("customSources"), sourcesPath);
    preferences.customSources.reserve(static_cast<qsizetype>(sources.size()));
    // One unusable source fails the whole read; it is not skipped.
    for (std::size_t i = 0; i < sources.size(); ++i)
        preferences.customSources.append(readSource(sources[i], sourcesPath.element(i)));
    return preferences;
}

LayoutReserve RecordJson::readReserve(const Json& value, const JsonPath& path)
{
    const JsonFields fields(value, path);
    LayoutReserve reserve;
    reserve.grid = readGrid(fields.required("grid"), path.member("grid"));
    reserve.expires = fields.number("expires");
    return reserve;
}

// The value is itself the map from identifier to activity, with no member around it. An empty
// object gives an empty history.
QMap<QString, Activity> RecordJson::readHistory(const Json& value, const JsonPath& path)
{
    QMap<QString, Activity> history;
    for (const auto& [id, entry] : objectOf(value, path))
        history.insert(fromUtf8(id), readActivity(entry, path.entry(id)));
    return history;
}

Json RecordJson::writeString(const QString& text)
{
    return Json(utf8(text));
}

// The path serves only to report a number that JSON cannot hold. That is why the writers of
// records with floating-point members take a path and the others, such as writeTile, do not.
Json RecordJson::writeNumber(double number, const JsonPath& path)
{
    // nlohmann would write null for these, which would then fail to read back as a number.
    if (!std::isfinite(number))
        fail(path, QStringLiteral("%1 is not a finite number").arg(number));
    return Json(number);
}

// Titles that are not set are left out instead of written as null; readTile takes both forms as no
// title.
Json RecordJson::writeTile(const Tile& tile)
{
    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    if (tile.automaticTitle)
        add(object, "automaticTitle", utf8(rawValue(*tile.automaticTitle)));
    add(object, "children", writeStrings(tile.children));
    add(object, "id", utf8(tile.id));
    if (tile.title)
        add(object, "title", utf8(*tile.title));
    return value;
}

// Mirrors readGrid: each page becomes an array, and an empty page stays as an empty array, so the
// positions of the later pages do not shift.
Json RecordJson::writeGrid(const Grid& grid)
{
    Json pages = Json::array();
    Json::array_t& pageList = pages.get_ref<Json::array_t&>();
    pageList.reserve(static_cast<std::size_t>(grid.pages.size()));
    for (const QList<Tile>& page : grid.pages) {
        Json tiles = Json::array();
        Json::array_t& tileList = tiles.get_ref<Json::array_t&>();
        tileList.reserve(static_cast<std::size_t>(page.size()));
        for (const Tile& tile : page)
            tileList.push_back(writeTile(tile));
        pageList.push_back(std::move(tiles));
    }
    Json value = Json::object();
    add(value.get_ref<Json::object_t&>(), "pages", std::move(pages));
    return value;
}

Json RecordJson::writeSize(const GridSize& size)
{
    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    add(object, "columns", size.columns);
    add(object, "rows", size.rows);
    return value;
}

Json RecordJson::writeLayout(const ArrangementState& layout)
{
    Json aliases = Json::object();
    Json::object_t& aliasObject = aliases.get_ref<Json::object_t&>();
    // The JSON object sorts its keys itself, so the order in which the aliases are visited does
    // not show in the text.
    for (auto alias = layout.aliases.cbegin(); alias != layout.aliases.cend(); ++alias)
        add(aliasObject, utf8(alias.key()), utf8(alias.value()));

    // A set has no order of its own; sorting keeps the bytes of unchanged content unchanged.
    std::vector<std::string> hiddenIds;
    hiddenIds.reserve(static_cast<std::size_t>(layout.hidden.size()));
    for (const QString& id : layout.hidden)
        hiddenIds.push_back(utf8(id));
    // Sorts by the UTF-8 bytes, not as names are listed for the user: "b", "a" and "B" come out as
    // "B", "a", "b". This makes the result independent of the locale.
    std::sort(hiddenIds.begin(), hiddenIds.end());
    Json hidden = Json::array();
    Json::array_t& hiddenList = hidden.get_ref<Json::array_t&>();
    hiddenList.reserve(hiddenIds.size());
    // Moves the strings out, which leaves hiddenIds with no usable content; it is not read again.
    for (std::string& id : hiddenIds)
        hiddenList.emplace_back(std::move(id));

    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    add(object, "aliases", std::move(aliases));
    add(object, "grid", writeGrid(layout.grid));
    add(object, "hidden", std::move(hidden));
    add(object, "size", writeSize(layout.size));
    return value;
}

Json RecordJson::writeActivity(const Activity& activity, const JsonPath& path)
{
    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    add(object, "count", activity.count);
    add(object, "last", writeNumber(activity.last, path.member("last")));
    return value;
}

Json RecordJson::writeShortcut(const Shortcut& shortcut)
{
    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    add(object, "display", utf8(shortcut.display));
    add(object, "flags", shortcut.flags);
    add(object, "key", shortcut.key);
    return value;
}

// A member added to Preferences belongs both here and in readPreferences. Since reading requires
// each member, one that is read but not written would make the saved document fail to load.
Json RecordJson::writePreferences(const Preferences& preferences, const JsonPath& path)
{
    Json sources = Json::array();
    Json::array_t& sourceList = sources.get_ref<Json::array_t&>();
    for (const QUrl& url : preferences.customSources)
        sourceList.emplace_back(utf8(RecordJson::sourceText(url)));

    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    add(object, "background", utf8(preferences.background));
    add(object, "blur", writeNumber(preferences.blur, path.member("blur")));
    add(object, "corner", preferences.corner);
    add(object, "customSources", std::move(sources));
    // "f4" goes before "firstPage" because digits sort before letters in byte order, which keeps
    // the insertion hint of add exact.
    add(object, "f4", preferences.f4);
    add(object, "firstPage", preferences.firstPage);
    add(object, "floatMotion", preferences.floatMotion);
    add(object, "hotkey", preferences.hotkey);
    add(object, "language", utf8(preferences.language.rawValue()));
    add(object, "menuBar", preferences.menuBar);
    add(object, "pinch", preferences.pinch);
    add(object, "scale", writeNumber(preferences.scale, path.member("scale")));
    add(object, "screen", preferences.screen);
    add(object, "shade", writeNumber(preferences.shade, path.member("shade")));
    add(object, "shortcut", writeShortcut(preferences.shortcut));
    add(object, "showLabels", preferences.showLabels);
    return value;
}

Json RecordJson::writeReserve(const LayoutReserve& reserve, const JsonPath& path)
{
    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    add(object, "expires", writeNumber(reserve.expires, path.member("expires")));
    add(object, "grid", writeGrid(reserve.grid));
    return value;
}

Json RecordJson::writeHistory(const QMap<QString, Activity>& history, const JsonPath& path)
{
    Json value = Json::object();
    Json::object_t& object = value.get_ref<Json::object_t&>();
    // QMap orders by UTF-16 units and the JSON object by UTF-8 bytes. The two differ only when
    // characters beyond U+FFFF are involved: U+1F600 comes before U+FF01 in the first and after it
    // in the second. The hint is then wrong, but the result is still sorted.
    for (auto entry = history.cbegin(); entry != history.cend(); ++entry) {
        std::string id = utf8(entry.key());
        // Made in its own statement because the path needs the identifier, which the next line
        // moves away. Within one call the order of the two would not be fixed.
        Json activity = writeActivity(entry.value(), path.entry(id));
        add(object, std::move(id), std::move(activity));
    }
    return value;
}

Json RecordJson::parse(QByteArrayView bytes)
{
    const char* begin = bytes.data();
    try {
        // The arguments after the range mean no callback, exceptions on, and comments not ignored,
        // so a comment in the text is a syntax error, as is empty input.
        return Json::parse(begin, begin + bytes.size(), nullptr, true, false);
    } catch (const nlohmann::json::exception& exception) {
        // A syntax error, or a number beyond a double (which the parser reports as out of range).
        throw JsonFailure{QStringLiteral("document: invalid JSON: ") + message(exception)};
    }
}

// Writes on one line, with every slash escaped and characters beyond ASCII left as UTF-8. The
// strict handler makes dump throw the library's own exception on invalid UTF-8, which is not
// turned into a JsonFailure here.
QByteArray RecordJson::compactText(const Json& document)
{
    const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::strict);
    // nlohmann never escapes "/". Outside strings JSON text has no "/" (structure, numbers and
    // literals cannot hold one), and no byte of a multi-byte UTF-8 sequence equals it, so every
    // "/" byte of the text is a "/" of a string, and escaping each byte escapes exactly those.
    const char* cursor = text.data();
    const char* const end = cursor + text.size();
    QByteArray result;
    // Each slash grows by one byte, so counting them gives the exact size: the five bytes of "a/b"
    // with its quotes become six.
    result.reserve(static_cast<qsizetype>(text.size() + static_cast<std::size_t>(std::count(cursor, end, '/'))));
    while (cursor < end) {
        // Copies whole stretches between slashes instead of single bytes. For "a/b" with its
        // quotes that is the quote and a, then the escaped slash, then b and the quote, after
        // which no slash is found and the loop ends.
        const void* found = std::memchr(cursor, '/', static_cast<std::size_t>(end - cursor));
        const char* slash = found ? static_cast<const char*>(found) : end;
        result.append(cursor, slash - cursor);
        if (slash == end)
            break;
        result.append("\\/", 2);
        cursor = slash + 1;
    }
    return result;
}

// Indents by two spaces and leaves slashes unescaped. Both forms parse to the same values, as JSON
// allows a slash either way. Invalid UTF-8 throws as in compactText.
QByteArray RecordJson::prettyText(const Json& document)
{
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::strict);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}
