/*
 * Roughens a finished bevel height map with one of three noise textures, chosen by a surface code.
 * Each pixel's change is scaled by how far up the bevel it lies, so the foot keeps its height and
 * the effect is strongest at the top. The curve step must come first, because the texture modifies
 * the heights it wrote and one texture also uses its heightScale. The fractal noise class here
 * supplies fine grain for the pits, with its own choice of octave weights.
 */
#include "renderkit/shading/BevelTexture.h"

#include "filter/values/FourCC.h"
#include "renderkit/progress/RowProgress.h"
#include "renderkit/fields/TurbulenceField.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// Octave k weighs ratio to the power k, as a share of the sum. With ratio 0.5 and a sum near 2 the
// shares are about 0.5, 0.25, 0.125, 0.0625 and 0.031; the next falls below 0.03 and ends the
// series.
FBMField2::FBMField2(const CellSize& cellSize, double amplitude_, std::int32_t seed, double ratio_,
                     double inverseScale, bool seamless_, std::int32_t tileWidth_, std::int32_t tileHeight_,
                     double minimumCellSize, bool quinticFade_)
    : FBMField<double>(seed, seamless_, TileSize{tileWidth_, tileHeight_}) {
    // The cell size reaches the base class only through this call, so it must come before
    // cellWidth and cellHeight are read.
    setup(cellSize, amplitude_, seed, inverseScale, seamless_, TileSize{tileWidth_, tileHeight_}, quinticFade_);
    double raw[kMaxOctaves];
    double power = 1.0, sum = 0.0;
    for (int k = 0; k < kMaxOctaves; ++k) {
        raw[k] = power;
        sum += power;
        power *= ratio_;
    }
    int count = 0;
    for (int k = 0; k < kMaxOctaves; ++k) {
        double w = raw[k] / sum;
        if (w < 0.03)
            break;
        if (k > 0) {
            // Each octave halves the cell. The first is kept whatever the minimum cell size.
            const double c = std::min(cellWidth, cellHeight) / std::ldexp(1.0, k);
            if (minimumCellSize > c)
                break;
            if (minimumCellSize > 0.0)
                w *= std::min(std::max((c - minimumCellSize) / minimumCellSize, 0.0), 1.0);
        }
        weights[k] = w;
        count = k + 1;
    }
    double used = 0.0;
    for (int k = 0; k < count; ++k)
        used += weights[k];
    // Scales the kept weights to a sum of 1.33 however many octaves remain, and clears the rest.
    for (int k = 0; k < kMaxOctaves; ++k)
        weights[k] = k < count && used > 0.0 ? weights[k] / used * 1.33 : 0.0;
    octaveCount = count;
    ratio = ratio_;
    setOffsets();
}

namespace {

void applyTexture(const AbortTester& abortTester, SingleChannelImage<float>& heights,
                  const SingleChannelImage<float>& distances, std::int32_t surface, float width, float depth,
                  float spacing, float bumpDepth, std::int32_t seed, float heightScale, double inverseScale,
                  ProgressUpdateSink* progress) {
    const bool pits = surface == fourCC("suR1");
    const bool lumps = surface == fourCC("suR2");
    const bool rough = surface == fourCC("suR3");
    // For any other surface code the heights stay untouched and no progress is reported.
    if (!pits && !lumps && !rough)
        return;
    // The bump height for lumps and rough surfaces: depth 0.5, bumpDepth 100, spacing 20 and
    // inverseScale 1 give 10.
    const double m = static_cast<float>(double(depth * bumpDepth) * (double(spacing) / inverseScale) *
                                        double(0.01f));
    const Rect r = heights.bounds();
    RowProgress rows(progress, 0.0, 1.0, r.height());
    auto rowsOf = [&](auto&& perPixel) {
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            abortTester.checkAbort();
            float* h = heights.rowPtr(y);
            for (std::int32_t x = r.left; x < r.right; ++x) {
                // Distances and noise are looked up by image position, while h is indexed from the
                // left edge of heights.
                const float up = distances.valueAt(IntPoint{x, y}) / width;
                float& v = h[x - r.left];
                v = perPixel(x, y, v, up);
            }
            rows.rowDone();
        }
    };
    const double s = double(spacing);
    if (pits) {
        const FBMField2 a({0.1 * s, 0.1 * s}, 1.0, seed, 0.5, inverseScale, false, 0, 0, 0.0, true);
        // The next seed keeps this coarse pattern from repeating the fine one.
        const NoiseField<double> b({2.0 * s, 2.0 * s}, 0.5, seed + 1, inverseScale, false, {0, 0}, true);
        const float amount = (0.29f * depth + 0.01f) * heightScale;
        // A larger bumpDepth lowers the bias, from 0.6 at 0 to 0 at 100, so more of the surface
        // sinks into pits.
        const float floorBias = bumpDepth / 100.0f * -0.6f + 0.6f;
        rowsOf([&](std::int32_t x, std::int32_t y, float h, float up) {
            const float nA = static_cast<float>(a.noiseAt(x, y));
            const float nB = static_cast<float>(b.noiseAt(x, y));
            // Capped at 0, so pits only cut. With bumpDepth 50, nA = -0.8 and nB = 0 give -0.3.
            const float pit = std::min(std::max(nA + (nB + 0.5f) * 0.4f + floorBias, -1.0f), 0.0f);
            return std::max(0.0f, h + pit * up * amount);
        });
    } else if (lumps) {
        const NoiseField<double> n({s, s}, 1.0, seed + 1, inverseScale, false, {0, 0}, true);
        rowsOf([&](std::int32_t x, std::int32_t y, float h, float up) {
            return h + static_cast<float>(n.noiseAt(x, y) * m) * up;
        });
    } else {
        const TurbulenceField<double> t({s, s}, 1.0, seed + 1, 0.5, inverseScale, false, {0, 0}, true);
        rowsOf([&](std::int32_t x, std::int32_t y, float h, float up) {
            // Turbulence is inverted, so its low values stand highest: m = 10, turbulence 0.3 and
            // up 0.5 add 3.5.
            return std::max(0.0f, h + static_cast<float>((1.0 - t.turbulenceAt(x, y)) * m) * up);
        });
    }
}

} // namespace

// Shares its code with the 16-bit variant, as heights and distances are float in both.
void applyBevelTexture8(const AbortTester& abortTester, SingleChannelImage<float>& heights,
                        const SingleChannelImage<float>& distances, std::int32_t surface, float width, float depth,
                        float spacing, float bumpDepth, std::int32_t seed, float heightScale, double inverseScale,
                        ProgressUpdateSink* progress) {
    applyTexture(abortTester, heights, distances, surface, width, depth, spacing, bumpDepth, seed, heightScale,
                 inverseScale, progress);
}

void applyBevelTexture16(const AbortTester& abortTester, SingleChannelImage<float>& heights,
                         const SingleChannelImage<float>& distances, std::int32_t surface, float width, float depth,
                         float spacing, float bumpDepth, std::int32_t seed, float heightScale, double inverseScale,
                         ProgressUpdateSink* progress) {
    applyTexture(abortTester, heights, distances, surface, width, depth, spacing, bumpDepth, seed, heightScale,
                 inverseScale, progress);
}

} // namespace lustrane
