/*
 * Turns the stored parameters into what a brushed metal render works with.
 * BrushedMetalRender::read gathers the settings in render pixels and makes the one noise field its
 * style needs: straight cells for linear, polar ones for the rest. For hand-brushed strokes, build
 * then draws that field once into a square patch of unlit rings with a table of blend weights
 * beside it. The tile tasks only read the results, so build must finish before strokes are laid.
 */
#include "effects/brushedmetal/BrushedMetalSettings.h"

#include "effects/brushedmetal/BrushedMetalFilter.h"
#include "effects/brushedmetal/BrushedMetalGrain.h"
#include "effects/frame/EffectParameterReader.h"
#include "filter/values/VTColorText.h"
#include "image/BadAllocation.h"
#include "image/Pixel.h"
#include "render/PhysicalMemory.h"
#include "renderkit/fields/PolarNoiseField.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

BrushedMetalSettings BrushedMetalSettings::read(const ParameterMap& parameters, const Rect& selectionBounds,
                                                const Rect& fullSelectionBounds, const Rect& wholeImageBounds,
                                                double inverseScale) {
    using F = BrushedMetalFilter;
    const EffectParameterReader reader(parameters, wholeImageBounds, inverseScale);
    BrushedMetalSettings s;
    s.bounds = selectionBounds;
    // The middle of the pixel positions, not of the edges: a selection from 10 to 110 covers
    // pixels 10 to 109 and has its centre at 59.5.
    s.centreX = (selectionBounds.right - selectionBounds.left - 1) * 0.5 + selectionBounds.left;
    s.centreY = (selectionBounds.bottom - selectionBounds.top - 1) * 0.5 + selectionBounds.top;
    s.style = getIntParameter(parameters, F::kStyle);
    s.direction = reader.integer(F::kDirection);
    // An empty or unreadable colour leaves the default colour's grey.
    colorFromString(s.metal, reader.text(F::kMetalColor));
    s.sharpness = reader.integer(F::kHighlightSharpness);
    // A fraction of full scale: contrast 60 gives 0.09 and 100 gives 0.15.
    s.amplitude = reader.integer(F::kGrainContrast) * 0.0015;
    s.grainLength = reader.fullSize(F::kGrainLength);
    // An edge past any image's is kept only as far as an int goes: such a patch is refused as out of
    // memory when the hand-brushed render makes it, and the other styles never do.
    const double edge = std::floor(2.0 * reader.size(F::kBrushSize) + 0.5);
    // The brush size is a radius and the patch edge twice that, so 40.3 gives 81. The limit is
    // tested before the cast, as a double too large for an int has no defined conversion.
    s.patch = edge < kLargestPatch ? std::max(5, static_cast<int>(edge)) : kLargestPatch;
    s.density = reader.integer(F::kBrushDensity);
    s.variation = reader.integer(F::kBrushVariation) / 200.0;
    s.seed = getIntParameter(parameters, F::kSeed);
    s.inverseScale = inverseScale;
    s.fullSelection = TileSize{fullSelectionBounds.width(), fullSelectionBounds.height()};
    return s;
}

std::shared_ptr<const NoiseField<double>> BrushedMetalSettings::linearField() const {
    // Cells are long in x and 1.5 high, which makes the noise into streaks.
    return std::make_shared<NoiseField<double>>(CellSize{grainLength, 1.5}, amplitude, seed, inverseScale,
                                                false, fullSelection, true);
}

std::shared_ptr<const NoiseField<double>> BrushedMetalSettings::ringField(double ringScale,
                                                                          std::int32_t* period) const {
    // A full turn spans 2π × ringScale in the units ringNoise samples by, so the noise must repeat
    // after that length to join up: 157 for a scale of 25, 314 for 50.
    const auto P = static_cast<std::int32_t>(std::floor(2.0 * ringScale * 3.141592654 + 0.5));
    if (period)
        *period = P;
    // Thin across the radius and long around the ring. A cell covers a fixed angle, so streaks
    // grow longer further from the centre.
    return std::make_shared<PolarNoiseField>(CellSize{1.5, grainLength}, amplitude, seed, inverseScale, true,
                                             TileSize{100000, P}, true);
}

template <class T> BrushedMetalRender<T> BrushedMetalRender<T>::read(const RenderContext<T>& context) {
    using F = BrushedMetalFilter;
    BrushedMetalRender r;
    r.settings = BrushedMetalSettings::read(*context.parameters, context.scaledMaskRect, context.maskRect,
                                            context.wholeImageBounds, context.inverseScale);
    const BrushedMetalSettings& s = r.settings;
    if (s.style == F::kLinear) {
        r.field = s.linearField();
        return r;
    }
    // Every code but hand-brushed gets 50 here, also one that is none of the three styles and is
    // drawn as unlit strokes.
    r.ringScale = s.style == F::kHandBrushed ? 25.0 : 50.0;
    r.field = s.ringField(r.ringScale, nullptr);
    return r;
}

template <class T>
void BrushedMetalRing<T>::build(const BrushedMetalRender<T>& render, const PixelFormat& format,
                                const AbortTester& abortTester, ProgressUpdateSink* sink) {
    using F = BrushedMetalFilter;
    if (built)
        return;
    const BrushedMetalSettings& s = render.settings;
    if (s.style == F::kLinear || s.style == F::kCircular) {
        // These styles need no patch. Marking the slot as built still matters, since the setup
        // stage's progress share ends by this flag.
        built = true;
        return;
    }
    // With its weights the patch must fit in the machine's memory, or the render runs out of it
    // before asking.
    const int n = s.patch;
    // Counted in double, as n × n can exceed an int. An edge of 1000 with four 8-bit channels
    // needs 1000000 × (4 + 8) bytes, 12 MB.
    const double patchBytes =
        double(n) * n * (double(sizeof(T)) * format.normalized().totalChannels + sizeof(double));
    if (patchBytes > double(totalPhysicalMemory()))
        throw BadAllocation();
    auto ring = std::make_shared<Image<T>>(format, Rect(0, 0, n, n));
    Pixel<T> metal(format);
    s.metal.fillPixel(metal);
    const double full = SampleTraits<T>::full;
    const int nc = format.colourChannels;
    const int cs = format.colourStart();
    double metalLevel[Pixel<T>::kMaxSamples];
    for (int k = 0; k < nc; ++k)
        metalLevel[k] = metal.samples[cs + k] / full;
    const double p = (n - 1) * 0.5;
    // The patch holds grain without light, since each stroke lights it with its own angle. It
    // stays local until complete: an exception in this loop leaves built false and the slot
    // without a patch.
    for (int y = 0; y < n; ++y) {
        abortTester.checkAbort();
        T* px = ring->pixelPtr(0, y);
        for (int x = 0; x < n; ++x, px += ring->pixelStride) {
            const double noise = brushedmetal::ringNoise(*render.field, render.ringScale, x - p, y - p);
            for (int k = 0; k < nc; ++k)
                px[cs + k] = static_cast<T>(brushedmetal::grainSample<T>(metalLevel[k], noise));
            if (format.hasAlpha)
                px[format.alphaIndex()] = static_cast<T>(full);
        }
        if (sink)
            sink->update(0.9 * (y + 1) / n);
    }
    // The weights take the same n as the patch, because one offset indexes both.
    weights = brushedmetal::strokeWeights(n);
    patch = std::move(ring);
    built = true;
    if (sink)
        sink->update(1.0);
}

template struct BrushedMetalRender<uchar>;
template struct BrushedMetalRender<ushort>;
template struct BrushedMetalRing<uchar>;
template struct BrushedMetalRing<ushort>;

} // namespace lustrane
