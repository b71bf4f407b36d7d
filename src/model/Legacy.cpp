#include "model/Legacy.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLibrary>
#include <QSet>
#include <QUuid>

#include <sqlite3ext.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace {

constexpr int kFolder = 2;
constexpr int kPage = 3;
constexpr int kApplication = 4;
constexpr qint64 kDefaultRoot = 1;

// Whatever the tables hold, the rows that are sorted carry numbers and short texts only: rows
// whose identifier or title is longer than any launcher's are left out before the sort.
const char* const kItemsQuery =
    "SELECT CAST(i.rowid AS INTEGER) AS id, CAST(i.parent_id AS INTEGER) AS parent, CAST(i.type AS INTEGER),\n"
    "  a.bundleid, g.title\n"
    "FROM items AS i\n"
    "LEFT JOIN apps AS a ON a.item_id=i.rowid\n"
    "LEFT JOIN groups AS g ON g.item_id=i.rowid\n"
    "WHERE i.type IN (2,3,4) AND COALESCE(i.uuid,'') NOT LIKE 'HOLDINGPAGE%'\n"
    "  AND COALESCE(length(a.bundleid),0) <= 1000 AND COALESCE(length(g.title),0) <= 1000\n"
    "ORDER BY parent, CAST(i.ordering AS INTEGER), id\n"
    "LIMIT 25000";
const char* const kRootQuery = "SELECT CAST(value AS INTEGER) FROM dbinfo WHERE key='launchpad_root'";

// The step budget is counted down once every this many virtual-machine steps.
constexpr int kStepsPerCheck = 1000;
// No text, blob or row of the database may be longer: one step of a crafted view can otherwise
// make a string of a gigabyte. The system's own rows are a few kilobytes at most.
constexpr int kLongestValue = 65'536;

// One row of the items query.
struct Node {
    qint64 key = 0;
    int kind = 0;
    QString bundle; // lower case; empty when the row has none
    QString title;  // empty when the row has none
};

// The private folder and everything in it go away on every way out.
class PrivateFolder {
public:
    PrivateFolder()
    {
        const QString path = QDir::tempPath() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            m_path = path;
    }
    ~PrivateFolder()
    {
        if (!m_path.isEmpty())
            QDir(m_path).removeRecursively();
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};

using Descriptor = FileDescriptor;

// The size of a regular file that is not a symbolic link; nothing otherwise.
std::optional<qint64> regularFileSize(const QString& path)
{
    struct stat facts {};
    if (::lstat(QFile::encodeName(path).constData(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    return static_cast<qint64>(facts.st_size);
}

bool exists(const QString& path)
{
    struct stat facts {};
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0;
}

// Copies a regular file of at most `limit` bytes to a new file; links, devices and pipes are
// refused, and so is a file that grows past the limit while it is read.
bool copyRegularFile(const QString& source, const QString& target, qint64 limit)
{
    const auto in = RegularFile::open(source, RegularFile::Links::refuse);
    if (!std::holds_alternative<FileDescriptor>(in))
        return false;
    Descriptor out(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    bool written = true;
    const auto failure = RegularFile::readPieces(std::get<FileDescriptor>(in).get(), limit, [&](QByteArrayView piece) {
        for (qsizetype done = 0; done < piece.size();) {
            const ssize_t put = ::write(out.get(), piece.data() + done, static_cast<size_t>(piece.size() - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return written = false;
            done += put;
        }
        return true;
    });
    return !failure && written && out.close();
}

// SQLite, loaded on the first read of a legacy database rather than with the program, whose every
// start would pay for it while only a first start beside the old launcher's database reads one.
// sqlite3ext.h turns each sqlite3_ call below into a call through `sqlite3_api`, this table; none
// when the library or one of its functions is missing.
const sqlite3_api_routines* sqliteFunctions()
{
    static const std::optional<sqlite3_api_routines> loaded = []() -> std::optional<sqlite3_api_routines> {
        QLibrary library(QStringLiteral("sqlite3"), 0);
        sqlite3_api_routines table{};
        bool complete = true;
        const auto resolve = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            complete = complete && function;
        };
        resolve(table.open_v2, "sqlite3_open_v2");
        resolve(table.close, "sqlite3_close");
        resolve(table.db_config, "sqlite3_db_config");
        resolve(table.set_authorizer, "sqlite3_set_authorizer");
        resolve(table.limit, "sqlite3_limit");
        resolve(table.progress_handler, "sqlite3_progress_handler");
        resolve(table.prepare_v2, "sqlite3_prepare_v2");
        resolve(table.step, "sqlite3_step");
        resolve(table.finalize, "sqlite3_finalize");
        resolve(table.column_int, "sqlite3_column_int");
        resolve(table.column_int64, "sqlite3_column_int64");
        resolve(table.column_text, "sqlite3_column_text");
        resolve(table.column_bytes, "sqlite3_column_bytes");
        resolve(table.stricmp, "sqlite3_stricmp");
        if (!complete)
            return std::nullopt;
        return table;
    }();
    return loaded ? &*loaded : nullptr;
}

#define sqlite3_api (sqliteFunctions())

struct CloseDatabase {
    void operator()(sqlite3* database) const { sqlite3_close(database); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

int stopWhenSpent(void* budget)
{
    qint64& left = *static_cast<qint64*>(budget);
    return --left < 0 ? 1 : 0;
}

// Our statements read tables and call these functions only. A crafted schema could put its own
// SQL behind a name they read (a view, a generated column), and one call of some functions
// (printf with a wide field) runs for seconds within a single step the budget counts; so no view
// runs, and no other function is called.
int authorize(void*, int action, const char*, const char* function, const char*, const char* view)
{
    if (view)
        return SQLITE_DENY;
    if (action != SQLITE_FUNCTION)
        return SQLITE_OK;
    for (const char* allowed : {"coalesce", "length", "like"}) {
        if (sqlite3_stricmp(function, allowed) == 0)
            return SQLITE_OK;
    }
    return SQLITE_DENY;
}

// Opens the copy read-only, with SQLite's defenses against a crafted schema turned on.
DatabaseHandle openCopy(const QString& path, qint64& budget)
{
    if (!sqlite3_api)
        return nullptr;
    sqlite3* opened = nullptr;
    const int status = sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    DatabaseHandle database(opened);
    if (status != SQLITE_OK || !database)
        return nullptr;
    if (sqlite3_db_config(database.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) != SQLITE_OK
        || sqlite3_db_config(database.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) != SQLITE_OK)
        return nullptr;
    if (sqlite3_set_authorizer(database.get(), authorize, nullptr) != SQLITE_OK)
        return nullptr;
    sqlite3_limit(database.get(), SQLITE_LIMIT_LENGTH, kLongestValue);
    sqlite3_progress_handler(database.get(), kStepsPerCheck, stopWhenSpent, &budget);
    return database;
}

StatementHandle prepare(sqlite3* database, const char* text)
{
    sqlite3_stmt* prepared = nullptr;
    const int status = sqlite3_prepare_v2(database, text, -1, &prepared, nullptr);
    StatementHandle statement(prepared);
    if (status != SQLITE_OK)
        return nullptr;
    return statement;
}

QString textColumn(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// Whether a table the statements read has a column computed at every read, whose expression is
// the schema's own and passes no authorizer. Stored computed columns are read as they are.
bool computesOnRead(sqlite3* database)
{
    constexpr int kHidden = 6;         // the column of table_xinfo that marks computed columns
    constexpr int kComputedOnRead = 2; // its value for "VIRTUAL" ones
    for (const char* query : {"PRAGMA table_xinfo(items)", "PRAGMA table_xinfo(apps)", "PRAGMA table_xinfo(groups)", "PRAGMA table_xinfo(dbinfo)"}) {
        const StatementHandle statement = prepare(database, query);
        if (!statement)
            return true;
        int status = SQLITE_ROW;
        while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
            if (sqlite3_column_int(statement.get(), kHidden) == kComputedOnRead)
                return true;
        }
        if (status != SQLITE_DONE)
            return true;
    }
    return false;
}

// The children of every item, by parent, in the order of the statement.
std::optional<QHash<qint64, QList<Node>>> readItems(sqlite3* database)
{
    if (computesOnRead(database))
        return std::nullopt;
    const StatementHandle statement = prepare(database, kItemsQuery);
    if (!statement)
        return std::nullopt;
    QHash<qint64, QList<Node>> children;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
        Node node;
        node.key = sqlite3_column_int64(statement.get(), 0);
        node.kind = sqlite3_column_int(statement.get(), 2);
        node.bundle = textColumn(statement.get(), 3).toLower();
        node.title = textColumn(statement.get(), 4);
        children[sqlite3_column_int64(statement.get(), 1)].append(std::move(node));
    }
    if (status != SQLITE_DONE)
        return std::nullopt;
    return children;
}

qint64 readRoot(sqlite3* database)
{
    const StatementHandle statement = prepare(database, kRootQuery);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
        return kDefaultRoot;
    return sqlite3_column_int64(statement.get(), 0);
}

// Walks the tree to its fixed depth: root, pages, their tiles, and the pages of folders. Each
// item's children are read once, so rows that name each other as parents, or repeat a row id,
// cannot make the walk run on or the grid grow past the rows read.
class Walk {
public:
    Walk(const QHash<qint64, QList<Node>>& children, QString fallback) : m_children(children), m_fallback(std::move(fallback)) {}

    Grid pages(qint64 root)
    {
        m_walked.insert(root);
        Grid grid;
        for (const Node& page : childrenOf(root))
            if (page.kind == kPage && enter(page.key)) {
                QList<Tile> tiles = tilesOf(page.key);
                if (!tiles.isEmpty())
                    grid.pages.append(std::move(tiles));
            }
        return grid;
    }

private:
    const QList<Node>& childrenOf(qint64 key) const
    {
        static const QList<Node> none;
        const auto found = m_children.constFind(key);
        return found == m_children.cend() ? none : *found;
    }

    bool enter(qint64 key)
    {
        if (m_walked.contains(key))
            return false;
        m_walked.insert(key);
        return true;
    }

    QList<Tile> tilesOf(qint64 page)
    {
        QList<Tile> tiles;
        for (const Node& node : childrenOf(page)) {
            if (node.kind == kApplication && !node.bundle.isEmpty()) {
                tiles.append(Tile::app(node.bundle));
            } else if (node.kind == kFolder && enter(node.key)) {
                const QList<QString> members = membersOf(node.key);
                if (!members.isEmpty())
                    tiles.append(Tile{QStringLiteral("group:launchpad-") + QString::number(node.key),
                        node.title.isEmpty() ? m_fallback : node.title, std::nullopt, members});
            }
        }
        return tiles;
    }

    // A folder's applications: its own pages are replaced by their children.
    QList<QString> membersOf(qint64 folder)
    {
        QList<QString> members;
        const auto take = [&members](const Node& node) {
            if (node.kind == kApplication && !node.bundle.isEmpty())
                members.append(node.bundle);
        };
        for (const Node& child : childrenOf(folder)) {
            if (child.kind != kPage) {
                take(child);
            } else if (enter(child.key)) {
                for (const Node& grandchild : childrenOf(child.key))
                    take(grandchild);
            }
        }
        return members;
    }

    const QHash<qint64, QList<Node>>& m_children;
    const QString m_fallback;
    QSet<qint64> m_walked;
};

QString darwinUserFolder()
{
#ifdef _CS_DARWIN_USER_DIR
    const size_t length = ::confstr(_CS_DARWIN_USER_DIR, nullptr, 0);
    if (length == 0)
        return {};
    QByteArray folder(static_cast<qsizetype>(length), '\0');
    if (::confstr(_CS_DARWIN_USER_DIR, folder.data(), length) == 0)
        return {};
    return QFile::decodeName(folder.constData());
#else
    return {};
#endif
}

}

std::optional<QString> Legacy::database()
{
    return database(darwinUserFolder());
}

std::optional<QString> Legacy::database(const QString& userFolder)
{
    if (userFolder.isEmpty())
        return std::nullopt;
    QString path = userFolder;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += QStringLiteral("com.apple.dock.launchpad/db/db");
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        return std::nullopt;
    return path;
}

std::optional<Grid> Legacy::read(const QString& path, const QString& fallback, qint64 stepBudget)
{
    const std::optional<qint64> size = regularFileSize(path);
    if (!size || *size < kMinimumSize || *size > kMaximumSize)
        return std::nullopt;

    const PrivateFolder folder;
    if (folder.path().isEmpty())
        return std::nullopt;
    const QString copy = folder.path() + QStringLiteral("/db");
    if (!copyRegularFile(path, copy, kMaximumSize))
        return std::nullopt;
    const QString log = path + QStringLiteral("-wal");
    if (exists(log) && !copyRegularFile(log, copy + QStringLiteral("-wal"), kMaximumSize))
        return std::nullopt;

    qint64 budget = stepBudget / kStepsPerCheck;
    const DatabaseHandle database = openCopy(copy, budget);
    if (!database)
        return std::nullopt;
    const std::optional<QHash<qint64, QList<Node>>> children = readItems(database.get());
    if (!children)
        return std::nullopt;
    const qint64 root = readRoot(database.get());

    Grid grid = Walk(*children, fallback).pages(root);
    if (grid.pages.isEmpty())
        return std::nullopt;
    return grid;
}

}
