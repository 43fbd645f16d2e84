/*
 * Fills the pattern image row by row with a blend of base and spot colour, driven by a
 * wrapping-capable noise field. Size and variation set the noise level where spots begin, and
 * spacing sets both the noise cells and the steepness of the edge. Each row's noise is computed in
 * one call, then turned into a blend factor per pixel.
 */
#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/animalfur/patterns/AnimalFurPattern.h"
#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "image/RandomGenerator.h"
#include "renderkit/fields/FBMField.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lustrane {

// Blotches where a fractal noise rises above a threshold, with a short soft ramp.
template <class T> void drawDalmatianPattern(const AnimalFurPatternCall<T>& call) {
    using namespace animalfur;
    const RenderContext<T>& ctx = call.context;

    const Pixel<T> base = animalFurPatternColor<T>(call.coat.base, call.input.format);
    const Pixel<T> mark = animalFurPatternColor<T>(call.coat.spot, call.input.format);

    const AnimalFurPatternSettings s = call.coat.settings;
    const double w = s.spacing;
    const double r = s.variation * 0.01;
    // Variation lowers the starting level from 0.8 to 0.4, then size pulls it toward 0.05, so
    // larger sizes cover more. Variation 50 and size 50 give 0.6, then 0.6 - 0.55 * 0.5 = 0.325;
    // at size 100 variation no longer moves it.
    double threshold = r * -0.4 + 0.8;
    threshold += (0.05 - threshold) * (s.size * 0.01);
    // A spacing of 30 gives 10, so the blend runs from base to full mark while the noise climbs
    // 0.1 above the threshold.
    const double sharpness = w * 0.5 / 1.5;

    const TileSize tile{ctx.maskRect.right - ctx.maskRect.left, ctx.maskRect.bottom - ctx.maskRect.top};
    // Wrapping, so that any seed a preset holds is valid.
    const auto seed = offsetSeed(s.seed, 123);
    const FBMField<double> field(CellSize{w, w}, 1.0, seed, r, ctx.inverseScale, s.tile, tile, true);

    Image<T>& pattern = call.pattern;
    const Rect b = pattern.bounds();
    const PixelFormat& format = pattern.format;
    const int channels = std::min(format.colourChannels, base.format.colourChannels);
    const int start = format.colourStart();
    const int stride = pattern.pixelStride;
    double baseColour[Pixel<T>::kMaxSamples] = {};
    double difference[Pixel<T>::kMaxSamples] = {};
    for (int i = 0; i < channels; ++i) {
        baseColour[i] = base.colorSamples()[i];
        // Signed, as the mark may be darker: from 200 to 51 the difference is -149, and half of
        // it, -74.5, is cut to -74, giving 126.
        difference[i] = double(mark.colorSamples()[i]) - double(base.colorSamples()[i]);
    }

    const int width = b.right - b.left;
    // A negative width would become a huge size once cast to unsigned.
    std::vector<double> noise(static_cast<std::size_t>(std::max(width, 0)));
    const int rows = b.bottom - b.top;
    for (int y = b.top; y < b.bottom; ++y) {
        call.checkAbort();
        field.fbmRow(b.left, y, width, noise.data());
        // Starts at the first colour sample, so samples outside the colour channels, such as
        // alpha, keep their values.
        T* p = pattern.pixelPtr(b.left, y) + start;
        for (int x = 0; x < width; ++x, p += stride) {
            const double t = std::clamp((noise[x] - threshold) * sharpness, 0.0, 1.0);
            // Truncation of the signed step, toward zero, on top of the base colour.
            for (int i = 0; i < channels; ++i)
                p[i] = static_cast<T>(baseColour[i] + double(static_cast<std::int64_t>(difference[i] * t)));
        }
        // Counting the finished row makes the last report exactly 1; rows cannot be zero inside
        // this loop.
        call.report(double(y - b.top + 1) / double(rows));
    }
}

template void drawDalmatianPattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawDalmatianPattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
