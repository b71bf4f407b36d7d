/*
 * Checks which backups validated() accepts, with a table of small changes to a default backup.
 * Each row either expects the layout back unchanged or names the start of the reason for a failure
 * of kind corrupt. Many rows come in pairs, one exactly at a limit and one just past it; others
 * fix which odd layouts are let through.
 */
#include "model/LayoutBackup.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace tessera;

namespace {

// Numbers the identifiers from 0, so they are all different. The rows for hidden applications rely
// on this: they turn the list into a set, where repeats would vanish and 25001 entries would no
// longer exceed the limit.
QList<QString> ids(const QString& prefix, qsizetype count)
{
    QList<QString> list;
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

// The identifier is derived from the title, so folder "F" becomes "group:F", the text that the
// failure for a folder without members quotes. The title is set even when it is empty, which keeps
// the tile a folder.
Tile folder(const QString& title, QList<QString> children)
{
    return Tile{QStringLiteral("group:") + title, title, std::nullopt, std::move(children)};
}

struct ValidationCase {
    std::string name;
    // Gets a newly built backup each time, so a row sets only what it is about and cannot
    // influence the next one.
    std::function<void(LayoutBackup&)> change;
    // The start of the failure's reason; none when the layout passes.
    std::optional<QString> failure;
};

std::vector<ValidationCase> validationCases()
{
    // One visible character made of two code points, or four UTF-16 units. With the 79 letters
    // below it makes 80 characters but 83 units, so a limit that counted units would wrongly
    // refuse it.
    const QString flag = QStringLiteral("🇸🇪");
    const QString a79 = QString(79, u'a');
    return {
        {"the default layout", [](LayoutBackup&) {}, std::nullopt},
        {"format 2", [](LayoutBackup& b) { b.format = 2; }, QStringLiteral("format: 2 is not 1")},
        {"format 0", [](LayoutBackup& b) { b.format = 0; }, QStringLiteral("format:")},
        {"columns 4 and rows 3", [](LayoutBackup& b) { b.layout.size = {4, 3}; }, std::nullopt},
        {"columns 11 and rows 8", [](LayoutBackup& b) { b.layout.size = {11, 8}; }, std::nullopt},
        {"columns 3", [](LayoutBackup& b) { b.layout.size.columns = 3; }, QStringLiteral("layout.size.columns: 3 is outside 4 to 11")},
        {"columns 12", [](LayoutBackup& b) { b.layout.size.columns = 12; }, QStringLiteral("layout.size.columns:")},
        {"columns 20", [](LayoutBackup& b) { b.layout.size.columns = 20; }, QStringLiteral("layout.size.columns:")},
        {"rows 2", [](LayoutBackup& b) { b.layout.size.rows = 2; }, QStringLiteral("layout.size.rows: 2 is outside 3 to 8")},
        {"rows 9", [](LayoutBackup& b) { b.layout.size.rows = 9; }, QStringLiteral("layout.size.rows:")},
        {"5000 empty pages", [](LayoutBackup& b) { b.layout.grid.pages.resize(5000); }, std::nullopt},
        {"5001 pages", [](LayoutBackup& b) { b.layout.grid.pages.resize(5001); }, QStringLiteral("layout.grid.pages: 5001 pages")},
        {"25000 applications with folder members", [](LayoutBackup& b) {
             // 24999 members and one tile beside the folder make exactly 25000; the folder itself
             // does not count as an application.
             b.layout.grid.pages = {{folder(QStringLiteral("F"), ids(QStringLiteral("f"), 24999)), Tile::app(QStringLiteral("a"))}};
         }, std::nullopt},
        {"25001 applications counting folder members", [](LayoutBackup& b) {
             // One more than the row above, split over two pages, so the count has to run across
             // the whole grid.
             b.layout.grid.pages = {{folder(QStringLiteral("F"), ids(QStringLiteral("f"), 24999))}, {Tile::app(QStringLiteral("a")), Tile::app(QStringLiteral("b"))}};
         }, QStringLiteral("layout.grid: 25001 applications")},
        {"25000 hidden", [](LayoutBackup& b) {
             const QList<QString> list = ids(QStringLiteral("h"), 25000);
             b.layout.hidden = QSet<QString>(list.cbegin(), list.cend());
         }, std::nullopt},
        {"25001 hidden", [](LayoutBackup& b) {
             const QList<QString> list = ids(QStringLiteral("h"), 25001);
             b.layout.hidden = QSet<QString>(list.cbegin(), list.cend());
         }, QStringLiteral("layout.hidden: 25001")},
        {"an alias of 80 characters with a flag", [=](LayoutBackup& b) { b.layout.aliases.insert(QStringLiteral("a"), a79 + flag); }, std::nullopt},
        {"an alias of 80 combined characters", [](LayoutBackup& b) {
             // Each letter is followed by a combining accent: 160 UTF-16 units that count as 80
             // characters.
             b.layout.aliases.insert(QStringLiteral("a"), QString(QStringLiteral("e\u0301")).repeated(80));
         }, std::nullopt},
        {"an alias of 81 characters", [=](LayoutBackup& b) { b.layout.aliases.insert(QStringLiteral("a"), a79 + flag + flag); },
         QStringLiteral("layout.aliases[\"a\"]: more than 80")},
        {"an empty alias", [](LayoutBackup& b) { b.layout.aliases.insert(QStringLiteral("a"), QString()); }, QStringLiteral("layout.aliases[\"a\"]: empty")},
        {"an alias of an empty identifier", [](LayoutBackup& b) { b.layout.aliases.insert(QString(), QStringLiteral("x")); },
         QStringLiteral("layout.aliases: an empty application identifier")},
        {"an alias with a long identifier", [](LayoutBackup& b) { b.layout.aliases.insert(QString(500, u'k'), QStringLiteral("x")); }, std::nullopt},
        {"a folder of one", [](LayoutBackup& b) { b.layout.grid.pages = {{folder(QStringLiteral("F"), {QStringLiteral("a")})}}; }, std::nullopt},
        {"a folder of none", [](LayoutBackup& b) { b.layout.grid.pages = {{Tile::app(QStringLiteral("a"))}, {folder(QStringLiteral("F"), {})}}; },
         QStringLiteral("layout.grid: the folder \"group:F\" has no members")},
        {"a folder title of 80 characters", [=](LayoutBackup& b) { b.layout.grid.pages = {{folder(a79 + flag, {QStringLiteral("a")})}}; }, std::nullopt},
        {"a folder title of 81 characters", [=](LayoutBackup& b) { b.layout.grid.pages = {{folder(a79 + flag + u'b', {QStringLiteral("a")})}}; },
         QStringLiteral("layout.grid: the title of the folder")},
        {"an empty folder title", [](LayoutBackup& b) { b.layout.grid.pages = {{folder(QString(), {QStringLiteral("a")})}}; }, std::nullopt},
        {"an application tile with children", [](LayoutBackup& b) {
             // The tile has no title and is therefore an application; the children it carries are
             // no reason to refuse the backup.
             b.layout.grid.pages = {{Tile{QStringLiteral("a"), std::nullopt, std::nullopt, {QStringLiteral("b"), QStringLiteral("c")}}}};
         }, std::nullopt},
        {"an empty page, an over-full page, duplicates and a foreign folder id", [](LayoutBackup& b) {
             // The same "a" stands on the page 50 times, is the identifier of a folder, a member
             // of that folder and hidden as well. Validation checks limits, not consistency; the
             // random layout test shows reconcile turning grids of this sort into regular ones.
             b.layout.grid.pages = {{}, QList<Tile>(50, Tile::app(QStringLiteral("a"))), {Tile{QStringLiteral("a"), QStringLiteral("T"), std::nullopt, {QStringLiteral("a")}}}};
             b.layout.hidden = {QStringLiteral("a")};
         }, std::nullopt},
    };
}

}

TEST(LayoutBackup, ValidatesTheStoredLayoutLimits)
{
    for (const ValidationCase& row : validationCases()) {
        // Adds the row's name to each failure reported below, as the rows share the same lines.
        SCOPED_TRACE(row.name);
        LayoutBackup backup;
        row.change(backup);
        const FileResult<ArrangementState> layout = backup.validated();
        if (row.failure) {
            // An assertion, since there is no error to look at when the layout passed. It ends the
            // whole test, so the rows after the first one with the wrong outcome do not run.
            ASSERT_FALSE(layout.ok());
            EXPECT_EQ(layout.error().kind, FileError::Kind::corrupt);
            // Only the start is compared, which leaves the rest of the wording free to change; the
            // full reason is printed on a mismatch.
            EXPECT_TRUE(layout.error().reason.startsWith(*row.failure)) << layout.error().reason.toStdString();
        } else {
            ASSERT_TRUE(layout.ok()) << layout.error().reason.toStdString();
            // Accepting must not repair anything on the way: the layout comes back equal to the
            // one in the backup.
            EXPECT_EQ(*layout, backup.layout);
        }
    }
}
