#pragma once

namespace lustrane {

// One repeat of the tread plate: raised, bevelled and tapered diamonds in two orientations on two
// interleaved lattices. Lengths in pixels of the rendered level.
struct DiamondPlateTread {
    double A = 0.0;           // diamond length
    double B = 0.0;           // diamond width
    double P = 0.0;           // period in both directions
    double bevelFactor = 0.0; // as given; the height does not read it
    double S = 0.0;           // taper strength
    double E = 0.0;           // bevel width across a diamond
    double F = 0.0;           // bevel width at a diamond's tips
    double G = 0.0;           // across offset of the second orientation
    double H = 0.0;           // along offset of the second orientation

    // Lengths in full-size pixels, scale in full-size pixels per render pixel; returns 0 (done).
    int setUp(double length, double width, double bevel, double taper, double scale);
    // 0 in the gaps, 1 on a diamond's plateau.
    float heightAt(double x, double y) const;

private:
    // u and w wrapped into the period.
    double diamond(double u, double w, double along0, double across0) const;
};

} // namespace lustrane
