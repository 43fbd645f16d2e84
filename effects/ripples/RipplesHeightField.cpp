/*
 * Computes the water's height at each pixel, how strongly the water covers it, and how far the
 * resulting slopes can shift the picture. buildRipplesHeights() sets up a RippleHeights with the
 * drops and the noise, then takes one of two ways: the selection edge gets its rings from a
 * distance transform, everything else from fill(). Random waves are added last in both. Rings are
 * measured in full-size pixels, so render coordinates are multiplied by N before they reach the
 * wave formula.
 */
#include "effects/ripples/RipplesHeightField.h"

#include "effects/ripples/RipplesFilter.h"
#include "effects/ripples/RipplesWaveRow.h"
#include "filter/values/ScaledValue.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/progress/RowProgress.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

double ripplesSurfaceConstant(const Rect& wholeImageBounds) {
    // The reference percentage does not depend on the picture, so it is computed on the first call
    // and kept.
    static const float percent = pixelsToPercent(Rect(0, 0, 500, 500), 1.0f, 0.01f, 5.0);
    return percentToPixels(wholeImageBounds, 1.0f, 0.01f, percent);
}

// A cosine under two Gaussians. The packet is centred at r = T·ω / 2k, half the speed of the
// crests, as for groups of waves on deep water; the decay, five times as wide, stays centred on
// the source. lambda and a must be above 0, and g must not be negative.
double rippleWaveAtDistance(double r, double a, double time, double lambda, double delay, double g) {
    const double T = (time + delay) * 1.65;
    const double k = 6.283185308 / lambda;
    const double omega = std::sqrt(g * k);
    // The power below 1 spreads the crests outwards: at T = 0 they lie at lambda · n^1.25, so at
    // 1, 2.38 and 3.95 wavelengths.
    const double phase = k * lambda * stablePow(r / lambda, 0.8) - omega * T;
    const double ring = r - T * (omega / k) * 0.5;
    const double packet = stableExp(-(ring * ring) / (2.0 * a * a));
    const double decay = stableExp(-(r * r) / (2.0 * (5.0 * a) * (5.0 * a)));
    return stableCos(phase) * decay * packet;
}

// Works out g anew on each call; a loop over many pixels does better to call
// rippleWaveAtDistance() with g at hand.
double rippleWave(int px, int py, double cx, double cy, double a, double time, double lambda, double delay,
                  const Rect& wholeImageBounds) {
    const double r = std::hypot(double(px) - cx, double(py) - cy);
    return rippleWaveAtDistance(r, a, time, lambda, delay, ripplesSurfaceConstant(wholeImageBounds));
}

std::vector<RippleDrop> placeRaindrops(int count, int seed, const Rect& m, double L) {
    std::vector<RippleDrop> drops;
    // A single drop ignores the seed and sits midway between the first and last pixel: left 0 and
    // right 101 give 50.
    if (count == 1) {
        drops.push_back(
            RippleDrop{(m.right - m.left - 1) * 0.5 + m.left, (m.bottom - m.top - 1) * 0.5 + m.top, L, 0.0});
        return drops;
    }
    // The order of the draws is part of the result: swapping two of them would change the picture
    // for every seed. Each drop's draws follow the previous drop's, so going from 3 drops to 4
    // leaves the first three in place. A count of 0 or less gives no drops.
    RandomGenerator random(seed);
    for (int i = 0; i < count; ++i) {
        RippleDrop d;
        d.cx = random.uniformBetween(m.left, m.right);
        d.cy = random.uniformBetween(m.top, m.bottom);
        // Wavelengths vary by 30 percent either way: L = 34 gives 23.8 to 44.2. The first drop has
        // no delay, so at least one ring follows the time setting itself.
        d.lambda = random.uniformBetween(0.7, 1.3) * L;
        d.delay = i == 0 ? 0.0 : random.uniformBetween(0.0, 75.0);
        drops.push_back(d);
    }
    return drops;
}

// Negative distances lie inside the selection. From one pixel inwards the water rests; between -1
// and 0 the wave still runs, by its absolute distance, so the ripples start at the edge itself.
// Pixels outside the height image are ignored.
template <class T>
void RipplesDistanceTransform<T>::setDistance(const IntPoint& pixel, const Point&, double d) {
    if (!m_heights.bounds().contains(pixel))
        return;
    const double a = 1.5 * m_s.L;
    m_heights.at(pixel.x, pixel.y) =
        d <= -1.0
            ? 0.5 * m_s.I
            : rippleHeight(rippleWaveAtDistance(std::fabs(d) * m_s.N, a, m_s.time, m_s.L, 0.0, m_s.g), m_s.I);
}

template <class T> void RipplesDistanceTransform<T>::rest(const IntPoint& pixel) {
    if (m_heights.bounds().contains(pixel))
        m_heights.at(pixel.x, pixel.y) = 0.5 * m_s.I;
}

// Coverage and mask may have different bounds. Pixels beyond the mask count as unselected: full
// coverage for the selection edge, none when drawing stays inside. The selection edge is tested
// first, so drawOutside has no say there.
template <class T>
void fillRipplesCoverage(const RipplesSettings& s, const SingleChannelImage<T>& mask,
                         SingleChannelImage<T>& coverage) {
    constexpr T kFull = SampleTraits<T>::full;
    const Rect overlap = Rect::intersected(mask.bounds(), coverage.bounds());
    if (s.generator == RipplesFilter::kSelectionEdge) {
        // Outside the selection only.
        coverage.fill(kFull);
        // The inverse of the mask: in 8 bits, 255 becomes 0 and 64 becomes 191, so soft edges
        // blend.
        for (int y = overlap.top; y < overlap.bottom; ++y)
            for (int x = overlap.left; x < overlap.right; ++x)
                coverage.at(x, y) = static_cast<T>(kFull - mask.at(x, y));
    } else if (s.drawOutside) {
        coverage.fill(kFull);
    } else {
        coverage.fill(0);
        coverage.copyOverlapFrom(mask);
    }
}

namespace {

template <class T>
void edgeRipples(const RipplesSettings& s, const SingleChannelImage<T>& mask,
                 SingleChannelImage<double>& heights, const AbortTester& abort, ProgressUpdateSink* sink) {
    // Gives a defined height to any pixel the transform does not report.
    heights.fill(s.maxHeight() * 0.5);
    RipplesDistanceTransform<T> transform(heights, s);
    // Half of full is 127.5 in 8 bits, which no sample can equal, so each pixel falls clearly on
    // one side.
    const double threshold = SampleTraits<T>::full / 2.0;
    transform.initialize(mask, 15.0 * 1.5 * s.L * s.N, heights.bounds(), threshold);
    ProgressSubRange range(sink, 0.0, 0.4);
    transform.compute(abort, &range);
}

} // namespace

// Drops are placed only for the raindrop generator, each with a spread of 1.5 times its own
// wavelength. An amplitude of 0 leaves m_noise null, which addRandomWaves() takes as nothing to
// add.
RippleHeights::RippleHeights(const RipplesSettings& s, const Rect& maskRect) : m_s(s) {
    if (s.generator == RipplesFilter::kRaindropRipples)
        for (const RippleDrop& d : placeRaindrops(s.raindrops, s.seed, maskRect, s.L))
            m_waves.emplace_back(d.cx, d.cy, 1.5 * d.lambda, s.time, d.lambda, d.delay, s.g);
    if (s.waveAmplitude > 0) {
        // Must stay the same product as in addRandomWaves(), which divides the coordinates by it.
        const double cell = s.H * s.waveWavelength;
        m_noise = std::make_unique<NoiseField<double>>(CellSize{cell, cell}, 0.5, s.seed, 1.0, false,
                                                       TileSize{}, true);
    }
}

RippleHeights::~RippleHeights() = default;

void RippleHeights::fill(SingleChannelImage<double>& heights, const AbortTester& abort,
                         ProgressUpdateSink* sink) const {
    const RipplesSettings& s = m_s;
    const int N = s.N;
    if (s.generator == RipplesFilter::kRaindropRipples) {
        // Whole rows at a time, the drops added in turn to each pixel's sum.
        const Rect& b = heights.bounds();
        std::vector<double> sums(static_cast<std::size_t>(b.width()));
        for (int y = b.top; y < b.bottom; ++y) {
            abort.checkAbort();
            // addRippleWaveRow() adds to the sums, so each row has to start from zero.
            std::fill(sums.begin(), sums.end(), 0.0);
            for (const RippleWaveTerms& w : m_waves)
                addRippleWaveRow(w, b.left, b.width(), N, double(y * N), sums.data());
            // The drops are summed before rippleHeight() bends the total, so overlapping crests
            // level off: a sum of 1 gives about 0.76 I, a sum of 3 only 0.91 I. Without drops the
            // sum is 0 and the water rests at I / 2.
            double* row = heights.rowPtr(y);
            for (int x = 0; x < b.width(); ++x)
                row[x] = rippleHeight(sums[x], s.I);
            if (sink)
                sink->update(0.4 * (y - b.top + 1) / b.height());
        }
    } else {
        // Clears the old contents, as the random waves are added to what is there.
        heights.fill(0.0);
    }
    addRandomWaves(heights, abort);
}

void RippleHeights::addRandomWaves(SingleChannelImage<double>& heights, const AbortTester& abort) const {
    if (!m_noise)
        return;
    const RipplesSettings& s = m_s;
    const double cell = s.H * s.waveWavelength;
    const NoiseField<double>& noise = *m_noise;
    const Rect& b = heights.bounds();
    // The noise at (x ÷ cell, y ÷ cell) along whole rows: the lattice positions of a row's
    // columns are the same in every row, and the row kit adds each noise to a zero unchanged.
    std::vector<double> columns(static_cast<std::size_t>(b.width()));
    // Positions come from the absolute x, not from the offset in the row, so neighbouring parts
    // meet without a seam.
    for (int x = b.left; x < b.right; ++x)
        columns[std::size_t(x - b.left)] = x / cell;
    std::vector<double> values(columns.size());
    for (int y = b.top; y < b.bottom; ++y) {
        abort.checkAbort();
        std::fill(values.begin(), values.end(), 0.0);
        noise.accumulatePoints<false>(columns.data(), b.width(), 1.0, 0.0, y / cell, noise.periodX,
                                      noise.periodY, 1.0, values.data());
        // Noise is limited to ±0.5 and lifted to 0 … 1, so the waves only ever raise the water:
        // -0.5 adds nothing, 0 adds J / 2, and 0.7 adds J.
        double* row = heights.rowPtr(y);
        for (int x = 0; x < b.width(); ++x)
            row[x] += (std::clamp(values[std::size_t(x)], -0.5, 0.5) + 0.5) * s.J;
    }
}

template <class T>
void buildRipplesHeights(const RipplesSettings& s, const Rect& maskRect, const SingleChannelImage<T>& mask,
                         SingleChannelImage<double>& heights, const AbortTester& abort,
                         ProgressUpdateSink* sink) {
    const RippleHeights made(s, maskRect);
    // The edge ripples overwrite the heights, so the random waves must follow them. fill() adds
    // them itself; a second call after it would double them.
    if (s.generator == RipplesFilter::kSelectionEdge) {
        edgeRipples(s, mask, heights, abort, sink);
        made.addRandomWaves(heights, abort);
    } else {
        made.fill(heights, abort, sink);
    }
}

// The template bodies are in this file, so another sample type needs its own instantiations here.
template class RipplesDistanceTransform<uchar>;
template class RipplesDistanceTransform<ushort>;
template void fillRipplesCoverage<uchar>(const RipplesSettings&, const SingleChannelImage<uchar>&,
                                         SingleChannelImage<uchar>&);
template void fillRipplesCoverage<ushort>(const RipplesSettings&, const SingleChannelImage<ushort>&,
                                          SingleChannelImage<ushort>&);
template void buildRipplesHeights<uchar>(const RipplesSettings&, const Rect&,
                                         const SingleChannelImage<uchar>&, SingleChannelImage<double>&,
                                         const AbortTester&, ProgressUpdateSink*);
template void buildRipplesHeights<ushort>(const RipplesSettings&, const Rect&,
                                          const SingleChannelImage<ushort>&, SingleChannelImage<double>&,
                                          const AbortTester&, ProgressUpdateSink*);

// Reads one pixel beyond R on each side, so heights must extend at least that far. A refraction of
// 0 makes a = 1 and every shift 0. An empty R gives 0.
double ripplesLargestShift(const SingleChannelImage<double>& heights, const Rect& R, double refraction) {
    const double a = 1.0 - 0.98 * refraction;
    double largest = 0.0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) {
            const double h = heights.at(x, y);
            // The shift is proportional to the height, so water this shallow moves next to
            // nothing.
            if (h < 1e-6)
                continue;
            const double sx = (heights.at(x + 1, y) - heights.at(x - 1, y)) * 0.5;
            const double sy = (heights.at(x, y + 1) - heights.at(x, y - 1)) * 0.5;
            // With refraction 1, a is 0.02: a height of 10 and slopes of 0.5 and 0 give f = 9.8 /
            // 1.005 = 9.75 and a shift of 4.88 pixels.
            const double f = (1.0 - a) * h / (1.0 + a * (sx * sx + sy * sy));
            largest = std::max({largest, std::fabs(sx * f), std::fabs(sy * f)});
        }
    return largest;
}

} // namespace lustrane
