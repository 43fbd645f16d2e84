/*
 * Draws the glow into each tile in two stages. The set-up task builds the shared distance field;
 * the render task then reads it together with the colour table and the mask. For each pixel,
 * GlowCompositor shifts the reading point by noise, samples the distance there, looks up the
 * colour and lays it over or behind the pixel already in the tile. If the set-up left no distance
 * image, the tile keeps its input.
 */
#include "effects/glow/GlowRenderStageTask.h"

#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/glow/GlowRenderData.h"
#include "image/SampleTraits.h"
#include "renderkit/fields/NoiseField.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace lustrane {

namespace {

// The two displacement fields, their lattice fixed in full-size pixels;
// none without distortion.
struct GlowNoise {
    // Either both are set or both are null, so testing dx is enough.
    std::unique_ptr<NoiseField<double>> dx, dy;

    GlowNoise(const GlowSettings& s, double inverseScale, const Rect& maskRect) {
        // Written as a negation so that a NaN amplitude also means no distortion.
        if (!(s.lengths.amplitude > 0.0))
            return;
        const CellSize cell{s.lengths.lumpFull, s.lengths.lumpFull};
        const TileSize tile{maskRect.width(), maskRect.height()};
        dx = std::make_unique<NoiseField<double>>(cell, s.lengths.amplitude, s.seed, inverseScale, false,
                                                  tile, true);
        // The next seed gives the second axis a field of its own; with the same one, x and y would
        // always shift by equal amounts.
        dy = std::make_unique<NoiseField<double>>(cell, s.lengths.amplitude, s.seed + 1, inverseScale, false,
                                                  tile, true);
    }
};

template <class T> struct GlowCompositor {
    static constexpr int S = SampleTraits<T>::full;

    // The references are not owned: the render slots and run must keep these objects alive while
    // the compositor is in use.
    const GlowSettings& s;
    const GlowTable<T>& table;
    const SingleChannelImage<T>& mask;
    const GlowField& field;
    const GlowNoise& noise;
    bool transparencyIsMask;

    void row(Image<T>& out, std::int32_t y) const {
        const Rect& b = out.bounds();
        const SingleChannelImage<float>& distance = *field.distance;
        const Rect& damped = field.damped;
        Pixel<T> g(table.format), o(out.format);
        const bool rowDamped = s.insideOnly && y >= damped.top && y < damped.bottom;
        for (std::int32_t x = b.left; x < b.right; ++x) {
            double q[2] = {double(x), double(y)};
            if (noise.dx) {
                double w = 1.0;
                // The weight is the pixel's own distance, so an inward glow is not displaced at
                // the edge, where it is 0, and fully displaced at 1. The damped rectangle lies
                // within the field, which keeps this read in bounds.
                if (rowDamped && x >= damped.left && x < damped.right)
                    w = std::max(0.0, double(distance.at(x, y)));
                q[0] = x + noise.dx->valueAtPixel(x, y) * w;
                q[1] = y + noise.dy->valueAtPixel(x, y) * w;
            }
            const float v = sampleBilinear(distance, q);
            // The offset of 0.01 means a distance of 0 reads entry 655 rather than entry 0, and
            // distances from 0.99 up read the last entry, 65535.
            const double t = std::min(1.0, std::fabs(double(v) + 0.01));
            const T* e = table.entry(static_cast<int>(std::floor(t * 65535.0 + 0.5)));
            // Copied because combine changes the glow's alpha in place and the table is shared by
            // the tasks.
            std::copy(e, e + g.format.totalChannels, g.samples);
            o.attach(out.pixelPtr(x, y));
            combine(g, o, IntPoint{x, y});
        }
    }

    void combine(Pixel<T>& g, Pixel<T>& o, const IntPoint& p) const {
        const bool inMask = mask.bounds().contains(p);
        const int m = inMask ? int(mask.at(p.x, p.y)) : 0;
        if (transparencyIsMask) {
            if (s.insideOnly) {
                if (!inMask)
                    return;
                // The glow changes only the colour here: the alpha is set back to the mask's value
                // afterwards, so the shape keeps its outline.
                compositeOver(o, g, o);
                *o.alphaSample() = T(m);
            } else if (s.cutOut) {
                // The glow goes behind the layer's own pixels.
                compositeOver(o, o, g);
            } else {
                compositeOver(o, g, o);
            }
            return;
        }
        T& a = *g.alphaSample();
        // Where the mask is a quarter of full, cutting out keeps three quarters of the glow's
        // alpha, while the inside-only step below keeps one quarter.
        if (s.cutOut && inMask)
            a = T(int(a) * (S - m) / S);
        if (s.insideOnly)
            a = inMask ? T(int(a) * m / S) : T(0);
        compositeOver(o, g, o);
    }
};

} // namespace

template <class T> void GlowSetupStageTask<T>::run() {
    if (!this->context || !this->context->output)
        return;
    buildGlowField(*this->context, this->template renderSlot<GlowField>(), this->sink.get());
}

template <class T> void GlowRenderStageTask<T>::run() {
    const RenderContext<T>& context = this->renderContext();
    if (!this->outputView)
        return;
    Image<T>& out = *this->outputView;
    const GlowRenderData<T>& data = glowRenderData(context);
    const GlowSettings& s = data.settings;
    // The drivers have already put the input under the tile.
    this->checkAbort();
    this->reportProgress(0.05);

    // A part beyond the glow's reach keeps the picture.
    const GlowField* field = this->template findRenderSlot<GlowField>();
    if (!field || !field->distance)
        return;
    const Rect& b = out.bounds();
    // Distortion can make a pixel read the field up to the amplitude away, so the tile is widened
    // by it before being judged out of reach.
    if (Rect::intersected(b.inflated(static_cast<int>(std::ceil(s.lengths.amplitude))),
                          field->distance->bounds())
            .isEmpty())
        return;

    // Each tile builds its own noise, but from the seed and values of the whole render, so the
    // displacement matches across tile borders.
    const GlowNoise noise(s, context.inverseScale, context.maskRect);
    const GlowCompositor<T> compositor{s, data.table, *data.mask, *field, noise, context.transparencyIsMask};
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        this->checkAbort();
        compositor.row(out, y);
        this->reportProgress(0.05 + 0.95 * double(y + 1 - b.top) / b.height());
    }
}

template class GlowSetupStageTask<uchar>;
template class GlowSetupStageTask<ushort>;
template class GlowRenderStageTask<uchar>;
template class GlowRenderStageTask<ushort>;

} // namespace lustrane
