#pragma once

#include "effects/extrude/ExtrudeSettings.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"

#include <memory>

namespace lustrane {

// The colours the side faces take, lit along the shape's edge and
// premultiplied, over the work area, with the shape's mask: what every task
// of a render sweeps from. The work area is the same for every tile of a
// render, so one render makes them once.
template <class T> struct ExtrudeSideColors {
    Rect shapeArea; // where the shape is sampled
    Rect workArea;  // the bounds of colours
    std::shared_ptr<SingleChannelImage<T>> mask;
    std::shared_ptr<Image<T>> colours;
    // The bounds of the mask's samples that are not 0: the sweep finds
    // nothing to gather from a point farther off them than a pixel.
    Rect support;

    bool readyFor(const Rect& area) const { return colours && shapeArea == area; }
};

// Makes the side colours for a shape area of input: the fill colour or the
// input's own, the shape's coverage as alpha, darkened by the shadowing, lit
// over the bevel of the height field, then premultiplied. mask: the render's
// mask, null when the shape is the whole picture or the input's alpha.
// Polls the abort tester per row; progress runs over [0, 1] of sink (which may be null).
template <class T>
ExtrudeSideColors<T> makeExtrudeSideColors(const ExtrudeSettings& settings, const Image<T>& input,
                                           const SingleChannelImage<T>* mask, const AbortTester& abortTester,
                                           ProgressUpdateSink* sink);

// The height field of a mask over rect: 0 outside the shape, rising over
// rampWidth pixels inside its edge to 1.
template <class T>
std::unique_ptr<SingleChannelImage<float>>
extrudeHeightField(const SingleChannelImage<T>& mask, const Rect& rect, double rampWidth,
                   const AbortTester& abortTester, ProgressUpdateSink* sink);

extern template struct ExtrudeSideColors<uchar>;
extern template struct ExtrudeSideColors<ushort>;

} // namespace lustrane
