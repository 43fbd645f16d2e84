/*
 * Blends a value into a field of doubles over an ellipse: the bounding box is cut to the field,
 * then each pixel inside the rim moves up by a share that depends on its normalised distance rho.
 */
#include "renderkit/raster/SoftEllipseStamp.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
// floor / ceil as an int, kept inside the int range for stamps far off the image.
std::int32_t toIndex(double v) {
    constexpr double kLimit = 1 << 30;
    // The negated test also catches NaN, which must not reach the cast.
    if (!(v > -kLimit))
        return -static_cast<std::int32_t>(kLimit);
    return v < kLimit ? static_cast<std::int32_t>(v) : static_cast<std::int32_t>(kLimit);
}
} // namespace

void stampSoftEllipseMax(SingleChannelImage<double>& field, double cx, double cy, double rx, double ry,
                         double value) {
    Rect area(toIndex(std::floor(cx - rx)), toIndex(std::floor(cy - ry)), toIndex(std::ceil(cx + rx)),
              toIndex(std::ceil(cy + ry)));
    area.intersect(field.bounds());
    if (area.isEmpty())
        return;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        double* row = field.rowPtr(y) + (area.left - field.bounds().left);
        const double dy = (y - cy) / ry;
        for (std::int32_t x = area.left; x < area.right; ++x, ++row) {
            const double dx = (x - cx) / rx;
            const double rho = std::sqrt(dx * dx + dy * dy);
            if (!(rho < 1.0))
                continue;
            // The two parabolas meet at 0.5 for rho = 0.5; rho = 0.75 gives 2 - 3 + 1.125 = 0.125.
            double w = rho < 0.5 ? 1.0 - 2.0 * rho * rho : 2.0 - 4.0 * rho + 2.0 * rho * rho;
            w = std::min(std::max(w, 0.0), 1.0);
            const double p = *row;
            *row = p + (std::max(p, value) - p) * w;
        }
    }
}

} // namespace lustrane
