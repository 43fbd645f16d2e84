#include "render/final/FinalRender.h"

#include "filter/Filter.h"
#include "image/Image.h"
#include "image/ParallelParts.h"
#include "image/ProgressRange.h"
#include "render/FinalRenderingAbort.h"
#include "render/FinalRenderingProgress.h"
#include "render/IHostAdapter.h"
#include "render/MaskSamples.h"
#include "render/PoolThreadsBack.h"
#include "render/ProcessTask.h"
#include "render/ReduceRenderResult.h"
#include "render/RenderContext.h"
#include "render/RenderStage.h"
#include "render/RenderTuning.h"
#include "render/RowStreaming.h"
#include "render/StagePass.h"
#include "render/delegates/ProgressAbortDelegate.h"
#include "render/final/RenderRequest.h"
#include "render/final/Uint16Proxy.h"
#include "render/final/Uint8Proxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QSize>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace lustrane {

namespace {

constexpr int kProgressIntervalMs = 33;

template <class T> struct StageProxyOf;
template <> struct StageProxyOf<uchar> { using type = Uint8Proxy; };
template <> struct StageProxyOf<ushort> { using type = Uint16Proxy; };

// Runs the stage's tasks and waits for them, ticking the proxy. On the application's thread
// the tasks go to the pool and the wait runs a local event loop, so that the window keeps
// answering. Any other thread (a pool thread among them) runs the tasks itself while idle pool
// threads help, and ticks between them: it never waits for a pool thread to come free, which
// on a pool of one would be the thread that waits.
template <class T>
VTResult runStageTasks(const RenderStageTaskList<T>& tasks, typename StageProxyOf<T>::type& proxy,
                       QEventLoop* loop, PoolThreadsBack& threads) {
    threads.wait();
    if (loop) {
        QFuture<VTResult> future = QtConcurrent::mappedReduced<VTResult>(
            tasks, ProcessTask<T>(), reduceRenderResult,
            QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
        QFutureWatcher<VTResult> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, loop, &QEventLoop::quit);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &proxy, &StageProxyOf<T>::type::update);
        watcher.setFuture(future);
        timer.start(kProgressIntervalMs);
        if (!future.isFinished())
            loop->exec();
        future.waitForFinished();
        return future.result();
    }
    QElapsedTimer clock;
    clock.start();
    const std::function<void()> tick = [&] {
        if (clock.elapsed() < kProgressIntervalMs)
            return;
        clock.restart();
        proxy.update();
    };
    // The tasks' own abort polls tick too: a long task on this thread must still hear Cancel.
    const FinalRenderingAbort::PollScope polls(tick);
    std::vector<VTResult> results(tasks.size(), kResultDone);
    const ProcessTask<T> process;
    ParallelParts::forEachIndex(
        static_cast<int>(tasks.size()),
        [&](int i) { results[static_cast<std::size_t>(i)] = process(tasks[static_cast<std::size_t>(i)]); },
        tick, kProgressIntervalMs);
    VTResult result = kResultDone;
    for (const VTResult r : results)
        reduceRenderResult(result, r);
    return result;
}

// Hands out tile-sized images, reusing the pixels of one that is no longer
// used when the size matches, so that a render does not fault in fresh
// memory for every tile. The images it hands out do not own their pixels.
template <class T> class TileImagePool {
public:
    explicit TileImagePool(const PixelFormat& format) : m_format(format) {}

    std::shared_ptr<Image<T>> obtain(const Rect& rect) {
        for (Entry& e : m_entries)
            if (e.lent.expired() && e.pixels->bounds().sameSize(rect))
                return lend(e, rect);
        // Keep at most a few sizes: memory follows the tile.
        if (m_entries.size() >= kMaxEntries) {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->lent.expired()) {
                    m_entries.erase(it);
                    break;
                }
        }
        m_entries.push_back({std::make_shared<Image<T>>(m_format, rect.atOrigin()), {}});
        return lend(m_entries.back(), rect);
    }

private:
    static constexpr std::size_t kMaxEntries = 3;
    struct Entry {
        std::shared_ptr<Image<T>> pixels;
        std::weak_ptr<Image<T>> lent;
    };
    std::shared_ptr<Image<T>> lend(Entry& e, const Rect& rect) {
        const VTImageBuffer& b = e.pixels->buffer;
        auto view = std::make_shared<Image<T>>(
            m_format, VTImageBuffer(b.data, b.rowBytes, rect, b.elementSize, b.channels));
        e.lent = view;
        return view;
    }

    PixelFormat m_format;
    std::vector<Entry> m_entries;
};

// The request's own buffer seen over rect when reading it would copy it byte for byte: no host, the
// buffer covers rect, and its samples have the size and layout of the render's. Null otherwise.
template <class Img>
std::shared_ptr<Img> viewOfOwnBuffer(const RenderRequest& request,
                                     const std::shared_ptr<VTImageBuffer>& buffer, const Rect& rect,
                                     std::int32_t pixelBytes) {
    using T = std::remove_reference_t<decltype(*std::declval<Img>().data())>;
    if (request.host || !buffer || rect.isEmpty())
        return nullptr;
    const VTImageBuffer& b = *buffer;
    if (b.elementSize != static_cast<std::int32_t>(sizeof(T)) || b.pixelBytes != pixelBytes ||
        Rect::intersected(rect, b.bounds) != rect)
        return nullptr;
    if constexpr (std::is_same_v<Img, Image<T>>) {
        const Image<T> whole(request.pixelFormat, b);
        return std::make_shared<Img>(whole, rect);
    } else {
        const Img whole(b);
        return std::make_shared<Img>(whole, rect);
    }
}

// The request as the stage passes' source: a view of the request's input buffer where reading it
// would only copy it (the input already at the render scale), else a pooled image filled by readInput.
template <class T> class RequestStageInput : public StageInputSource<T> {
public:
    RequestStageInput(const RenderRequest& request, TileImagePool<T>& pool)
        : m_request(request), m_scaledSize(request.scaledImageBounds().size()), m_pool(pool) {}

    VTResult readStageInput(const Rect& rect, std::shared_ptr<Image<T>>& input) override {
        if (m_request.rows)
            if (const VTResult r = m_request.rows->inputNeeded(rect); r != kResultDone)
                return r;
        const std::int32_t pixelBytes =
            static_cast<std::int32_t>(sizeof(T)) * m_request.pixelFormat.totalChannels;
        if (m_request.inputBuffer &&
            m_request.inputBuffer->bounds == Rect(0, 0, m_scaledSize.width, m_scaledSize.height))
            if ((input = viewOfOwnBuffer<Image<T>>(m_request, m_request.inputBuffer, rect, pixelBytes)))
                return kResultDone;
        input = m_pool.obtain(rect);
        return m_request.readInput(input->buffer, m_scaledSize);
    }
    VTResult readExtraInput(VTImageBuffer& extra) override {
        if (m_request.rows)
            if (const VTResult r =
                    m_request.rows->inputNeeded(Rect(0, 0, m_scaledSize.width, m_scaledSize.height));
                r != kResultDone)
                return r;
        return m_request.readInput(extra, extra.bounds.size());
    }

private:
    const RenderRequest& m_request;
    IntSize m_scaledSize;
    TileImagePool<T>& m_pool;
};

// Whether the samples of two buffers may lie in the same memory.
bool sharesMemory(const VTImageBuffer& a, const std::shared_ptr<VTImageBuffer>& b) {
    if (!b || !a.data || !b->data)
        return false;
    const auto extent = [](const VTImageBuffer& v) {
        return std::int64_t(v.rowBytes) * std::max<std::int32_t>(v.bounds.height(), 0);
    };
    const auto first = reinterpret_cast<std::uintptr_t>(a.data);
    const auto second = reinterpret_cast<std::uintptr_t>(b->data);
    return first < second + static_cast<std::uintptr_t>(extent(*b)) &&
           second < first + static_cast<std::uintptr_t>(extent(a));
}

// Tiles may be rendered straight into the request's own output buffer when nothing the render reads
// lives there; a tile that then fails leaves what its stages wrote, which no caller reads after a failure.
bool rendersIntoOutput(const RenderRequest& request) {
    if (request.host || !request.outputBuffer)
        return false;
    const VTImageBuffer& out = *request.outputBuffer;
    return !sharesMemory(out, request.inputBuffer) && !sharesMemory(out, request.maskBuffer) &&
           !sharesMemory(out, request.scaledMaskBuffer);
}

// The output's bounds, and the part of them the render writes.
Rect renderedOutputRect(const RenderRequest& request, Rect& outputBounds) {
    Filter& filter = *request.filter;
    IntSize outputSize;
    if (request.outputBuffer) {
        outputSize = request.outputBuffer->bounds.size();
    } else {
        const IntSize scaledSize = request.scaledImageBounds().size();
        const QSize s = filter.outputSize(request.renderMode, request.parameters,
                                          QSize(scaledSize.width, scaledSize.height));
        outputSize = {s.width(), s.height()};
    }
    outputBounds = Rect(0, 0, outputSize.width, outputSize.height);
    return filter
        .outputRectForInput(request.scaledMaskRect(), request.wholeImageBounds, 1.0 / request.scale,
                            request.parameters)
        .intersected(outputBounds);
}

template <class T> struct RenderMasks {
    std::shared_ptr<SingleChannelImage<T>> mask;       // full size over the mask rectangle
    std::shared_ptr<SingleChannelImage<T>> scaledMask; // at the render scale
};

// Buffers of the request that hold the whole mask are used in place rather than copied.
template <class T> VTResult readMasks(const RenderRequest& request, RenderMasks<T>& masks) {
    if (!request.hasMask())
        return kResultDone;
    constexpr std::int32_t maskBytes = sizeof(T);
    masks.mask =
        viewOfOwnBuffer<SingleChannelImage<T>>(request, request.maskBuffer, request.maskRect, maskBytes);
    if (!masks.mask) {
        masks.mask = std::make_shared<SingleChannelImage<T>>(request.maskRect);
        // Parts the host or the buffer do not cover read as unselected.
        masks.mask->fill(0);
        const VTResult r = request.readMask(request.maskRect, masks.mask->buffer);
        if (r != kResultDone)
            return r;
    }
    const Rect scaledMaskRect = request.scaledMaskRect();
    if (request.scaledMaskBuffer) {
        masks.scaledMask = viewOfOwnBuffer<SingleChannelImage<T>>(request, request.scaledMaskBuffer,
                                                                  scaledMaskRect, maskBytes);
        if (!masks.scaledMask) {
            masks.scaledMask = std::make_shared<SingleChannelImage<T>>(scaledMaskRect);
            masks.scaledMask->fill(0);
            const VTResult c =
                copyMaskSamples(*request.scaledMaskBuffer, masks.scaledMask->buffer, scaledMaskRect);
            if (c != kResultDone)
                return c;
        }
    } else {
        masks.scaledMask = std::make_shared<SingleChannelImage<T>>(*masks.mask, masks.mask->bounds());
    }
    masks.scaledMask->outsideValue = 0;
    return kResultDone;
}

template <class T>
void describeRender(RenderContext<T>& context, const RenderRequest& request, const Rect& outputBounds,
                    const RenderMasks<T>& masks, const AbortTester& abort, std::size_t tileCount) {
    context.imageBounds = request.imageBounds;
    context.maskRect = request.maskRect;
    context.wholeImageBounds = request.wholeImageBounds;
    context.scaledImageBounds = request.scaledImageBounds();
    context.outputRect = outputBounds;
    context.scaledMaskRect = request.scaledMaskRect();
    context.scaledMask = masks.scaledMask.get();
    context.mask = masks.mask.get();
    context.parameters = &request.parameters;
    context.abortTester = &abort;
    context.inverseScale = 1.0 / request.scale;
    context.transparencyIsMask = request.hasTransparencyMask && request.pixelFormat.hasAlpha;
    context.nonFinal = request.renderMode != 0;
    context.renderMode = request.renderMode;
    context.imageTag = request.imageTag;
    context.laminor = request.laminor;
    // This render's own set-up data, gone when it returns.
    context.renderSlots = std::make_shared<RenderSlots>();
    context.tileCount = static_cast<int>(tileCount);
}

// Tasks of each stage of a tile. A streamed band waits for all of its tasks before the next one
// starts, so it is cut finer than the threads: a thread the system holds back then delays a small
// part only, while the others take the rest.
inline int tileTaskCount(const RenderRequest& request) {
    const int threads = renderThreadCount(request.multithreaded);
    return request.rows && threads > 1 ? 3 * threads : threads;
}

// Every tile through every stage, each stage's tasks on the pool, then out to the request.
template <class T> class TileLoop {
public:
    using StageList = typename RenderPipeline<T>::StageList;

    TileLoop(const RenderRequest& request, const StageList& stages, const RectList& tiles,
             RenderContext<T>& context, TileImagePool<T>& pool, FinalRenderingProgress& progress,
             FinalRenderingAbort& abort)
        : m_request(request), m_stages(stages), m_tiles(tiles), m_context(context), m_pool(pool),
          m_progress(progress), m_abort(abort), m_input(request, pool),
          m_pass(context, m_input, request.pixelFormat, tileTaskCount(request)),
          m_intoOutput(rendersIntoOutput(request)),
          m_onApplicationThread(QCoreApplication::instance() &&
                                QThread::currentThread() == QCoreApplication::instance()->thread()) {}

    VTResult run() {
        for (std::size_t i = 0; i < m_tiles.size(); ++i) {
            // The progress timer asks only while tasks run; a render of tiles
            // quicker than its tick must still stop when the caller cancels.
            if (m_abort.isAborted() || (m_request.delegate && m_request.delegate->isAborted()))
                return kResultAborted;
            if (m_request.rows)
                if (const VTResult r = m_request.rows->tileBegins(m_tiles[i]); r != kResultDone)
                    return r;
            const VTResult r = renderTile(i);
            if (r != kResultDone)
                return r;
            m_progress.setTilesDone(static_cast<int>(i) + 1);
            // The tiles go from the top down: no later one writes above the next one's top.
            if (m_request.rows)
                if (const VTResult d = m_request.rows->outputRowsDone(
                        i + 1 < m_tiles.size() ? m_tiles[i + 1].top : m_context.outputRect.bottom);
                    d != kResultDone)
                    return d;
        }
        return m_request.rows ? m_request.rows->outputRowsDone(m_context.outputRect.bottom) : kResultDone;
    }

private:
    using Proxy = typename StageProxyOf<T>::type;

    VTResult renderTile(std::size_t index) {
        const Rect& tile = m_tiles[index];
        m_context.tileIndex = static_cast<int>(index);
        m_context.output.reset();
        std::shared_ptr<Image<T>> tileImage;
        if (m_intoOutput)
            tileImage = viewOfOwnBuffer<Image<T>>(m_request, m_request.outputBuffer, tile, pixelBytes());
        const bool written = tileImage != nullptr;
        if (!written)
            tileImage = m_pool.obtain(tile);

        double sum = 0.0;
        for (const auto& stage : m_stages)
            sum += stage->progressWeight(m_context);
        double from = 0.0;
        for (const auto& stage : m_stages) {
            const double to = sum > 0.0 ? from + stage->progressWeight(m_context) / sum : 1.0;
            const VTResult r =
                runStage(*stage, tile, tileImage, std::make_shared<ProgressRange>(&m_progress, from, to));
            if (r != kResultDone)
                return r;
            from = to;
        }
        return written ? kResultDone : m_request.writeOutput(tileImage->buffer);
    }

    VTResult runStage(RenderStage<T>& stage, const Rect& tile, const std::shared_ptr<Image<T>>& tileImage,
                      const std::shared_ptr<ProgressRange>& range) {
        const PreparedStage<T> prepared = m_pass.prepare(stage, tile, tileImage);
        if (prepared.result != kResultDone)
            return prepared.result;
        VTResult r;
        if (m_onApplicationThread) {
            QEventLoop loop;
            auto* proxy = new Proxy(&m_abort, &m_request, &prepared.tasks, range, &m_progress, &loop);
            r = runStageTasks<T>(prepared.tasks, *proxy, &loop, m_threads);
        } else {
            Proxy proxy(&m_abort, &m_request, &prepared.tasks, range, &m_progress, nullptr);
            r = runStageTasks<T>(prepared.tasks, proxy, nullptr, m_threads);
        }
        m_context.input.reset();
        return r;
    }

    std::int32_t pixelBytes() const {
        return static_cast<std::int32_t>(sizeof(T)) * m_request.pixelFormat.totalChannels;
    }

    const RenderRequest& m_request;
    const StageList& m_stages;
    const RectList& m_tiles;
    RenderContext<T>& m_context;
    TileImagePool<T>& m_pool;
    FinalRenderingProgress& m_progress;
    FinalRenderingAbort& m_abort;
    RequestStageInput<T> m_input;
    StagePass<T> m_pass;
    PoolThreadsBack m_threads;
    const bool m_intoOutput;
    const bool m_onApplicationThread;
};

// The tiles of a streamed render, from the top down. An effect whose tiles follow the edge the
// render asks for gets bands of that height across the whole area, cut where its square tiles
// would be; one with tiles of its own keeps them.
template <class T>
RectList streamedTiles(RenderPipeline<T>& pipeline, const Rect& area, const RenderRequest& request) {
    const int edge = request.rows->tileEdge();
    RectList tiles;
    if (edge < 1 || tileEdgeOverride() != 0) {
        tiles = pipeline.tileRects(area, request.parameters);
    } else {
        // Whether the effect's tiles follow the edge asked for: then their shape is free.
        const auto follows = [&](int asked) {
            const RenderTuningScope scope(asked, threadCountOverride());
            tiles = pipeline.tileRects(area, request.parameters);
            return tiles == area.splitIntoTiles(asked);
        };
        if (follows(edge + 16) && follows(edge)) {
            tiles.clear();
            for (std::int64_t bottom = area.bottom; bottom > area.top; bottom -= edge)
                tiles.emplace_back(area.left, std::int32_t(std::max<std::int64_t>(bottom - edge, area.top)),
                                   area.right, std::int32_t(bottom));
        }
    }
    std::stable_sort(tiles.begin(), tiles.end(), [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return tiles;
}

template <class T> VTResult finalRenderTyped(const RenderRequest& request, RenderPipeline<T>* pipeline) {
    if (!pipeline || !request.filter)
        return kResultFailed;
    // Set-up and tile loop share one guard, so that running out of memory
    // while the masks or tiles are made ends as -108 rather than as an
    // exception in the caller's event handler.
    try {
        Rect outputBounds;
        const Rect outputRect = renderedOutputRect(request, outputBounds);
        const typename RenderPipeline<T>::StageList stages =
            pipeline->buildStagesFor(request.parameters, true);
        // An effect without stages would hand back the unwritten tile buffers
        // as its result; fail instead, so nothing overwrites the input.
        if (stages.empty())
            return kResultFailed;
        const RectList tiles = request.rows ? streamedTiles(*pipeline, outputRect, request)
                                            : pipeline->tileRects(outputRect, request.parameters);

        FinalRenderingProgress progress(tiles);
        FinalRenderingAbort abort;
        RenderMasks<T> masks;
        if (const VTResult r = readMasks(request, masks); r != kResultDone)
            return r;

        // Declared before the context and the images it lends, so that it outlives them.
        TileImagePool<T> imagePool(request.pixelFormat);
        RenderContext<T> context;
        describeRender(context, request, outputBounds, masks, abort, tiles.size());
        const VTResult r = TileLoop<T>(request, stages, tiles, context, imagePool, progress, abort).run();
        context.output.reset();
        if (r == kResultDone)
            request.filter->ownParameters() = request.parameters;
        return r;
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    } catch (...) {
        return kResultFailed;
    }
}

} // namespace

VTResult finalRender8(const RenderRequest& request, RenderPipeline<uchar>* pipeline) {
    return finalRenderTyped<uchar>(request, pipeline);
}

VTResult finalRender16(const RenderRequest& request, RenderPipeline<ushort>* pipeline) {
    return finalRenderTyped<ushort>(request, pipeline);
}

VTResult finalRender(const RenderRequest& request) {
    if (!request.filter)
        return kResultFailed;
    int depth = 0;
    try {
        if (request.host)
            depth = request.host->currentImageDepth();
        else if (request.inputBuffer)
            depth = request.inputBuffer->elementSize;
        switch (depth) {
        case 1:
            return finalRender8(request, request.filter->renderPipeline8());
        case 2:
            return finalRender16(request, request.filter->renderPipeline16());
        default:
            return kResultFailed;
        }
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    } catch (...) {
        return kResultFailed;
    }
}

} // namespace lustrane
