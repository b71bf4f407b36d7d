// Starting an application: the bundle's information list read, its program checked, and the
// process started detached, as the launcher asks for it. The median over 50 is the figure to
// read; the launcher's own step adds the catalog's read of the bundle.
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_OpenApplication(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString bundle = folder.filePath("Quick.app");
    QDir().mkpath(bundle + "/Contents/MacOS");
    QFile info(bundle + "/Contents/Info.plist");
    info.open(QIODevice::WriteOnly);
    info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>org.example.quick</string>"
               "<key>CFBundleExecutable</key><string>quick</string></dict></plist>");
    info.close();
    // A program that ends at once, so that the benchmark leaves nothing running.
    QFile::copy("/bin/true", bundle + "/Contents/MacOS/quick");
    QFile::setPermissions(bundle + "/Contents/MacOS/quick", QFile::ReadOwner | QFile::ExeOwner);
    const auto workspace = tessera::Workspace::create(QDBusConnection(QStringLiteral("none")));
    for (auto _ : state) {
        if (const auto failure = workspace->openApplication(bundle)) {
            state.SkipWithError(failure->toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_OpenApplication)->Iterations(1)->Repetitions(50)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}
