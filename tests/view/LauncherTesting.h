#pragma once

#include "ViewTesting.h"

#include "support/TestIcon.h"

#include "library/IconVault.h"
#include "library/Library.h"
#include "model/AppEntry.h"
#include "model/LibraryFile.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tessera::test {

// An application of the test catalog with one copy per path, the first preferred.
AppEntry app(const QString& id, const QString& name, const QStringList& paths);


// A ready library over a catalog of the test's own, with its layout read from a Library.json
// the test wrote, and an icon vault drawing test icons into a private cache folder, on the
// fixture's manual clock. Renders may be held back to deliver icons late.
class LauncherTest : public AnimatedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the library file and starts a library over `catalog`; fails the test unless it gets ready.
    void start(const LibraryFile& file);
    // A library file that holds the layout's pages at the given grid size, in the language.
    static LibraryFile fileWith(const QList<QList<Tile>>& pages, Language language = Language::english,
                                GridSize size = {});

    // The options of the fixture's vault: test icons drawn into a private cache folder, held by `holdRenders`.
    IconVault::Options iconOptions();

    // Holds every render until `release`.
    void holdRenders();
    void release();
    // Waits for the delivery of the entry's icon; completions asked for before run before it.
    void awaitIcon(const AppEntry& entry);

    // What the test icon of a bundle looks like; set before icons are asked for.
    std::function<QImage(const QString& bundlePath)> iconPainter = &testIcon;
    Catalog catalog;
    std::unique_ptr<Library> library;
    std::unique_ptr<IconVault> vault;
    std::atomic<int> renders{0};

private:
    QTemporaryDir m_folder;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_held = false;
};

}
