/*
 * Runs a list of images through one filter, one image at a time. For disk output the delegate
 * loads an image, it is shrunk if a size limit is set, an output buffer is made, and finalRender
 * works between these buffers; for host output the buffers stay empty and the request reaches the
 * host itself. In both cases the delegate's saveImage receives the result. The worst result is
 * gathered across the run, and the delegate's error list is watched for growth, since that is how
 * loading and saving report failures.
 */
#include "render/final/Renderer.h"

#include "filter/Filter.h"
#include "filter/FilterFactory.h"
#include "filter/GeneralFilter.h"
#include "render/IHostAdapter.h"
#include "render/ImageResample.h"
#include "render/ReduceRenderResult.h"
#include "render/RowStreaming.h"
#include "render/delegates/RenderDelegate.h"
#include "render/final/FinalRender.h"
#include "render/final/FinalRenderStatistics.h"
#include "render/final/RenderRequest.h"

#include <QDateTime>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace lustrane {

namespace {

// Gives null when there is no service or its adapter is not an IHostAdapter; run() then returns
// kResultFailed before touching the delegate.
IHostAdapter* serviceHost() {
    GeneralFilter* service = currentGeneralFilter();
    return service ? dynamic_cast<IHostAdapter*>(service->hostAdapter()) : nullptr;
}

std::shared_ptr<Filter> freshServiceFilter() {
    GeneralFilter* service = currentGeneralFilter();
    // Kind 0 is the fallback when there is no service or it holds no filter.
    const int kind = service && service->filter() ? service->filter()->kind() : 0;
    return createFilter(kind);
}

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// loaded shrunk (never grown) so that its longer side is at most limit, with
// the three rectangles scaled alike.
BufferPtr shrinkToLimit(const BufferPtr& loaded, int limit, const PixelFormat& layout, Rect& imageBounds,
                        Rect& wholeImageBounds, Rect& maskRect) {
    const Rect source = loaded->bounds;
    const double factor = static_cast<double>(limit) / std::max(source.width(), source.height());
    // Intersecting with the source is what prevents growth. For 4000 x 3000 at the origin, limit
    // 1000 gives factor 0.25 and 1000 x 750; limit 8000 gives factor 2, and 8000 x 6000 is cut
    // back to 4000 x 3000.
    const Rect bounds = source.scaledRounded(factor).intersected(source);
    imageBounds = imageBounds.scaledRounded(factor).intersected(imageBounds);
    wholeImageBounds = wholeImageBounds.scaledRounded(factor).intersected(wholeImageBounds);
    maskRect = maskRect.scaledRounded(factor).intersected(maskRect);
    auto input = std::make_shared<VTImageBuffer>(bounds, loaded->elementSize, loaded->channels);
    if (loaded->elementSize == 1) {
        Image<uchar> destination(layout, *input);
        resample(destination, Image<uchar>(layout, *loaded), source, bounds, 3);
    } else if (loaded->elementSize == 2) {
        Image<ushort> destination(layout, *input);
        resample(destination, Image<ushort>(layout, *loaded), source, bounds, 3);
    } else {
        // Caught in run(), where it fails this one image and the loop goes on.
        throw std::invalid_argument("unsupported sample size");
    }
    return input;
}

} // namespace

Renderer::Renderer(IHostAdapter* host, FilterMaker makeFilter)
    : m_host(host ? host : serviceHost()),
      m_makeFilter(makeFilter ? std::move(makeFilter) : freshServiceFilter) {}

VTResult Renderer::renderToDisk(RenderDelegate* delegate, const QList<int>& imageIDs) {
    return run(delegate, imageIDs, false);
}

VTResult Renderer::renderToHost(RenderDelegate* delegate, const QList<int>& imageIDs) {
    return run(delegate, imageIDs, true);
}

// Once beginRendering has accepted the names, the loop's exits lead to finishSaves and then
// endRendering, so leave the loop with break or continue, not with return.
VTResult Renderer::run(RenderDelegate* delegate, const QList<int>& imageIDs, bool toHost) {
    if (!delegate || !m_host)
        return kResultFailed;
    std::shared_ptr<Filter> filter = m_makeFilter();
    if (!filter)
        return kResultFailed;
    QString errors;
    QStringList names;
    for (int id : imageIDs)
        names.append(m_host->imageName(id));
    if (!delegate->beginRendering(names))
        return kResultFailed;

    // Set for each image that gets past loading, even if its preparation or rendering then failed.
    // An empty list, or a run in which no image loaded, leaves it false, and the method returns
    // kResultFailed.
    bool rendered = false;
    VTResult runResult = kResultDone;
    for (int i = 0; i < imageIDs.size(); ++i) {
        const int id = imageIDs[i];
        const QString name = m_host->imageName(id);
        const ParameterMap parameters = m_host->imageSettings(id);
        const int tag = m_host->imageTag(id);
        delegate->beginImage(i, name, parameters);

        PixelFormat layout{PixelFormat::kModeAny, 0, false, 1, 1, 0};
        Rect imageBounds, wholeImageBounds, maskRect;
        BufferPtr loaded, input, output;
        RowStreaming* rows = nullptr;
        VTResult result = kResultDone;
        // Running out of memory while one image is prepared fails that image,
        // not the whole run.
        try {
            if (toHost) {
                layout = m_host->pixelFormat(nullptr);
                imageBounds = m_host->currentImageBounds();
                maskRect = m_host->currentMaskRect();
                wholeImageBounds = m_host->currentWholeImageBounds();
            } else {
                // The list's length is compared before and after the call, because loadImage can
                // add messages about other images while still returning a good buffer.
                const int errorLength = errors.size();
                loaded = delegate->loadImage(errors, layout, imageBounds, wholeImageBounds, maskRect);
                // A save finished meanwhile may have failed, whatever became of this file.
                if (errors.size() != errorLength)
                    reduceRenderResult(runResult, kResultFailed);
                if (!loaded) {
                    // A read stopped by Cancel ends the run; a bad file only skips itself.
                    if (delegate->isAborted()) {
                        reduceRenderResult(runResult, kResultAborted);
                        // Leaves the image loop from inside the try block; saves already started
                        // are still finished below.
                        break;
                    }
                    reduceRenderResult(runResult, kResultFailed);
                    // Skips saveImage and the statistics event: there is nothing to save for a
                    // file that did not load.
                    continue;
                }
                // A limit below 1 means full size. Row streaming is asked for just in that case,
                // because shrinking reads the loaded buffer as a whole, before the render begins.
                const int limit = delegate->maxOutputSize();
                rows = limit < 1 ? delegate->rowStreaming() : nullptr;
                input = limit < 1
                            ? loaded
                            : shrinkToLimit(loaded, limit, layout, imageBounds, wholeImageBounds, maskRect);
                // Asked with the size after shrinking, so a filter that enlarges its output does
                // so from the limited size. The output starts at (0, 0) wherever the input lies.
                const QSize outSize =
                    filter->outputSize(0, parameters, QSize(input->width(), input->height()));
                output = std::make_shared<VTImageBuffer>(Rect(0, 0, outSize.width(), outSize.height()),
                                                         input->elementSize, input->channels);
                // As a host's layer does, the output starts as the picture, so that an effect
                // that draws into part of it (a star) leaves the rest as it was; a streamed
                // render copies each band as it comes to it.
                if (rows)
                    rows->renderBegins(input, output);
                else if (output->bounds == input->bounds)
                    output->copyRectFrom(output->bounds, *input);
            }
        } catch (const std::bad_alloc&) {
            // The image is not dropped here: the render is skipped, but saveImage is still called
            // with this code, and output may be null by then.
            result = kResultOutOfMemory;
        } catch (...) {
            result = kResultFailed;
        }

        if (result == kResultDone) {
            // A null host makes the request read and write the buffers given here; with a host
            // they are null. The scale is 1.0 because any shrinking has already been applied to
            // the buffers and rectangles.
            RenderRequest request(toHost ? m_host : nullptr, delegate, filter, 1.0, true, parameters,
                                  m_host->hasTransparencyMask(), m_host->isLaminor(), layout, imageBounds,
                                  maskRect, wholeImageBounds, tag, 0, input, output, nullptr, nullptr);
            request.rows = rows;
            const QDateTime start = QDateTime::currentDateTime();
            result = finalRender(request);
            // Reports the image as loaded, not the shrunk input; for a host render it is null.
            recordFinalRenderEvent(result, start, loaded, parameters);
        }
        rendered = true;

        const int errorLength = errors.size();
        // Called for failed and aborted images too, so the delegate must look at the result before
        // it uses the output.
        delegate->saveImage(output, result, errors);
        reduceRenderResult(runResult, result);
        if (errors.size() != errorLength)
            reduceRenderResult(runResult, kResultFailed); // this save or an earlier one failed
        // An abort ends the run, while another failure lets the next image have its turn.
        if (result == kResultAborted)
            break;
    }
    const int errorLength = errors.size();
    // Waits until here for the last saves, whose errors belong to no single image and so are
    // counted against the run.
    delegate->finishSaves(errors);
    if (errors.size() != errorLength)
        reduceRenderResult(runResult, kResultFailed);
    delegate->endRendering(errors);
    return rendered ? runResult : kResultFailed;
}

} // namespace lustrane
