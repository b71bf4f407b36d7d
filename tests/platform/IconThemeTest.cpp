/*
 * Checks how an icon name and a size become a file path. The fixture builds a small tree of themes
 * on disk, the tests add empty-handed picture files to it, and IconTheme::load reads a theme with
 * its parents before find() is asked for names. A last test checks the list of base folders made
 * from the environment.
 */
#include "platform/IconTheme.h"
#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tessera {
namespace {

using test::writeFile;

// Two base folders of themes and a folder of loose pictures.
class IconThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The order counts: themes are looked up in a and b, and pixmaps holds loose files outside
        // of any theme.
        m_bases = {path("a/icons"), path("b/icons"), path("pixmaps")};
        // The order of Directories decides between folders that fit equally well. The entry
        // missing/apps has no folder on disk, and ../outside leads out of the theme to
        // a/icons/outside.
        writeFile(path("a/icons/Fixture/index.theme"),
                  "[Icon Theme]\nName=Fixture\nInherits=Parent,hicolor\n"
                  "Directories=48x48/apps,256x256/apps,scalable/apps,128x128@2/apps,missing/apps,../outside\n\n"
                  "[48x48/apps]\nSize=48\nType=Fixed\n\n"
                  "[256x256/apps]\nSize=256\nType=Fixed\n\n"
                  "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n\n"
                  "[128x128@2/apps]\nSize=128\nScale=2\nType=Fixed\n\n"
                  "[missing/apps]\nSize=16\n\n"
                  "[../outside]\nSize=256\nType=Fixed\n");
        // A theme that inherits its child is read once.
        writeFile(path("b/icons/Parent/index.theme"),
                  "[Icon Theme]\nName=Parent\nInherits=Fixture\nDirectories=64x64/apps\n\n[64x64/apps]\nSize=64\n");
        writeFile(path("b/icons/hicolor/index.theme"),
                  "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Threshold\n");
    }

    QString path(const QString& relative) const { return m_folder.filePath(relative); }
    // Creates the file and returns its path, so a test can use the result as the expected value.
    // The content is no real image; the lookup has to go by name, place and kind of file.
    QString icon(const QString& relative) const
    {
        writeFile(path(relative), "picture");
        return path(relative);
    }

    QTemporaryDir m_folder;
    QStringList m_bases;
};

TEST_F(IconThemeTest, FindsTheBestSizeInTheFirstThemeThatHasTheIcon)
{
    // Both this folder and the scalable one, with bounds 8 to 512, fit 256; the fixed one is
    // listed first and wins.
    const QString exact = icon("a/icons/Fixture/256x256/apps/exact.png");
    icon("a/icons/Fixture/scalable/apps/exact.svg");
    icon("a/icons/Fixture/48x48/apps/exact.png");
    const QString small = icon("a/icons/Fixture/48x48/apps/small.png");
    const QString vector = icon("a/icons/Fixture/scalable/apps/vector.svg");
    const QString png = icon("a/icons/Fixture/256x256/apps/both.png");
    icon("a/icons/Fixture/256x256/apps/both.xpm");
    icon("a/icons/Fixture/256x256/apps/both.svg");
    const QString doubled = icon("a/icons/Fixture/128x128@2/apps/doubled.png");
    // The Fixture folder in b has no index.theme; its subfolders are known from the one in a.
    const QString spread = icon("b/icons/Fixture/256x256/apps/spread.png");
    // At 256 the parent's 64 is nearer (192 away) than this 48 (208 away), yet the theme's own
    // icon wins, because size is compared within one theme before the next is tried.
    const QString own = icon("a/icons/Fixture/48x48/apps/shadow.png");
    icon("b/icons/Parent/64x64/apps/shadow.png");
    const QString parent = icon("b/icons/Parent/64x64/apps/parent.png");
    const QString fallback = icon("b/icons/hicolor/32x32/apps/fallback.png");
    const QString loose = icon("pixmaps/loose.xpm");
    // The file does exist where ../outside leads, so only refusing that entry keeps it from being
    // found.
    icon("a/icons/outside/outside.png");
    icon("a/icons/Fixture/256x256/apps/notes.txt");
    // The name is as good as that of a real icon; only the kind of file tells the pipe apart.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("a/icons/Fixture/256x256/apps/pipe.png")).constData(), 0600), 0);
    // The link is expected under its own path, not under that of its target.
    ASSERT_TRUE(QFile::link(exact, path("a/icons/Fixture/256x256/apps/linked.png")));

    const IconTheme theme = IconTheme::load("Fixture", m_bases);
    // Fixture and Parent inherit each other; each is listed once, which also shows that loading
    // ends.
    EXPECT_EQ(theme.themes(), QStringList({"Fixture", "Parent", "hicolor"}));
    const struct {
        const char* name;
        std::optional<QString> expected;
    } cases[] = {
        {"exact", exact},     // the first folder of that size in the theme's order
        {"small", small},     // the nearest size when none fits
        {"vector", vector},   // a scalable folder fits every size within its bounds
        {"both", png},        // PNG before SVG before XPM in one folder
        {"doubled", doubled}, // 128 at twice the density is the nearest to 256 pixels
        {"spread", spread},   // a theme's folders in every base folder
        {"shadow", own},      // the theme's own before a closer size of a parent's
        {"parent", parent},
        {"fallback", fallback},
        {"loose", loose},
        {"linked", path("a/icons/Fixture/256x256/apps/linked.png")},
        {"outside", std::nullopt},   // a folder that climbs out is never listed
        {"pipe", std::nullopt},      // only regular files are icons
        {"notes", std::nullopt},
        {"nothing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(theme.find(QString::fromLatin1(c.name), 256), c.expected) << c.name;
    // At 48 the scalable folder fits as well, but 48x48/apps comes first in Directories.
    EXPECT_EQ(theme.find(u"exact", 48), path("a/icons/Fixture/48x48/apps/exact.png"));
}

TEST_F(IconThemeTest, AThemeThatCannotBeFoundLeavesHicolor)
{
    const QString fallback = icon("b/icons/hicolor/32x32/apps/fallback.png");
    // This icon exists in Fixture alone, so finding it would show that a refused name had loaded
    // that theme after all. Seen from a/icons, ../icons/Fixture does lead to it, so the name
    // itself has to be turned down.
    icon("a/icons/Fixture/48x48/apps/small.png");
    for (const char* name : {"NoSuchTheme", "../icons/Fixture", "", "a/b"}) {
        const IconTheme theme = IconTheme::load(QString::fromLatin1(name), m_bases);
        EXPECT_EQ(theme.themes(), QStringList({"hicolor"})) << name;
        EXPECT_EQ(theme.find(u"fallback", 256), fallback) << name;
        EXPECT_EQ(theme.find(u"small", 256), std::nullopt) << name;
    }
}

TEST_F(IconThemeTest, BaseFoldersFollowTheDataFolders)
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "/home/ada/.local/share");
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // EXPECT rather than ASSERT, so that the lines which put the environment back run after a
    // mismatch too.
    EXPECT_EQ(IconTheme::baseFolders(), QStringList({"/home/ada/.local/share/icons", QDir::homePath() + "/.icons",
                                                     "/usr/local/share/icons", "/usr/share/icons", "/usr/share/pixmaps"}));
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_DATA_DIRS", dataDirs);
}

}
}
