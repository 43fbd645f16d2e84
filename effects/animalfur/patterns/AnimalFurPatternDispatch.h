#pragma once

#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"

#include <type_traits>

namespace lustrane {

// Paints the coat chosen by coat's type into pattern (colour channels plus alpha over the
// task's working rectangle): alpha from the shape, colour from the pattern function, then the
// whole image softened by a small Gaussian. A code without a pattern leaves the colour black.
// The pattern takes 90 % of the progress range, the blur the rest. Failures are exceptions.
void animalFurPattern8(const RenderContext<uchar>& context, const AnimalFurCoatParameters& coat,
                       ProgressUpdateSink* sink, const Image<uchar>& input,
                       const SingleChannelImage<uchar>& mask, Image<uchar>& pattern, double progressFrom,
                       double progressTo);
void animalFurPattern16(const RenderContext<ushort>& context, const AnimalFurCoatParameters& coat,
                        ProgressUpdateSink* sink, const Image<ushort>& input,
                        const SingleChannelImage<ushort>& mask, Image<ushort>& pattern, double progressFrom,
                        double progressTo);
template <class T>
void animalFurPattern(const RenderContext<T>& context, const AnimalFurCoatParameters& coat,
                      ProgressUpdateSink* sink, const Image<T>& input, const SingleChannelImage<T>& mask,
                      Image<T>& pattern, double progressFrom, double progressTo) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        animalFurPattern8(context, coat, sink, input, mask, pattern, progressFrom, progressTo);
    else
        animalFurPattern16(context, coat, sink, input, mask, pattern, progressFrom, progressTo);
}

// The two halves of the above, for a coat drawn in parts: the marks alone, over pattern's bounds
// only, so that views of one image can be drawn side by side; then the blur over the whole image.
// The parts share one layout of the marks, worked out before them (null: each works out its own).
template <class T>
AnimalFurCoatLayout animalFurCoatLayout(const RenderContext<T>& context, const AnimalFurCoatParameters& coat);
template <class T>
void animalFurCoatMarks(const RenderContext<T>& context, const AnimalFurCoatParameters& coat,
                        const Image<T>& input, const SingleChannelImage<T>& mask, Image<T>& pattern,
                        const AnimalFurCoatLayout* layout = nullptr);
template <class T>
void animalFurCoatBlur(const RenderContext<T>& context, ProgressUpdateSink* sink, Image<T>& pattern,
                       double from, double to);

} // namespace lustrane
