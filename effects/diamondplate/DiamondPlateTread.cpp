#include "effects/diamondplate/DiamondPlateTread.h"

#include "renderkit/fields/PeriodicBands.h"

#include <algorithm>

namespace lustrane {

int DiamondPlateTread::setUp(double length, double width, double bevel, double taper, double scale) {
    A = length / scale;
    B = width / scale;
    P = 3.0 * B + A;
    bevelFactor = bevel;
    S = taper;
    E = std::max(0.75, bevel * B * 0.5);
    F = std::max(1.5, bevel * B);
    G = (A - B) * 0.5;
    H = 2.0 * B;
    return 0;
}

// A diamond along u from along0, across w from across0: the smaller of its two ramps, the across
// ramp narrowed towards the tips by the taper.
double DiamondPlateTread::diamond(double u, double w, double along0, double across0) const {
    // Each coordinate wrapped once for the bands that share it.
    u = wrapCoordinate(u, P);
    w = wrapCoordinate(w, P);
    const double r = roundBandWrapped(along0, A + along0, u);
    const double t = std::min(1.0, std::max(0.0, (1.0 - r * r) * 1.4));
    const double o = t * S * (0.5 * B - E);
    const double across =
        linearBandWrapped(across0 + o, across0 + E + o, (B + across0) - E - o, (B + across0) - o, w);
    const double along = linearBandWrapped(along0, along0 + F, (A + along0) - F, A + along0, u);
    return std::min(across, along);
}

float DiamondPlateTread::heightAt(double x, double y) const {
    const double half = (A - B) * 0.5;
    const double h1 = diamond(x, y, 0.0, 0.0);
    const double h2 = diamond(y, x, H, G);
    const double h3 = diamond(((x + A) + B) - half, (2.0 * B + y) + half, 0.0, 0.0);
    const double h4 = diamond(((y + A) + B) - half, (2.0 * B + x) + half, H, G);
    return static_cast<float>(((h1 + h2) + h3) + h4);
}

} // namespace lustrane
