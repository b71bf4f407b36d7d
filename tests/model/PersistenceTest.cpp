/*
 * Saves library documents to a folder on disk, reads them back, and checks what ends up in the
 * current file, the backup and the files put aside. The fixture gives each test a temporary root
 * and builds a new store for each access, so results pass through the file system. Sample
 * documents differ only in their page number, which shows the save a file came from. A read
 * reports whether it had to recover, and that flag goes into the next save, where it decides
 * between backing up the old library and moving it aside. The last tests cover export and import
 * of a layout alone.
 */
#include "LibraryDocuments.h"

#include "model/LayoutBackupCodec.h"
#include "model/LibraryFileCodec.h"
#include "model/Persistence.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

using namespace tessera;

namespace {

using tessera::test::writeFile;

// A file that cannot be opened gives empty bytes, just as an empty file does. Tests that care
// about absence therefore ask QFile::exists as well.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The result is dereferenced unchecked, so pass only documents that can be encoded.
QByteArray encoded(const LibraryFile& file)
{
    return *LibraryFileCodec::encode(file);
}

// Only the page differs from the rich sample. The tests rely on two calls with the same number
// encoding to equal bytes, and on different numbers encoding to different ones.
LibraryFile version(qint64 page)
{
    LibraryFile file = test::richLibrary();
    file.page = page;
    return file;
}

class PersistenceTest : public ::testing::Test {
protected:
    // The subfolder does not exist when a test starts; either makeFolder() or a first save creates
    // it.
    QString folder() const { return m_root.path() + QStringLiteral("/Tessera"); }
    QString library() const { return folder() + QStringLiteral("/Library.json"); }
    QString previous() const { return folder() + QStringLiteral("/Previous.json"); }
    // Returns a new object each time, so no member state can carry over from a save to the read
    // that checks it.
    Persistence store() const { return Persistence(folder()); }
    void makeFolder() const { QDir().mkpath(folder()); }

    // The names in the folder that are neither "Library.json" nor "Previous.json".
    QStringList others() const
    {
        // Hidden names are listed so that a leftover temporary file starting with a dot is
        // noticed. QDir::System adds pipes, which Qt otherwise leaves out.
        QStringList names = QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("Library.json"));
        names.removeAll(QStringLiteral("Previous.json"));
        return names;
    }
    // Without QDir::System a pipe that was moved aside would not be listed, and the pipe round
    // further down would count no recovered entry.
    QStringList recovered() const { return QDir(folder()).entryList({QStringLiteral("Recovered-*")}, QDir::AllEntries | QDir::System); }

    QTemporaryDir m_root;
};

}

TEST_F(PersistenceTest, MissingFolderGivesTheDefaultAndTheFirstSaveCreatesIt)
{
    const Persistence::Loaded loaded = store().read();
    EXPECT_EQ(loaded.file, LibraryFile());
    EXPECT_FALSE(loaded.recovered);

    const Persistence nested(m_root.path() + QStringLiteral("/a/b/Tessera"));
    // Three levels are missing here: "a", "b" and "Tessera". The save has to create them all.
    ASSERT_TRUE(nested.save(version(1), false).ok());
    // The outermost and the innermost new folder are both checked, because a private mode on the
    // last level alone would leave its parents open to other users. The mask strips the file type
    // bits from the mode.
    for (const QString& path : {m_root.path() + QStringLiteral("/a"), nested.folder()}) {
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << path.toStdString();
    }
    EXPECT_EQ(contents(nested.libraryPath()), encoded(version(1)));
    // A first save has no earlier bytes to keep, so there is no backup, and the listing below
    // shows that no temporary file stays behind.
    EXPECT_FALSE(QFile::exists(nested.previousPath()));
    EXPECT_EQ(QDir(nested.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Library.json")});
}

TEST_F(PersistenceTest, ExistingFolderKeepsItsPermissions)
{
    makeFolder();
    // chmod sets the mode exactly, whatever the umask. 0755 differs from the 0700 that new folders
    // get, so a save that reset the mode would be noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    ASSERT_TRUE(store().save(version(1), false).ok());
    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
}

TEST_F(PersistenceTest, SavingChangedContentKeepsThePreviousBytes)
{
    ASSERT_TRUE(store().save(version(1), false).ok());
    const Persistence::Loaded loaded = store().read();
    EXPECT_EQ(loaded.file, version(1));
    EXPECT_FALSE(loaded.recovered);

    // The bytes of version 1 move into the backup and version 2 becomes the library.
    ASSERT_TRUE(store().save(version(2), false).ok());
    EXPECT_EQ(contents(previous()), encoded(version(1)));
    EXPECT_EQ(contents(library()), encoded(version(2)));
    EXPECT_TRUE(others().isEmpty()) << others().join(u' ').toStdString();
}

TEST_F(PersistenceTest, SavingEqualBytesMakesNoBackup)
{
    ASSERT_TRUE(store().save(version(1), false).ok());
    ASSERT_TRUE(store().save(version(2), false).ok());
    // This third save repeats what is already on disk. If it made a backup, version 2 would stand
    // in both files and version 1 would be lost.
    ASSERT_TRUE(store().save(version(2), false).ok());
    EXPECT_EQ(contents(previous()), encoded(version(1)));
    EXPECT_EQ(contents(library()), encoded(version(2)));
}

TEST_F(PersistenceTest, UnusableLibraryFallsBackToPrevious)
{
    // The altered documents below each start from this valid one and differ in a single place, so
    // a refusal can only come from that place.
    const QByteArray valid = encoded(version(1));
    nlohmann::json twelveColumns = nlohmann::json::parse(valid.toStdString());
    twelveColumns["layout"]["size"]["columns"] = 12;
    nlohmann::json formatTwo = nlohmann::json::parse(valid.toStdString());
    formatTwo["format"] = 2;
    nlohmann::json longAlias = nlohmann::json::parse(valid.toStdString());
    longAlias["layout"]["aliases"]["com.a"] = std::string(81, 'x');
    nlohmann::json noPinch = nlohmann::json::parse(valid.toStdString());
    noPinch["settings"].erase("pinch");

    // The first two entries are not complete JSON. The other four parse, but their content breaks
    // a rule of the document. Both kinds must lead to the same fallback.
    const std::vector<std::pair<const char*, QByteArray>> unusable = {
        {"truncated", valid.left(valid.size() / 2)},
        {"empty", QByteArray()},
        {"format 2", QByteArray::fromStdString(formatTwo.dump())},
        {"12 columns", QByteArray::fromStdString(twelveColumns.dump())},
        {"an alias of 81 characters", QByteArray::fromStdString(longAlias.dump())},
        {"settings without pinch", QByteArray::fromStdString(noPinch.dump())},
    };
    for (const auto& [name, bytes] : unusable) {
        SCOPED_TRACE(name);
        // Each round needs an empty folder, since the save of the round before left a recovered
        // file that would upset the count of one.
        QDir(folder()).removeRecursively();
        makeFolder();
        writeFile(library(), bytes);
        writeFile(previous(), encoded(version(7)));

        const Persistence::Loaded loaded = store().read();
        EXPECT_EQ(loaded.file, version(7));
        EXPECT_TRUE(loaded.recovered);

        // Handing the flag on makes the save move the bad library aside. An ordinary backup would
        // put the unusable bytes over version 7, the one copy that could still be read.
        ASSERT_TRUE(store().save(version(8), loaded.recovered).ok());
        const QStringList aside = recovered();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Recovered-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.json$")).match(aside[0]).hasMatch())
            << aside[0].toStdString();
        // The bad file is kept byte for byte, so its content can still be examined or repaired by
        // hand.
        EXPECT_EQ(contents(folder() + u'/' + aside[0]), bytes);
        EXPECT_EQ(contents(previous()), encoded(version(7)));
        EXPECT_EQ(contents(library()), encoded(version(8)));
        EXPECT_EQ(others(), aside);
    }
}

TEST_F(PersistenceTest, BothUnusableGiveTheDefaultAndTheBadFileIsPutAside)
{
    makeFolder();
    // The library lacks its closing brace, while the backup is valid JSON but an array where an
    // object is needed.
    writeFile(library(), QByteArrayLiteral("{\"format\": 1"));
    writeFile(previous(), QByteArrayLiteral("[]"));
    const Persistence::Loaded loaded = store().read();
    EXPECT_EQ(loaded.file, LibraryFile());
    EXPECT_TRUE(loaded.recovered);

    ASSERT_TRUE(store().save(LibraryFile(), true).ok());
    ASSERT_EQ(recovered().size(), 1);
    EXPECT_EQ(contents(folder() + u'/' + recovered()[0]), QByteArrayLiteral("{\"format\": 1"));
    // The backup stays as it was even though it is unusable too; only the library is put aside.
    EXPECT_EQ(contents(previous()), QByteArrayLiteral("[]"));
    // The save left a usable library, so the next read takes it directly and no longer reports a
    // recovery.
    EXPECT_EQ(store().read().file, LibraryFile());
    EXPECT_FALSE(store().read().recovered);
}

TEST_F(PersistenceTest, LibraryThatCannotBeReadIsMovedAsideNotReplaced)
{
    // A folder and a pipe stand where the file should be: neither can be read, and reading the
    // pipe must not wait for a writer.
    for (const char* kind : {"folder", "pipe"}) {
        SCOPED_TRACE(kind);
        QDir(folder()).removeRecursively();
        makeFolder();
        // The QByteArray makes this a comparison of text; two plain char pointers would be
        // compared by address.
        if (QByteArray(kind) == "folder") {
            QDir().mkpath(library());
            // The inner file shows later that the folder was moved whole, with its content.
            writeFile(library() + QStringLiteral("/inside"), QByteArrayLiteral("kept"));
        } else {
            ASSERT_EQ(::mkfifo(QFile::encodeName(library()).constData(), 0600), 0);
        }
        writeFile(previous(), encoded(version(3)));

        const Persistence::Loaded loaded = store().read();
        EXPECT_EQ(loaded.file, version(3));
        EXPECT_TRUE(loaded.recovered);

        // Even without the recovery flag, what cannot be copied is not overwritten.
        ASSERT_TRUE(store().save(version(4), false).ok());
        ASSERT_EQ(recovered().size(), 1);
        if (QByteArray(kind) == "folder") {
            EXPECT_EQ(contents(folder() + u'/' + recovered()[0] + QStringLiteral("/inside")), QByteArrayLiteral("kept"));
        }
        EXPECT_EQ(contents(library()), encoded(version(4)));
        // There were no bytes to back up, so version 3 must survive as the backup.
        EXPECT_EQ(contents(previous()), encoded(version(3)));
    }
}

TEST_F(PersistenceTest, FailedBackupLeavesTheLibraryUntouched)
{
    ASSERT_TRUE(store().save(version(1), false).ok());
    // A non-empty folder named "Previous.json" cannot be replaced by a file.
    QDir().mkpath(previous());
    writeFile(previous() + QStringLiteral("/inside"), QByteArray("x"));

    const FileResult<void> saved = store().save(version(2), false);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, FileError::Kind::unwritable);
    // The reason has to name the backup, because that is the step that failed, not the writing of
    // the library.
    EXPECT_TRUE(saved.error().reason.contains(QStringLiteral("Previous.json"))) << saved.error().reason.toStdString();
    // The backup is made before the library is replaced. When it fails the save stops there, and
    // version 1 remains the current document.
    EXPECT_EQ(contents(library()), encoded(version(1)));
    EXPECT_TRUE(others().isEmpty()) << others().join(u' ').toStdString();
}

TEST_F(PersistenceTest, FailuresAreReportedAsValues)
{
    // The folder cannot be created below a file.
    QDir().mkpath(m_root.path());
    writeFile(m_root.path() + QStringLiteral("/plain"), QByteArray("x"));
    const FileResult<void> noFolder = Persistence(m_root.path() + QStringLiteral("/plain/Tessera")).save(LibraryFile(), false);
    ASSERT_FALSE(noFolder.ok());
    EXPECT_EQ(noFolder.error().kind, FileError::Kind::unwritable);

    LibraryFile infinite;
    // JSON has no number for infinity, and nlohmann would write null in its place, so the encoder
    // has to refuse the value.
    infinite.settings.blur = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(store().save(version(1), false).ok());
    const FileResult<void> unencodable = store().save(infinite, false);
    ASSERT_FALSE(unencodable.ok());
    EXPECT_EQ(unencodable.error().kind, FileError::Kind::unencodable);
    EXPECT_EQ(contents(library()), encoded(version(1)));
    // Encoding fails before any file is touched. A backup here would mean that the save had
    // already begun to change the folder.
    EXPECT_FALSE(QFile::exists(previous()));
}

TEST_F(PersistenceTest, ExportThenImportGivesTheSameLayout)
{
    const ArrangementState layout = test::richLibrary().layout;
    const QString path = m_root.path() + QStringLiteral("/Layout.json");
    ASSERT_TRUE(Persistence::exportLayout(layout, path).ok());
    EXPECT_EQ(contents(path), *LayoutBackupCodec::encode(LayoutBackup{1, layout}));
    // The title in the sample holds a slash and quotation marks: the slash is written plainly, the
    // quotation marks with a backslash.
    EXPECT_TRUE(contents(path).contains("\"Work/Play \\\"now\\\"\""));
    const FileResult<ArrangementState> imported = Persistence::importLayout(path);
    ASSERT_TRUE(imported.ok()) << imported.error().reason.toStdString();
    EXPECT_EQ(*imported, layout);

    // Unlike a save, an export does not create missing folders.
    const FileResult<void> nowhere = Persistence::exportLayout(layout, m_root.path() + QStringLiteral("/missing/Layout.json"));
    ASSERT_FALSE(nowhere.ok());
    EXPECT_EQ(nowhere.error().kind, FileError::Kind::unwritable);
}

TEST_F(PersistenceTest, ImportTakesTheLayoutOfALibraryDocument)
{
    const QString path = m_root.path() + QStringLiteral("/Library copy.json");
    writeFile(path, encoded(version(5)));
    const FileResult<ArrangementState> imported = Persistence::importLayout(path);
    ASSERT_TRUE(imported.ok()) << imported.error().reason.toStdString();
    // Only the layout is taken from the library document; its other content, such as the page,
    // plays no part.
    EXPECT_EQ(*imported, version(5).layout);
}

TEST_F(PersistenceTest, ImportRefusesWhatItCannotUse)
{
    ArrangementState emptyFolder;
    // The encoder accepts a folder without members, and likewise format 2 below, so both can be
    // made with the codec and are refused only on import.
    emptyFolder.grid.pages = {{Tile{QStringLiteral("group:1"), QStringLiteral("F"), std::nullopt, {}}}};
    const QByteArray withEmptyFolder = *LayoutBackupCodec::encode(LayoutBackup{1, emptyFolder});
    const QByteArray formatTwo = *LayoutBackupCodec::encode(LayoutBackup{2, ArrangementState()});

    // A valid document padded with blanks to a given size.
    const QByteArray minimal = *LayoutBackupCodec::encode(LayoutBackup{1, ArrangementState()});
    // JSON allows blanks after the document, so only the size can decide. The size asked for must
    // not be below that of the minimal document.
    const auto padded = [&](qint64 size) { return minimal + QByteArray(size - minimal.size(), ' '); };

    QDir().mkpath(m_root.path());
    const QString pipe = m_root.path() + QStringLiteral("/pipe.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // written to a fresh file, or the path is used as it is
        QString path;
        // Empty when the import must succeed.
        std::optional<FileError::Kind> failure;
    };
    const QString file = m_root.path() + QStringLiteral("/import.json");
    // The two padded rows fix the limit: a file must be smaller than 5,000,000 bytes. Content that
    // is not JSON or has no layout is undecodable, while a layout that decodes but breaks a rule
    // is corrupt. Folders, pipes and devices are refused for their kind; reading "/dev/zero" would
    // never reach an end.
    const std::vector<Case> cases = {
        {"4,999,999 bytes", padded(4'999'999), file, std::nullopt},
        {"5,000,000 bytes", padded(5'000'000), file, FileError::Kind::tooLarge},
        {"a folder without members", withEmptyFolder, file, FileError::Kind::corrupt},
        {"format 2", formatTwo, file, FileError::Kind::corrupt},
        {"not JSON", QByteArrayLiteral("layout"), file, FileError::Kind::undecodable},
        {"no layout", QByteArrayLiteral("{\"format\": 1}"), file, FileError::Kind::undecodable},
        {"missing", std::nullopt, m_root.path() + QStringLiteral("/absent.json"), FileError::Kind::unreadable},
        {"a folder", std::nullopt, m_root.path(), FileError::Kind::notRegular},
        {"a pipe", std::nullopt, pipe, FileError::Kind::notRegular},
        {"an endless device", std::nullopt, QStringLiteral("/dev/zero"), FileError::Kind::notRegular},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.bytes)
            writeFile(row.path, *row.bytes);
        const FileResult<ArrangementState> imported = Persistence::importLayout(row.path);
        if (!row.failure) {
            EXPECT_TRUE(imported.ok()) << imported.error().reason.toStdString();
            continue;
        }
        // A row that wrongly succeeds ends the whole test, as there is no error to look at.
        ASSERT_FALSE(imported.ok());
        EXPECT_EQ(imported.error().kind, *row.failure) << imported.error().reason.toStdString();
    }
}
