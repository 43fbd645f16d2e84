/*
 * Produces the coat image from which the fur takes its colours. One template serves both sample
 * depths: it sets the pattern's alpha from the input or the mask, lets the chosen pattern draw
 * over it, and blurs the result. The two public functions only fix the sample type.
 */
#include "effects/animalfur/AnimalFurPatternDispatch.h"

#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/animalfur/AnimalFurPattern.h"
#include "effects/frame/EffectParameters.h"
#include "image/AbortTester.h"
#include "image/PixelOperations.h"
#include "image/RecursiveGaussianBlur.h"
#include "image/VTResult.h"

namespace lustrane {

namespace {

template <class T>
void dispatch(const RenderContext<T>& context, ProgressUpdateSink* sink, const Image<T>& input,
              const SingleChannelImage<T>& mask, Image<T>& pattern, double from, double to) {
    using namespace animalfur;
    const std::int32_t key = getIntParameter(*context.parameters, PatternType);
    // Clearing covers the alpha too, so it must precede the copy below. The alpha in turn must be
    // in place before drawing, because AnimalFurDrawer weights existing colour by it.
    pattern.fillRect(T(0), pattern.bounds());
    if (context.transparencyIsMask && input.format.hasAlpha)
        copyAlphaTo(input, pattern);
    else
        copyToAlphaOf(mask, pattern);

    // Drawing gets the first nine tenths of the progress range and the blur the rest: from 0.2 to
    // 0.7, the blur starts at 0.65.
    const double mid = from + (to - from) * 0.9;
    const AnimalFurPatternCall<T> call{context, sink, input, pattern, from, mid};
    switch (key) {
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
    default:
        break;
    }

    // Stands in when the context has no abort tester, since the blur takes a reference.
    const DummyAbortTester none;
    const AbortTester& abort = context.abortTester ? *context.abortTester : none;
    VTResult result;
    if constexpr (sizeof(T) == 1)
        result = recursiveGaussianBlurImage8(pattern, 1.6, abort, true, sink, mid, to);
    else
        result = recursiveGaussianBlurImage16(pattern, 1.6, abort, true, sink, mid, to);
    throwOnRenderResult(result);
}

} // namespace

void animalFurPattern8(const RenderContext<uchar>& context, ProgressUpdateSink* sink,
                       const Image<uchar>& input, const SingleChannelImage<uchar>& mask,
                       Image<uchar>& pattern, double progressFrom, double progressTo) {
    dispatch(context, sink, input, mask, pattern, progressFrom, progressTo);
}

void animalFurPattern16(const RenderContext<ushort>& context, ProgressUpdateSink* sink,
                        const Image<ushort>& input, const SingleChannelImage<ushort>& mask,
                        Image<ushort>& pattern, double progressFrom, double progressTo) {
    dispatch(context, sink, input, mask, pattern, progressFrom, progressTo);
}

} // namespace lustrane
