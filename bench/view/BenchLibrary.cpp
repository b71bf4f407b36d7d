/*
 * Writes a library file to disk, opens a library over its folder with a scan that just returns a
 * given catalog, and runs the event loop until the library is ready and its scan has ended.
 */
#include "BenchLibrary.h"

#include "model/LibraryFileCodec.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>

namespace tessera::bench {

std::unique_ptr<Library> readyLibrary(const QString& folder, Clock& clock, const Catalog& catalog, const LibraryFile& file)
{
    QFile stored(folder + "/Library.json");
    if (!stored.open(QIODevice::WriteOnly) || stored.write(LibraryFileCodec::encode(file).value()) < 0)
        std::abort();
    stored.close();

    Library::Setup setup;
    setup.storage = folder;
    setup.clock = &clock;
    setup.legacyDatabase = std::nullopt;
    // Holds its own copy of the catalog, because the returned library can outlive the caller's.
    setup.scan = [catalog](const QList<QUrl>&, const QList<QUrl>&, AppCatalog::Keychain, Language,
                           const AppCatalog::Places&) { return ScanResult{catalog, {}, {}}; };
    auto library = std::make_unique<Library>(std::move(setup));
    library->refresh(Library::Refresh::automatic);
    while (!library->ready() || library->scanning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return library;
}

}
