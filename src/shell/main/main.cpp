// Tessera's entry point: it settles whether this start serves or hands over to a launcher that
// runs already, then builds the application and its controller and runs the event loop.
#include "library/AppCatalog.h"
#include "library/MandarinLatin.h"
#include "model/Language.h"
#include "model/StringTables.h"
#include "model/TextFormat.h"
#include "platform/Bundle.h"
#include "platform/DataFolders.h"
#include "platform/DesktopIdentity.h"
#include "platform/HeapGrowth.h"
#include "platform/Instance.h"
#include "platform/LaunchContext.h"
#include "platform/Prefetch.h"
#include "platform/TerminationSignals.h"
#include "shell/FrameReport.h"
#include "shell/Launcher.h"
#include "view/SystemFont.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <QThreadPool>

#include <cstdio>

int main(int argc, char* argv[])
{
    using namespace tessera;
    HeapGrowth::startUp();

    // Before anything else opens a descriptor.
    FrameReport frames = FrameReport::fromEnvironment();

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    LaunchContext launch = LaunchContext::parse(arguments, QDir::currentPath());
    // The folder is made by the library's first save, not here.
    const QString storage
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tessera");

    // One launcher per library: a second start hands its request over, before it opens the display.
    Instance::Request request;
    if (!launch.paths.isEmpty()) {
        request.kind = Instance::Request::Kind::open;
        request.paths = launch.paths;
    }
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");
    Instance instance = Instance::start(storage, request);
    if (instance.role() == Instance::Role::forwarded)
        return 0;
    if (instance.role() == Instance::Role::unanswered) {
        std::fputs("Tessera: another Tessera holds this library and does not answer.\n", stderr);
        return 1;
    }
    // The first scan's search index needs the Mandarin table before the launcher can show: it is
    // read while the application starts, from the copy an earlier start stored in the cache
    // folder, or else from ICU's rules, which takes some 100 ms.
    QThreadPool::globalInstance()->start([cache = cacheFolder()] { (void)MandarinLatin::prepare(cache); });
    // So are the interface texts, which the main menu needs first, the numbers' forms, which the
    // page dots do, and the fonts, which the search field does: the main thread meanwhile connects
    // to the display.
    QThreadPool::globalInstance()->start([] {
        (void)StringTables::main();
        TextFormat::prepareWholeNumbers(Language().resolved().identifier());
    });
    QThreadPool::globalInstance()->start(&Prefetch::fontConfiguration);
    // And the first scan's reading threads, which it would make on its way.
    QThreadPool::globalInstance()->start(&AppCatalog::prepareReaders);

    // Before any window, so that docks and panels match our windows with the desktop entry.
    DesktopIdentity::apply();
    QApplication application(argc, argv);
    // The launcher's own font; its fallbacks do not depend on the size.
    QThreadPool::globalInstance()->start([] { Prefetch::fontDatabase(systemFont(17)); });
    QThreadPool::globalInstance()->start(&Prefetch::sessionBus);
    const Bundle& bundle = Bundle::main();
    application.setApplicationDisplayName(
        bundle.infoString(QStringLiteral("CFBundleDisplayName")).value_or(application.applicationName()));
    application.setApplicationVersion(bundle.infoString(QStringLiteral("CFBundleShortVersionString")).value_or(QString()));
    // Closing the settings window never ends the launcher.
    application.setQuitOnLastWindowClosed(false);

    // A logout, a kill or a closed terminal ends the program the way a quit does.
    const TerminationSignals termination([](int) { QCoreApplication::quit(); });

    Launcher::Services services = Launcher::Services::running(storage, std::move(launch));
    services.frames = std::move(frames);
    Launcher launcher(std::move(services));
    launcher.willFinishLaunching();
    launcher.didFinishLaunching();
    // Reading the 512-pixel icon and handing it to the window system takes some 12 ms.
    launcher.afterFirstFrame([&application, &bundle] {
        HeapGrowth::settle();
        if (const std::optional<QString> icon = bundle.resourcePath(u"Tessera.png"))
            application.setWindowIcon(QIcon(*icon));
    });
    // Files named on this start's own command line go where later starts' go; those arrive from
    // now on.
    if (request.kind == Instance::Request::Kind::open)
        launcher.requested(Instance::Request{request.kind, request.paths, {}});
    instance.serve([&launcher](const Instance::Request& received) { launcher.requested(received); });
    return application.exec();
}
