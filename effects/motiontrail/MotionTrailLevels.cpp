/*
 * Builds the chain of ever smaller blurred images from which the trail's copies are sampled.
 * makeTrailShapeLevel turns the masked input into a premultiplied 16-bit image and blurs it;
 * makeNextTrailLevel halves a level, blurs the result and doubles the caller's factor. Each level
 * is made from the blurred one before it, so they have to be built in order, with factor passed
 * along unchanged between calls.
 */
#include "effects/motiontrail/MotionTrailLevels.h"

#include "effects/motiontrail/MotionTrailPath.h"
#include "image/BadAllocation.h"
#include "image/SampleTraits.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace lustrane {

namespace {

// Cleared in full because the callers fill only part of it: the border and any pixels without a
// source have to be zero when the blur runs over them.
std::shared_ptr<Image<ushort>> clearLevel(const PixelFormat& format, const Rect& rect) {
    try {
        auto level = std::make_shared<Image<ushort>>(format, rect);
        level->fillRect(0, rect);
        return level;
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

void blurLevel(Image<ushort>& level, double sigma, const AbortTester& abort, TrailLevelBlur blur,
               ProgressUpdateSink* sink, double from, double to) {
    throwOnRenderResult(blur(level, sigma, abort, false, sink, from, to, 0));
}

} // namespace

template <class T>
std::shared_ptr<Image<ushort>> makeTrailShapeLevel(const RenderContext<T>& context,
                                                   const SingleChannelImage<T>& mask, const Image<T>& input,
                                                   const Rect& shape, double sigma, const Rect& levelRect,
                                                   TrailLevelBlur blur, ProgressUpdateSink* sink) {
    constexpr std::uint32_t full = SampleTraits<T>::full;
    const PixelFormat& in = input.format;
    // Colours come first and alpha last, even when the input has no alpha: an RGB input gives four
    // channels with alpha at index 3.
    const PixelFormat format = PixelFormat{in.mode, in.colourChannels, true, 0, 1, in.colourChannels + 1};
    std::shared_ptr<Image<ushort>> level = clearLevel(format, levelRect);
    const int colours = in.colourChannels;
    const int colourStart = in.colourStart();
    const int alphaIndex = in.alphaIndex();
    const bool maskAlpha = !context.transparencyIsMask;
    // Keeps both pointers inside their images; what lies outside the input stays clear.
    const Rect r = Rect::intersected(Rect::intersected(shape, input.bounds()), levelRect);
    for (int y = r.top; y < r.bottom; ++y) {
        const T* s = input.pixelPtr(r.left, y);
        ushort* d = level->pixelPtr(r.left, y);
        for (int x = r.left; x < r.right; ++x, s += input.pixelStride, d += format.totalChannels) {
            std::uint32_t a = in.hasAlpha ? s[alphaIndex] : full;
            // A mask smaller than the shape reads as unselected beyond its bounds.
            if (maskAlpha)
                a = mask.valueAt(IntPoint{x, y}) * a / full;
            // For 8-bit input, a mask of 128 over full alpha gives a = 128 and a16 = 16448. A full
            // colour sample widens to 32768 and is stored as 16448 too: a premultiplied colour
            // does not exceed its alpha.
            const std::uint32_t a16 = widened(static_cast<T>(a));
            for (int c = 0; c < colours; ++c)
                d[c] = static_cast<ushort>((widened(s[colourStart + c]) * a16) >> 15);
            d[colours] = static_cast<ushort>(a16);
        }
    }
    blurLevel(*level, sigma, abortTesterOrNever(context.abortTester), blur, sink, 0.0, 0.1);
    return level;
}

std::shared_ptr<Image<ushort>> makeNextTrailLevel(const AbortTester& abort, const Image<ushort>& level,
                                                  const Rect& shape, int& factor, double sigma,
                                                  TrailLevelBlur blur) {
    factor *= 2;
    // Divides the full-size shape each time instead of the previous level's rectangle, so rounding
    // does not build up from level to level.
    const Rect q = shape.divideRoundUp(factor);
    std::shared_ptr<Image<ushort>> next = clearLevel(level.format, q.inflated(MotionTrailPath::kLevelBorder));
    const int n = level.format.totalChannels;
    const Rect& from = level.bounds();
    for (int y = q.top; y < q.bottom; ++y) {
        // Pixel (5, 3) takes pixel (10, 6) of the level before. There is no averaging: the blur
        // already in that level is what keeps fine detail from aliasing. Positions without a
        // source stay zero.
        if (2 * y < from.top || 2 * y >= from.bottom)
            continue;
        ushort* d = next->pixelPtr(q.left, y);
        for (int x = q.left; x < q.right; ++x, d += n)
            if (2 * x >= from.left && 2 * x < from.right)
                std::copy_n(level.pixelPtr(2 * x, 2 * y), n, d);
    }
    // sigma counts pixels of this level, so at factor 4 a sigma of 3 spans 12 pixels of the shape.
    // No progress is reported here.
    blurLevel(*next, sigma, abort, blur, nullptr, 0.0, 1.0);
    return next;
}

// The template's body is visible only in this file, so a further sample type needs its own
// instantiation here.
template std::shared_ptr<Image<ushort>> makeTrailShapeLevel(const RenderContext<uchar>&,
                                                            const SingleChannelImage<uchar>&,
                                                            const Image<uchar>&, const Rect&, double,
                                                            const Rect&, TrailLevelBlur, ProgressUpdateSink*);
template std::shared_ptr<Image<ushort>> makeTrailShapeLevel(const RenderContext<ushort>&,
                                                            const SingleChannelImage<ushort>&,
                                                            const Image<ushort>&, const Rect&, double,
                                                            const Rect&, TrailLevelBlur, ProgressUpdateSink*);

} // namespace lustrane
