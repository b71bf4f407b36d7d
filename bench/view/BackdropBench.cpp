// The wallpaper's picture work on a 2560 × 1440 photograph, as JPEG and PNG: decoding to the size
// limit, the filters, and both together (`bitmap`), at blur 22 (1180 pixels) and blur 2 (full
// size); and a paint of the backdrop at 2560 × 1440 from its cache.
#include "support/Photo.h"
#include "view/Animator.h"
#include "view/Backdrop.h"

#include "model/Preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessera;

namespace {

// The photograph written once in both formats to a temporary folder, which is deleted with this
// object.
struct Pictures {
    QTemporaryDir folder;
    QString jpeg;
    QString png;

    Pictures()
    {
        const QImage photo = test::photo({2560, 1440});
        jpeg = folder.path() + "/photo.jpg";
        png = folder.path() + "/photo.png";
        photo.save(jpeg, "JPEG", 90);
        photo.save(png, "PNG");
    }

    // Compares the text and not the pointers. Anything other than "png" yields the JPEG.
    const QString& path(const char* format) const { return QByteArray(format) == "png" ? png : jpeg; }
};

const Pictures& pictures()
{
    static const Pictures files;
    return files;
}

void BM_Decode(benchmark::State& state, const char* format, double blur)
{
    // The first call of `pictures()` writes the files, so it has to come before the timed loop.
    const QString& path = pictures().path(format);
    for (auto _ : state) {
        QImage image = Backdrop::thumbnail(path, blur);
        benchmark::DoNotOptimize(image);
    }
    // The images of the loop die with their rounds, so one more decode, off the clock, supplies
    // the width that the blur led to.
    const QImage image = Backdrop::thumbnail(path, blur);
    state.counters["width"] = image.width();
}

void BM_Blur(benchmark::State& state, double blur)
{
    // Decoded for the same blur that the filter then gets, since the blur decides the picture's
    // size. It is const, so each round filters the same untouched picture.
    const QImage thumbnail = Backdrop::thumbnail(pictures().jpeg, blur);
    for (auto _ : state) {
        QImage image = Backdrop::filtered(thumbnail, blur);
        benchmark::DoNotOptimize(image);
    }
    state.counters["width"] = thumbnail.width();
}

void BM_Bitmap(benchmark::State& state, const char* format, double blur)
{
    const QString& path = pictures().path(format);
    for (auto _ : state) {
        QImage image = Backdrop::bitmap(path, blur);
        benchmark::DoNotOptimize(image);
    }
}

void BM_PaintFromCache(benchmark::State& state, double blur)
{
    const QString path = pictures().jpeg;
    Animator animator(Clock::system());
    // The provider returns the photograph for whatever screen it is asked about, which is why
    // `configure` can be given a null screen below.
    Backdrop backdrop(&Backdrop::bitmap, [path](const QPointer<QScreen>&) { return std::optional(path); }, animator);
    backdrop.setFrame({0, 0, 2560, 1440});
    animator.layoutMarked();
    Preferences settings;
    settings.blur = blur;
    backdrop.configure(nullptr, settings);
    QElapsedTimer timer;
    timer.start();
    // The picture is rendered outside this call and its delivery needs the event loop, so events
    // are processed in slices of up to 10 ms. The wait gives up after 10 seconds instead of
    // hanging.
    while (backdrop.pendingRenders() > 0 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QImage target(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    // Painted once ahead of the loop, so the rounds do not include the cost of the first paint.
    backdrop.paint(&painter, nullptr, nullptr); // builds the cache
    for (auto _ : state) {
        backdrop.paint(&painter, nullptr, nullptr);
        // Makes the compiler treat the pixels written to `target` as used, so the paint cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.counters["picture"] = backdrop.picture().width();
}

// The second argument becomes part of the benchmark's name, as in `BM_Decode/jpeg_blur22`, and
// those after it are passed to the function.
BENCHMARK_CAPTURE(BM_Decode, jpeg_blur22, "jpeg", 22.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_blur22, "png", 22.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, jpeg_blur2, "jpeg", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, png_blur2, "png", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blur, blur22, 22.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blur, blur2, 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bitmap, jpeg_blur22, "jpeg", 22.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bitmap, png_blur22, "png", 22.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bitmap, jpeg_blur2, "jpeg", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Bitmap, png_blur2, "png", 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintFromCache, blur22, 22.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintFromCache, blur0, 0.0)->Unit(benchmark::kMillisecond);

}
