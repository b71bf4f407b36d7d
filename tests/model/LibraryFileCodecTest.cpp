/*
 * Checks how library files and layout backups are turned into JSON bytes and back. Most decoding
 * rules sit in one table, whose rows edit a sample document, decode it, and then compare either
 * the start of the failure's reason or the decoded value. Further tests feed raw text that the
 * table cannot express, such as broken JSON or extreme nesting. The encoding tests compare whole
 * byte strings, so key order, escaping and number format are part of what is fixed here. The last
 * two tests tie the formats together: a layout backup can be read from its own output and from a
 * complete library document.
 */
#include "LibraryDocuments.h"

#include "model/LayoutBackupCodec.h"
#include "model/LibraryFileCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tessera;
using nlohmann::json;

namespace {

// One change to the sample document: the value at a JSON pointer is replaced by a JSON text, or
// removed when there is none.
struct Edit {
    // Array positions are plain path segments: "/layout/grid/pages/0/1/children/1" is the second
    // child of the second tile on the first page. An empty pointer stands for the whole document.
    std::string pointer;
    // JSON source, so a string needs its own quotes: "22" gives an integer and "\"22\"" gives a
    // string. The text "null" keeps the key with a null value, which is a different case from
    // removing the key.
    std::optional<std::string> value;
};

// A row expects either a failure, described by the start of its reason, or a successful decode
// with an optional look at the result.
struct DecodeCase {
    std::string name;
    // Applied in order to one document, so a later edit sees the result of the earlier ones.
    std::vector<Edit> edits;
    // The text the failure's reason starts with; none when the document decodes.
    std::optional<std::string> failure;
    // Called after a successful decode. A row that leaves it out asks for nothing more than that
    // the document decodes.
    std::function<void(const LibraryFile&)> check = nullptr;
};

// Builds the input of a row by editing the parsed sample and writing it out again, so the rest of
// the document stays valid and a failure can be put down to the edit.
std::string edited(const std::vector<Edit>& edits)
{
    json document = test::libraryDocument();
    for (const Edit& edit : edits) {
        // A pointer that is not empty must begin with "/"; otherwise the constructor throws and
        // the test fails with an exception.
        const json::json_pointer pointer(edit.pointer);
        // Assigning through a pointer creates a missing object key, which is how "/extra" gets in.
        // Removal looks up the parent and erases the last segment as a key, so it works for object
        // members and throws for array elements or the root.
        if (edit.value)
            document[pointer] = json::parse(*edit.value);
        else
            document[pointer.parent_pointer()].erase(pointer.back());
    }
    // Numbers are rendered anew from their parsed value, not copied from the edit. "1e0" is parsed
    // as a floating-point number and leaves here as 1.0, and 18446744073709551616, which is 2^64
    // and too large for a 64-bit integer, leaves as a double in exponent form.
    return document.dump();
}

// The last segment of the pointer must name an object member. The disengaged value is what tells
// `edited` to erase it.
Edit removed(std::string pointer)
{
    return Edit{std::move(pointer), std::nullopt};
}

// Replaces a value or adds a new key; the second argument must be valid JSON text, because
// `edited` parses it.
Edit set(std::string pointer, std::string value)
{
    return Edit{std::move(pointer), std::move(value)};
}

// Keys that must be present under "settings". Each one yields a row in `decodeCases` that removes
// it and expects exactly that key to be reported, so a new required setting is covered once it is
// listed here.
const char* const kSettingsKeys[] = {
    "language", "firstPage", "showLabels", "background", "blur", "shade", "scale", "floatMotion",
    "hotkey", "shortcut", "f4", "corner", "pinch", "menuBar", "screen", "customSources",
};

// Joins hand-written rows for types, ranges and special values with generated rows for missing
// keys. Reasons start with the path of the offending value: members are joined by dots, array
// positions stand in brackets, and keys that are data stand in brackets and quotes, as in
// activity["com.a"].count.
std::vector<DecodeCase> decodeCases()
{
    // Relies on the first page holding at least one tile, so it suits rows that decode and leave
    // that tile in place.
    const auto tile = [](const LibraryFile& file) { return file.layout.grid.pages[0][0]; };
    // Columns are name, edits, expected reason and check. The reason is matched as a prefix, so a
    // row may stop early and leave the rest of the wording free.
    std::vector<DecodeCase> cases = {
        {"the sample", {}, std::nullopt, [](const LibraryFile& file) {
             EXPECT_EQ(file.layout.grid.pages[0][1].automaticTitle, Message::utilities);
             EXPECT_EQ(file.settings.customSources, QList<QUrl>{QUrl(QStringLiteral("file:///opt/Apps/"))});
             // Stops this check before the optional is dereferenced on the next line. It returns
             // from the lambda, not from the test that called it.
             ASSERT_TRUE(file.reserve.has_value());
             EXPECT_EQ(file.reserve->expires, 1700604800.0);
             // A missing key would yield a default Activity and so show up as a mismatch. The
             // fraction .5 is exact in binary, which makes comparing the doubles for equality
             // sound.
             EXPECT_EQ(file.activity.value(QStringLiteral("com.a")), (Activity{1700000000.5, 3}));
         }},
        {"unknown keys are ignored", {set("/extra", "[1]"), set("/layout/grid/pages/0/0/badge", "\"x\""), set("/settings/theme", "{}")}, std::nullopt},
        {"the document is not an object", {set("", "[]")}, "document: expected an object, found an array"},
        {"format missing", {removed("/format")}, "format: missing"},
        {"format as text", {set("/format", "\"1\"")}, "format: expected an integer, found a string"},
        {"format 1.0 is no integer token", {set("/format", "1.0")}, "format: expected an integer, found a number with a fraction"},
        {"format 1e0 is no integer token", {set("/format", "1e0")}, "format: expected an integer"},
        {"format 2 decodes", {set("/format", "2")}, std::nullopt, [](const LibraryFile& file) { EXPECT_EQ(file.format, 2); }},
        {"page at the top of the signed range", {set("/page", "9223372036854775807")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.page, std::numeric_limits<qint64>::max()); }},
        {"page at the bottom of the signed range", {set("/page", "-9223372036854775808")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.page, std::numeric_limits<qint64>::min()); }},
        {"page beyond the signed range", {set("/page", "9223372036854775808")}, "page: 9223372036854775808 is beyond"},
        {"page beyond 64 bits", {set("/page", "18446744073709551616")}, "page: expected an integer"},
        {"imported as boolean", {set("/imported", "true")}, "imported: expected an integer, found a boolean"},
        {"initialized as integer", {set("/initialized", "1")}, "initialized: expected a boolean, found an integer"},
        {"activity as array", {set("/activity", "[]")}, "activity: expected an object, found an array"},
        {"activity count with a fraction", {set("/activity/com.a/count", "1.5")}, "activity[\"com.a\"].count: expected an integer"},
        {"activity last as integer token", {set("/activity/com.a/last", "5")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.activity.value(QStringLiteral("com.a")).last, 5.0); }},
        {"activity last missing", {removed("/activity/com.a/last")}, "activity[\"com.a\"].last: missing"},
        {"reserve missing", {removed("/reserve")}, std::nullopt, [](const LibraryFile& file) { EXPECT_FALSE(file.reserve); }},
        {"reserve null", {set("/reserve", "null")}, std::nullopt, [](const LibraryFile& file) { EXPECT_FALSE(file.reserve); }},
        {"reserve without expiry", {removed("/reserve/expires")}, "reserve.expires: missing"},
        {"reserve as text", {set("/reserve", "\"x\"")}, "reserve: expected an object"},
        {"language english", {set("/settings/language", "\"english\"")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.settings.language, Language::english); }},
        {"language pt-BR", {set("/settings/language", "\"pt-BR\"")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.settings.language, Language::portuguese); }},
        {"language en is no raw value", {set("/settings/language", "\"en\"")}, "settings.language: \"en\" is not a language"},
        {"language English is no raw value", {set("/settings/language", "\"English\"")}, "settings.language: \"English\" is not a language"},
        {"shortcut key -1", {set("/settings/shortcut/key", "-1")}, "settings.shortcut.key: -1 is outside 0 to 4294967295"},
        {"shortcut key 4294967296", {set("/settings/shortcut/key", "4294967296")}, "settings.shortcut.key: 4294967296 is outside"},
        {"shortcut key 4294967295", {set("/settings/shortcut/key", "4294967295")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.settings.shortcut.key, 4294967295u); }},
        {"shortcut flags 0", {set("/settings/shortcut/flags", "0")}, std::nullopt},
        {"shortcut flags -1", {set("/settings/shortcut/flags", "-1")}, "settings.shortcut.flags: -1 is outside"},
        {"shortcut key 49.0", {set("/settings/shortcut/key", "49.0")}, "settings.shortcut.key: expected an integer"},
        {"shortcut display missing", {removed("/settings/shortcut/display")}, "settings.shortcut.display: missing"},
        {"blur as integer token", {set("/settings/blur", "22")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.settings.blur, 22.0); }},
        {"blur as text", {set("/settings/blur", "\"22\"")}, "settings.blur: expected a number, found a string"},
        {"a corner of 7 and a scale of 3 are kept", {set("/settings/corner", "7"), set("/settings/scale", "3.0")}, std::nullopt,
         [](const LibraryFile& file) {
             // Decoding checks the type of these numbers but neither rejects nor clamps their
             // size, so both arrive as written.
             EXPECT_EQ(file.settings.corner, 7);
             EXPECT_EQ(file.settings.scale, 3.0);
         }},
        {"the largest double", {set("/settings/scale", "1.7976931348623157e308")}, std::nullopt},
        {"firstPage as integer", {set("/settings/firstPage", "0")}, "settings.firstPage: expected a boolean"},
        {"source relative", {set("/settings/customSources", "[\"Apps/\"]")}, "settings.customSources[0]: \"Apps/\" is not an absolute file URL"},
        {"source of another scheme", {set("/settings/customSources", "[\"http://host/Apps/\"]")}, "settings.customSources[0]:"},
        {"source file URL without an absolute path", {set("/settings/customSources", "[\"file:Apps\"]")}, "settings.customSources[0]:"},
        {"source empty", {set("/settings/customSources", "[\"file:///a/\", \"\"]")}, "settings.customSources[1]:"},
        {"source invalid URL text", {set("/settings/customSources", "[\"file:///a%zz\"]")}, "settings.customSources[0]:"},
        {"source read as it is written", {set("/settings/customSources", "[\"file:///home/u%20v/Spiel.app#@39##\"]")}, std::nullopt,
         [](const LibraryFile& file) {
             // The first "#" starts the fragment and stays; the two that follow belong to the
             // fragment and are held as %23. "%20" in the path is kept encoded.
             EXPECT_EQ(file.settings.customSources, QList<QUrl>{QUrl(QStringLiteral("file:///home/u%20v/Spiel.app#@39%23%23"))});
             // The normalized form must be stable: writing the URL and reading it again may not
             // encode it a second time, for example turning %23 into %2523.
             const FileResult<LibraryFile> again = LibraryFileCodec::decode(*LibraryFileCodec::encode(file));
             ASSERT_TRUE(again.ok());
             EXPECT_EQ(again->settings.customSources, file.settings.customSources);
         }},
        {"source not a string", {set("/settings/customSources", "[5]")}, "settings.customSources[0]: expected a string"},
        {"sources not an array", {set("/settings/customSources", "\"file:///a/\"")}, "settings.customSources: expected an array"},
        {"tile without children", {removed("/layout/grid/pages/1/0/children")}, "layout.grid.pages[1][0].children: missing"},
        {"tile with id and empty children only", {set("/layout/grid/pages/0/0", R"({"id": "com.q", "children": []})")}, std::nullopt,
         [tile](const LibraryFile& file) { EXPECT_EQ(tile(file), Tile::app(QStringLiteral("com.q"))); }},
        {"tile title null", {set("/layout/grid/pages/0/0/title", "null")}, std::nullopt,
         [tile](const LibraryFile& file) { EXPECT_FALSE(tile(file).isFolder()); }},
        {"tile with a title and no children decodes as a folder", {set("/layout/grid/pages/0/0/title", "\"F\"")}, std::nullopt,
         [tile](const LibraryFile& file) { EXPECT_TRUE(tile(file).isFolder()); }},
        {"tile title as number", {set("/layout/grid/pages/0/0/title", "3")}, "layout.grid.pages[0][0].title: expected a string"},
        {"automaticTitle games", {set("/layout/grid/pages/0/1/automaticTitle", "\"games\"")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.layout.grid.pages[0][1].automaticTitle, Message::games); }},
        {"automaticTitle Games", {set("/layout/grid/pages/0/1/automaticTitle", "\"Games\"")},
         "layout.grid.pages[0][1].automaticTitle: \"Games\" is not a message key"},
        {"automaticTitle null", {set("/layout/grid/pages/0/1/automaticTitle", "null")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_FALSE(file.layout.grid.pages[0][1].automaticTitle); }},
        {"child not a string", {set("/layout/grid/pages/0/1/children/1", "null")}, "layout.grid.pages[0][1].children[1]: expected a string, found null"},
        {"page not an array", {set("/layout/grid/pages/1", "{}")}, "layout.grid.pages[1]: expected an array"},
        {"tile not an object", {set("/layout/grid/pages/1/0", "\"com.d\"")}, "layout.grid.pages[1][0]: expected an object"},
        {"pages missing", {removed("/layout/grid/pages")}, "layout.grid.pages: missing"},
        {"hidden twice collapses", {set("/layout/hidden", R"(["com.h", "com.h"])")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.layout.hidden, QSet<QString>{QStringLiteral("com.h")}); }},
        {"hidden as text", {set("/layout/hidden", "\"com.h\"")}, "layout.hidden: expected an array"},
        {"hidden entry not a string", {set("/layout/hidden", "[1]")}, "layout.hidden[0]: expected a string"},
        {"aliases as array", {set("/layout/aliases", "[]")}, "layout.aliases: expected an object"},
        {"alias not a string", {set("/layout/aliases/com.a", "1")}, "layout.aliases[\"com.a\"]: expected a string"},
        {"columns of 20 decode", {set("/layout/size/columns", "20")}, std::nullopt,
         [](const LibraryFile& file) { EXPECT_EQ(file.layout.size.columns, 20); }},
        {"rows missing", {removed("/layout/size/rows")}, "layout.size.rows: missing"},
    };
    // For "blur" this removes "/settings/blur" and expects a reason starting with "settings.blur:
    // missing".
    for (const char* key : kSettingsKeys)
        cases.push_back({std::string("settings without ") + key, {removed(std::string("/settings/") + key)},
                         std::string("settings.") + key + ": missing"});
    // "reserve" is not in this list because it is optional: the rows above show that a document
    // without it decodes.
    for (const char* key : {"format", "settings", "layout", "page", "imported", "initialized", "activity"})
        cases.push_back({std::string("document without ") + key, {removed(std::string("/") + key)}, std::string(key) + ": missing"});
    // The same check one level down, where the expected path gains the "layout." prefix.
    for (const char* key : {"grid", "size", "aliases", "hidden"})
        cases.push_back({std::string("layout without ") + key, {removed(std::string("/layout/") + key)},
                         std::string("layout.") + key + ": missing"});
    return cases;
}

}

// Runs the whole table in one test; the trace carries the row's name, since the line of a failed
// expectation is the same for many rows.
TEST(LibraryFileCodec, ReadsByTheRules)
{
    for (const DecodeCase& row : decodeCases()) {
        SCOPED_TRACE(row.name);
        // Held in a variable because the view passed to the decoder borrows these bytes and does
        // not own them.
        const std::string text = edited(row.edits);
        const FileResult<LibraryFile> file = LibraryFileCodec::decode(QByteArrayView(text.data(), text.size()));
        // A row with an expected reason ends here: there is no decoded value for a check to look
        // at.
        if (row.failure) {
            // An ASSERT leaves the whole test, so the rows after the first one with the wrong
            // outcome are not run. The EXPECTs below let the table go on.
            ASSERT_FALSE(file.ok());
            EXPECT_EQ(file.error().kind, FileError::Kind::undecodable);
            EXPECT_TRUE(file.error().reason.startsWith(QString::fromStdString(*row.failure))) << file.error().reason.toStdString();
            continue;
        }
        ASSERT_TRUE(file.ok()) << file.error().reason.toStdString();
        // Calling an empty std::function would throw, and rows without a check have one.
        if (row.check)
            row.check(*file);
    }
}

// These texts must fail in the parser, before any rule about the library's own fields applies.
// They are passed directly because `edited` could not produce them: it writes out well-formed
// JSON.
TEST(LibraryFileCodec, RefusesTextThatIsNotOneJsonDocument)
{
    // In order: empty input, an unclosed object, two documents, a trailing comma, a byte that
    // cannot occur in UTF-8, a lead byte without its continuation, a lone high surrogate, a
    // comment, a cut-off literal, and a number beyond the range of a double.
    for (const char* text : {"", "{", "{} {}", "{\"format\": 1,}", "\xff{}", "{\"a\": \"\xc3\"}", "{\"a\": \"\\ud800\"}", "// x\n{}", "nul", "{\"format\": 1e400}"}) {
        SCOPED_TRACE(text);
        // The view ends at the terminating zero, so a text in this list cannot contain a zero
        // byte.
        const FileResult<LibraryFile> file = LibraryFileCodec::decode(QByteArrayView(text));
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error().kind, FileError::Kind::undecodable);
        // The shared prefix tells a syntax failure from a rule failure; the parser's detail after
        // it is left open.
        EXPECT_TRUE(file.error().reason.startsWith(QStringLiteral("document: invalid JSON: "))) << file.error().reason.toStdString();
    }
}

// Runs the nested input through both codecs, first as the whole document and then as a value deep
// inside one.
TEST(LibraryFileCodec, SurvivesDeepNesting)
{
    // Deeper than a call stack of 8 MB could follow: the parser and the value must not recurse.
    constexpr qsizetype kDepth = 200'000;
    // As many closing as opening brackets make this valid JSON of 400,000 bytes, so the expected
    // failure is about the type of the value and not about syntax.
    const QByteArray arrays = QByteArray(kDepth, '[') + QByteArray(kDepth, ']');
    const FileResult<LibraryFile> file = LibraryFileCodec::decode(arrays);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error().reason.toStdString(), "document: expected an object, found an array");

    // Leaves six containers open: document, layout, grid, pages, one page and one tile. The text
    // appended after the arrays closes them in reverse order.
    const QByteArray tile = QByteArrayLiteral(R"({"format":1,"layout":{"grid":{"pages":[[{"id":)");
    const FileResult<LayoutBackup> backup = LayoutBackupCodec::decode(tile + arrays + QByteArrayLiteral("}]]}}}"));
    ASSERT_FALSE(backup.ok());
    // The tile also lacks "children" and the layout lacks "size", "aliases" and "hidden", yet the
    // id is what must be reported. The exact match therefore pins down which error comes first as
    // well.
    EXPECT_EQ(backup.error().reason.toStdString(), "layout.grid.pages[0][0].id: expected a string, found an array");
}

// Uses a default library for the empty values and a filled one for the rest, and compares both the
// value and the bytes.
TEST(LibraryFileCodec, RoundTripsEveryField)
{
    for (const LibraryFile& file : {LibraryFile(), test::richLibrary()}) {
        const FileResult<QByteArray> bytes = LibraryFileCodec::encode(file);
        ASSERT_TRUE(bytes.ok()) << bytes.error().reason.toStdString();
        const FileResult<LibraryFile> read = LibraryFileCodec::decode(*bytes);
        ASSERT_TRUE(read.ok()) << read.error().reason.toStdString();
        EXPECT_EQ(*read, file);
        // Encoding what was read must reproduce the bytes, so saving an unchanged library again
        // does not alter the file.
        EXPECT_EQ(*LibraryFileCodec::encode(*read), *bytes);
    }
}

// Fixes the exact bytes of a library file. Fields not set here appear in the expected text with
// their defaults, so changing a default in the model changes this test too.
TEST(LibraryFileCodec, WritesTheCompactForm)
{
    LibraryFile file;
    // The first tile has no title and is written with just "children" and "id": absent titles are
    // left out, not written as null.
    file.layout.grid.pages = {{Tile::app(QStringLiteral("a/b")), Tile{QStringLiteral("group:1"), QStringLiteral("x/y"), Message::other, {QStringLiteral("c")}}}};
    // Inserted out of order on purpose; the expected text lists them sorted.
    file.layout.hidden = {QStringLiteral("h2"), QStringLiteral("h1")};
    file.settings.customSources = {QUrl::fromLocalFile(QStringLiteral("/opt/My Apps"))};
    file.activity.insert(QStringLiteral("a/b"), Activity{0.5, 2});
    // Keys are in alphabetical order, "/" is written as "\/", and doubles with a whole value keep
    // a ".0", as in 22.0. The library has no reserve, so that key is absent between "page" and
    // "settings".
    const QByteArray expected = QByteArrayLiteral(
        R"({"activity":{"a\/b":{"count":2,"last":0.5}},"format":1,"imported":0,"initialized":false,)"
        R"("layout":{"aliases":{},"grid":{"pages":[[{"children":[],"id":"a\/b"},)"
        R"({"automaticTitle":"other","children":["c"],"id":"group:1","title":"x\/y"}]]},"hidden":["h1","h2"],)"
        R"("size":{"columns":7,"rows":5}},"page":0,)"
        R"("settings":{"background":"wallpaper","blur":22.0,"corner":0,"customSources":["file:\/\/\/opt\/My%20Apps"],)"
        R"("f4":false,"firstPage":false,"floatMotion":true,"hotkey":true,"language":"system","menuBar":false,"pinch":0,)"
        R"("scale":1.0,"screen":0,"shade":0.26,"shortcut":{"display":"⌃⌥ Space","flags":6144,"key":49},"showLabels":true}})");
    EXPECT_EQ(*LibraryFileCodec::encode(file), expected);
}

// A hash set's iteration order may depend on its insertion history and capacity, so the encoder
// cannot write it as it comes without making equal libraries differ on disk.
TEST(LibraryFileCodec, WritesEqualSetsAsEqualBytes)
{
    LibraryFile first;
    LibraryFile second;
    for (int i = 0; i < 200; ++i) {
        first.layout.hidden.insert(QStringLiteral("app.%1").arg(i));
        // Runs backwards: the first step adds "app.0" to one set and "app.199" to the other, and
        // after 200 steps both hold the same names.
        second.layout.hidden.insert(QStringLiteral("app.%1").arg(199 - i));
    }
    // Trims the spare capacity, which may change the table and with it the iteration order.
    second.layout.hidden.squeeze();
    EXPECT_EQ(*LibraryFileCodec::encode(first), *LibraryFileCodec::encode(second));
}

// JSON has no notation for NaN or the infinities, so encoding must fail and name the field instead
// of writing something that cannot be read back.
TEST(LibraryFileCodec, RefusesToWriteNumbersJsonCannotHold)
{
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    // Pairs one change with the path its failure must start with. The lambdas refer to the two
    // locals above and so must not outlive this test.
    const std::vector<std::pair<std::function<void(LibraryFile&)>, QString>> cases = {
        {[&](LibraryFile& file) { file.settings.blur = nan; }, QStringLiteral("settings.blur: ")},
        {[&](LibraryFile& file) { file.settings.shade = infinity; }, QStringLiteral("settings.shade: ")},
        {[&](LibraryFile& file) { file.settings.scale = -infinity; }, QStringLiteral("settings.scale: ")},
        {[&](LibraryFile& file) { file.activity.insert(QStringLiteral("com.a"), Activity{nan, 1}); }, QStringLiteral("activity[\"com.a\"].last: ")},
        {[&](LibraryFile& file) { file.reserve = LayoutReserve{Grid{}, infinity}; }, QStringLiteral("reserve.expires: ")},
    };
    for (const auto& [change, path] : cases) {
        // Starting from a default library leaves a single bad number in it, so the reported path
        // is unambiguous.
        LibraryFile file;
        change(file);
        const FileResult<QByteArray> bytes = LibraryFileCodec::encode(file);
        ASSERT_FALSE(bytes.ok()) << path.toStdString();
        EXPECT_EQ(bytes.error().kind, FileError::Kind::unencodable);
        EXPECT_TRUE(bytes.error().reason.startsWith(path)) << bytes.error().reason.toStdString();
    }
}

// Fixes the exact bytes of a backup, which differ from a library file in indentation and in
// leaving "/" unescaped.
TEST(LayoutBackupCodec, WritesThePrettyFormWithSlashesAsTheyAre)
{
    ArrangementState layout;
    layout.grid.pages = {{Tile{QStringLiteral("group:1"), QStringLiteral("a/b"), std::nullopt, {QStringLiteral("c/d")}}}};
    const QByteArray bytes = *LayoutBackupCodec::encode(LayoutBackup{1, layout});
    // The raw string is compared byte for byte: two spaces per level, empty containers on one line
    // and no newline at the end. Reindenting it with the surrounding code would break the test.
    const QByteArray expected = QByteArrayLiteral(R"({
  "format": 1,
  "layout": {
    "aliases": {},
    "grid": {
      "pages": [
        [
          {
            "children": [
              "c/d"
            ],
            "id": "group:1",
            "title": "a/b"
          }
        ]
      ]
    },
    "hidden": [],
    "size": {
      "columns": 7,
      "rows": 5
    }
  }
})");
    EXPECT_EQ(bytes, expected);
    const FileResult<LayoutBackup> read = LayoutBackupCodec::decode(bytes);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->layout, layout);
}

// Covers the backup's own round trip, reading a layout out of a library document, and refusal when
// required parts are missing.
TEST(LayoutBackupCodec, RoundTripsAndReadsALibraryDocument)
{
    const LibraryFile file = test::richLibrary();
    const FileResult<LayoutBackup> exported = LayoutBackupCodec::decode(*LayoutBackupCodec::encode(LayoutBackup{1, file.layout}));
    ASSERT_TRUE(exported.ok()) << exported.error().reason.toStdString();
    EXPECT_EQ(exported->layout, file.layout);

    // Both formats keep "format" and "layout" at the top level, so a library document passes as a
    // backup and its other keys are ignored.
    const FileResult<LayoutBackup> fromLibrary = LayoutBackupCodec::decode(*LibraryFileCodec::encode(file));
    ASSERT_TRUE(fromLibrary.ok()) << fromLibrary.error().reason.toStdString();
    EXPECT_EQ(fromLibrary->format, 1);
    EXPECT_EQ(fromLibrary->layout, file.layout);

    // The first text lacks "format", the second lacks "layout", and the third has a layout that is
    // complete except for "hidden".
    for (const char* text : {R"({"layout": {}})", R"({"format": 1})", R"({"format": 1, "layout": {"grid": {"pages": []}, "size": {"columns": 7, "rows": 5}, "aliases": {}}})"}) {
        const FileResult<LayoutBackup> backup = LayoutBackupCodec::decode(QByteArrayView(text));
        ASSERT_FALSE(backup.ok()) << text;
        EXPECT_EQ(backup.error().kind, FileError::Kind::undecodable);
    }
}
