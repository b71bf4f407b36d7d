/*
 * Gives tests their folders and writes their fixture files, reporting failures through gtest
 * assertions instead of return values.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace tessera::test {

QString home()
{
    return qEnvironmentVariable("HOME");
}

QString outputFolder()
{
    QString folder = qEnvironmentVariable("TESSERA_TEST_OUTPUT");
    // A variable that is set but empty counts as unset.
    if (folder.isEmpty())
        folder = QStringLiteral(TESSERA_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    return folder;
}

QString bundleFolder()
{
    return QStringLiteral(TESSERA_BUNDLE_DIR);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

// Unlike writeFile, this makes no folders, so the parent must exist. EXPECT lets a failure still
// reach the calls that free the message and close the handle.
void writeDatabase(const QString& path, const char* statements)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK) << path.toStdString();
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

}
