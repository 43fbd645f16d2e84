/*
 * Renders one tile of a preview: it reads the host's image at the tile's size, runs the filter's
 * stages over it on the thread pool, and turns input and result into pixmaps on request. setView
 * marks everything stale, updateInput reads the pixels, and startProcessing then builds the stages
 * and starts the first one. Each stage that has tasks returns control to the event loop, and
 * advanceStage resumes the chain when they finish, until finishPass publishes the image. A
 * generation counter, raised by each new view or input read, tells a running pass that its pixels
 * are out of date. Until a cancelled pass has wound down the tile stays busy and refuses a new
 * one.
 */
#include "ui/preview/PreviewTile.h"

#include "filter/Filter.h"
#include "filter/GeneralFilter.h"
#include "image/ImageResampler.h"
#include "image/PixelOperations.h"
#include "image/RenderException.h"
#include "render/IHostAdapter.h"
#include "render/ProcessTask.h"
#include "render/ReduceRenderResult.h"
#include "render/RenderStageTaskProgress.h"
#include "ui/preview/HostImageReadDepth.h"

#include <QImage>
#include "platform/CoreCount.h"
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace lustrane {

namespace {

// Turns a result code into an exception, so that runStages can tell a quiet abort from a failure
// worth reporting. Reads made outside runStages, in updateInput and startProcessing, throw to the
// caller instead.
void throwOnReadResult(VTResult r) {
    if (r == kResultDone)
        return;
    if (r == kResultAborted)
        throw RenderAbortException();
    if (r == kResultOutOfMemory)
        throw std::bad_alloc();
    throw RenderException();
}

// Halves go towards positive infinity, for negative values too: 2.5 gives 3 and -2.5 gives -2.
// Edges therefore round the same way on either side of zero.
std::int32_t roundHalfUp(double v) {
    return static_cast<std::int32_t>(std::floor(v + 0.5));
}

} // namespace

PreviewTile::PreviewTile(IHostAdapter* host, GeneralFilter* general, double reduction, int displayResampleKind,
                         QObject* parent)
    : QObject(parent), m_host(host), m_general(general), m_reduction(reduction), m_displayResampleKind(displayResampleKind) {
    // Registered under both spellings, because a queued connection looks the argument type up by
    // the name written in the signal or slot.
    qRegisterMetaType<PreviewErrorException>("lustrane::PreviewErrorException");
    qRegisterMetaType<PreviewErrorException>("PreviewErrorException");
}

// The watcher is disconnected first so that no finished signal reaches a half-destroyed tile. The
// wait must come before the members go, since the pass context points at the abort flag and
// parameters stored here.
PreviewTile::~PreviewTile() {
    if (m_watcher)
        m_watcher->disconnect(this);
    m_abortTester.setAborted(true);
    m_future.cancel();
    // The tasks poll the flag between rows, so this wait is one poll long.
    m_future.waitForFinished();
    m_tasks.clear();
}

// True when the pass works at the image's own size and the enlarging is left to makePixmap. Zoom
// 1.5 with reduction 1 qualifies, and so does zoom 3 with reduction 2, because from zoom 2 on the
// reduction counts as 1; zoom 1 does not.
bool PreviewTile::fullImageMode() const {
    const int e = m_zoom >= 2.0 ? 1 : static_cast<int>(m_reduction);
    return e == 1 && m_zoom > 1.0;
}

// Discards the work done for the previous view without starting anything new. The caller has to
// follow with updateInput and startProcessing; until that pass finishes, resultPixmap returns
// null.
void PreviewTile::setView(const QRectF& sceneRect, const QRectF& viewRect, QSize zoomedSize, double zoom) {
    m_sceneRect = sceneRect;
    m_viewRect = viewRect;
    m_zoomedSize = zoomedSize;
    m_zoom = zoom;
    ++m_generation;

    const IntSize out = outputSize();
    const Rect bounds = m_host ? m_host->currentImageBounds() : Rect();
    // Truncation would turn a reduction below 1 into 0, and the divisions below need at least 1.
    const int e = zoom >= 2.0 ? 1 : std::max(1, static_cast<int>(m_reduction));
    const int zw = zoomedSize.width();
    const int zh = zoomedSize.height();
    if (fullImageMode()) {
        m_outputRect = Rect(0, 0, std::max(out.width, 1), std::max(out.height, 1));
        m_inputRect = Rect(0, 0, bounds.width(), bounds.height());
    } else {
        // Input and output share one reduced size here: a zoomed picture of 1200 by 800 with
        // reduction 2 gives 600 by 400.
        m_outputRect = m_inputRect = Rect(0, 0, std::max(zw / e, 1), std::max(zh / e, 1));
    }
    m_displayRect = Rect(0, 0, std::max(zw, 1), std::max(zh, 1));
    m_inputDirty = m_resultStale = true;
    cancel();
}

// Returns whether the input was out of date, not whether it is fresh now. While another host read
// is in progress nothing is read and the input stays dirty for a later call.
bool PreviewTile::updateInput() {
    if (!m_inputDirty)
        return false;
    if (hostImageReadDepth() != 0)
        return true;
    readInput();
    return true;
}

void PreviewTile::readInput() {
    const IntSize out = outputSize();
    const int b = m_zoom >= 2.0 ? 1 : std::max(1, static_cast<int>(m_reduction));
    m_viewRectUsed = m_viewRect;
    QRectF view = m_viewRect;
    // A display at least as large as the reduced output in either direction takes the scene
    // rectangle. With an output 1000 wide, a display of 1500 does so at b = 1, but at b = 2 it
    // falls short of 2000 and the height decides.
    if (m_displayRect.width() >= b * out.width || m_displayRect.height() >= b * out.height)
        view = m_sceneRect;

    m_visibleRect =
        Rect(roundHalfUp(view.x() / b), roundHalfUp(view.y() / b), roundHalfUp((view.x() + view.width()) / b),
             roundHalfUp((view.y() + view.height()) / b));
    // The extra pixel makes up for rounding: a view starting at 101 with b = 2 rounds from 50.5 to
    // 51, yet pixel 50 is half visible. Inflating brings it back, and the intersection keeps the
    // margin inside the output.
    m_visibleRect.inflate(1);
    m_visibleRect.intersect(m_outputRect);

    const PixelFormat format = m_host->pixelFormat(nullptr);
    // ensureImage would overwrite a buffer of equal size in place, which must not happen while
    // running tasks may still read from it.
    if (!m_inputImage || m_inputImage->format.totalChannels != format.normalized().totalChannels || m_busy)
        m_inputImage = std::make_shared<Image<uchar>>(format, m_inputRect);
    else
        ensureImage(m_inputImage, format, m_inputRect);
    // Makes a pass begun on the earlier input stop at its next stage. For the same reason the
    // input has to be read before startProcessing records the generation.
    ++m_generation;
    if (m_inputImage) {
        HostImageReadScope scope;
        throwOnReadResult(m_host->readScaledImage(*m_inputImage, m_inputRect.size(), true));
    }
    // A read that throws never gets here, so the input stays dirty and the next call tries again.
    m_originalPixmap = QPixmap();
    m_inputDirty = false;
}

// Returns true if the tile is idle. False means a pass was told to stop but is still winding down;
// m_busy falls later, when advanceStage sees the last tasks finish.
bool PreviewTile::cancel() {
    if (!m_busy)
        return true;
    // The flag stops tasks that are already running, while cancelling the future keeps waiting
    // ones from starting. Both are needed for a quick end.
    m_abortTester.setAborted(true);
    m_future.cancel();
    m_cancelled = true;
    return false;
}

// Provides two masks for the pass: the whole one in 8 bits, kept for the life of the tile, and a
// scaled piece covering m_maskTileRect, read again when that rectangle changes. It may replace an
// empty m_maskTileRect.
void PreviewTile::prepareMask(const Rect& maskRect, double sx, double sy) {
    if (!m_wholeMask) {
        std::shared_ptr<VTImageBuffer> whole = m_host->maskImage();
        if (whole && whole->elementSize == 1) {
            m_maskBuffer = whole;
        } else if (whole) {
            // 16-bit masks (full scale 32768) are brought to 8 bits once per tile.
            m_maskBuffer = std::make_shared<VTImageBuffer>(whole->bounds, 1, 1);
            for (std::int32_t y = whole->bounds.top; y < whole->bounds.bottom; ++y) {
                const auto* s = reinterpret_cast<const ushort*>(whole->pixelAddress(whole->bounds.left, y));
                uchar* d = m_maskBuffer->pixelAddress(whole->bounds.left, y);
                // Rounds to nearest: 32768 gives 255, 16384 gives 128 and 0 gives 0. Stepping by
                // the channel count takes the first channel of each pixel.
                for (std::int32_t x = 0; x < whole->bounds.width(); ++x)
                    d[x] = static_cast<uchar>((std::uint32_t(s[x * whole->channels]) * 255 + 0x4000) >> 15);
            }
        }
        if (m_maskBuffer)
            m_wholeMask = std::make_shared<SingleChannelImage<uchar>>(VTImageBuffer(*m_maskBuffer));
    }
    if (m_tileMask && m_tileMask->bounds() == m_maskTileRect)
        return;
    // A small mask can shrink to nothing. At zoom 1 and reduction 4, a mask from 101 to 103
    // becomes 25 to 25, so one pixel from 25 to 26 stands in for it.
    if (m_maskTileRect.isEmpty()) {
        const int tx = std::max(1, static_cast<int>(sx));
        const int ty = std::max(1, static_cast<int>(sy));
        m_maskTileRect =
            Rect(maskRect.left / tx, maskRect.top / ty, maskRect.left / tx + 1, maskRect.top / ty + 1)
                .intersected(m_inputRect);
        if (m_maskTileRect.isEmpty())
            m_maskTileRect = m_inputRect;
    }
    auto mask = std::make_shared<SingleChannelImage<uchar>>(m_maskTileRect);
    mask->fill(0);
    HostImageReadScope scope;
    throwOnReadResult(m_host->readScaledMaskPixels(*mask, m_inputRect.size()));
    // Stored after the read has succeeded, so a failed read cannot leave a blank mask that the
    // bounds check above would accept next time.
    m_tileMask = mask;
}

// The context of one pass over this tile, one tile of the tile's size.
std::unique_ptr<RenderContext<uchar>> PreviewTile::passContext(const Rect& imageBounds, const Rect& maskRect,
                                                               double inverseScale) {
    auto context = std::make_unique<RenderContext<uchar>>();
    context->imageBounds = imageBounds;
    context->maskRect = maskRect;
    context->wholeImageBounds = m_host->currentWholeImageBounds();
    context->scaledImageBounds = m_inputRect;
    context->outputRect = m_outputRect;
    context->scaledMaskRect = m_maskTileRect;
    context->scaledMask = m_host->currentImageHasMask() ? m_tileMask.get() : nullptr;
    context->mask = m_host->currentImageHasMask() ? m_wholeMask.get() : nullptr;
    // The context borrows the parameters, abort flag and masks from the tile. They must stay put
    // during a pass, which is why startProcessing refuses to touch them while busy.
    context->parameters = &m_parameters;
    context->abortTester = &m_abortTester;
    context->inverseScale = inverseScale;
    context->transparencyIsMask = m_host->hasTransparencyMask() && m_host->pixelFormat(nullptr).hasAlpha;
    context->nonFinal = true;
    context->renderMode = m_reduction > 1.0 ? 1 : 2;
    context->imageTag = m_host->imageTag(m_host->currentImageIndex());
    context->tileIndex = 0;
    context->tileCount = 1;
    context->laminor = m_host->isLaminor();
    context->renderSlots = std::make_shared<RenderSlots>();
    return context;
}

// Without a filter service this is -1 by -1, the size of a default QSize, so callers that divide
// by it or build rectangles from it raise it to 1.
IntSize PreviewTile::outputSize() const {
    const QSize s = m_general ? m_general->outputSize() : QSize();
    return {s.width(), s.height()};
}

// Starts a pass on the input already read. If one is running it is cancelled and false comes back,
// and the caller has to ask again later. Failures before m_busy is set are thrown to the caller;
// later ones arrive through renderingError.
bool PreviewTile::startProcessing(const SettingSnapshotPtr& setting) {
    const Rect bounds = m_host->currentImageBounds();
    // Image pixels per tile pixel, never below 1: an image 4000 wide on a tile 1000 wide gives 4.
    // The larger of the two directions becomes the pass's inverse scale.
    const double sx = std::max(1.0, double(bounds.width()) / std::max(1, m_outputRect.width()));
    const double sy = std::max(1.0, double(bounds.height()) / std::max(1, m_outputRect.height()));
    if (m_busy) {
        cancel();
        return false;
    }
    std::shared_ptr<Filter> filter = m_general ? m_general->filter() : nullptr;
    if (!filter || !setting)
        throw RenderException();

    const Rect m = m_host->currentMaskRect();
    // The setting the request carried, whatever the window holds by now.
    m_parameters = setting->setting;
    m_passVersion = setting->version;
    filter->clampToRanges(m_parameters);
    // Safe to clear only because no pass is running at this point; done earlier, it would let
    // cancelled tasks carry on.
    m_abortTester.setAborted(false);
    m_cancelled = false;

    const IntSize out = outputSize();
    if (fullImageMode()) {
        m_maskTileRect = m;
    } else {
        // The mask rectangle in tile pixels: zoomed, then divided by the tile's reduction.
        const double kx = double(m_displayRect.width()) / std::max(1, out.width);
        const double ky = double(m_displayRect.height()) / std::max(1, out.height);
        const int r = std::max(1, static_cast<int>(m_reduction));
        // Edges are rounded outwards at the zoom, then divided as integers: a mask from 10 to 21
        // at half zoom gives 5 to 11, and with r = 2 it gives 2 to 5.
        m_maskTileRect = Rect(static_cast<std::int32_t>(std::floor(m.left * kx)) / r,
                              static_cast<std::int32_t>(std::floor(m.top * ky)) / r,
                              static_cast<std::int32_t>(std::ceil(m.right * kx)) / r,
                              static_cast<std::int32_t>(std::ceil(m.bottom * ky)) / r);
    }
    m_maskTileRect.intersect(m_inputRect);
    if (m_host->currentImageHasMask())
        prepareMask(m, sx, sy);

    // Has to follow prepareMask, which may change m_maskTileRect and supplies the mask pointers
    // copied here.
    std::unique_ptr<RenderContext<uchar>> context = passContext(bounds, m, std::max(sx, sy));

    RenderPipeline<uchar>* pipeline = m_pipelineOverride ? m_pipelineOverride : filter->renderPipeline8();
    if (!pipeline)
        throw RenderException();
    m_stages = pipeline->buildStagesFor(m_parameters, false);
    // Starts from what the filter can affect given the mask, then drops whatever lies outside the
    // tile or out of view. finishPass fills the rest of the visible part from the input.
    m_passArea = filter->outputRectForInput(m_maskTileRect, context->wholeImageBounds, context->inverseScale,
                                            m_parameters);
    m_passArea.intersect(m_outputRect);
    m_passArea.intersect(m_visibleRect);
    m_context = std::move(context);
    // With no output image left over, launchStage treats the first stage as fresh and hands it the
    // input.
    m_stageOutput.reset();

    m_doneWeight = m_currentWeight = m_totalWeight = 0.0;
    for (const auto& stage : m_stages)
        m_totalWeight += stage->progressWeight(*m_context);

    m_currentStage = 0;
    m_busy = true;
    m_errorReported = false;
    m_startGeneration = m_generation;
    // If no stage has tasks, the whole pass runs inside this call, and processDone or an error may
    // be emitted before startProcessing returns.
    runStages();
    return true;
}

void PreviewTile::advanceStage() {
    const QObject* watcher = sender();
    if (watcher && watcher != m_watcher)
        return; // a watcher of an earlier stage; its pass is over
    if (!m_busy)
        return;
    m_tasks.clear();
    // A cancelled pass ends here without any signal.
    if (m_cancelled || m_future.isCanceled()) {
        m_busy = false;
        m_currentStage = m_stages.size();
        return;
    }
    // A future without a result must not be asked for one, so a reduction that delivered nothing
    // counts as done.
    const VTResult r = m_future.resultCount() > 0 ? m_future.result() : kResultDone;
    if (r == kResultFailed || r == kResultOutOfMemory) {
        endPassWithError(r);
        return;
    }
    if (r != kResultDone) {
        // Aborted by a task itself: no error, and no picture.
        m_busy = false;
        return;
    }
    runStages();
}

void PreviewTile::OnFutureCanceled() {
    // The pass ends when the cancelled stage's finished() arrives (advanceStage),
    // so that isRunning stays true while its tasks wind down.
}

// Reports at most one error per pass. The busy state is cleared before the signal, so a directly
// connected slot finds the tile ready for a new pass.
void PreviewTile::endPassWithError(VTResult code) {
    m_busy = false;
    m_tasks.clear();
    if (m_errorReported)
        return;
    m_errorReported = true;
    emit renderingError(PreviewErrorException(code));
}

// Runs stages until one leaves tasks on the pool, then returns; advanceStage calls it again once
// they finish. Stages without tasks are complete after launchStage, so the loop moves straight on.
void PreviewTile::runStages() {
    try {
        while (m_currentStage < m_stages.size()) {
            // The view or input changed between stages, so the remaining work would mix old and
            // new pixels. The pass is dropped and a new one requested.
            if (!m_inputImage || m_generation != m_startGeneration) {
                m_busy = false;
                emit forcePipelineRerun();
                return;
            }
            const RenderStagePtr<uchar> stage = m_stages[m_currentStage++];
            launchStage(stage);
            if (!m_tasks.empty())
                return;
        }
        finishPass();
    } catch (const std::bad_alloc&) {
        m_future.cancel();
        endPassWithError(kResultOutOfMemory);
    } catch (const RenderAbortException&) {
        // An aborted host read ends the pass; it is no error.
        m_future.cancel();
        m_busy = false;
        m_tasks.clear();
    } catch (const RenderException&) {
        m_future.cancel();
        endPassWithError(kResultFailed);
    } catch (...) {
        m_future.cancel();
        m_busy = false;
        m_tasks.clear();
    }
}

void PreviewTile::launchStage(const RenderStagePtr<uchar>& stage) {
    // One output image serves every stage of the pass, as the final render's
    // tile does; made afresh, it starts as the input for a stage that reads none.
    const bool fresh = !m_stageOutput || m_stageOutput->bounds() != m_passArea;
    ensureImage(m_stageOutput, m_inputImage->format, m_passArea);
    StagePass<uchar> pass(*m_context, *this, m_inputImage->format, platform::usableCoreCount());
    PreparedStage<uchar> prepared =
        pass.prepare(*stage, m_passArea, m_stageOutput, fresh ? m_inputImage.get() : nullptr);
    throwOnReadResult(prepared.result);
    m_tasks = std::move(prepared.tasks);
    // The previous stage is finished by now, so its weight moves to the done part; for the first
    // stage this adds 0.
    m_doneWeight += m_currentWeight;
    m_currentWeight = stage->progressWeight(*m_context);
    if (m_tasks.empty())
        return;

    // Results are folded in the order they arrive, one at a time, so reduceRenderResult needs no
    // lock but must not depend on the order.
    m_future =
        QtConcurrent::mappedReduced<VTResult>(m_tasks, ProcessTask<uchar>(), reduceRenderResult,
                                              QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
    // This can run inside the old watcher's own finished signal, through advanceStage, so deleting
    // it directly would destroy the sender while it is still emitting.
    if (m_watcher)
        m_watcher->deleteLater();
    m_watcher = new QFutureWatcher<VTResult>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &PreviewTile::advanceStage);
    connect(m_watcher, &QFutureWatcherBase::canceled, this, &PreviewTile::OnFutureCanceled);
    // Set after the connections, so that a future which finishes at once is still noticed.
    m_watcher->setFuture(m_future);
}

VTResult PreviewTile::readStageInput(const Rect& rect, ImagePtr& input) {
    if (rect.isInside(m_inputImage->bounds())) {
        // A view of the input: the pass keeps that input alive, and a new
        // input read while the pass runs goes to a fresh image.
        m_stageInputOwner = m_inputImage;
        m_stageInput = std::make_shared<Image<uchar>>(*m_inputImage, rect);
    } else if (hostImageReadDepth() == 0) {
        if (m_stageInput && !m_stageInput->ownsData())
            m_stageInput.reset();
        ensureImage(m_stageInput, m_inputImage->format, rect);
        HostImageReadScope scope;
        const VTResult r =
            m_host->readScaledImage(*m_stageInput, m_inputRect.size(), m_outputRect.sameSize(m_inputRect));
        if (r != kResultDone)
            return r;
    }
    input = m_stageInput;
    return kResultDone;
}

VTResult PreviewTile::readExtraInput(VTImageBuffer& extra) {
    HostImageReadScope scope;
    return m_host->readScaledInputPixels(extra, extra.bounds.size());
}

void PreviewTile::finishPass() {
    m_busy = false;
    m_tasks.clear();
    if (m_generation != m_startGeneration)
        return;
    RenderContext<uchar>& context = *m_context;
    if (context.output && context.output->bounds() == m_visibleRect) {
        // The last stage wrote the whole visible part: keep its image as the result.
        m_outputImage = context.output;
        m_stageOutput.reset();
    } else {
        ensureImage(m_outputImage, m_inputImage->format, m_visibleRect);
        if (m_outputImage) {
            // The input goes in first and the filtered pixels over it, so visible parts outside
            // the pass area show the unfiltered image. The reverse order would cover the result.
            m_outputImage->copyOverlapFrom(*m_inputImage);
            if (context.output)
                m_outputImage->copyOverlapFrom(*context.output);
        }
    }
    context.output.reset();
    context.input.reset();
    m_resultPixmap = QPixmap();
    // Cleared before the signal, so that a slot asking for resultPixmap gets the new picture.
    m_resultStale = false;
    emit processDone();
}

// Weighs the finished stages against the running one, which counts only as far as its slowest
// task. With weights 1 and 3 and the second stage half done, this is (0.5 * 3 + 1) / 4 = 0.625.
// Tasks without a progress sink of the expected type are ignored.
double PreviewTile::passProgress() const {
    if (m_totalWeight <= 0.0)
        return 0.0;
    double m = 1.0;
    for (const auto& task : m_tasks)
        if (auto* p = dynamic_cast<const RenderStageTaskProgress*>(task->progressSink().get()))
            m = std::min(m, p->fraction());
    return std::clamp((m * m_currentWeight + m_doneWeight) / m_totalWeight, 0.0, 1.0);
}

// Builds the pixmap on first use after a read and returns the stored one afterwards, so a later
// screenPos has no effect until the input changes. The tile keeps ownership of the pixmap.
QPixmap* PreviewTile::originalPixmap(QPoint screenPos) {
    if (m_inputDirty && hostImageReadDepth() == 0) {
        try {
            readInput();
        } catch (...) {
            // A failed read shows no picture; the next pass reports the failure.
            return &m_originalPixmap;
        }
    }
    if (m_originalPixmap.isNull() && m_inputImage)
        makePixmap(m_originalPixmap, *m_inputImage, m_inputRect, screenPos);
    return &m_originalPixmap;
}

// Null means the result is out of date; a valid pointer to an empty pixmap means there is no
// picture to show.
QPixmap* PreviewTile::resultPixmap(QPoint screenPos) {
    if (m_resultStale)
        return nullptr;
    if (m_resultPixmap.isNull() && m_outputImage)
        makePixmap(m_resultPixmap, *m_outputImage, m_outputRect, screenPos);
    return &m_resultPixmap;
}

QPixmap* PreviewTile::makePixmap(QPixmap& pixmap, const Image<uchar>& source, const Rect& sourceRect,
                                 QPoint screenPos) {
    const QRectF& v = m_viewRectUsed;
    Rect area(static_cast<std::int32_t>(v.x()), static_cast<std::int32_t>(v.y()),
              static_cast<std::int32_t>(v.x() + v.width()), static_cast<std::int32_t>(v.y() + v.height()));
    area.intersect(m_displayRect);
    // Only the part of the display inside the view is produced, which keeps the image small at
    // high zoom.
    ensureImage(m_displayImage, source.format, area);
    if (!m_displayImage) {
        pixmap = QPixmap();
        return &pixmap;
    }
    ImageResampler::resample(*m_displayImage, source, sourceRect, m_displayRect, m_displayResampleKind);
    const IntPoint position{screenPos.x(), screenPos.y()};
    const int w = m_displayImage->width();
    const int h = m_displayImage->height();
    const PixelFormat current = m_host->pixelFormat(nullptr);
    const int mode = source.format.mode;
    // These cases cannot be wrapped as plain three-byte RGB, so the host writes them into a
    // separate four-byte buffer.
    if (current.hasAlpha || mode == PixelFormat::kModeCMYK || mode == PixelFormat::kModeGray) {
        std::vector<uchar> argb(std::size_t(w) * std::size_t(h) * 4);
        m_host->colorCorrectForDisplay(*m_displayImage, &position, argb.data());
        // The QImage only wraps the vector's memory, so the pixmap has to be made before argb goes
        // out of scope.
        const QImage image(argb.data(), w, h, 4 * w, QImage::Format_ARGB32);
        pixmap = QPixmap::fromImage(image);
    } else {
        m_host->colorCorrectForDisplay(*m_displayImage, &position, nullptr);
        const QImage image(m_displayImage->buffer.data, w, h, m_displayImage->buffer.rowBytes,
                           QImage::Format_RGB888);
        pixmap = QPixmap::fromImage(image);
    }
    return &pixmap;
}

// Leaves the pointer null for an empty rectangle, which callers check. An owned image of equal
// size and channel count is moved to the new position and keeps its old pixels: one from 0 to 100
// asked for at 50 to 150 is not reallocated. Callers must therefore overwrite the contents.
void PreviewTile::ensureImage(ImagePtr& image, const PixelFormat& format, const Rect& rect) {
    if (rect.isEmpty()) {
        image.reset();
        return;
    }
    if (image && image->ownsData() && image->bounds().sameSize(rect) &&
        image->format.totalChannels == format.normalized().totalChannels) {
        image->buffer.bounds = rect;
        return;
    }
    image = std::make_shared<Image<uchar>>(format, rect);
}

} // namespace lustrane
