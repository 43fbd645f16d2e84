#include "render/FinalRender.h"

#include "filter/Filter.h"
#include "image/Image.h"
#include "image/ProgressRange.h"
#include "render/FinalRenderingAbort.h"
#include "render/FinalRenderingProgress.h"
#include "render/IHostAdapter.h"
#include "render/MaskSamples.h"
#include "render/ParallelCopy.h"
#include "render/PoolThreadsBack.h"
#include "render/ProcessTask.h"
#include "render/ProgressAbortDelegate.h"
#include "render/ReduceRenderResult.h"
#include "render/RenderContext.h"
#include "render/RenderRequest.h"
#include "render/RenderStage.h"
#include "render/RenderStageTaskProgress.h"
#include "render/RenderTuning.h"
#include "render/Uint16Proxy.h"
#include "render/Uint8Proxy.h"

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

// Runs the stage's tasks on the pool and waits in a local event loop that
// ticks the proxy. Without an application object there is no event loop to
// run, so the wait polls instead.
template <class T>
VTResult runStageTasks(const RenderStageTaskList<T>& tasks, typename StageProxyOf<T>::type& proxy,
                       QEventLoop* loop, PoolThreadsBack& threads) {
    threads.wait();
    QFuture<VTResult> future =
        QtConcurrent::mappedReduced<VTResult>(tasks, ProcessTask<T>(), reduceRenderResult,
                                              QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
    if (loop) {
        QFutureWatcher<VTResult> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, loop, &QEventLoop::quit);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &proxy, &StageProxyOf<T>::type::update);
        watcher.setFuture(future);
        timer.start(kProgressIntervalMs);
        if (!future.isFinished())
            loop->exec();
        future.waitForFinished();
    } else {
        QElapsedTimer clock;
        clock.start();
        while (!future.isFinished()) {
            QThread::usleep(200);
            if (clock.elapsed() >= kProgressIntervalMs) {
                proxy.update();
                clock.restart();
            }
        }
    }
    return future.result();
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

// A stage's input: a view of the request's input buffer where readInput would only copy it (the
// input already at the render scale), else a pooled image filled by readInput.
template <class T>
std::shared_ptr<Image<T>> stageInput(const RenderRequest& request, const Rect& rect,
                                     const IntSize& scaledSize, TileImagePool<T>& pool, VTResult& result) {
    result = kResultDone;
    const std::int32_t pixelBytes = static_cast<std::int32_t>(sizeof(T)) * request.pixelFormat.totalChannels;
    if (request.inputBuffer && request.inputBuffer->bounds == Rect(0, 0, scaledSize.width, scaledSize.height))
        if (auto view = viewOfOwnBuffer<Image<T>>(request, request.inputBuffer, rect, pixelBytes))
            return view;
    std::shared_ptr<Image<T>> input = pool.obtain(rect);
    result = request.readInput(input->buffer, scaledSize);
    return input;
}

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

template <class T> VTResult finalRenderTyped(const RenderRequest& request, RenderPipeline<T>* pipeline) {
    using Proxy = typename StageProxyOf<T>::type;
    if (!pipeline || !request.filter)
        return kResultFailed;
    Filter& filter = *request.filter;
    const PixelFormat& format = request.pixelFormat;

    // Set-up and tile loop share one guard, so that running out of memory
    // while the masks or tiles are made ends as -108 rather than as an
    // exception in the caller's event handler.
    try {
        const Rect scaledImage = request.scaledImageBounds();
        const Rect scaledMaskRect = request.scaledMaskRect();
        const IntSize scaledSize = scaledImage.size();

        IntSize outputSize;
        if (request.outputBuffer) {
            outputSize = request.outputBuffer->bounds.size();
        } else {
            const QSize s = filter.outputSize(request.renderMode, request.parameters,
                                              QSize(scaledSize.width, scaledSize.height));
            outputSize = {s.width(), s.height()};
        }
        const Rect outputBounds(0, 0, outputSize.width, outputSize.height);
        const Rect outputRect = filter
                                    .outputRectForInput(scaledMaskRect, request.wholeImageBounds,
                                                        1.0 / request.scale, request.parameters)
                                    .intersected(outputBounds);

        const typename RenderPipeline<T>::StageList stages = pipeline->buildStagesFor(request.parameters, true);
        // An effect without stages would hand back the unwritten tile buffers
        // as its result; fail instead, so nothing overwrites the input.
        if (stages.empty())
            return kResultFailed;
        const RectList tiles = pipeline->tileRects(outputRect, request.parameters);

        FinalRenderingProgress progress(tiles);
        FinalRenderingAbort abort;

        std::shared_ptr<SingleChannelImage<T>> mask;
        std::shared_ptr<SingleChannelImage<T>> scaledMask;
        if (request.hasMask()) {
            // Buffers of the request that hold the whole mask are used in place rather than copied.
            constexpr std::int32_t maskBytes = sizeof(T);
            mask = viewOfOwnBuffer<SingleChannelImage<T>>(request, request.maskBuffer, request.maskRect,
                                                          maskBytes);
            if (!mask) {
                mask = std::make_shared<SingleChannelImage<T>>(request.maskRect);
                // Parts the host or the buffer do not cover read as unselected.
                mask->fill(0);
                const VTResult r = request.readMask(request.maskRect, mask->buffer);
                if (r != kResultDone)
                    return r;
            }
            if (request.scaledMaskBuffer) {
                scaledMask = viewOfOwnBuffer<SingleChannelImage<T>>(request, request.scaledMaskBuffer,
                                                                    scaledMaskRect, maskBytes);
                if (!scaledMask) {
                    scaledMask = std::make_shared<SingleChannelImage<T>>(scaledMaskRect);
                    scaledMask->fill(0);
                    const VTResult c =
                        copyMaskSamples(*request.scaledMaskBuffer, scaledMask->buffer, scaledMaskRect);
                    if (c != kResultDone)
                        return c;
                }
            } else {
                scaledMask = std::make_shared<SingleChannelImage<T>>(*mask, mask->bounds());
            }
            scaledMask->outsideValue = 0;
        }

        // Declared before the context and the images it lends, so that it outlives them.
        TileImagePool<T> imagePool(format);
        RenderContext<T> context;
        context.imageBounds = request.imageBounds;
        context.maskRect = request.maskRect;
        context.wholeImageBounds = request.wholeImageBounds;
        context.scaledImageBounds = scaledImage;
        context.outputRect = outputBounds;
        context.scaledMaskRect = scaledMaskRect;
        context.scaledMask = scaledMask.get();
        context.mask = mask.get();
        context.parameters = &request.parameters;
        context.abortTester = &abort;
        context.inverseScale = 1.0 / request.scale;
        context.transparencyIsMask = request.hasTransparencyMask && format.hasAlpha;
        context.nonFinal = request.renderMode != 0;
        context.renderMode = request.renderMode;
        context.imageTag = request.imageTag;
        context.laminor = request.laminor;
        // This render's own set-up data, gone when it returns.
        context.renderSlots = std::make_shared<RenderSlots>();
        context.tileCount = static_cast<int>(tiles.size());

        const int count = renderThreadCount(request.multithreaded);
        const Rect scaledExtent(0, 0, scaledSize.width, scaledSize.height);
        const bool haveEventLoop = QCoreApplication::instance() != nullptr;
        PoolThreadsBack threads;

        const bool intoOutput = rendersIntoOutput(request);
        const std::int32_t pixelBytes = static_cast<std::int32_t>(sizeof(T)) * format.totalChannels;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            // The progress timer asks only while tasks run; a render of tiles
            // quicker than its tick must still stop when the caller cancels.
            if (abort.isAborted() || (request.delegate && request.delegate->isAborted()))
                return kResultAborted;
            const Rect& tile = tiles[i];
            context.tileIndex = static_cast<int>(i);
            context.output.reset();
            std::shared_ptr<Image<T>> tileImage;
            if (intoOutput)
                tileImage = viewOfOwnBuffer<Image<T>>(request, request.outputBuffer, tile, pixelBytes);
            const bool written = tileImage != nullptr;
            if (!written)
                tileImage = imagePool.obtain(tile);

            double sum = 0.0;
            for (const auto& stage : stages)
                sum += stage->progressWeight(context);
            double from = 0.0;

            for (const auto& stage : stages) {
                const double to = sum > 0.0 ? from + stage->progressWeight(context) / sum : 1.0;
                auto range = std::make_shared<ProgressRange>(&progress, from, to);
                from = to;

                Rect inputRect;
                stage->inputRectForOutput(tile, scaledMaskRect, context, scaledSize, inputRect);
                inputRect = inputRect.intersected(scaledExtent);
                std::shared_ptr<Image<T>> input;
                if (!inputRect.isEmpty()) {
                    VTResult r = kResultDone;
                    input = stageInput(request, inputRect, scaledSize, imagePool, r);
                    if (r != kResultDone)
                        return r;
                    context.input = input;
                    const Rect overwritten = Rect::intersected(stage->overwrittenRect(tile, context), tile);
                    if (overwritten.isEmpty()) {
                        copyOverlapParallel(*tileImage, *input);
                    } else {
                        for (const Rect& rest : subtractRect(tile, overwritten)) {
                            Image<T> part(*tileImage, rest);
                            copyOverlapParallel(part, *input);
                        }
                    }
                }

                if (const std::shared_ptr<VTImageBuffer> extra = stage->extraInputRect(format, context)) {
                    const VTResult r = request.readInput(*extra, extra->bounds.size());
                    if (r != kResultDone)
                        return r;
                }

                context.output = tileImage;
                const RenderStageTaskList<T> tasks = stage->createTasks(count, context);
                for (const auto& task : tasks)
                    task->setProgressSink(std::make_shared<RenderStageTaskProgress>());

                VTResult r;
                if (haveEventLoop) {
                    QEventLoop loop;
                    auto* proxy = new Proxy(&abort, &request, &tasks, range, &progress, &loop);
                    r = runStageTasks<T>(tasks, *proxy, &loop, threads);
                } else {
                    Proxy proxy(&abort, &request, &tasks, range, &progress, nullptr);
                    r = runStageTasks<T>(tasks, proxy, nullptr, threads);
                }
                if (r != kResultDone)
                    return r;
                context.input.reset();
            }

            if (!written) {
                const VTResult w = request.writeOutput(tileImage->buffer);
                if (w != kResultDone)
                    return w;
            }
            progress.setTilesDone(static_cast<int>(i) + 1);
        }
        context.output.reset();
        filter.ownParameters() = request.parameters;
        return kResultDone;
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
