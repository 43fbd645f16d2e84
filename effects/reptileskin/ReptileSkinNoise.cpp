/*
 * Computes the area a render's noise must cover and fills the noise images over it. Four fields
 * are built from the settings and the fitted lattice, then sampled row by row in parallel strips:
 * roughness plus swell becomes the surface height, the distortion field gives both displacements,
 * and the bumps get an image of their own if they can show. The lattice must already be fitted,
 * and the surface image's bounds set the area for the others.
 */
#include "effects/reptileskin/ReptileSkinNoise.h"

#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseRowAccumulator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace lustrane {

Rect reptileSkinNoiseRect(const ReptileSkinSettings& s, const Rect& scaledMaskRect,
                          const Rect& scaledImageBounds) {
    if (s.seamless)
        return scaledMaskRect.inflated(1);
    Rect g = scaledMaskRect;
    const double F1 = s.featureSizeFull;
    // Painting outside adds its margin to the one below. With F1 = 10 and aspect 1 they are 21 and
    // 41 pixels, 62 in all before the clip to the picture.
    if (s.drawOutside)
        g.inflateXY(static_cast<int>(std::ceil(2.0 * F1 * s.aspect)) + 1,
                    static_cast<int>(std::ceil(2.0 * F1)) + 1);
    g.inflateXY(static_cast<int>(std::ceil(4.0 * F1 * s.aspect)) + 1,
                static_cast<int>(std::ceil(4.0 * F1)) + 1);
    g = Rect::intersected(g, scaledImageBounds).inflated(1);
    // Only the selection's pixels and their neighbours are then read.
    if (!s.readsWholeScales())
        g = Rect::intersected(g, scaledMaskRect.inflated(1));
    return g;
}

void fillReptileSkinNoise(ReptileSkinNoise& noise, const ReptileSkinSettings& s, double inverseScale,
                          const ReptileSkinLattice& lattice, const TileSize& tile, const AbortTester& abort,
                          ProgressUpdateSink* sink) {
    const double F = lattice.featureSize, F1 = lattice.featureSizeFull;
    const double H = s.surfaceHeight, Ro = s.roughness, D = s.distortion, B = s.edgeBumps;
    const bool seamless = s.seamless;
    // Cell sizes come from the full-size feature, with inverseScale passed along, while amplitudes
    // follow the render-size one. Distortion 100 at F = 20 shifts a point by up to 30 pixels on
    // each axis; the painter's reach uses the same formula, so change both together.
    const NoiseField<double> distortion(CellSize{10.0 * F1, 10.0 * F1}, 1.5 * D / 100.0 * F, s.seed,
                                        inverseScale, seamless, tile, true);
    // The cell shrinks from F1 to half of F1 as roughness goes from 0 to 100.
    const double roughCell = (1.0 - 0.5 * Ro / 100.0) * F1;
    const FBMField<double> roughness(CellSize{roughCell, roughCell}, (H / 5.0) * (Ro / 100.0) * F / 30.0,
                                     s.seed, 0.5, inverseScale, seamless, tile, false);
    const NoiseField<double> swell(CellSize{8.0 * F1, 8.0 * F1}, (H / 5.0) * (D / 100.0) * F / 20.0, s.seed,
                                   inverseScale, seamless, tile, true);
    const NoiseField<double> bumps(CellSize{0.1 * F1, 0.1 * F1}, H * (0.25 * B / 100.0) * F / 20.0, s.seed,
                                   inverseScale, seamless, tile, false);
    // Between Lizard scales a bump shows only from 0.25 up: lower ones, and all of them on
    // Snake scales, read as 0.
    const bool edgeBumpsShow = s.lizard && static_cast<float>(bumps.amplitude) >= 0.25f;
    const Rect b = noise.surface->bounds();
    // A null image reads as 0 when scales are painted. Skipping it changes nothing, as samples are
    // clamped to the amplitude and so could not reach 0.25 either.
    noise.edgeBumps.reset();
    if (edgeBumpsShow)
        noise.edgeBumps = std::make_unique<SingleChannelImage<float>>(b);
    const int w = b.width();
    ParallelProgress progress(sink);
    std::atomic<int> done{0};
    // Strips share no rows, so the images are written without locks; the scratch rows belong to
    // one strip each.
    ParallelParts::forEachRect(
        b.splitIntoStrips(4 * ParallelParts::defaultPartCount()), [&](const Rect& strip) {
            std::vector<double> rough(w), xs(w), row(w);
            // One octave at (x / cell, y / cell), wrapped at the field's period, within ± its
            // amplitude, into row.
            const auto single = [&](const NoiseField<double>& f, int y) {
                // Worked out again on each call, since swell and bumps have different cell widths.
                for (int i = 0; i < w; ++i)
                    xs[i] = (b.left + i) / f.cellWidth;
                std::fill(row.begin(), row.end(), 0.0);
                NoiseRowAccumulator::points(f, false, xs.data(), w, 1.0, 0.0, y / f.cellHeight, f.periodX,
                                            f.periodY, 1.0, row.data());
                for (double& n : row)
                    n = std::clamp(n, -f.amplitude, f.amplitude);
            };
            // The distortion's value at the pixels (x0 + i, y).
            const auto shift = [&](int x0, int y, float* out) {
                const NoiseField<double>& f = distortion;
                std::fill(row.begin(), row.end(), 0.0);
                NoiseRowAccumulator::row(f, false, x0, w, f.inverseCellWidth, 0.0, y * f.inverseCellHeight,
                                         f.periodX, f.periodY, 1.0, row.data());
                for (int i = 0; i < w; ++i)
                    out[i] = static_cast<float>(f.clampValue(row[i]));
            };
            for (int y = strip.top; y < strip.bottom; ++y) {
                abort.checkAbort();
                roughness.fbmRow(b.left, y, w, rough.data());
                single(swell, y);
                float* surface = noise.surface->rowPtr(y);
                // Must come before the shift calls, which reuse row and would overwrite the swell.
                for (int i = 0; i < w; ++i)
                    surface[i] = static_cast<float>(rough[i] + row[i]);
                shift(b.left, y, noise.displacementX->rowPtr(y));
                // The same field read 30000 pixels away on both axes. Without the offset both
                // displacements would be equal and points would move only along a diagonal.
                shift(b.left + 30000, y + 30000, noise.displacementY->rowPtr(y));
                if (edgeBumpsShow) {
                    single(bumps, y);
                    float* edge = noise.edgeBumps->rowPtr(y);
                    for (int i = 0; i < w; ++i)
                        edge[i] = static_cast<float>(row[i]);
                }
                // Strips finish rows in no fixed order, so progress comes from the shared count,
                // not from y: 50 rows done of 200 report 0.25.
                progress.report(double(++done) / b.height());
            }
        });
}

} // namespace lustrane
