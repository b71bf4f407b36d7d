// Building the update window's content and painting it the first time, for a stage with a wrapped
// detail, the release notes link and two buttons. Goal: under 16 ms, one frame.
#include "updater/UpdateView.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace tessera;

namespace {

UpdateView::State readyState(Language language)
{
    UpdateView::State state;
    state.stage = UpdateController::Stage::of(UpdateController::Stage::Kind::ready);
    state.available = UpdateVersion{1, 4, 0};
    state.installed = UpdateVersion{1, 2, 3};
    state.inPlace = true;
    state.language = language;
    return state;
}

void buildAndPaint(benchmark::State& state, Language language)
{
    for (auto _ : state) {
        UpdateView view({}, LinkOpener([](const QUrl&) { return true; }));
        view.setState(readyState(language));
        QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void buildAndPaintEnglish(benchmark::State& state)
{
    buildAndPaint(state, Language::english);
}

void buildAndPaintArabic(benchmark::State& state)
{
    buildAndPaint(state, Language::arabic);
}

// A stage change of a window on screen: texts, buttons and the height anew, painted again.
void changeStage(benchmark::State& state)
{
    UpdateView view({}, LinkOpener([](const QUrl&) { return true; }));
    QImage picture(UpdateView::kWidth, 400, QImage::Format_ARGB32_Premultiplied);
    UpdateView::State ready = readyState(Language::english);
    UpdateView::State downloading = ready;
    downloading.stage = UpdateController::Stage::downloading(0.5);
    bool flip = false;
    for (auto _ : state) {
        view.setState((flip = !flip) ? downloading : ready);
        view.render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

}

BENCHMARK(buildAndPaintEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(buildAndPaintArabic)->Unit(benchmark::kMillisecond);
BENCHMARK(changeStage)->Unit(benchmark::kMillisecond);
