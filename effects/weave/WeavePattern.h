#pragma once

#include <cstdint>

namespace lustrane {

// What the weave looks like at one point of pattern space, for the vertical ribbons (A) and the
// horizontal ribbons (B): how much the ribbon covers it, how dark it is there and how high it lies.
struct WeaveSample {
    double coverageA = 0.0, shadeA = 0.0, heightA = 1.0;
    double coverageB = 0.0, shadeB = 0.0, heightB = 1.0;
};

// The geometry of the weave in full-size pixels, already turned to its orientation: vertical ribbons
// are bands of constant x, horizontal ribbons bands of constant y, both w wide, every P = w + g.
// Read-only after construction, so threads may share one.
struct WeavePattern {
    std::int32_t pattern; // 'WMpl', 'WMba', 'WMtw' or 'WMsa'; any other weaves flat ribbons
    double w;
    double g;
    double P;
    double s;       // edge softness: the least of w / 2, the maximum softness and g / 2
    double o;       // edge offset, s / 2
    double shadow;  // darkness of cast shadows
    double shading; // factor of the darkening where a ribbon dips

    // period is w + g wherever it is called; P is always computed from w and g.
    WeavePattern(double w, double g, std::int32_t pattern, double maxSoftness, double period, double shadow,
                 double shading);

    // The point (x, y) displaced by (dx, dy).
    WeaveSample evaluate(double x, double y, double dx, double dy) const;
};

} // namespace lustrane
