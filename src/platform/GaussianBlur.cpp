#include "GaussianBlur.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tessera {
namespace {

using GaussianBlur::Box;

// Columns are blurred in bands of this many floats (16 pixels of four channels), so that a band
// and its copy stay in the processor's cache through all three passes; rows are short enough to
// stay there anyway.
constexpr int kBandFloats = 64;
// Rows and bands are shared out among threads in chunks of this many.
constexpr int kRowsPerChunk = 32;
constexpr int kBandsPerChunk = 4;
constexpr int kMaxHelpers = 7;
// Below this many values a sweep is quicker alone than the wake-up of a helper thread (a tile's
// label shadow is about ten thousand).
constexpr size_t kValuesForHelpers = 256 * 1024;
// Pictures of one channel are blurred along their rows this many rows at a time, interleaved,
// so that the running sums of different rows advance side by side instead of one after another.
constexpr int kInterleavedRows = 8;
static_assert(kRowsPerChunk % kInterleavedRows == 0);

// A buffer of floats for a whole picture, left uninitialised. On large pages where the system
// gives them: the columns are read a row apart, and small pages would make nearly every read
// miss the address cache, besides costing a fault for every 4 KiB first written.
class LargeBuffer {
public:
    explicit LargeBuffer(size_t count)
    {
        const size_t bytes = std::max<size_t>(count * sizeof(float), 1);
        if (bytes < 2 * kLargePage) {
            m_data = static_cast<float*>(std::malloc(bytes));
            return;
        }
        const size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        m_data = static_cast<float*>(std::aligned_alloc(kLargePage, whole));
#if defined(MADV_HUGEPAGE)
        if (m_data)
            ::madvise(m_data, whole, MADV_HUGEPAGE);
#endif
    }
    ~LargeBuffer() { std::free(m_data); }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Null when the memory could not be had.
    float* get() const { return m_data; }

private:
    static constexpr size_t kLargePage = 2 * 1024 * 1024;
    float* m_data = nullptr;
};

// Scratch buffers of one thread taking part in a sweep.
struct Scratch {
    std::vector<float> a, b, sums, row;
};

// Runs work(chunk, scratch) for every chunk, on this thread and, for a sweep over `values`
// values that is large enough, on helpers of the global pool. Chunks are claimed one at a time,
// so the caller finishes alone when no helper gets to start; helpers that start late find
// nothing left and touch nothing but the shared counters.
void inParallel(int chunks, size_t values, const std::function<void(int, Scratch&)>& work)
{
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        int chunks = 0;
        const std::function<void(int, Scratch&)>* work = nullptr;
        QMutex mutex;
        QWaitCondition finished;
    };
    const auto shared = std::make_shared<Shared>();
    shared->chunks = chunks;
    shared->work = &work;
    const auto take = [](Shared& state) {
        Scratch scratch;
        for (int chunk = state.next++; chunk < state.chunks; chunk = state.next++) {
            (*state.work)(chunk, scratch);
            if (++state.done == state.chunks) {
                QMutexLocker lock(&state.mutex);
                state.finished.wakeAll();
            }
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int wanted = values < kValuesForHelpers ? 0 : std::min(pool->maxThreadCount(), QThread::idealThreadCount()) - 1;
    const int helpers = std::clamp(wanted, 0, std::min(kMaxHelpers, chunks - 1));
    for (int i = 0; i < helpers; ++i)
        pool->start([shared, take] { take(*shared); });
    take(*shared);
    QMutexLocker lock(&shared->mutex);
    while (shared->done.load() < chunks)
        shared->finished.wait(&shared->mutex);
}

// One box pass along a row of `count` pixels of `Channels` interleaved values: the mean of the
// 2 × radius + 1 values around each one, the next one on either side at `weight`. The end values
// stand in for those beyond them; away from the ends no index needs limiting.
template <int Channels>
inline void advance(float* __restrict target, float* __restrict sum, const float* __restrict before,
                    const float* __restrict after, const float* __restrict leave, float weight, float scale)
{
    for (int c = 0; c < Channels; ++c) {
        target[c] = (sum[c] + weight * (before[c] + after[c])) * scale;
        sum[c] += after[c] - leave[c];
    }
}

template <int Channels>
void boxRow(const float* __restrict in, float* __restrict out, int count, const Box& box)
{
    const int radius = box.radius;
    const float weight = float(box.weight);
    const float scale = 1.0f / float(2 * radius + 1 + 2 * box.weight);
    const int last = count - 1;
    const auto at = [in, last](int i) { return in + std::clamp(i, 0, last) * Channels; };
    float sum[Channels] = {};
    for (int k = -radius; k <= radius; ++k)
        for (int c = 0; c < Channels; ++c)
            sum[c] += at(k)[c];
    const int inner0 = std::min(radius + 1, count);
    const int inner1 = std::max(inner0, count - radius - 1);
    int i = 0;
    for (; i < inner0; ++i)
        advance<Channels>(out + i * Channels, sum, at(i - radius - 1), at(i + radius + 1), at(i - radius), weight, scale);
    for (; i < inner1; ++i)
        advance<Channels>(out + i * Channels, sum, in + (i - radius - 1) * Channels, in + (i + radius + 1) * Channels,
                          in + (i - radius) * Channels, weight, scale);
    for (; i < count; ++i)
        advance<Channels>(out + i * Channels, sum, at(i - radius - 1), at(i + radius + 1), at(i - radius), weight, scale);
}

// The same down the columns of a band `width` floats wide, whose rows lie `inStep` floats apart
// in `in` and `outStep` apart in `out`: a whole row of running sums at a time, so that memory
// is read in order and the loops run on vectors.
void boxBand(const float* in, size_t inStep, float* __restrict out, size_t outStep, int count, int width,
             const Box& box, float* __restrict sum)
{
    const int radius = box.radius;
    const float weight = float(box.weight);
    const float scale = 1.0f / float(2 * radius + 1 + 2 * box.weight);
    const int last = count - 1;
    const auto row = [&](int i) { return in + size_t(std::clamp(i, 0, last)) * inStep; };
    std::fill(sum, sum + width, 0.0f);
    for (int k = -radius; k <= radius; ++k) {
        const float* values = row(k);
        for (int j = 0; j < width; ++j)
            sum[j] += values[j];
    }
    for (int i = 0; i < count; ++i) {
        const float* __restrict before = row(i - radius - 1);
        const float* __restrict after = row(i + radius + 1);
        const float* __restrict leave = row(i - radius);
        float* __restrict target = out + size_t(i) * outStep;
        for (int j = 0; j < width; ++j) {
            target[j] = (sum[j] + weight * (before[j] + after[j])) * scale;
            sum[j] += after[j] - leave[j];
        }
    }
}

// The blur of a picture in two sweeps: every row through three passes into a middle buffer, then
// every band of columns through three passes into the sink. `load(y, row)` fills one row of
// floats; `store(x, width, band)` takes a band of rows of `width` pixels starting at column x.
// Both are called from several threads at once, for different rows and bands. False when the
// memory for the middle buffer could not be had; nothing was stored then.
template <int Channels, typename Load, typename Store>
bool blur(int width, int height, const Box& box, Load load, Store store)
{
    const size_t stride = size_t(width) * Channels;
    const LargeBuffer middle(stride * height);
    if (!middle.get())
        return false;
    const size_t values = stride * size_t(height);
    inParallel((height + kRowsPerChunk - 1) / kRowsPerChunk, values, [&](int chunk, Scratch& scratch) {
        const int end = std::min(height, (chunk + 1) * kRowsPerChunk);
        const int begin = chunk * kRowsPerChunk;
        if constexpr (Channels == 1) {
            constexpr int lanes = kInterleavedRows;
            scratch.row.resize(stride);
            scratch.a.resize(stride * lanes);
            scratch.b.resize(stride * lanes);
            for (int y = begin; y < end; y += lanes) {
                const int rows = std::min(lanes, end - y);
                // A last group with fewer rows repeats its last row in the lanes left over.
                for (int lane = 0; lane < lanes; ++lane) {
                    if (lane < rows)
                        load(y + lane, scratch.row.data());
                    for (int x = 0; x < width; ++x)
                        scratch.a[size_t(x) * lanes + lane] = scratch.row[x];
                }
                boxRow<lanes>(scratch.a.data(), scratch.b.data(), width, box);
                boxRow<lanes>(scratch.b.data(), scratch.a.data(), width, box);
                boxRow<lanes>(scratch.a.data(), scratch.b.data(), width, box);
                for (int lane = 0; lane < rows; ++lane) {
                    float* target = middle.get() + stride * size_t(y + lane);
                    for (int x = 0; x < width; ++x)
                        target[x] = scratch.b[size_t(x) * lanes + lane];
                }
            }
        } else {
            scratch.a.resize(stride);
            scratch.b.resize(stride);
            for (int y = begin; y < end; ++y) {
                load(y, scratch.a.data());
                boxRow<Channels>(scratch.a.data(), scratch.b.data(), width, box);
                boxRow<Channels>(scratch.b.data(), scratch.a.data(), width, box);
                boxRow<Channels>(scratch.a.data(), middle.get() + stride * y, width, box);
            }
        }
    });
    constexpr int bandWidth = kBandFloats / Channels;
    const int bands = (width + bandWidth - 1) / bandWidth;
    inParallel((bands + kBandsPerChunk - 1) / kBandsPerChunk, values, [&](int chunk, Scratch& scratch) {
        scratch.a.resize(size_t(bandWidth) * Channels * height);
        scratch.b.resize(scratch.a.size());
        scratch.sums.resize(size_t(bandWidth) * Channels);
        for (int band = chunk * kBandsPerChunk; band < std::min(bands, (chunk + 1) * kBandsPerChunk); ++band) {
            const int x = band * bandWidth;
            const int columns = std::min(bandWidth, width - x);
            const int step = columns * Channels;
            float* const sums = scratch.sums.data();
            // The first pass reads the band straight from the middle buffer.
            boxBand(middle.get() + size_t(x) * Channels, stride, scratch.a.data(), step, height, step, box, sums);
            boxBand(scratch.a.data(), step, scratch.b.data(), step, height, step, box, sums);
            boxBand(scratch.b.data(), step, scratch.a.data(), step, height, step, box, sums);
            store(x, columns, scratch.a.data());
        }
    });
    return true;
}

template <int Channels>
bool blurValues(float* values, int width, int height, const Box& box)
{
    const size_t stride = size_t(width) * Channels;
    const auto load = [&](int y, float* row) { std::copy(values + stride * y, values + stride * (y + 1), row); };
    const auto store = [&](int x0, int columns, const float* band) {
        for (int y = 0; y < height; ++y) {
            const float* from = band + size_t(y) * columns * Channels;
            std::copy(from, from + columns * Channels, values + stride * y + size_t(x0) * Channels);
        }
    };
    return blur<Channels>(width, height, box, load, store);
}


// The generic form, for one number of channels.
template <int Channels>
bool blurRows(int width, int height, const Box& box, const GaussianBlur::LoadRow& load, const GaussianBlur::StoreBand& store)
{
    return blur<Channels>(width, height, box, load, store);
}

}

double GaussianBlur::Box::variance() const
{
    const double r = radius;
    return (r * (r + 1) * (2 * r + 1) / 3 + 2 * weight * (r + 1) * (r + 1)) / (2 * r + 1 + 2 * weight);
}

bool GaussianBlur::blurs(double sigma)
{
    return std::isfinite(sigma) && sigma >= 0.1;
}

GaussianBlur::Box GaussianBlur::box(double sigma)
{
    if (!blurs(sigma))
        return {};
    // Each of the three passes carries a third of the variance. The whole box of the largest
    // radius that stays below it, then the ends' weight that makes up the rest.
    const double variance = sigma * sigma / 3;
    const int radius = int(std::floor((std::sqrt(12 * variance + 1) - 1) / 2));
    const double r = radius;
    const double weight = (2 * r + 1) * (r * (r + 1) - 3 * variance) / (6 * (variance - (r + 1) * (r + 1)));
    return {radius, std::clamp(weight, 0.0, 1.0)};
}

bool GaussianBlur::blur(int width, int height, int channels, double sigma, const LoadRow& load, const StoreBand& store)
{
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || !blurs(sigma))
        return true;
    const Box pass = box(sigma);
    switch (channels) {
    case 1: return blurRows<1>(width, height, pass, load, store);
    case 2: return blurRows<2>(width, height, pass, load, store);
    case 3: return blurRows<3>(width, height, pass, load, store);
    default: return blurRows<4>(width, height, pass, load, store);
    }
}

bool GaussianBlur::blur(float* values, int width, int height, int channels, double sigma)
{
    if (!values || width <= 0 || height <= 0 || channels < 1 || channels > 4 || !blurs(sigma))
        return true;
    const Box pass = box(sigma);
    switch (channels) {
    case 1: return blurValues<1>(values, width, height, pass);
    case 2: return blurValues<2>(values, width, height, pass);
    case 3: return blurValues<3>(values, width, height, pass);
    default: return blurValues<4>(values, width, height, pass);
    }
}

}
