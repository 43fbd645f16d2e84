#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// The trail's levels: 16-bit premultiplied images of the shape (colour
// channels of the input, then alpha), level 0 at the input's resolution over
// the shape grown by 8, each further one half the one before, every one
// blurred. Copies are sampled from the pair whose sizes bracket their own.

// The levels' samples run from 0 to 32768: 8-bit samples widen to that range rounded, 16-bit
// ones are in it already; narrowed is the way back, 8-bit ones rounded to the nearest.
inline std::uint32_t widened(uchar v) {
    return (std::uint32_t(v) * 32768u + 128u) / 255u;
}
inline std::uint32_t widened(ushort v) {
    return v;
}
template <class T> T narrowed(std::uint32_t v);
template <> inline uchar narrowed<uchar>(std::uint32_t v) {
    return static_cast<uchar>((v * 255u + 16384u) >> 15);
}
template <> inline ushort narrowed<ushort>(std::uint32_t v) {
    return static_cast<ushort>(v);
}

// The blur every level goes through (recursiveGaussianBlurImage16 in a render).
using TrailLevelBlur = VTResult (*)(Image<ushort>&, double, const AbortTester&, bool, ProgressUpdateSink*,
                                    double, double, int);

// Level 0 over levelRect from input over shape (pixels outside input read as
// clear), its alpha times mask unless the layer's transparency is the shape;
// the blur reports to sink from 0 to 0.1. Throws BadAllocation, and what the
// blur's result says (RenderAbortException, BadAllocation, RenderException).
template <class T>
std::shared_ptr<Image<ushort>> makeTrailShapeLevel(const RenderContext<T>& context,
                                                   const SingleChannelImage<T>& mask, const Image<T>& input,
                                                   const Rect& shape, double sigma, const Rect& levelRect,
                                                   TrailLevelBlur blur, ProgressUpdateSink* sink);

// The level of factor 2·factor (which factor becomes) from level of factor
// factor: the shape divided rounding up, grown by 8, every other pixel of
// level, blurred again.
std::shared_ptr<Image<ushort>> makeNextTrailLevel(const AbortTester& abort, const Image<ushort>& level,
                                                  const Rect& shape, int& factor, double sigma,
                                                  TrailLevelBlur blur);

} // namespace lustrane
