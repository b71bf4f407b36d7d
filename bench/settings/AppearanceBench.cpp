// The Appearance tab over a library of 5,000 sample applications, on the offscreen platform: one
// step of the dim slider by the keyboard, and one step of the columns stepper (a resize of the
// whole layout, which goes on the undo stack), each to the window's next painted frame. Every
// step goes back and forth, so the values stay near their defaults. Medians of the steps.
#include "BenchWindow.h"

#include "platform/LoginItem.h"
#include "platform/ManualClock.h"
#include "settings/AppearanceTab.h"
#include "settings/PaintedButton.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsView.h"
#include "settings/Stepper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace tessera;

// Counts the paints of any widget of one window: a step repaints only the controls it changed,
// over which the window itself need not paint.
class WindowPaints : public QObject {
public:
    explicit WindowPaints(const QWidget* window)
        : m_window(window)
    {
    }

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window)
            ++paints;
        return false;
    }

private:
    const QWidget* m_window;
};

struct AppearanceWindow {
    QTemporaryDir folder;
    ManualClock clock;
    std::unique_ptr<Library> library = bench::readyLibrary(folder, 5000, clock);
    bench::NoTriggers triggers;
    SettingsNavigation navigation;
    bench::Host host;
    LoginItem login{LoginItem::standard()};
    std::unique_ptr<SettingsView> view;
    std::unique_ptr<WindowPaints> probe;

    AppearanceWindow()
    {
        navigation.setSelected(PreferenceTab::appearance);
        view = std::make_unique<SettingsView>(*library, triggers, navigation, host, login, clock);
        probe = std::make_unique<WindowPaints>(view.get());
        qApp->installEventFilter(probe.get());
        view->show();
        waitForPaint(0);
    }

    void waitForPaint(int before) const
    {
        QElapsedTimer waited;
        waited.start();
        while (probe->paints == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (waited.elapsed() > 10000)
                qFatal("the window did not paint");
        }
    }

    AppearanceTab& tab() const { return *qobject_cast<AppearanceTab*>(view->content()); }

    // Never destroyed: its widgets must not outlive the application object, which main owns.
    static AppearanceWindow& shared()
    {
        static AppearanceWindow* window = new AppearanceWindow;
        return *window;
    }
};

// Runs `step(i)` once an iteration and times it to the next frame.
template <typename Step>
void stepsToFrame(benchmark::State& state, Step step)
{
    AppearanceWindow& window = AppearanceWindow::shared();
    std::vector<double> seconds;
    int i = 0;
    for (auto _ : state) {
        const int before = window.probe->paints;
        const auto start = std::chrono::steady_clock::now();
        step(window.tab(), i++);
        window.waitForPaint(before);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        seconds.push_back(took.count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000;
}

void BM_SliderStepToFrame(benchmark::State& state)
{
    stepsToFrame(state, [](AppearanceTab& tab, int i) {
        QTest::keyClick(tab.dim(), i % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
    });
    if (AppearanceWindow::shared().library->file().settings.shade != 0.26)
        state.SkipWithError("the dim did not step back and forth");
}
BENCHMARK(BM_SliderStepToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_ColumnStepToFrame(benchmark::State& state)
{
    stepsToFrame(state, [](AppearanceTab& tab, int i) {
        PaintedButton* button = i % 2 == 0 ? tab.columns()->increment() : tab.columns()->decrement();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    if (AppearanceWindow::shared().library->undoStack().isEmpty())
        state.SkipWithError("the layout never changed");
}
BENCHMARK(BM_ColumnStepToFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

}
