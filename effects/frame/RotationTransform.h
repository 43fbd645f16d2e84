#pragma once

#include "image/edges/EdgeProfiles.h"
#include "image/geometry/Rect.h"

namespace lustrane {

// A rotation between image space and a turned working frame: the forward
// matrix maps image points into the frame, the inverse maps them back.
struct RotationTransform {
    double f00 = 1.0, f01 = 0.0, f10 = -0.0, f11 = 1.0;
    double r00 = 1.0, r01 = -0.0, r10 = 0.0, r11 = 1.0;

    void setAngle(double degrees);

    void forward(double x, double y, double& outX, double& outY) const {
        outX = f00 * x + f01 * y;
        outY = f10 * x + f11 * y;
    }
    void inverse(double x, double y, double& outX, double& outY) const {
        outX = r00 * x + r01 * y;
        outY = r10 * x + r11 * y;
    }

    // destination = the whole-pixel bounds of source's corners mapped by the inverse.
    void transformedBounds(Rect& destination, const Rect& source) const;
    // destination = the whole-pixel bounds of source's corners mapped by the forward matrix.
    void forwardBounds(Rect& destination, const Rect& source) const;

    // Both matrices, as the edge-run builders turn their masks by.
    EdgeProfiles::Transform edgeTransform() const {
        return EdgeProfiles::Transform{f00, f01, f10, f11, r00, r01, r10, r11};
    }
};

} // namespace lustrane
