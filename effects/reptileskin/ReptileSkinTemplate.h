#pragma once

#include "effects/frame/ImageSampling.h"
#include "effects/reptileskin/ReptileSkinLattice.h"
#include "image/Image.h"
#include "image/geometry/Rect.h"

#include <algorithm>
#include <memory>

namespace lustrane {

// The sizes every scale of a render shares: its turn, the bump's top and how far a scale's
// footprint reaches from its centre, in render pixels.
struct ReptileSkinScaleGeometry {
    double theta = 0.0;
    double height = 1.0; // I
    double reachX = 0.0; // Lx
    double reachY = 0.0; // Ly

    static ReptileSkinScaleGeometry of(const ReptileSkinSettings& s, const ReptileSkinLattice& lattice);
};

// One scale's bump over the pixels about its centre, clamped to 0 … 1 and × the bump's top:
// made once per render, then sampled by every scale of every tile.
struct ReptileSkinScaleTemplate {
    // The table may always hold this many samples, and as many as the render has pixels: filling it
    // costs one profile per sample, sampling the profile instead several per pixel.
    static constexpr double kLimit = 4.0 * 1024 * 1024;

    ReptileSkinLattice lattice;
    double height = 1.0;
    Rect rect; // where the bump is held, about the centre; 0 outside
    // The farthest pixel from the centre, each way, whose height is above 0.
    int extentX = 0, extentY = 0;
    // The heights over the bump's footprint within rect (0 beyond it, as everywhere outside the
    // footprint). Null when larger than the limit: then evaluated where sampled.
    std::unique_ptr<SingleChannelImage<double>> samples;

    double valueAt(int x, int y) const {
        return rect.contains(IntPoint{x, y}) ? std::clamp(lattice.bumpHeight(x, y), 0.0, 1.0) * height : 0.0;
    }
    // The bilinear sample at p.
    double sample(const double p[2]) const {
        return samples ? sampleBilinear(*samples, p) : sampleProfile(p);
    }
    // The same from the profile itself.
    double sampleProfile(const double p[2]) const;
};

// Fills the template on all cores, for a render of renderPixels pixels.
void makeReptileSkinScaleTemplate(const ReptileSkinLattice& lattice, const ReptileSkinScaleGeometry& geometry,
                                  double renderPixels, ReptileSkinScaleTemplate& out);

} // namespace lustrane
