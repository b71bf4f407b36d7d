/*
 * Writes small SQLite databases into a temporary folder, runs Legacy::read on them and compares
 * the grid, turned into text by describe, with an expected string. Where no grid may come back,
 * that string is "none". Most tests close their Database at the end of an inner block before they
 * read, so that the rows are in the main file; the write-ahead log test keeps it open on purpose.
 * The fixture sends temporary files to a second folder that must be empty after each of its tests,
 * so refused databases are checked for leftover copies as well as good ones.
 */
#include "model/Legacy.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessera;

namespace {

// The tables and columns that the import reads, with some of the others the system keeps.
const char* const kSchema = R"(
CREATE TABLE items (rowid INTEGER PRIMARY KEY ASC, uuid VARCHAR, flags INTEGER, type INTEGER, parent_id INTEGER NOT NULL, ordering INTEGER);
CREATE TABLE apps (item_id INTEGER PRIMARY KEY, title VARCHAR, bundleid VARCHAR, storeid VARCHAR, category_id INTEGER, moddate REAL, bookmark BLOB);
CREATE TABLE groups (item_id INTEGER PRIMARY KEY, category_id INTEGER, title VARCHAR);
CREATE TABLE dbinfo (key VARCHAR, value VARCHAR);
)";

// Values of items.type. Several tests write the same numbers as literals in SQL, so a change here
// must be carried over there.
constexpr int kRoot = 1;
constexpr int kFolder = 2;
constexpr int kPage = 3;
constexpr int kApp = 4;

// A small database of the system's schema, written with bound values.
class Database {
public:
    // Creates the file if it is missing and runs the schema at once. The checks are EXPECT because
    // a fatal gtest assertion returns from its function, which a constructor does not allow.
    explicit Database(const QString& path, const char* schema = kSchema) : m_path(path)
    {
        EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &m_db), SQLITE_OK);
        exec(schema);
    }
    ~Database() { close(); }

    // May be called more than once: the handle is cleared, so the destructor does nothing after an
    // explicit close. SQLite refuses to close a connection with unfinished statements, which is
    // why run finalizes each one.
    void close()
    {
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

    void exec(const char* sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }

    // Needs a schema whose items table has all six columns. Tables without flags have to be filled
    // through exec instead.
    void item(qint64 row, int type, qint64 parent, qint64 ordering, const char* uuid = nullptr)
    {
        run("INSERT INTO items (rowid, uuid, flags, type, parent_id, ordering) VALUES (?, ?, 0, ?, ?, ?)",
            {row, text(uuid), qint64(type), parent, ordering});
    }
    // An application takes two rows joined by the row id: its place in items, its identifier in
    // apps. The apps table needs a title column for this, so tests with a table or view of another
    // shape call item and insert the rest themselves.
    void app(qint64 row, qint64 parent, qint64 ordering, const char* bundle)
    {
        item(row, kApp, parent, ordering);
        run("INSERT INTO apps (item_id, title, bundleid) VALUES (?, 'title', ?)", {row, text(bundle)});
    }
    // A null title is stored as NULL and an empty one as empty text, two different inputs for the
    // fallback title.
    void folder(qint64 row, qint64 parent, qint64 ordering, const char* title)
    {
        item(row, kFolder, parent, ordering);
        run("INSERT INTO groups (item_id, title) VALUES (?, ?)", {row, text(title)});
    }
    void root(const char* value) { run("INSERT INTO dbinfo (key, value) VALUES ('launchpad_root', ?)", {text(value)}); }

    sqlite3* handle() const { return m_db; }

private:
    using Value = std::variant<std::nullptr_t, qint64, QByteArray>;

    // Keeps null apart from empty text, so that tests can store either.
    static Value text(const char* value) { return value ? Value(QByteArray(value)) : Value(nullptr); }

    // Binds the values by position, so their order must match the question marks in the statement.
    // If preparing fails, the assertion leaves this method only, and there is no statement to
    // finalize yet; the calling test goes on with the failure recorded.
    void run(const char* sql, const QList<Value>& values)
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        // SQLite counts parameters from 1, so values[0] is bound to number 1.
        for (int i = 0; i < values.size(); ++i) {
            const Value& value = values[i];
            if (const auto* number = std::get_if<qint64>(&value))
                sqlite3_bind_int64(statement, i + 1, *number);
            else if (const auto* bytes = std::get_if<QByteArray>(&value))
                sqlite3_bind_text(statement, i + 1, bytes->constData(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(statement, i + 1);
        }
        // An INSERT returns no row, so a single step must end it. EXPECT rather than ASSERT lets
        // the finalize below run after a failure too.
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(m_db);
        sqlite3_finalize(statement);
    }

    QString m_path;
    sqlite3* m_db = nullptr;
};

// Grids in a short form: pages in brackets, applications by id, folders as id"title"{members}.
QString describe(const std::optional<Grid>& grid)
{
    // Tells a missing grid from one without pages, which gives an empty string. A page without
    // tiles would show up as "[]".
    if (!grid)
        return QStringLiteral("none");
    QStringList pages;
    for (const QList<Tile>& page : grid->pages) {
        QStringList tiles;
        for (const Tile& tile : page) {
            if (!tile.isFolder()) {
                tiles.append(tile.id);
                continue;
            }
            // An imported folder has a title of its own and no automatic one. The title must be
            // set, because the next line dereferences it.
            EXPECT_FALSE(tile.automaticTitle.has_value());
            tiles.append(tile.id + u'"' + *tile.title + QStringLiteral("\"{") + tile.children.join(u' ') + u'}');
        }
        pages.append(u'[' + tiles.join(u' ') + u']');
    }
    return pages.join(u' ');
}

// Two folders are needed: the databases stay in one for the whole test, while the other has to be
// empty again at the end.
class LegacyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_temporary.isValid());
        // The import's private copies go here, so that the test sees them gone.
        m_savedTemp = qgetenv("TMPDIR");
        // Must be set before the first read, since the import's copies follow the temporary path.
        qputenv("TMPDIR", m_temporary.path().toLocal8Bit());
        // Makes sure that Qt took up the new value; otherwise TearDown would look into a folder
        // that was never used. Qt returns the canonical path, so symbolic links in the expected
        // one are resolved as well.
        ASSERT_EQ(QDir::tempPath(), QDir(m_temporary.path()).canonicalPath());
    }
    void TearDown() override
    {
        EXPECT_TRUE(QDir(m_temporary.path()).isEmpty()) << "a private copy was left behind";
        qputenv("TMPDIR", m_savedTemp);
    }

    // Only builds a name and creates nothing. With the default name, the write-ahead log beside
    // the database is "db-wal".
    QString path(const char* name = "db") const { return m_folder.filePath(QString::fromUtf8(name)); }

    // Reads with the default step budget. "Other" is the title that folders without one of their
    // own get in the expected texts.
    std::optional<Grid> read(const QString& database) const { return Legacy::read(database, QStringLiteral("Other")); }

    // The usual tree: the root, two pages, applications, and a folder with two pages of its own.
    void fillUsual(Database& db)
    {
        // There is no launchpad_root row here, so the import falls back to root 1, which is this
        // item.
        db.item(1, kRoot, 0, 0);
        db.item(2, kPage, 1, 0);
        db.item(3, kPage, 1, 1);
        // The capital letters are deliberate: the expected texts have com.apple.safari.
        db.app(10, 2, 0, "com.Apple.Safari");
        db.folder(42, 2, 1, "Work");
        // The folder's two pages become one list of members: b and c from page 43, then d from
        // page 44. Item 11 is inserted after them but has ordering 2 on page 2, so it still
        // follows the folder.
        db.item(43, kPage, 42, 0);
        db.item(44, kPage, 42, 1);
        db.app(45, 43, 0, "com.example.b");
        db.app(46, 43, 1, "com.example.c");
        db.app(47, 44, 0, "com.example.d");
        db.app(11, 2, 2, "com.example.a");
        db.app(12, 3, 0, "com.example.e");
    }

    QTemporaryDir m_folder;
    QTemporaryDir m_temporary;
    QByteArray m_savedTemp;
};

// An empty result means that the file could not be opened; a file of no bytes still has a digest
// of 32 bytes.
QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}

TEST_F(LegacyTest, ReadsPagesFoldersAndApplications)
{
    {
        Database db(path());
        fillUsual(db);
    }
    // Taken after the block above has closed the writer, so that a change in the digest can only
    // come from the read.
    const QByteArray before = digestOf(path());
    EXPECT_EQ(describe(read(path())),
        QStringLiteral("[com.apple.safari group:launchpad-42\"Work\"{com.example.b com.example.c com.example.d} com.example.a] [com.example.e]"));
    EXPECT_EQ(digestOf(path()), before) << "the system's database must only be copied";
    // Opening the original for work in place could leave a log beside it, so none may appear.
    EXPECT_FALSE(QFile::exists(path("db-wal")));
}

TEST_F(LegacyTest, Cases)
{
    // The fill function gets a database that already has the tables of kSchema and may change
    // them. The expected text is in the form that describe writes.
    struct Case {
        const char* name;
        std::function<void(Database&)> fill;
        const char* expected;
    };
    const Case cases[] = {
        {"order by ordering, then row id", [](Database& db) {
             db.item(1, kRoot, 0, 0);
             db.item(2, kPage, 1, 0);
             // Inserted as c, b, a, so that insertion order cannot give the right answer. The 40
             // has ordering 0 and leads; 20 and 30 share ordering 1, and the lower row id goes
             // first.
             db.app(30, 2, 1, "c");
             db.app(20, 2, 1, "b");
             db.app(40, 2, 0, "a");
         }, "[a b c]"},
        {"holding page and all below it", [](Database& db) {
             db.item(1, kRoot, 0, 0);
             db.item(2, kPage, 1, 0);
             // An ordinary page but for its uuid, which takes it out of the grid together with
             // application 11 below it.
             db.item(3, kPage, 1, 1, "HOLDINGPAGE_1");
             db.app(10, 2, 0, "kept");
             db.app(11, 3, 0, "held");
             db.item(12, kApp, 2, 1, "HOLDINGPAGE_APP");
         }, "[kept]"},
        {"fallback titles; a folder without identifiers goes", [](Database& db) {
             db.item(1, kRoot, 0, 0);
             db.item(2, kPage, 1, 0);
             // Empty, NULL and, with folder 8, absent titles all have to end in "Other".
             db.folder(5, 2, 0, "");
             db.app(50, 5, 0, "x");
             db.folder(6, 2, 1, nullptr);
             db.app(60, 6, 0, "y");
             // Has a title but no usable member: one identifier is empty and the other item has no
             // apps row. The whole folder is therefore dropped instead of being kept empty.
             db.folder(7, 2, 2, "Empty");
             db.app(70, 7, 0, "");
             db.item(71, kApp, 7, 1); // no apps row at all
             db.item(8, kFolder, 2, 3); // no groups row
             db.app(80, 8, 0, "z");
         }, "[group:launchpad-5\"Other\"{x} group:launchpad-6\"Other\"{y} group:launchpad-8\"Other\"{z}]"},
        {"folder with applications directly, and with pages", [](Database& db) {
             db.item(1, kRoot, 0, 0);
             db.item(2, kPage, 1, 0);
             db.folder(5, 2, 0, "Mixed");
             // Sits in the folder itself, while "paged" is one level down in the folder's page;
             // both must end up in the same flat list of members.
             db.app(51, 5, 0, "direct");
             db.item(52, kPage, 5, 1);
             db.app(53, 52, 0, "paged");
             db.folder(54, 52, 1, "Nested"); // a folder inside a folder's page is no member
         }, "[group:launchpad-5\"Mixed\"{direct paged}]"},
        {"root from dbinfo", [](Database& db) {
             // Two complete trees, under 7 and under 1. A read that ignored the dbinfo row would
             // give "[one]".
             db.item(7, kRoot, 0, 0);
             db.item(8, kPage, 7, 0);
             db.app(9, 8, 0, "seven");
             db.item(2, kPage, 1, 0);
             db.app(3, 2, 0, "one");
             db.root("7");
         }, "[seven]"},
        {"root 1 without the dbinfo row", [](Database& db) {
             // The root has no items row of its own here; page 2 is found by its parent_id alone.
             db.item(2, kPage, 1, 0);
             db.app(3, 2, 0, "one");
             // A row with another key must not be taken for the root, or the search would start at
             // 9 and find nothing.
             db.exec("INSERT INTO dbinfo VALUES ('other', '9')");
         }, "[one]"},
        {"root 1 without the dbinfo table", [](Database& db) {
             db.exec("DROP TABLE dbinfo");
             db.item(2, kPage, 1, 0);
             db.app(3, 2, 0, "one");
         }, "[one]"},
        {"pages without tiles and non-pages under the root", [](Database& db) {
             // Page 2 has no tiles and leaves no empty brackets behind. The application and the
             // folder with parent 1 are not on a page, so they are left out with all they hold.
             db.item(2, kPage, 1, 0);
             db.item(3, kPage, 1, 1);
             db.app(4, 1, 2, "on.root");
             db.folder(5, 1, 3, "On root");
             db.app(6, 5, 0, "in.root.folder");
             db.app(7, 3, 0, "page.two");
             db.item(8, 9, 3, 1); // an unknown kind
         }, "[page.two]"},
        {"no pages", [](Database& db) {
             // A tree without any page gives no grid at all, which is not the same as a grid with
             // no pages.
             db.app(4, 1, 0, "on.root");
         }, "none"},
        {"empty tables", [](Database&) {}, "none"},
        {"mixed-case identifiers are lowered", [](Database& db) {
             db.item(2, kPage, 1, 0);
             db.app(3, 2, 0, "COM.Example.MIXED");
             db.folder(4, 2, 1, "Ünïcode");
             // SQLite's own lower() changes only ASCII letters by default and would leave the Ä,
             // so the expected text needs Unicode lowering. The folder's title keeps its case.
             db.app(5, 4, 0, "ÄBC.Example");
         }, "[com.example.mixed group:launchpad-4\"Ünïcode\"{äbc.example}]"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, "1", "2" and so on, so that no rows carry over. The
        // temporary bytes live until path has made its own string of them.
        const QString file = path(QString::number(++number).toLatin1().constData());
        {
            Database db(file);
            c.fill(db);
        }
        EXPECT_EQ(describe(read(file)), QString::fromUtf8(c.expected));
    }
}

TEST_F(LegacyTest, BrokenDatabases)
{
    // Each schema lacks, or replaces by a view, something that the import reads. The answer has to
    // be "none", not a grid made from whatever is left.
    const struct {
        const char* name;
        const char* schema;
    } schemas[] = {
        {"no items table", "CREATE TABLE apps (item_id INTEGER, bundleid VARCHAR); CREATE TABLE groups (item_id INTEGER, title VARCHAR);"},
        {"no groups table", "CREATE TABLE items (rowid INTEGER PRIMARY KEY, uuid, type, parent_id, ordering); CREATE TABLE apps (item_id, bundleid);"},
        {"no apps table", "CREATE TABLE items (rowid INTEGER PRIMARY KEY, uuid, type, parent_id, ordering); CREATE TABLE groups (item_id, title);"},
        {"a column missing", "CREATE TABLE items (rowid INTEGER PRIMARY KEY, type, parent_id, ordering); CREATE TABLE apps (item_id, bundleid); CREATE TABLE groups (item_id, title);"},
        {"items a view", "CREATE TABLE t (a); CREATE VIEW items AS SELECT a AS uuid, a AS type, a AS parent_id, a AS ordering FROM t; CREATE TABLE apps (item_id, bundleid); CREATE TABLE groups (item_id, title);"},
        {"no tables", ""},
        {"a view that would load code", "CREATE TABLE items (rowid INTEGER PRIMARY KEY, uuid, type, parent_id, ordering); CREATE VIEW apps AS SELECT load_extension('/tmp/x') AS item_id, 'b' AS bundleid; CREATE TABLE groups (item_id, title); INSERT INTO items VALUES (2, NULL, 3, 1, 0);"},
    };
    int number = 0;
    for (const auto& schema : schemas) {
        SCOPED_TRACE(schema.name);
        const QString file = path((QByteArray("broken") + QByteArray::number(++number)).constData());
        { Database db(file, schema.schema); }
        EXPECT_EQ(describe(read(file)), QStringLiteral("none"));
    }

    // Files that are no SQLite database, or not a whole one.
    QFile text(path("text"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The start looks like SQLite's signature, but that has a zero byte after the 3 where this
    // text has a space.
    text.write("SQLite format 3 is what this file is not.\n");
    text.close();
    EXPECT_EQ(describe(read(text.fileName())), QStringLiteral("none"));

    {
        Database db(path("whole"));
        fillUsual(db);
    }
    QFile whole(path("whole"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(path("cut"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Keeps the header and ends off a page boundary, so the file is shorter than its header says.
    // Of 20480 bytes, for example, 10340 remain.
    cut.write(bytes.left(bytes.size() / 2 + 100));
    cut.close();
    EXPECT_EQ(describe(read(cut.fileName())), QStringLiteral("none"));
    QByteArray scrambled = bytes;
    // Starts behind SQLite's 100-byte header, so the file still looks like a database and the
    // damage lies in its pages. XOR with a value other than zero is certain to change each byte it
    // touches.
    for (qsizetype i = 100; i < scrambled.size(); i += 7)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    QFile garbled(path("garbled"));
    ASSERT_TRUE(garbled.open(QIODevice::WriteOnly));
    garbled.write(scrambled);
    garbled.close();
    EXPECT_EQ(describe(read(garbled.fileName())), QStringLiteral("none"));
}

TEST_F(LegacyTest, SizeLimits)
{
    // SQLite itself takes a file of no bytes for an empty database and reports no error on opening
    // it.
    QFile empty(path("empty"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(describe(read(empty.fileName())), QStringLiteral("none"));

    QFile large(path("large"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(Legacy::kMaximumSize + 1)); // sparse, never read
    large.close();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(describe(read(large.fileName())), QStringLiteral("none"));
    EXPECT_LT(timer.elapsed(), 2000) << "an oversized database must be refused before it is copied";

    EXPECT_EQ(describe(read(path("missing"))), QStringLiteral("none"));
}

TEST_F(LegacyTest, OnlyRegularFiles)
{
    {
        Database db(path());
        fillUsual(db);
    }
    // The target is a good database, so only the link itself can be the reason for the refusal.
    ASSERT_EQ(::symlink(QFile::encodeName(path()).constData(), QFile::encodeName(path("link")).constData()), 0);
    EXPECT_EQ(describe(read(path("link"))), QStringLiteral("none"));
    EXPECT_EQ(describe(read(m_folder.path())), QStringLiteral("none"));
    // A plain open for reading waits on a FIFO until a writer comes, and there is none here. An
    // import that opened before it checked the kind of file would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    EXPECT_EQ(describe(read(path("fifo"))), QStringLiteral("none"));

    // A log beside the database that is not a regular file stops the import.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("db-wal")));
    EXPECT_EQ(describe(read(path())), QStringLiteral("none"));
    ASSERT_TRUE(QDir(m_folder.path()).rmdir(QStringLiteral("db-wal")));
    // Both kinds of wrong log stand beside the same good database, one after the other.
    ASSERT_EQ(::symlink("/etc/passwd", QFile::encodeName(path("db-wal")).constData()), 0);
    EXPECT_EQ(describe(read(path())), QStringLiteral("none"));
    ASSERT_TRUE(QFile::remove(path("db-wal")));
    // With the log gone the same database is read again, which shows that the refusals above were
    // due to the log alone.
    EXPECT_NE(describe(read(path())), QStringLiteral("none"));
}

TEST_F(LegacyTest, ReadsTheWriteAheadLog)
{
    Database db(path());
    // Without automatic checkpoints, SQLite does not move rows from the log into the main file
    // while the writer works. Closing the last connection would do so, hence the open writer
    // during the read.
    db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    fillUsual(db);
    db.app(13, 3, 1, "com.example.late");
    // The writer stays open, so the latest rows are in the log only.
    ASSERT_TRUE(QFile::exists(path("db-wal")));
    // An import that copied only the main file would miss the rows, com.example.late among them.
    EXPECT_EQ(describe(read(path())),
        QStringLiteral("[com.apple.safari group:launchpad-42\"Work\"{com.example.b com.example.c com.example.d} com.example.a] [com.example.e com.example.late]"));
    db.close();
}

TEST_F(LegacyTest, LoopsAndRepeatsEndQuickly)
{
    {
        // The rowid column is declared without PRIMARY KEY, so it is an ordinary column that may
        // hold the same number twice. The usual schema could not store these loops and repeats.
        Database db(path(), R"(
CREATE TABLE items (rowid INTEGER, uuid VARCHAR, type INTEGER, parent_id INTEGER, ordering INTEGER);
CREATE TABLE apps (item_id INTEGER, bundleid VARCHAR);
CREATE TABLE groups (item_id INTEGER, title VARCHAR);
CREATE TABLE dbinfo (key VARCHAR, value VARCHAR);
)");
        db.exec(R"(
INSERT INTO items VALUES (1, NULL, 3, 1, 0);      -- the root claims to be a page of itself
INSERT INTO items VALUES (5, NULL, 3, 1, 1);      -- a page ...
INSERT INTO items VALUES (5, NULL, 3, 1, 2);      -- ... whose row id repeats
INSERT INTO items VALUES (6, NULL, 4, 5, 0);
INSERT INTO apps VALUES (6, 'com.example.one');
INSERT INTO items VALUES (7, NULL, 2, 8, 1);      -- a folder inside its own page
INSERT INTO items VALUES (8, NULL, 3, 7, 0);
INSERT INTO items VALUES (9, NULL, 4, 8, 0);
INSERT INTO apps VALUES (9, 'com.example.two');
INSERT INTO items VALUES (10, NULL, 2, 5, 1);     -- a folder that holds itself
INSERT INTO items VALUES (10, NULL, 2, 10, 0);
INSERT INTO items VALUES (11, NULL, 4, 10, 1);
INSERT INTO apps VALUES (11, 'com.example.three');
INSERT INTO groups VALUES (10, 'Self');
)");
        // Many pages that all share one row id, and many applications below it.
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) "
                "INSERT INTO items SELECT 20, NULL, 3, 1, 10 + x FROM n");
        // If each of the 5,000 pages numbered 20 were walked, each would bring all 5,000
        // applications: 25 million tiles instead of 5,000.
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) "
                "INSERT INTO items SELECT 100000 + x, NULL, 4, 20, x FROM n");
        // All of them share one identifier, and the test still expects 5,000 tiles: the import
        // walks an item once but does not merge equal applications.
        db.exec("INSERT INTO apps SELECT rowid, 'com.example.many' FROM items WHERE rowid > 100000");
    }
    QElapsedTimer timer;
    timer.start();
    const std::optional<Grid> grid = read(path());
    EXPECT_LT(timer.elapsed(), 10'000);
    ASSERT_TRUE(grid.has_value());
    // Each item is walked once: page 5 with its application and the self-holding folder, then
    // page 20 once with its 5,000 applications.
    ASSERT_EQ(grid->pages.size(), 2);
    // Folder 7 and its page 8 have only each other as parents, so no path from the root leads to
    // them and com.example.two is absent. Item 1, the root as its own page, adds no page either.
    EXPECT_EQ(describe(Grid{{grid->pages[0]}}), QStringLiteral("[com.example.one group:launchpad-10\"Self\"{com.example.three}]"));
    EXPECT_EQ(grid->pages[1].size(), 5000);
}

TEST_F(LegacyTest, RowLimit)
{
    {
        Database db(path());
        // A single transaction spares a commit for each statement.
        db.exec("BEGIN");
        db.item(2, kPage, 1, 0);
        // Writes applications with row ids 11 to 30010, and with the same order by ordering, so
        // that it is known which ones a cut at the limit keeps.
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000) "
                "INSERT INTO items SELECT 10 + x, NULL, 0, 4, 2, x FROM n");
        db.exec("INSERT INTO apps (item_id, bundleid) SELECT rowid, 'com.example.app' || rowid FROM items WHERE type = 4");
        db.exec("COMMIT");
    }
    const std::optional<Grid> grid = read(path());
    ASSERT_TRUE(grid.has_value());
    ASSERT_EQ(grid->pages.size(), 1);
    // The page's own row counts against the 25,000.
    EXPECT_EQ(grid->pages[0].size(), Legacy::kRowLimit - 1);
    // Too many rows shorten the grid instead of refusing it. The page and 24,999 applications make
    // 25,000 rows, so the last one has x = 24,999, row id 25,009 and the identifier
    // com.example.app25009.
    EXPECT_EQ(grid->pages[0].last().id, QStringLiteral("com.example.app%1").arg(10 + Legacy::kRowLimit - 1));
}

// A crafted schema cannot hold the import up: a view without end is stopped.
TEST_F(LegacyTest, EndlessViewIsStopped)
{
    {
        Database db(path(), R"(
CREATE TABLE items (rowid INTEGER PRIMARY KEY, uuid VARCHAR, flags INTEGER, type INTEGER, parent_id INTEGER, ordering INTEGER);
CREATE VIEW apps AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT x AS item_id, 'b' AS bundleid FROM n;
CREATE TABLE groups (item_id INTEGER, title VARCHAR);
)");
        db.item(2, kPage, 1, 0);
        // An application on the page that the view would match at x = 3. Finding it does not end
        // the scan, so the read has to be cut off, and then gives no grid instead of a partial
        // one.
        db.exec("INSERT INTO items VALUES (3, NULL, 0, 4, 2, 0)");
    }
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(describe(read(path())), QStringLiteral("none"));
    EXPECT_LT(timer.elapsed(), 30'000);
}

// A value one step of a view can make is bounded, and rows with texts longer than any launcher's
// are left out before they are sorted: 200 rows of 2 MB each took minutes and gigabytes.
TEST_F(LegacyTest, LongValuesAreRefusedOrLeftOut)
{
    {
        Database db(path());
        fillUsual(db);
        // 2,012 bytes, too long for an identifier to be kept.
        const QByteArray longBundle = "com.example." + QByteArray(2000, 'x');
        db.app(13, 3, 1, longBundle.constData());
        // A title that is too long takes the folder and its member com.example.f with it; it is
        // not replaced by "Other". The expected text is therefore that of the usual tree alone.
        db.folder(14, 3, 2, QByteArray(2000, 't').constData());
        db.app(15, 14, 0, "com.example.f");
    }
    EXPECT_EQ(describe(read(path())),
        QStringLiteral("[com.apple.safari group:launchpad-42\"Work\"{com.example.b com.example.c com.example.d} com.example.a] [com.example.e]"));

    {
        // The view makes a text of two million characters for each row of items, about 400 MB for
        // the 201 rows. Here the whole database is refused, where the long stored values above
        // only cost their own rows.
        Database db(path("huge"), R"(
CREATE TABLE items (rowid INTEGER PRIMARY KEY, uuid VARCHAR, flags INTEGER, type INTEGER, parent_id INTEGER, ordering INTEGER);
CREATE VIEW apps AS SELECT rowid AS item_id, printf('%.*c', 2000000, 'x') AS bundleid FROM items;
CREATE TABLE groups (item_id INTEGER, title VARCHAR);
)");
        db.item(2, kPage, 1, 0);
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200) "
                "INSERT INTO items SELECT 10 + x, NULL, 0, 4, 2, x FROM n");
    }
    EXPECT_EQ(describe(read(path("huge"))), QStringLiteral("none"));
}

// Nothing of the schema's own runs when the import reads: no view, and no function but the
// statements' own, also where a column is computed. Each of these would import "com.example.a".
TEST_F(LegacyTest, NoSqlOfTheDatabaseRuns)
{
    const struct Case {
        const char* apps;
        const char* insert;
    } cases[] = {
        {"CREATE TABLE t (item_id INTEGER, bundleid VARCHAR); CREATE VIEW apps AS SELECT item_id, bundleid FROM t;",
         "INSERT INTO t VALUES (3, 'com.example.a')"},
        {"CREATE TABLE apps (item_id INTEGER, id VARCHAR, bundleid AS (printf('%s', id)));", "INSERT INTO apps (item_id, id) VALUES (3, 'com.example.a')"},
        {"CREATE TABLE apps (item_id INTEGER, id VARCHAR, bundleid AS (lower(id)));", "INSERT INTO apps (item_id, id) VALUES (3, 'com.example.a')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apps);
        // The case's index in the array, "0" to "2", serves as the file name.
        const QString database = path(std::to_string(&c - cases).c_str());
        {
            Database db(database, "CREATE TABLE items (rowid INTEGER PRIMARY KEY, uuid VARCHAR, flags INTEGER, type INTEGER, parent_id INTEGER, ordering INTEGER);"
                                  "CREATE TABLE groups (item_id INTEGER, title VARCHAR);");
            db.exec(c.apps);
            db.item(2, kPage, 1, 0);
            // Only the items row: app would also insert into apps, which is a view or has no title
            // column in these cases.
            db.item(3, kApp, 2, 0);
            db.exec(c.insert);
        }
        EXPECT_EQ(describe(read(database)), QStringLiteral("none"));
    }
}

// The budget is the caller's: a small one stops even a good database, and a larger one reads it.
TEST_F(LegacyTest, StepBudget)
{
    {
        Database db(path());
        fillUsual(db);
        // Adds 500 applications to the second page, behind com.example.e, so that reading takes
        // well over the small budget of 1,000 below.
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 500) "
                "INSERT INTO items SELECT 1000 + x, NULL, 0, 4, 3, x FROM n");
        db.exec("INSERT INTO apps (item_id, bundleid) SELECT rowid, 'com.example.app' || rowid FROM items WHERE rowid > 1000");
    }
    EXPECT_EQ(describe(Legacy::read(path(), QStringLiteral("Other"), 1000)), QStringLiteral("none"));
    const std::optional<Grid> grid = Legacy::read(path(), QStringLiteral("Other"), 1'000'000);
    ASSERT_TRUE(grid.has_value());
    // The 500 added applications and com.example.e. For a missing page, value returns an empty
    // list, so the check fails without a crash.
    EXPECT_EQ(grid->pages.value(1).size(), 501);
    // The default budget must be enough for this database and give the same grid.
    EXPECT_EQ(describe(grid), describe(read(path())));
}

// Needs no fixture, because only the path is looked up and nothing is copied.
TEST(Legacy, DatabaseLocation)
{
    EXPECT_FALSE(Legacy::database().has_value()); // there is no such folder on Linux
    EXPECT_FALSE(Legacy::database(QString()).has_value());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_FALSE(Legacy::database(folder.path()).has_value());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("com.apple.dock.launchpad/db")));
    const QString file = folder.filePath(QStringLiteral("com.apple.dock.launchpad/db/db"));
    QFile database(file);
    ASSERT_TRUE(database.open(QIODevice::WriteOnly));
    // The file stays empty: the lookup asks for a readable file at this place, not for a valid
    // database.
    database.close();
    EXPECT_EQ(Legacy::database(folder.path()), file);
    // A slash at the end of the folder must not end up doubled in the result.
    EXPECT_EQ(Legacy::database(folder.path() + u'/'), file);
    if (::geteuid() != 0) { // root reads everything
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);
        EXPECT_FALSE(Legacy::database(folder.path()).has_value());
    }
}
