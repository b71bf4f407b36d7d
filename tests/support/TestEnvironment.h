#pragma once

#include <QByteArray>
#include <QString>

namespace tessera::test {

// The private folder that HOME and the XDG folders point into for this test program.
QString home();

// Where tests leave pictures and reports for a person to look at.
QString outputFolder();

// The Tessera.app folder that the build laid out.
QString bundleFolder();

// Writes the bytes to the file, making its folders first; a test fails when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

// Makes an SQLite database at the path by running the statements; a test fails when it cannot.
void writeDatabase(const QString& path, const char* statements);

}
