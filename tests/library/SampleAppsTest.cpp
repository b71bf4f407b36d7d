/*
 * Runs the sample generator into a new Fixtures directory per test and checks its output from
 * three sides. The first test goes through the command-line tool and then AppCatalog::scan, so it
 * covers the path from arguments to catalog entries. The others call writeSamples directly, one
 * reading the bytes on disk, the other launching the written programs as processes and following
 * them through a common log file.
 */
#include "Fixtures.h"

#include "library/AppCatalog.h"
#include "samples/SampleApps.h"
#include "support/QtPrinting.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using tessera::AppCatalog;
using tessera::Language;
using tessera::test::Fixtures;

TEST(SampleApps, TheCommandWritesApplicationsThatTheScanFindsWithTheirNames)
{
    Fixtures fixtures;
    const QString tool = QStringLiteral(TESSERA_BUNDLE_DIR "/../tools/tessera-samples");
    const QString out = fixtures.path("home/Applications");
    QProcess process;
    process.start(tool, {"--count", "60", "--out", out});
    // False also when the tool cannot be started, so the exit code below is read only from a
    // process that ran to its end.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QProcess usage;
    usage.start(tool, {"--count", "many"});
    ASSERT_TRUE(usage.waitForFinished(60000));
    EXPECT_EQ(usage.exitCode(), 2);

    // The scan runs in Japanese, yet `name` is expected to stay "Notes"; "メモ" shows up only in
    // `localizedNames`.
    const tessera::ScanResult result = AppCatalog::scan(fixtures.places().baseDirectories(), {}, AppCatalog::Keychain::skip,
                                                        Language::japanese, fixtures.places());
    // Entries are keyed by identifier, so two samples with the same one would leave fewer than 60.
    ASSERT_EQ(result.entries.size(), 60);
    const tessera::AppEntry notes = result.entries.value("com.tessera.sample.notes");
    EXPECT_EQ(notes.name, "Notes");
    EXPECT_EQ(notes.category, "productivity");
    const QHash<Language, QString> names = {{Language::english, "Notes"}, {Language::chinese, "笔记"}, {Language::japanese, "メモ"}};
    EXPECT_EQ(notes.localizedNames, names);
    // A repeated sample carries its number in both places: joined on in the identifier, after a
    // space in the name.
    EXPECT_EQ(result.entries.value("com.tessera.sample.calendar2").localizedNames.value(Language::chinese), "日历 2");
    EXPECT_TRUE(result.entries.value("com.tessera.sample.calculator").utility);
    EXPECT_TRUE(result.entries.value("com.tessera.sample.sudoku").storeGame);
    for (const tessera::AppEntry& entry : result.entries)
        EXPECT_EQ(entry.localizedNames.size(), 3) << entry.id.toStdString();
}

TEST(SampleApps, WritesBothListFormatsBothIconFormatsAndAScript)
{
    Fixtures fixtures;
    ASSERT_TRUE(tessera::samples::writeSamples(fixtures.path("out"), 4));
    // A file that cannot be opened reads as empty, so a missing one fails the prefix checks below.
    const auto bytes = [&](const QString& relative) {
        QFile file(fixtures.path("out/" + relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(bytes("Notes.app/Contents/Info.plist").startsWith("<?xml"));
    EXPECT_TRUE(bytes("Calendar.app/Contents/Info.plist").startsWith("bplist00"));
    EXPECT_TRUE(bytes("Mail.app/Contents/Resources/zh-Hans.lproj/InfoPlist.strings").startsWith("bplist00"));
    // FF FE is the byte order mark of little-endian UTF-16: this list is text, where Mail's is a
    // binary property list.
    EXPECT_TRUE(bytes("Calendar.app/Contents/Resources/zh-Hans.lproj/InfoPlist.strings").startsWith("\xFF\xFE"));

    const QByteArray icns = bytes("Notes.app/Contents/Resources/AppIcon.icns");
    ASSERT_TRUE(icns.startsWith("icns"));
    // An ICNS file holds its whole length, header included, as a big-endian number at offset 4.
    // The first element follows at 8 with four bytes of type and four of length, so its image data
    // begins at 16.
    EXPECT_EQ(qFromBigEndian<quint32>(icns.constData() + 4), static_cast<quint32>(icns.size()));
    EXPECT_EQ(icns.mid(8, 4), "ic07");
    EXPECT_EQ(icns.mid(16, 4), "\x89PNG");
    QImage png;
    ASSERT_TRUE(png.loadFromData(bytes("Calendar.app/Contents/Resources/AppIcon.png"), "PNG"));
    EXPECT_EQ(png.size(), QSize(256, 256));
    // The image-formats plugins that the setup installs read ICNS.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("icns"));
    QImage fromIcns;
    EXPECT_TRUE(fromIcns.loadFromData(icns, "ICNS"));
    EXPECT_GE(fromIcns.width(), 128);

    const QFileInfo script(fixtures.path("out/Notes.app/Contents/MacOS/Notes"));
    EXPECT_TRUE(script.isExecutable());
    EXPECT_TRUE(bytes("Notes.app/Contents/MacOS/Notes").startsWith("#!/bin/sh\n"));
}

TEST(SampleApps, ASampleThatRunsSaysSoInTheLogAndWaitsWhenAsked)
{
    Fixtures fixtures;
    ASSERT_TRUE(tessera::samples::writeSamples(fixtures.path("out"), 2));
    const QString log = fixtures.path("launches.log");
    const auto environment = [&](const QString& wait) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TESSERA_SAMPLE_LOG", log);
        environment.insert("TESSERA_SAMPLE_WAIT", wait);
        return environment;
    };
    // Returns only after the program has ended, so the log lines of successive calls stand in call
    // order.
    const auto run = [&](const QString& program, const QString& wait) {
        QProcess process;
        process.setProcessEnvironment(environment(wait));
        process.start(fixtures.path("out/" + program), {});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0);
    };
    run("Notes.app/Contents/MacOS/Notes", "");
    // Not a whole number: no wait.
    run("Calendar.app/Contents/MacOS/Calendar", "1; touch x");
    // A whole number: it has logged and is still running.
    QProcess waiting;
    // Thirty seconds are more than the two ten-second limits below together, so the process does
    // not end by itself while the test watches it.
    waiting.setProcessEnvironment(environment("30"));
    waiting.start(fixtures.path("out/Notes.app/Contents/MacOS/Notes"), {});
    ASSERT_TRUE(waiting.waitForStarted());
    const QByteArray expected = "com.tessera.sample.notes\ncom.tessera.sample.calendar\ncom.tessera.sample.notes\n";
    // Polls the size until the third line is complete, with a new QFileInfo each time so that no
    // cached size is read. The content is compared further down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(log).size() == expected.size(); }, 10000));
    EXPECT_EQ(waiting.state(), QProcess::Running);
    // Terminated, it takes its wait along: nothing of it is left running.
    waiting.terminate();
    ASSERT_TRUE(waiting.waitForFinished(10000));
    EXPECT_EQ(waiting.exitCode(), 0);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_FALSE(QFileInfo::exists(fixtures.path("out/x")));

    // Without the variable nothing is written.
    ASSERT_TRUE(QFile::remove(log));
    QProcess quiet;
    quiet.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    quiet.start(fixtures.path("out/Notes.app/Contents/MacOS/Notes"), {});
    ASSERT_TRUE(quiet.waitForFinished(10000));
    EXPECT_EQ(quiet.readAllStandardOutput(), "Notes is a sample application.\n");
    EXPECT_FALSE(QFileInfo::exists(log));
}
