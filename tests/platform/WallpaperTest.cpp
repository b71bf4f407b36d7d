/*
 * Checks which picture is reported as a screen's wallpaper under GNOME and related desktops,
 * Plasma and Xfce. A test fills an Environment with desktop names, a configuration folder and, for
 * GSettings, a schema folder and a keyfile, then writes the settings files and asks
 * desktopPicture(). Because the environment is passed in, no such desktop has to be running. The
 * answer is a local path, or nullopt where the settings name nothing usable. The pictures are
 * mostly just names without a file behind them, so the tests are about finding the path and not
 * about loading an image.
 */
#include "platform/Wallpaper.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using tessera::Wallpaper;

namespace {

const QString kFixtures = QStringLiteral(TESSERA_SOURCE_DIR "/tests/fixtures/wallpaper");

using tessera::test::writeFile;

// A fresh configuration folder inside the test's home for each test.
class WallpaperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        environment.configFolder = folder.path() + "/config";
        QDir().mkpath(environment.configFolder);
    }

    // Only builds the path. The name may contain subfolders, as the one for Xfce does.
    QString config(const QString& name) const { return environment.configFolder + "/" + name; }

    // The X's are replaced with random characters, so tests do not share a folder. It is removed
    // along with the fixture, and the settings files with it.
    QTemporaryDir folder{tessera::test::home() + "/wallpaper-XXXXXX"};
    Wallpaper::Environment environment;
};

// GSettings reads schemas in compiled form, so these tests need a compile step before the
// environment can point to a schema folder.
class GSettingsWallpaper : public WallpaperTest {
protected:
    // Compiles a fixture folder's schemas into a folder of their own.
    QString compile(const QString& fixture)
    {
        // Named after the last part of the fixture's path, so the plain and the mistyped schemas
        // get separate targets. The output goes to the temporary folder and the source tree stays
        // as it is.
        const QString target = folder.path() + "/schemas-" + QFileInfo(fixture).fileName();
        QDir().mkpath(target);
        QProcess compiler;
        compiler.start("glib-compile-schemas", {"--strict", "--targetdir=" + target, fixture});
        // These are EXPECT checks because gtest's fatal ones cannot be used in a function that
        // returns a value. The wait also fails when the compiler could not be started.
        EXPECT_TRUE(compiler.waitForFinished(20000));
        EXPECT_EQ(compiler.exitCode(), 0) << compiler.readAllStandardError().toStdString();
        return target;
    }
};

}

TEST_F(GSettingsWallpaper, ReadsTheDesktopsKeysAndTheDarkVariantWhenDarkIsPreferred)
{
    environment.schemaFolder = compile(kFixtures);
    // Background descriptions, as Debian's GNOME names them instead of a picture.
    const QByteArray sizes = QFile::encodeName(folder.path() + "/sizes.xml");
    // The fitting size stands last, after a smaller and a larger one. For a screen of 1920x1080,
    // taking the first or the largest entry would therefore give the wrong path.
    writeFile(sizes, "<background>\n  <static>\n    <duration>8640000.0</duration>\n    <file>\n"
                 "      <size width=\"1280\" height=\"720\">/pictures/1280x720.svg</size>\n"
                 "      <size width=\"3840\" height=\"2160\">/pictures/3840x2160.svg</size>\n"
                 "      <size width=\"1920\" height=\"1080\">/pictures/1920x1080.svg</size>\n"
                 "    </file>\n  </static>\n</background>\n");
    const QByteArray single = QFile::encodeName(folder.path() + "/single.xml");
    // Two pictures of a day with a transition between them. The first static one is expected,
    // without the blanks around its path, and the files named in the transition do not count.
    writeFile(single, "<background><starttime><year>2024</year></starttime>"
                  "<static><duration>60</duration><file> /pictures/morning.jpg </file></static>"
                  "<transition><duration>5</duration><from>/pictures/morning.jpg</from><to>/pictures/noon.jpg</to></transition>"
                  "<static><duration>60</duration><file>/pictures/noon.jpg</file></static></background>");
    struct Case {
        const char* name;
        const char* desktop;
        QByteArray keyfile;
        std::optional<QString> expected;
    };
    // The picture comes back as a decoded path: light%20one.jpg in the URI becomes "light
    // one.jpg". With dark preferred but no dark picture set the light one serves. The Cinnamon
    // case sets GNOME's key as well, to show that the desktop's own key wins.
    const Case cases[] = {
        {"light", "ubuntu:GNOME",
         "[org/gnome/desktop/background]\npicture-uri='file:///pictures/light%20one.jpg'\npicture-uri-dark='file:///pictures/dark.jpg'\n",
         "/pictures/light one.jpg"},
        {"dark preferred", "GNOME",
         "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n"
         "[org/gnome/desktop/background]\npicture-uri='file:///pictures/light.jpg'\npicture-uri-dark='file:///pictures/dark.jpg'\n",
         "/pictures/dark.jpg"},
        {"dark preferred without a dark picture", "GNOME",
         "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n[org/gnome/desktop/background]\npicture-uri='file:///pictures/light.jpg'\n",
         "/pictures/light.jpg"},
        {"light preferred", "GNOME",
         "[org/gnome/desktop/interface]\ncolor-scheme='prefer-light'\n"
         "[org/gnome/desktop/background]\npicture-uri='file:///pictures/light.jpg'\npicture-uri-dark='file:///pictures/dark.jpg'\n",
         "/pictures/light.jpg"},
        {"an unknown desktop reads GNOME's", "Budgie",
         "[org/gnome/desktop/background]\npicture-uri='file:///pictures/light.jpg'\n", "/pictures/light.jpg"},
        {"Cinnamon", "X-Cinnamon",
         "[org/gnome/desktop/background]\npicture-uri='file:///pictures/gnome.jpg'\n"
         "[org/cinnamon/desktop/background]\npicture-uri='file:///pictures/cinnamon.jpg'\n",
         "/pictures/cinnamon.jpg"},
        {"MATE names a path", "MATE", "[org/mate/desktop/background]\npicture-filename='/pictures/mate.png'\n", "/pictures/mate.png"},
        {"a description with sizes", "GNOME", "[org/gnome/desktop/background]\npicture-uri='file://" + sizes + "'\n", "/pictures/1920x1080.svg"},
        {"a description of a day", "GNOME", "[org/gnome/desktop/background]\npicture-uri='file://" + single + "'\n", "/pictures/morning.jpg"},
        {"nothing set", "GNOME", "", std::nullopt},
        {"not a local file", "GNOME", "[org/gnome/desktop/background]\npicture-uri='https://example.invalid/a.jpg'\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The keyfile backend reads its file once: each case gets its own.
        environment.keyfile = folder.path() + "/keyfile-" + QString::number(&c - cases);
        writeFile(environment.keyfile, c.keyfile);
        // The names are split at the colon, as in XDG_CURRENT_DESKTOP: "ubuntu:GNOME" gives two
        // entries, of which the second is the one that is recognised.
        environment.desktops = QString(c.desktop).split(':');
        EXPECT_EQ(Wallpaper::desktopPicture({"HDMI-1", 0, {1920, 1080}}, environment), c.expected);
    }
}

TEST_F(GSettingsWallpaper, HostileDescriptionsAreReadInTimeOrRefused)
{
    environment.schemaFolder = compile(kFixtures);
    environment.desktops = {"GNOME"};
    // Half a million open elements before the picture: comparing each one's whole path took hours.
    const int kDepth = 500000;
    // All the nested elements are closed again before the picture, so the document is well formed
    // and its answer is an ordinary one. At seven bytes a level it comes to about 3.5 MB.
    const QByteArray deep = "<background>" + QByteArray("<x>").repeated(kDepth) + QByteArray("</x>").repeated(kDepth)
        + "<static><file>/pictures/deep.jpg</file></static></background>";
    const struct Case {
        const char* name;
        QByteArray description;
        std::optional<QString> expected;
    } cases[] = {
        {"deep nesting", deep, "/pictures/deep.jpg"},
        {"an entity of its own", "<!DOCTYPE background [<!ENTITY p \"/pictures/a.jpg\">]>"
                                 "<background><static><file>&p;</file></static></background>", std::nullopt},
        {"an entity in a size", "<!DOCTYPE background [<!ENTITY w \"1920\">]><background><static><file>"
                                "<size width=\"&w;\" height=\"1080\">/pictures/a.jpg</size></file></static></background>", std::nullopt},
    };
    // Expanded, either entity would lead to /pictures/a.jpg, so nullopt shows that the description
    // was turned down. The deep case has no clock: a reader that is too slow shows up as a test
    // that does not end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray description = QFile::encodeName(folder.path() + "/description-" + QString::number(&c - cases) + ".xml");
        writeFile(description, c.description);
        environment.keyfile = folder.path() + "/keyfile-" + QString::number(&c - cases);
        writeFile(environment.keyfile, "[org/gnome/desktop/background]\npicture-uri='file://" + description + "'\n");
        EXPECT_EQ(Wallpaper::desktopPicture({"HDMI-1", 0, {1920, 1080}}, environment), c.expected);
    }
}

TEST_F(GSettingsWallpaper, AMissingOrMistypedSchemaGivesNothing)
{
    environment.desktops = {"GNOME"};
    environment.keyfile = folder.path() + "/keyfile";
    // The keyfile names a good picture, so a missing answer in the first steps is due to the
    // schema and not to an absent setting.
    writeFile(environment.keyfile, "[org/gnome/desktop/background]\npicture-uri='file:///pictures/a.jpg'\n");

    // An existing folder without compiled schemas. GLib ends the process when settings are opened
    // for a schema that is not installed, so the schema has to be looked up first, and merely
    // getting past this call is part of the test.
    environment.schemaFolder = folder.path() + "/no-schemas";
    QDir().mkpath(environment.schemaFolder);
    EXPECT_EQ(Wallpaper::desktopPicture({}, environment), std::nullopt);

    // The test's data folders hold no desktop schema either, whatever the backend.
    environment.schemaFolder.clear();
    EXPECT_EQ(Wallpaper::desktopPicture({}, environment), std::nullopt);
    // Now neither a schema folder nor a keyfile is given, which leaves GSettings to its default
    // source and backend.
    environment.keyfile.clear();
    EXPECT_EQ(Wallpaper::desktopPicture({}, environment), std::nullopt);

    // These schemas compile under --strict, so they are valid in themselves, yet desktopPicture()
    // has to give nothing instead of reading the key. The keyfile is still cleared from the step
    // before.
    environment.schemaFolder = compile(kFixtures + "/mistyped");
    EXPECT_EQ(Wallpaper::desktopPicture({}, environment), std::nullopt);
}

TEST_F(WallpaperTest, PlasmaGivesEachScreenItsDesktopsPictureAndAPackageItsFittingImage)
{
    environment.desktops = {"KDE"};
    const QString package = folder.path() + "/wallpapers/Dunes";
    // Each file holds only an "x", so the sizes can be learned from the file names alone. The text
    // file has no size in its name and must not be chosen.
    for (const char* name : {"1920x1080.png", "3840x2160.jpg", "1280x800.jpg", "notes.txt"})
        writeFile(package + "/contents/images/" + name, "x");
    writeFile(package + "/metadata.json", "{}");
    // Ties connectors to Plasma's screen numbers: DP-2 is 0 and HDMI-1 is 1. The cases below give
    // these screens the opposite index, so a lookup that trusted the index before the name would
    // find the wrong desktop.
    writeFile(config("plasmashellrc"), "[ScreenConnectors]\n0=DP-2\n1=HDMI-1\n");
    // Makes "work" the current activity. Containment 1 also belongs to screen 0 but to the
    // activity "home", so it has to lose against containment 7.
    writeFile(config("kactivitymanagerdrc"), "[main]\ncurrentActivity=work\n");
    // Containment 2 is a panel on screen 0 and its picture must not be taken. Containment 9 names
    // no wallpaper plugin and still counts as showing an image, while 11 uses the plain colour
    // plugin, so the image left in its settings is ignored.
    writeFile(config("plasma-org.kde.plasma.desktop-appletsrc"),
          "[Containments][1]\nactivityId=home\nformfactor=0\nlastScreen=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n"
          "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file:///pictures/home.jpg\n\n"
          "[Containments][2]\nactivityId=\nformfactor=2\nlastScreen=0\nlocation=4\nplugin=org.kde.panel\n\n"
          "[Containments][2][Wallpaper][org.kde.image][General]\nImage=file:///pictures/panel.jpg\n\n"
          "[Containments][7]\nactivityId=work\nlastScreen=0\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.image\n\n"
          "[Containments][7][Wallpaper][org.kde.image][General]\nImage=file:///pictures/work\\sday.jpg\n\n"
          "[Containments][9]\nactivityId=work\nlastScreen=1\nplugin=org.kde.plasma.folder\n\n"
          "[Containments][9][Wallpaper][org.kde.image][General]\nImage=" + QFile::encodeName(package) + "/\n\n"
          "[Containments][11]\nactivityId=work\nlastScreen=2\nplugin=org.kde.plasma.folder\nwallpaperplugin=org.kde.color\n\n"
          "[Containments][11][Wallpaper][org.kde.image][General]\nImage=file:///pictures/unused.jpg\n");
    struct Case {
        Wallpaper::Screen screen;
        std::optional<QString> expected;
    };
    // For 2560x1440 the images of 1280x800 and 1920x1080 are too small, which leaves 3840x2160.
    // For 5120x2880 none covers the screen and the largest is taken. DP-3 and DP-4 have no
    // connector entry, so they are found by index: 2 is the plain colour and 3 has no containment.
    const Case cases[] = {
        {{"DP-2", 1, {2560, 1440}}, "/pictures/work day.jpg"},                // by connector, current activity
        {{"HDMI-1", 0, {2560, 1440}}, package + "/contents/images/3840x2160.jpg"}, // the smallest that covers
        {{"HDMI-1", 0, {1920, 1080}}, package + "/contents/images/1920x1080.png"},
        {{"HDMI-1", 0, {5120, 2880}}, package + "/contents/images/3840x2160.jpg"}, // else the largest
        {{"", 1, {1920, 1080}}, package + "/contents/images/1920x1080.png"},       // no name: by place
        {{"DP-3", 2, {1920, 1080}}, std::nullopt},                                   // a plain colour
        {{"DP-4", 3, {1920, 1080}}, std::nullopt},                                   // no desktop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.name.toStdString() + " " + std::to_string(c.screen.index));
        EXPECT_EQ(Wallpaper::desktopPicture(c.screen, environment), c.expected);
    }
}

TEST_F(WallpaperTest, XfceFindsTheOutputByName)
{
    environment.desktops = {"XFCE"};
    const QString path = config("xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml");
    // For HDMI-1 workspace1 stands before workspace0, so taking the first entry in the file would
    // give hdmi-second.jpg. The entry monitor1 names no output, only a number, and keeps its path
    // in image-path instead of last-image.
    writeFile(path, R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-desktop" version="1.0">
  <property name="backdrop" type="empty">
    <property name="screen0" type="empty">
      <property name="monitorHDMI-1" type="empty">
        <property name="workspace1" type="empty">
          <property name="last-image" type="string" value="/pictures/hdmi-second.jpg"/>
        </property>
        <property name="workspace0" type="empty">
          <property name="image-style" type="int" value="5"/>
          <property name="last-image" type="string" value="/pictures/hdmi.jpg"/>
        </property>
      </property>
      <property name="monitoreDP-1" type="empty">
        <property name="workspace0" type="empty">
          <property name="image-style" type="int" value="0"/>
          <property name="last-image" type="string" value="/pictures/hidden.jpg"/>
        </property>
      </property>
      <property name="monitor1" type="empty">
        <property name="image-path" type="string" value="/pictures/old.png"/>
      </property>
    </property>
  </property>
</channel>
)");
    struct Case {
        Wallpaper::Screen screen;
        std::optional<QString> expected;
    };
    // VGA-1 has no entry under its own name and falls back to monitor1 by its index of 1. VGA-2
    // with index 2 finds neither. The screens have no pixel size, as these settings name one
    // picture and not a choice of sizes.
    const Case cases[] = {
        {{"HDMI-1", 0, {}}, "/pictures/hdmi.jpg"},
        {{"eDP-1", 0, {}}, std::nullopt}, // style "none"
        {{"VGA-1", 1, {}}, "/pictures/old.png"},
        {{"VGA-2", 2, {}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wallpaper::desktopPicture(c.screen, environment), c.expected) << c.screen.name.toStdString();

    // A pipe in the settings' place is not read, so nothing waits for a writer.
    QFile::remove(path);
    // The settings file had to be removed first, since mkfifo fails on a path that exists. Opening
    // a pipe for reading normally blocks until something opens it for writing, and nothing does so
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Wallpaper::desktopPicture({"HDMI-1", 0, {}}, environment), std::nullopt);
    // A generous limit: the answer needs no waiting at all, so two seconds only leave room for a
    // slow machine.
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST_F(WallpaperTest, XfceRefusesChannelsThatAreNotTheDesktops)
{
    environment.desktops = {"XFCE"};
    const QString path = config("xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml");
    // The smallest channel that still names a picture for HDMI-1. The first case reads it alone,
    // which shows that the refusals in the other two come from what was added.
    const QByteArray picture = R"(<property name="backdrop"><property name="screen0"><property name="monitorHDMI-1">)"
                               R"(<property name="workspace0"><property name="last-image" value="/pictures/a.jpg"/>)"
                               R"(</property></property></property></property>)";
    // Keys repeat the names above them: a long name over many values made keys of gigabytes.
    QByteArray wide = "<property name=\"" + QByteArray(100000, 'n') + "\">";
    // Joined with the long name above them, the hundred values make keys of about 10 MB in total,
    // from a file of little more than 100 KB.
    for (int i = 0; i < 100; ++i)
        wide += "<property name=\"v" + QByteArray::number(i) + "\" value=\"x\"/>";
    wide += "</property>";
    // The last case still holds the readable picture in front of the wide part, so nullopt means
    // that the whole channel is refused and not just the values that are too long.
    const struct Case {
        const char* name;
        QByteArray channel;
        std::optional<QString> expected;
    } cases[] = {
        {"the desktop's", "<channel>" + picture + "</channel>", "/pictures/a.jpg"},
        {"an entity of its own", "<!DOCTYPE channel [<!ENTITY p \"/pictures/b.jpg\">]><channel>" + QByteArray(picture).replace("/pictures/a.jpg", "&p;") + "</channel>",
         std::nullopt},
        {"keys far larger than the file", "<channel>" + picture + wide + "</channel>", std::nullopt},
    };
    for (const Case& c : cases) {
        writeFile(path, c.channel);
        EXPECT_EQ(Wallpaper::desktopPicture({"HDMI-1", 0, {}}, environment), c.expected) << c.name;
    }
}

TEST_F(WallpaperTest, TheSessionsEnvironmentAndScreensAreDescribed)
{
    // Set only for the one call that reads it and unset right after, before any check, because the
    // variable belongs to the whole process and would reach later tests.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    const Wallpaper::Environment current = Wallpaper::Environment::current();
    qunsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_EQ(current.desktops, (QStringList{"ubuntu", "GNOME"}));
    EXPECT_EQ(current.configFolder, qEnvironmentVariable("XDG_CONFIG_HOME"));
    // A session's own environment names no schema folder, unlike the one the GSettings tests set
    // up.
    EXPECT_TRUE(current.schemaFolder.isEmpty());

    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    // A null screen stands for the primary one, so both calls must describe the same screen. The
    // index is 0 because Qt lists the primary screen first.
    const Wallpaper::Screen described = Wallpaper::describe(nullptr);
    EXPECT_EQ(described, Wallpaper::describe(primary));
    EXPECT_EQ(described.name, primary->name());
    EXPECT_EQ(described.index, 0);
    // The geometry is in points, so it is multiplied by the ratio to get pixels: 1280x720 at 1.5
    // would be 1920x1080. This is the size that pictures are matched against.
    EXPECT_EQ(described.pixels, (QSizeF(primary->geometry().size()) * primary->devicePixelRatio()).toSize());
}
