// The main of the view benchmarks: an application on the offscreen platform with a primary screen
// of 1920 × 1080 and a second one of 2560 × 1440 beside it, motion not reduced.
#include "platform/System.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    if (!getenv("QT_QPA_PLATFORM")) {
        const QString screens = folder.path() + "/screens.json";
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                          R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
                          R"( {"name": "large", "x": 1920, "y": 0, "width": 2560, "height": 1440,)"
                          R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                < 0)
            return 1;
        file.close();
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit().constData(), 1);
    }
    QApplication application(argc, argv);
    tessera::System::overrideReduceMotion(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
