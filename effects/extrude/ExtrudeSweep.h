#pragma once

#include "effects/extrude/ExtrudeSettings.h"
#include "effects/extrude/ExtrudeSideColors.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"

#include <memory>
#include <vector>

namespace lustrane {

// The copies of the shape between the front face and the back face: each
// step scales the shape about its centre by the taper and moves it a share
// of the way to the back face.
struct ExtrudeSteps {
    double centreX = 0.0;
    double centreY = 0.0;
    // Steps 0 and 1 lie on the front face and are never drawn.
    struct Step {
        double inverseScale;
        double centreX;
        double centreY;
    };
    std::vector<Step> steps;

    explicit ExtrudeSteps(const ExtrudeSettings& settings);
};

// The side faces over area, straight alpha: at every pixel the copies from
// the front backwards, each laid under those before it, until the pixel is
// opaque. Nothing outside area is written, and the image covers only area.
// Polls the abort tester per row; progress over [0, 1] of sink (may be null).
template <class T>
std::unique_ptr<Image<T>> extrudeSideFaces(const ExtrudeSettings& settings, const ExtrudeSideColors<T>& side,
                                           const Rect& area, const AbortTester& abortTester,
                                           ProgressUpdateSink* sink);

} // namespace lustrane
