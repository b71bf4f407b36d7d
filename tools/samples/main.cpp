// tessera-samples --count N --out DIR: writes N sample application bundles into DIR, for the
// demo home of the run command, for tests and for benchmarks.
#include "samples/SampleApps.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // The icons are drawn off screen; the tool never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tessera-samples"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes sample application bundles into a folder."));
    parser.addHelpOption();
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("How many applications."), QStringLiteral("N"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The folder to write them into."), QStringLiteral("DIR"));
    parser.addOption(count);
    parser.addOption(out);
    parser.process(application);

    bool valid = false;
    const int number = parser.value(count).toInt(&valid);
    if (!valid || number < 0 || number > 100000 || parser.value(out).isEmpty()) {
        std::fputs("usage: tessera-samples --count N --out DIR\n", stderr);
        return 2;
    }
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(out)));
    if (!tessera::samples::writeSamples(folder, number)) {
        std::fprintf(stderr, "tessera-samples: could not write into %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
