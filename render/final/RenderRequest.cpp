/*
 * Carries one render's settings and routes its pixel traffic. Each read or write first asks
 * whether a host is set: if so the call is forwarded and the host's result code is returned
 * unchanged, otherwise the request's own buffers are used and a missing one gives kResultFailed.
 * Input is matched to the destination's sample size, then copied or resampled to the requested
 * size; output is clipped to the output buffer.
 */
#include "render/final/RenderRequest.h"

#include "filter/Filter.h"
#include "image/Image.h"
#include "image/PixelOperations.h"
#include "render/IHostAdapter.h"
#include "render/ImageResample.h"
#include "render/MaskSamples.h"
#include "render/ParallelCopy.h"

#include <cstring>
#include <utility>

namespace lustrane {

namespace {

// A rectangle of zero width or height counts as not given, which is how the default Rect()
// arguments select the scaled full-size rectangle.
bool isValidRect(const Rect& r) {
    return r.left < r.right && r.top < r.bottom;
}

template <class T>
void readInputAs(const PixelFormat& format, const VTImageBuffer& input, VTImageBuffer& destination,
                 const Rect& target) {
    const Image<T> source(format, input);
    // Input that already sits at the origin in the requested size needs no resampling. An input of
    // 800 x 600 at (0, 0) asked for at 800 x 600 is copied; the same input at (10, 0), or asked
    // for at 400 x 300, is resampled.
    if (input.bounds == target) {
        // Tiles may reach past the image; the part of destination outside the input is left as it
        // was.
        const Rect r = Rect::intersected(destination.bounds, input.bounds);
        if (!r.isEmpty())
            copyRectParallel(destination, input, r);
        return;
    }
    Image<T> destinationImage(format, destination);
    resample(destinationImage, source, input.bounds, target, 1);
}

} // namespace

// In the body, this->filter is needed: the plain name means the constructor argument, which has
// been moved from and is empty by then. The clamp likewise works on the stored copy of the
// parameters, so the caller's map stays unchanged.
RenderRequest::RenderRequest(IHostAdapter* host, ProgressAbortDelegate* delegate,
                             std::shared_ptr<Filter> filter, double scale, bool multithreaded,
                             const ParameterMap& parameters, bool hasTransparencyMask, bool laminor,
                             const PixelFormat& pixelFormat, const Rect& imageBounds, const Rect& maskRect,
                             const Rect& wholeImageBounds, int imageTag, int renderMode,
                             BufferPtr inputBuffer, BufferPtr outputBuffer, BufferPtr scaledMaskBuffer,
                             BufferPtr maskBuffer, const Rect& scaledImageBounds, const Rect& scaledMaskRect)
    : host(host), delegate(delegate), filter(std::move(filter)), scale(scale), multithreaded(multithreaded),
      hasTransparencyMask(hasTransparencyMask), parameters(parameters), pixelFormat(pixelFormat.normalized()),
      imageBounds(imageBounds), maskRect(maskRect), wholeImageBounds(wholeImageBounds),
      explicitScaledImageBounds(scaledImageBounds), explicitScaledMaskRect(scaledMaskRect),
      imageTag(imageTag), renderMode(renderMode), laminor(laminor), inputBuffer(std::move(inputBuffer)),
      outputBuffer(std::move(outputBuffer)), scaledMaskBuffer(std::move(scaledMaskBuffer)),
      maskBuffer(std::move(maskBuffer)) {
    // Once, before anything reads the map: a stored value far outside its range
    // (a hand-edited preset, a host's record) could ask for any amount of memory.
    if (this->filter)
        this->filter->clampToRanges(this->parameters);
}

Rect RenderRequest::scaledImageBounds() const {
    return isValidRect(explicitScaledImageBounds) ? explicitScaledImageBounds
                                                  : imageBounds.scaledRounded(scale);
}

Rect RenderRequest::scaledMaskRect() const {
    return isValidRect(explicitScaledMaskRect) ? explicitScaledMaskRect : maskRect.scaledRounded(scale);
}

bool RenderRequest::hasMask() const {
    return host ? host->currentImageHasMask() : scaledMaskBuffer != nullptr;
}

VTResult RenderRequest::readMask(const Rect& rect, VTImageBuffer& destination) const {
    if (host)
        return host->readMaskPixels(rect, destination);
    if (!maskBuffer)
        return kResultFailed;
    return copyMaskSamples(*maskBuffer, destination, rect);
}

VTResult RenderRequest::writeOutput(const VTImageBuffer& tile) const {
    if (host)
        return host->writeOutputPixels(tile);
    if (!outputBuffer)
        return kResultFailed;
    // A tile wholly outside the output has nothing to write and counts as done, whatever its pixel
    // size, because this test comes first.
    const Rect r = Rect::intersected(outputBuffer->bounds, tile.bounds);
    if (r.isEmpty())
        return kResultDone;
    // Rows of another pixel size would be misread.
    if (tile.pixelBytes != outputBuffer->pixelBytes)
        return kResultFailed;
    copyRectParallel(*outputBuffer, tile, r);
    return kResultDone;
}

// Handles 16-bit to 16-bit, 8-bit to 8-bit and 16-bit to 8-bit; other sample sizes are refused,
// and so are 8-bit inputs for a 16-bit destination. Refusals come before the first write, so
// destination is then unchanged.
VTResult RenderRequest::readInput(VTImageBuffer& destination, const IntSize& scaledSize) const {
    if (host)
        return host->readScaledInputPixels(destination, scaledSize);
    if (!inputBuffer)
        return kResultFailed;
    const Rect target(0, 0, scaledSize.width, scaledSize.height);
    const VTImageBuffer& input = *inputBuffer;

    if (destination.elementSize == 2) {
        // Seen as 16-bit, an 8-bit input would be read past its end.
        if (input.elementSize != 2 || input.pixelBytes != destination.pixelBytes)
            return kResultFailed;
        readInputAs<ushort>(pixelFormat, input, destination, target);
        return kResultDone;
    }
    if (destination.elementSize != 1)
        return kResultFailed;
    if (input.elementSize == 1) {
        if (input.pixelBytes != destination.pixelBytes)
            return kResultFailed;
        readInputAs<uchar>(pixelFormat, input, destination, target);
        return kResultDone;
    }
    if (input.elementSize != 2 || input.channels != destination.channels)
        return kResultFailed;
    // The whole input is narrowed, not just the part under destination, because destination's
    // bounds are in scaled coordinates and the resampling reads in the input's. Each call makes
    // this temporary copy anew.
    VTImageBuffer narrowed(input.bounds, 1, input.channels);
    {
        const Image<ushort> wide(pixelFormat, input);
        Image<uchar> narrow(pixelFormat, narrowed);
        copyTo8(wide, narrow);
    }
    readInputAs<uchar>(pixelFormat, narrowed, destination, target);
    return kResultDone;
}

} // namespace lustrane
