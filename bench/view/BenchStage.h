#pragma once

#include "library/Library.h"
#include "model/LibraryFile.h"
#include "platform/ManualClock.h"
#include "view/Stage.h"

#include <QCoreApplication>
#include <QList>
#include <QSize>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QScreen;

namespace tessera::bench {

// Applications with generated names ("Studio Pro", "Notes Pro", …), one copy each in
// /Applications; `tiles` receives their tiles in order.
Catalog namedApplications(int count, QList<Tile>& tiles);

// A catalog and the library file that lays it out on pages, in English.
struct Arrangement {
    Arrangement(Catalog catalog, QList<QList<Tile>> pages);

    Catalog catalog;
    LibraryFile file;
};

// The screen of the offscreen platform of this size, if there is one.
QScreen* screenOfSize(QSize size);

double median(std::vector<double> values);
double slowest(const std::vector<double>& values);
// The value that a share (0 … 1) of the values do not exceed.
double percentile(std::vector<double> values, double share);

// Runs the event loop until `done`.
template <typename Done>
void spin(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

// A ready library over a catalog holding a library file, and a stage over it on a manual clock,
// filling a screen of the offscreen platform, presented on it over the blurred photograph, every
// icon of the catalog in the vault's memory and the first frame painted.
class BenchStage {
public:
    BenchStage(const Arrangement& arrangement, QScreen* screen, DragRunner* drags = &DragRunner::system());
    ~BenchStage();

    // A synchronous repaint of the stage's window.
    void repaint();
    // A key typed straight at the stage.
    void press(Qt::Key key, const QString& text);

    QTemporaryDir folder;
    ManualClock clock{100.0};
    std::unique_ptr<Library> library;
    std::unique_ptr<Stage> stage;
    QScreen* screen;
};

}
