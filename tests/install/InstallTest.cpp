// `cmake --install` into prefixes of the test's own: the tree a user gets, the desktop entry the
// desktop's menu reads (checked by Debian's desktop-file-validate) and the icon theme's pictures.
#include "InstallTesting.h"

#include "platform/DesktopIdentity.h"
#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"
#include "updater/UpdatePackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>

namespace tessera {
namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Every file below a folder, by its path inside it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        files.append(QDir(folder).relativeFilePath(walk.next()));
    files.sort();
    return files;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entry's lines without its Exec line, which names the place it was written for.
QByteArrayList withoutExec(const QByteArray& entry)
{
    QByteArrayList lines = entry.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.startsWith("Exec="); });
    return lines;
}

// What desktop-file-validate says of an entry: empty when it passes without a word.
QString validation(const QString& entry)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        return QStringLiteral("desktop-file-validate is missing (scripts/setup installs desktop-file-utils)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {entry});
    if (!process.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString said = QString::fromUtf8(process.readAll()).trimmed();
    if (process.exitCode() != 0 || !said.isEmpty())
        return QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(said);
    return {};
}

// The icon theme's pictures side by side at their sizes over a light and a dark ground, and
// below them the small ones four times enlarged without smoothing, for a person to look at.
void saveIconSheet(const test::InstalledTree& tree)
{
    QImage sheet(1220, 1100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.fillRect(0, 0, 1220, 540, QColor(236, 236, 236));
    painter.fillRect(0, 540, 1220, 280, QColor(40, 40, 44));
    painter.fillRect(0, 820, 1220, 280, QColor(236, 236, 236));
    int x = 10;
    int enlargedX = 10;
    for (const int size : kIconSizes) {
        const QImage icon(tree.icons() + QStringLiteral("/%1x%1/apps/com.brenvale.tessera.png").arg(size));
        painter.drawImage(x, 10, icon);
        if (size <= 64) {
            painter.drawImage(x, 550, icon);
            painter.drawImage(QRect(enlargedX, 830, size * 4, size * 4), icon);
            enlargedX += size * 4 + 10;
        }
        x += size + 10;
    }
    painter.end();
    const QString folder = test::outputFolder() + QStringLiteral("/install");
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/icons.png")));
}

TEST(Install, LaysOutTheBundleTheLinkTheEntryAndTheIconsBelowThePrefix)
{
    struct Row {
        const char* name;
        const char* prefix; // inside the test's home
    };
    const Row rows[] = {
        {"a plain prefix", "local"},
        {"a prefix that the entry must quote", "My Programs/100% \"sure\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::InstalledTree tree{test::home() + u'/' + QString::fromUtf8(row.prefix)};
        ASSERT_TRUE(test::install(tree.prefix));

        // The bundle as it was built, executables still executable.
        const QString built = test::bundleFolder();
        EXPECT_EQ(filesBelow(tree.bundle()), filesBelow(built));
        for (const QString& file : filesBelow(built)) {
            EXPECT_EQ(contents(tree.bundle() + u'/' + file), contents(built + u'/' + file)) << file.toStdString();
            EXPECT_EQ(QFileInfo(tree.bundle() + u'/' + file).isExecutable(), QFileInfo(built + u'/' + file).isExecutable())
                << file.toStdString();
        }

        // "tessera" on the PATH's side, a relative link into the bundle.
        const QFileInfo link(tree.link());
        EXPECT_TRUE(link.isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(tree.link()), QFileInfo(tree.executable()).canonicalFilePath());
        EXPECT_EQ(std::filesystem::read_symlink(QFile::encodeName(tree.link()).toStdString()),
                  std::filesystem::path("../lib/tessera/Tessera.app/Contents/MacOS/Tessera"));

        // The entry starts the installed bundle and is the bundle's own in every other line.
        const auto entry = test::readEntry(tree.entry());
        ASSERT_TRUE(entry);
        const auto exec = entry->value(QStringLiteral("Exec"));
        ASSERT_TRUE(exec);
        EXPECT_EQ(AutostartEntry::arguments(*exec), QStringList{tree.executable()});
        EXPECT_EQ(entry->value(QStringLiteral("StartupWMClass")), QString::fromLatin1(DesktopIdentity::kWindowClass));
        EXPECT_EQ(entry->value(QStringLiteral("Icon")), QStringLiteral("com.brenvale.tessera"));
        const QString bundleEntry = tree.bundle() + QStringLiteral("/Contents/Resources/com.brenvale.tessera.desktop");
        EXPECT_EQ(withoutExec(contents(tree.entry())), withoutExec(contents(bundleEntry)));
        EXPECT_EQ(validation(tree.entry()), QString());
        EXPECT_EQ(validation(bundleEntry), QString());

        // The icon in every size the theme is given, and the scalable picture it comes from.
        for (const int size : kIconSizes) {
            const QImage icon(tree.icons() + QStringLiteral("/%1x%1/apps/com.brenvale.tessera.png").arg(size));
            EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        }
        EXPECT_EQ(contents(tree.icons() + QStringLiteral("/scalable/apps/com.brenvale.tessera.svg")),
                  contents(QStringLiteral(TESSERA_SOURCE_DIR "/resources/Tessera.svg")));

        // A prefix of the user's own: the updater may swap the bundle there.
        EXPECT_TRUE(UpdatePackage::canReplace(tree.bundle()));

        // Installing again over the same prefix replaces what is there.
        ASSERT_TRUE(test::install(tree.prefix));
        EXPECT_TRUE(QFileInfo(tree.link()).isSymLink());
        EXPECT_EQ(QFile::symLinkTarget(tree.link()), QFileInfo(tree.executable()).canonicalFilePath());
        if (&row == &rows[0])
            saveIconSheet(tree);
    }
}

}
}
