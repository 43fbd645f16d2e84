/*
 * Prepares the pattern image's alpha, sends the call to the chosen coat and softens the result
 * with a small blur. The two entry points for 8 and 16 bits do all this in one go through
 * dispatch. A coat drawn in bands uses the same steps separately: animalFurCoatLayout once,
 * animalFurCoatMarks for each band with that layout, and animalFurCoatBlur, which the marks step
 * does not call. In both ways the alpha is set before the coat paints, because the patterns only
 * touch the colour channels.
 */
#include "effects/animalfur/patterns/AnimalFurPatternDispatch.h"

#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "image/AbortTester.h"
#include "image/PixelOperations.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"

#include <cmath>

namespace lustrane {

namespace {

// Every pixel of rect (inside both bounds) cleared to zero but for its last sample, the alpha, which
// takes the mask's: whole pixels of S samples written at once, which vectorises where a strided alpha
// store does not.
template <class T, int S>
void clearToMaskRows(const SingleChannelImage<T>& mask, Image<T>& pattern, const Rect& rect) {
    const std::int32_t w = rect.width();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const T* m = mask.pixelPtr(rect.left, y);
        T* d = pattern.pixelPtr(rect.left, y);
        // Needs a mask stride of 1 and a pattern stride of exactly S. With S = 4, pixel 2 fills
        // samples 8 to 11: three zeros, then m[2].
        for (std::int32_t x = 0; x < w; ++x)
            for (int s = 0; s < S; ++s)
                d[x * S + s] = s == S - 1 ? m[x] : T(0);
    }
}

// The pattern cleared, its alpha the mask's over their overlap (zero elsewhere).
template <class T> void clearToMask(const SingleChannelImage<T>& mask, Image<T>& pattern) {
    const Rect r = Rect::intersected(mask.bounds(), pattern.bounds());
    const int a = pattern.format.alphaIndex();
    // The row writer handles only a dense mask and pixels of four or five samples with the alpha
    // last. Other layouts, and an empty overlap, take the slower way of a full clear followed by
    // an alpha copy.
    if (r.isEmpty() || mask.pixelStride != 1 || a + 1 != pattern.pixelStride ||
        (pattern.pixelStride != 4 && pattern.pixelStride != 5)) {
        pattern.fillRect(T(0), pattern.bounds());
        copyToAlphaOf(mask, pattern);
        return;
    }
    // Only the pixels around the overlap need a separate clear.
    const Rect& b = pattern.bounds();
    // The top and bottom strips span the full width and the side strips only the overlap's rows,
    // so the four never overlap and together with r cover the bounds. Strips are empty where r
    // touches an edge.
    for (const Rect& side : {Rect(b.left, b.top, b.right, r.top), Rect(b.left, r.bottom, b.right, b.bottom),
                             Rect(b.left, r.top, r.left, r.bottom), Rect(r.right, r.top, b.right, r.bottom)})
        if (!side.isEmpty())
            pattern.fillRect(T(0), side);
    // Turns the run-time stride into a template constant, which gives the inner loop a fixed
    // length.
    if (pattern.pixelStride == 4)
        clearToMaskRows<T, 4>(mask, pattern, r);
    else
        clearToMaskRows<T, 5>(mask, pattern, r);
}

template <class T>
void drawMarks(const RenderContext<T>& context, const AnimalFurCoatParameters& coat, ProgressUpdateSink* sink,
               const Image<T>& input, const SingleChannelImage<T>& mask, Image<T>& pattern, double from,
               double mid, const AnimalFurCoatLayout* layout = nullptr) {
    using namespace animalfur;
    // Here the coat takes its shape from the input's own alpha and the mask is not used. An input
    // without alpha falls back to the mask.
    if (context.transparencyIsMask && input.format.hasAlpha) {
        pattern.fillRect(T(0), pattern.bounds());
        copyAlphaTo(input, pattern);
    } else {
        clearToMask(mask, pattern);
    }

    // The coat sees mid as the end of its progress range. The call holds references to these
    // arguments, so it must not be kept beyond this function.
    const AnimalFurPatternCall<T> call{context, coat, sink, input, pattern, from, mid, layout};
    switch (coat.type) {
    case Cheetah:
        drawCheetahPattern(call);
        break;
    case Dalmatian:
        drawDalmatianPattern(call);
        break;
    case Giraffe:
        drawGiraffePattern(call);
        break;
    case Leopard:
        drawLeopardPattern(call);
        break;
    case Tiger:
        drawTigerPattern(call);
        break;
    case Zebra:
        drawZebraPattern(call);
        break;
    // Any other type, OriginalImage among them, leaves the colours at zero with the alpha already
    // set.
    default:
        break;
    }
}

template <class T>
void dispatch(const RenderContext<T>& context, const AnimalFurCoatParameters& coat, ProgressUpdateSink* sink,
              const Image<T>& input, const SingleChannelImage<T>& mask, Image<T>& pattern, double from,
              double to) {
    // Marks get nine tenths of the range and the blur the rest. For 0 to 1 the marks end at 0.9,
    // and a Giraffe or Leopard halves that again, with its layout up to 0.45 and its drawing after
    // it.
    const double mid = from + (to - from) * 0.9;
    drawMarks(context, coat, sink, input, mask, pattern, from, mid);
    animalFurCoatBlur(context, sink, pattern, mid, to);
}

} // namespace

template <class T>
AnimalFurCoatLayout animalFurCoatLayout(const RenderContext<T>& context,
                                        const AnimalFurCoatParameters& coat) {
    // At most one member is filled. For the other coats both stay empty, and their patterns work
    // out the marks during drawing.
    AnimalFurCoatLayout layout;
    if (coat.type == animalfur::Leopard)
        layout.leopard = layOutLeopardMarks(context, coat, nullptr, 0.0, 1.0);
    else if (coat.type == animalfur::Giraffe)
        layout.giraffe = layOutGiraffePatches(context, coat, nullptr, 0.0, 1.0);
    return layout;
}

template <class T>
void animalFurCoatMarks(const RenderContext<T>& context, const AnimalFurCoatParameters& coat,
                        const Image<T>& input, const SingleChannelImage<T>& mask, Image<T>& pattern,
                        const AnimalFurCoatLayout* layout) {
    // With a null sink nothing is reported, so the range 0 to 1 has no effect. A null layout is
    // allowed and makes the pattern lay out its own marks.
    drawMarks(context, coat, static_cast<ProgressUpdateSink*>(nullptr), input, mask, pattern, 0.0, 1.0,
              layout);
}

template <class T>
void animalFurCoatBlur(const RenderContext<T>& context, ProgressUpdateSink* sink, Image<T>& pattern,
                       double from, double to) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    VTResult result;
    // 1.6 full-size pixels: a reduced preview blurs its coat by fewer, or its marks would smear.
    const double k = context.inverseScale;
    // A scale that is zero, negative, infinite or NaN counts as 1, which keeps the division below
    // valid. Scale 4 gives a blur of 0.4 pixels, scale 1 the full 1.6.
    const double scale = std::isfinite(k) && k > 0.0 ? k : 1.0;
    result = recursiveGaussianBlurImage(pattern, 1.6 / scale, abort, true, sink, from, to);
    // The blur hands back its outcome as a value, so it has to be checked here or a failed blur
    // would pass unnoticed.
    throwOnRenderResult(result);
}

template AnimalFurCoatLayout animalFurCoatLayout(const RenderContext<uchar>&, const AnimalFurCoatParameters&);
template AnimalFurCoatLayout animalFurCoatLayout(const RenderContext<ushort>&,
                                                 const AnimalFurCoatParameters&);
template void animalFurCoatMarks(const RenderContext<uchar>&, const AnimalFurCoatParameters&,
                                 const Image<uchar>&, const SingleChannelImage<uchar>&, Image<uchar>&,
                                 const AnimalFurCoatLayout*);
template void animalFurCoatMarks(const RenderContext<ushort>&, const AnimalFurCoatParameters&,
                                 const Image<ushort>&, const SingleChannelImage<ushort>&, Image<ushort>&,
                                 const AnimalFurCoatLayout*);
template void animalFurCoatBlur(const RenderContext<uchar>&, ProgressUpdateSink*, Image<uchar>&, double,
                                double);
template void animalFurCoatBlur(const RenderContext<ushort>&, ProgressUpdateSink*, Image<ushort>&, double,
                                double);

// Plain functions for the two sample depths; dispatch deduces T from the images, so both run the
// same code.
void animalFurPattern8(const RenderContext<uchar>& context, const AnimalFurCoatParameters& coat,
                       ProgressUpdateSink* sink, const Image<uchar>& input,
                       const SingleChannelImage<uchar>& mask, Image<uchar>& pattern, double progressFrom,
                       double progressTo) {
    dispatch(context, coat, sink, input, mask, pattern, progressFrom, progressTo);
}

void animalFurPattern16(const RenderContext<ushort>& context, const AnimalFurCoatParameters& coat,
                        ProgressUpdateSink* sink, const Image<ushort>& input,
                        const SingleChannelImage<ushort>& mask, Image<ushort>& pattern, double progressFrom,
                        double progressTo) {
    dispatch(context, coat, sink, input, mask, pattern, progressFrom, progressTo);
}

} // namespace lustrane
