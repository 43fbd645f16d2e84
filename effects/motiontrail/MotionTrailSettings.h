#pragma once

#include "effects/frame/BiasCurve.h"
#include "effects/motiontrail/MotionTrailPath.h"
#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <cstdint>

namespace lustrane {

// What a Motion Trail render reads of Opacity and Mask Selection, once.
struct MotionTrailSettings {
    int opacity = 35;
    // How far the shape stays in front of its trail inside the selection, 0..1.
    float maskSelection = 0.5f;
    // The trail's alpha scale out of 32768: a tenth at Opacity 0, full from 50 up.
    std::uint32_t opacityScale = 32768;
    // How a copy's weight falls along the trail: J = 1 − fade(t)^fadeExponent.
    BiasCurve<float> fade;
    double fadeExponent = 0.0;

    // The fade exponent depends on the shape and the trail's length in render pixels.
    static MotionTrailSettings read(const ParameterMap& parameters, const Rect& sizeBasis, double scale,
                                    const Rect& shape, float trailLength);
    // The render's settings, over the trail of its shape at the render scale.
    template <class T> static MotionTrailSettings read(const RenderContext<T>& context) {
        const Rect& shape = context.scaledMaskRect;
        const MotionTrailPath path =
            buildMotionTrailPath(*context.parameters, context.wholeImageBounds, shape, context.inverseScale);
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale, shape,
                    path.length());
    }
    // The weight of a copy at path parameter t, 0..1.
    double weightAt(float t) const;
};

} // namespace lustrane
