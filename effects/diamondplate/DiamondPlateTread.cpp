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

// A diamond along u from along0, across w from across0, both already wrapped into the period:
// the smaller of its two ramps, the across ramp narrowed towards the tips by the taper.
double DiamondPlateTread::diamond(double u, double w, double along0, double across0) const {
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
    // Each coordinate wrapped once for the diamonds that share it.
    const double wx = wrapCoordinate(x, P);
    const double wy = wrapCoordinate(y, P);
    const double h1 = diamond(wx, wy, 0.0, 0.0);
    const double h2 = diamond(wy, wx, H, G);
    const double h3 =
        diamond(wrapCoordinate(((x + A) + B) - half, P), wrapCoordinate((2.0 * B + y) + half, P), 0.0, 0.0);
    const double h4 =
        diamond(wrapCoordinate(((y + A) + B) - half, P), wrapCoordinate((2.0 * B + x) + half, P), H, G);
    return static_cast<float>(((h1 + h2) + h3) + h4);
}

} // namespace lustrane
