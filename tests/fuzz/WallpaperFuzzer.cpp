// Writes arbitrary bytes as each desktop's settings that name the desktop picture (XFCE's desktop
// channel, Plasma's configuration files, a GNOME background description) and reads the picture
// of a screen from them. Any crash, hang or sanitizer report is a fault.
#include "platform/Wallpaper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace tessera;

namespace {

void write(const QString& path, QByteArrayView bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
}

// One folder for the run: the settings of three desktops, and GNOME's schemas compiled from the
// fixtures of the wallpaper tests with a key file that names the background description.
struct Desktops {
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/tessera-fuzz-wallpaper-XXXXXX")};
    Wallpaper::Environment xfce{{QStringLiteral("XFCE")}, folder.filePath(QStringLiteral("config")), {}, {}};
    Wallpaper::Environment plasma{{QStringLiteral("KDE")}, folder.filePath(QStringLiteral("config")), {}, {}};
    Wallpaper::Environment gnome{{QStringLiteral("GNOME")}, folder.filePath(QStringLiteral("config")),
                                 folder.filePath(QStringLiteral("schemas")), folder.filePath(QStringLiteral("keyfile"))};
    QString description = folder.filePath(QStringLiteral("background.xml"));

    Desktops()
    {
        QDir().mkpath(gnome.schemaFolder);
        QProcess compiler;
        compiler.start(QStringLiteral("glib-compile-schemas"),
                       {QStringLiteral("--strict"), QStringLiteral("--targetdir=") + gnome.schemaFolder,
                        QStringLiteral(TESSERA_SOURCE_DIR "/tests/fixtures/wallpaper")});
        if (!folder.isValid() || !compiler.waitForFinished(60000) || compiler.exitCode() != 0)
            std::abort();
        write(gnome.keyfile, "[org/gnome/desktop/background]\npicture-uri='file://" + QFile::encodeName(description) + "'\n");
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Desktops desktops;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString config = desktops.xfce.configFolder;
    write(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"), bytes);
    write(config + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"), bytes);
    write(config + QStringLiteral("/plasmashellrc"), bytes);
    write(config + QStringLiteral("/kactivitymanagerdrc"), bytes);
    write(desktops.description, bytes);
    const Wallpaper::Screen screen{QStringLiteral("HDMI-1"), 0, QSize(1920, 1080)};
    (void)Wallpaper::desktopPicture(screen, desktops.xfce);
    (void)Wallpaper::desktopPicture(screen, desktops.plasma);
    (void)Wallpaper::desktopPicture(screen, desktops.gnome);
    return 0;
}
