// Renders the product icon, a scalable picture, into PNG files of the sizes given:
//   tessera-icons PICTURE.svg SIZE=FILE...
// The build makes the bundle's icon and the icon theme's sizes with it. It exits non-zero with a
// reason when the picture cannot be read or a file cannot be written.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The picture holds no text, so it is drawn without fonts, and without a screen, of which
    // there may be none while building.
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const auto fail = [](const QString& reason) {
        std::fprintf(stderr, "tessera-icons: %s\n", qPrintable(reason));
        return 1;
    };
    if (arguments.size() < 2)
        return fail(QStringLiteral("usage: tessera-icons PICTURE.svg SIZE=FILE..."));
    const QString& picture = arguments[0];
    for (const QString& output : arguments.mid(1)) {
        const qsizetype equals = output.indexOf(u'=');
        bool ok = false;
        const int size = equals > 0 ? output.left(equals).toInt(&ok) : 0;
        if (!ok || size < 1 || size > 4096 || equals + 1 == output.size())
            return fail(QStringLiteral("not SIZE=FILE: %1").arg(output));
        const QString file = output.mid(equals + 1);
        QImageReader reader(picture, "svg");
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (image.isNull())
            return fail(QStringLiteral("%1: %2").arg(picture, reader.errorString()));
        if (!QDir().mkpath(QFileInfo(file).absolutePath()))
            return fail(QStringLiteral("cannot make the folder of %1").arg(file));
        if (!image.convertToFormat(QImage::Format_ARGB32).save(file, "png"))
            return fail(QStringLiteral("cannot write %1").arg(file));
    }
    return 0;
}
