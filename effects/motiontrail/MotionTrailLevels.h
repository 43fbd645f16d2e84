#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <memory>

namespace lustrane {

// The trail's levels: 16-bit premultiplied images of the shape (colour
// channels of the input, then alpha), level 0 at the input's resolution over
// the shape grown by 8, each further one half the one before, every one
// blurred. Copies are sampled from the pair whose sizes bracket their own.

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
