#include "library/MandarinTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tessera;

namespace {

// The table from the rules, read once: ICU takes a while to compile them.
const MandarinTable& rulesTable()
{
    static const std::optional<MandarinTable> table = MandarinTable::fromRules();
    return *table;
}

QString copyPath(const QTemporaryDir& folder)
{
    return folder.path() + QStringLiteral("/") + QLatin1String(MandarinTable::kFileName);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The rules' table with one reading changed, so that a load that returns it read the copy.
MandarinTable planted()
{
    MandarinTable table = rulesTable();
    table.readings[table.block[U'微' - MandarinTable::kBlockStart] - 1] = QStringLiteral("planted");
    return table;
}

}

TEST(MandarinTable, ReadsTheRulesAndSurvivesItsStoredForm)
{
    ASSERT_TRUE(MandarinTable::fromRules());
    const MandarinTable& table = rulesTable();
    const std::optional<quint16> wei = table.reading(U'微');
    ASSERT_TRUE(wei);
    EXPECT_EQ(table.readings[*wei], QStringLiteral("wēi"));
    EXPECT_FALSE(table.reading(U'a'));
    // Ideographs beyond the block have readings too.
    EXPECT_FALSE(table.beyond.empty());
    EXPECT_EQ(MandarinTable::decode(table.encode()), table);
}

// Every stored form that is damaged, cut short, of another ICU or inconsistent is refused.
TEST(MandarinTable, RefusesBadStoredForms)
{
    const QByteArray good = rulesTable().encode();
    const auto changed = [](const std::function<void(MandarinTable&)>& change) {
        MandarinTable table = rulesTable();
        change(table);
        return table.encode();
    };
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 1);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"cut short", good.left(good.size() - 1)},
        {"longer", good + 'x'},
        {"one bit changed", flipped},
        {"another ICU", rulesTable().encode("icu 1.0 unicode 1.0 data 1.0")},
        {"no readings", changed([](MandarinTable& t) { t.readings.clear(); })},
        {"empty reading", changed([](MandarinTable& t) { t.readings[0].clear(); })},
        {"overlong reading", changed([](MandarinTable& t) { t.readings[0] = QString(65, u'a'); })},
        {"short block", changed([](MandarinTable& t) { t.block.pop_back(); })},
        {"slot past the readings", changed([](MandarinTable& t) { t.block[0] = quint16(t.readings.size() + 1); })},
        {"beyond out of order", changed([](MandarinTable& t) { std::swap(t.beyond[0], t.beyond[1]); })},
        {"beyond inside the block", changed([](MandarinTable& t) { t.beyond[0].character = U'微'; })},
        {"beyond without a reading", changed([](MandarinTable& t) { t.beyond.back().slot = 0; })},
        {"marked twice", changed([](MandarinTable& t) { t.marked.push_back(t.marked.back()); })},
        {"marked past Unicode", changed([](MandarinTable& t) { t.marked.push_back(0x110000); })},
    };
    EXPECT_TRUE(MandarinTable::decode(good));
    for (const auto& row : cases)
        EXPECT_FALSE(MandarinTable::decode(row.bytes)) << row.name;
}

// A load stores the table for the next one, which then reads the copy, not the rules.
TEST(MandarinTable, LoadStoresAndReadsTheCopy)
{
    const QTemporaryDir cache;
    const QString folder = cache.path() + QStringLiteral("/com.brenvale.tessera");
    EXPECT_EQ(MandarinTable::load(folder), rulesTable());
    const QString path = folder + QStringLiteral("/") + QLatin1String(MandarinTable::kFileName);
    EXPECT_EQ(MandarinTable::decode(readAll(path)), rulesTable());
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    ASSERT_TRUE(writeAll(path, planted().encode()));
    EXPECT_EQ(MandarinTable::load(folder), planted());
}

// A copy that cannot be used is read from the rules and replaced: another ICU's, a damaged one,
// and a link, which is replaced without writing where it points.
TEST(MandarinTable, LoadReplacesUnusableCopies)
{
    const QTemporaryDir cache;
    const QString path = copyPath(cache);
    const QString elsewhere = cache.path() + QStringLiteral("/elsewhere");
    const QByteArray plantedBytes = planted().encode();
    const struct {
        const char* name;
        std::function<bool()> make;
    } cases[] = {
        {"another ICU", [&] { return writeAll(path, planted().encode("icu 1.0 unicode 1.0 data 1.0")); }},
        {"damaged", [&] { return writeAll(path, plantedBytes.left(plantedBytes.size() / 2)); }},
        {"link", [&] { return writeAll(elsewhere, plantedBytes) && QFile::link(elsewhere, path); }},
        {"folder", [&] { return QDir().mkdir(path); }},
    };
    for (const auto& row : cases) {
        QFile::remove(path);
        QFile::remove(elsewhere);
        ASSERT_TRUE(row.make()) << row.name;
        EXPECT_EQ(MandarinTable::load(cache.path()), rulesTable()) << row.name;
        if (QFileInfo(path).isDir()) {
            // Not a file to replace: the next start reads the rules again.
            QDir(path).removeRecursively();
            continue;
        }
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << row.name;
        EXPECT_EQ(MandarinTable::decode(readAll(path)), rulesTable()) << row.name;
        if (QFileInfo::exists(elsewhere)) {
            EXPECT_EQ(readAll(elsewhere), plantedBytes) << row.name;
        }
    }
}
