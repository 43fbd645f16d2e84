/*
 * Hangs drips from the lower edges of a melted shape and paints them into the working image. A
 * pass first turns the distance from the shape into heights and traces its bottom edges as runs,
 * then places drips along each run at random and paints each one at once. Painting finds the strip
 * of shape above the edge, builds a field that gives the drip its outline and a half cylinder that
 * gives it its slopes, then shades and composites pixel by pixel. All runs share one random
 * generator, and placing and painting both read the image being painted, so the order of runs and
 * drips affects the result.
 */
#include "effects/drip/DripDrips.h"

#include "effects/drip/DripShape.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/ImageSampling.h"
#include "effects/frame/PixelHelpers.h"
#include "filter/values/VTColorPixels.h"
#include "image/ProgressRange.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/VTResult.h"
#include "image/edges/EdgeProfiles.h"
#include "renderkit/reflection/ReflectionMapRenderer.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

template <class T>
DripDistanceTransform<T>::DripDistanceTransform(const SingleChannelImage<T>& melted,
                                                SingleChannelImage<float>& heights)
    : m_melted(melted), m_heights(heights) {}

// Inside the shape the signed distance is negative and the cap holds the height at 1. Outside, a
// distance of 4 with a maximum of 10 gives 0.6.
template <class T>
void DripDistanceTransform<T>::setDistance(const IntPoint& pixel, const Point&, double signedDistance) {
    // The heights may cover less than the transform visits, so each hook drops pixels beyond them.
    if (m_heights.bounds().contains(pixel))
        m_heights.at(pixel.x, pixel.y) = float(std::min(1.0 - signedDistance / this->maxDistance(), 1.0));
}
template <class T> void DripDistanceTransform<T>::setFarInside(const IntPoint& pixel) {
    if (m_heights.bounds().contains(pixel))
        m_heights.at(pixel.x, pixel.y) = 1.0f;
}
template <class T> void DripDistanceTransform<T>::setFarOutside(const IntPoint& pixel) {
    if (m_heights.bounds().contains(pixel))
        m_heights.at(pixel.x, pixel.y) = 0.0f;
}

template class DripDistanceTransform<uchar>;
template class DripDistanceTransform<ushort>;

namespace {

// This is 204 for 8-bit samples. The two tests on it are strict, so a sample of exactly 204 counts
// as neither outside nor inside.
template <class T> double insideLevel() {
    return 0.8 * SampleTraits<T>::full;
}

// Traces the edges at four fifths of full scale, the level that the band search also uses. Failure
// is reported through result, which the caller has to check before using the runs.
template <class T>
void buildRuns(EdgeProfiles& runs, std::int32_t* result, const AbortTester& abort, ProgressUpdateSink* sink,
               const SingleChannelImage<T>& melted) {
    runs.build(result, abort, sink, 0, melted.bounds(), melted, toSampleValue<T>(0.8), true,
               EdgeProfiles::kOrderBottomDescending, 0.0, 1.0);
}

// The profile is used as an offset from row y to the edge, so callers add the row they passed in.
double profileAt(const EdgeRun& run, double x, double y) {
    const double p[2] = {x, y};
    return interpolateRowProfile(run, p);
}

// Halves round upwards for negative values too: 2.5 gives 3 and -2.5 gives -2.
std::int32_t rnd(double x) {
    return static_cast<std::int32_t>(std::floor(x + 0.5));
}

} // namespace

// Converts percentages to fractions once for all drips. The highlight takes its colour from the
// light, and both shading colours are made opaque.
template <class T>
DripLook<T>::DripLook(const DripSettings& s, const PixelFormat& layout)
    : light(LightingValue(s.lighting), layout), highlight(layout), shadow(layout) {
    dribbleOffset = s.dribble * 0.25 * 0.01;
    taper = s.taper * 0.01;
    strength = s.shadowStrength * 0.01;
    coverage = s.coverage * 0.01;
    for (int k = 0; k < layout.colourChannels; ++k)
        highlight.colorSamples()[k] = light.color.colorSamples()[k];
    *highlight.alphaSample() = 1.0;
    fillPixelDouble(s.shadowColor, shadow);
    *shadow.alphaSample() = 1.0;
}

template <class T>
DripPainter<T>::DripPainter(Image<T>& working, const SingleChannelImage<T>& melted,
                            const SingleChannelImage<float>& heights, const NoiseField<double>& noise,
                            const EdgeProfiles& runs, const DripLook<T>& look)
    : m_working(working), m_melted(melted), m_heights(heights), m_noise(noise), m_runs(runs), m_look(look) {}

template <class T> bool DripPainter<T>::outside(std::int32_t x, std::int32_t y) const {
    return double(m_melted.valueAt(IntPoint{x, y})) < insideLevel<T>();
}
template <class T> bool DripPainter<T>::inside(std::int32_t x, std::int32_t y) const {
    return double(m_melted.valueAt(IntPoint{x, y})) > insideLevel<T>();
}

// Fills m_edge and m_top for the 2c columns from d.x - c, and sets m_limit, the row where painting
// starts. It must run before the field is built, since the field's rectangle depends on m_limit.
template <class T> void DripPainter<T>::findBand(const Drip& d) {
    const std::int32_t c = static_cast<std::int32_t>(std::ceil(d.halfWidth));
    const EdgeRun& run = m_runs.runs[std::size_t(d.run)];
    m_edge.assign(std::size_t(2 * c), 0);
    m_top.assign(std::size_t(2 * c), 0);
    std::int32_t g = 100000;
    for (std::int32_t i = 0; i < 2 * c; ++i) {
        const std::int32_t x = d.x - c + i;
        std::int32_t l = static_cast<std::int32_t>(std::floor(d.y + profileAt(run, x, d.y)));
        if (outside(x, l))
            while (l > d.y - d.halfWidth) {
                // The profile can land just below the shape, so climb to the first pixel that is
                // not outside, but no further than half a width above the start.
                --l;
                if (!outside(x, l))
                    break;
            }
        m_edge[std::size_t(i)] = l - 1;
        g = std::min(g, l - 1);
    }
    // The search for the band's top ends c rows above the highest edge among the columns, which
    // keeps it finite where the shape is tall.
    m_limit = g - c;
    for (std::int32_t i = 0; i < 2 * c; ++i) {
        const std::int32_t x = d.x - c + i;
        m_top[std::size_t(i)] = m_limit;
        // Going up from the edge, the first inside pixel with an outside one above it is the top
        // of the shape here. A column without one keeps m_limit.
        for (std::int32_t k = m_edge[std::size_t(i)] - 1; k > m_limit; --k)
            if (inside(x, k) && outside(x, k - 1)) {
                m_top[std::size_t(i)] = k;
                break;
            }
    }
}

// The drip's implicit field (positive inside) and, per row, where it crosses 0.
template <class T> void DripPainter<T>::buildField(const Drip& d, const Rect& rc) {
    // The base form is a bar of half width P with round ends, centred on column x0 from row y0 to
    // row e. Taper, heights and noise then move its outline.
    const double P = d.halfWidth, L = d.length;
    const double e = d.y + std::ceil(L);
    const double x0 = d.x, y0 = d.y;
    m_field = std::make_unique<SingleChannelImage<double>>(rc);
    m_field->fill(0.0);
    m_crossings.assign(std::size_t(rc.height()), std::pair<double, double>(0.0, 0.0));
    // Rows and columns beyond the heights keep a field of 0, which draw treats as outside the
    // drip.
    const Rect walk = Rect::intersected(rc, m_heights.bounds());
    const double neckStart = e - 2.0 * P;
    const bool shortDrip = 3.0 * P > L;
    for (std::int32_t y = walk.top; y < walk.bottom; ++y) {
        int state = 0;
        double prev = 0.0;
        std::pair<double, double>& cross = m_crossings[std::size_t(y - rc.top)];
        for (std::int32_t x = walk.left; x < walk.right; ++x) {
            double dt;
            // Above the start the distance is held at 0 or more, while below the tip it may go
            // negative and so closes the round end.
            if (y < y0) {
                dt = P - clampValue(std::hypot(x - x0, y - y0), 0.0, P);
            } else if (y > e) {
                dt = P - std::hypot(x - x0, y - e);
            } else {
                dt = P - std::fabs(x - x0);
                if (y0 < y && y < e)
                    dt *= smoothFalloff(clampValue((e - y) * 0.1 / L, 0.0, 1.0));
            }
            const double q = y - neckStart;
            double f;
            // f is 0 at the neck, 2P above the tip, and climbs to 1 at the tip. In a drip shorter
            // than 3P the same cubic also serves the rows above the neck.
            if (q > 0.0 || shortDrip) {
                const double g = q / (2.0 * P);
                f = g * g * (2.0 - g);
            } else {
                // The neck starts at the drip's top when the two meet.
                const double span = neckStart - y0;
                // In longer drips f falls from 1 at the start row to 0 at the neck.
                const double g = span > 0.0 ? -q / span : 1.0;
                f = g * g;
            }
            // No narrowing where f reaches 1 and the full taper at the neck, where f is 0.
            const double taper = (std::min(1.0, f) - 1.0) * m_look.taper;
            const double hs = m_heights.valueAt(IntPoint{x, y}) * 0.5;
            const double n = m_noise.valueAtPixel(x, y);
            // With no taper, height, noise or falloff this is 2dt - P, so the outline lies half of
            // P from the centre line. A taper of 0.5 brings it in to a quarter of P at the neck.
            // Nearness to the shape widens the drip and strengthens the noise.
            const double v =
                2.0 * dt + P * (taper + hs * hs - 1.0 + (n - m_look.dribbleOffset) * (1.0 + 5.0 * hs));
            m_field->at(x, y) = v;
            // Only the first positive stretch of a row is recorded, with its ends interpolated
            // between pixels: values of -1 then 3 cross a quarter of the way along.
            if (state == 0 && v > 0.0) {
                cross.first = v == prev ? double(x) : (x - 1) - prev / (v - prev);
                state = 1;
            } else if (state == 1 && v <= 0.0) {
                cross.second = x + v / (prev - v);
                state = 2;
            }
            prev = v;
        }
    }
    // With nothing to walk, a single zero pixel stands in for an empty image.
    m_cylinder = std::make_unique<SingleChannelImage<double>>(walk.isEmpty() ? Rect(0, 0, 1, 1) : walk);
    m_cylinder->fill(0.0);
    // Each row becomes a half circle across its crossings: 10 and 20 give a middle of 15 and a
    // radius of 5, so column 18 has height 4. A row without crossings has radius 0 and stays flat.
    for (std::int32_t y = walk.top; y < walk.bottom; ++y) {
        const auto& cross = m_crossings[std::size_t(y - rc.top)];
        const double mid = (cross.first + cross.second) * 0.5;
        const double r = mid - cross.first;
        for (std::int32_t x = walk.left; x < walk.right; ++x)
            m_cylinder->at(x, y) = std::sqrt(std::max(0.0, r * r - (x - mid) * (x - mid)));
    }
}

// Paints one drip from m_limit down to below its tip. Band and field are rebuilt on every call, so
// one painter serves drips in turn, not at the same time.
template <class T> void DripPainter<T>::draw(const Drip& d) {
    constexpr int S = dripFullScale<T>();
    const double P = d.halfWidth, L = d.length;
    const std::int32_t c = static_cast<std::int32_t>(std::ceil(P));
    const std::int32_t e = d.y + static_cast<std::int32_t>(std::ceil(L));
    findBand(d);
    Rect a(d.x - c, m_limit, d.x + c, e + 2 * c);
    Rect b(a.left, a.top, a.right, a.bottom + 1);
    a.intersect(m_working.bounds());
    b.intersect(m_working.bounds());
    if (a.isEmpty() || b.isEmpty())
        return;
    // The field keeps the unclipped rectangle and one extra pixel all round, so that crossings and
    // slopes at the border have neighbours.
    buildField(d, Rect(d.x - c, m_limit, d.x + c, e + 2 * c).inflated(1));

    // Shading covers the lower part of the drip: with 40 rows from start to tip and a coverage of
    // 0.5 it begins 20 rows above the tip.
    const double lightTop = e - (e - d.y) * m_look.coverage;
    const double s = m_look.strength;
    Pixel<double> u(m_working.format), lit(m_working.format), out(m_working.format);
    Pixel<T> top(m_working.format), target(m_working.format);
    Pixel<double> shadow = m_look.shadow, highlight = m_look.highlight;
    for (std::int32_t y = a.top; y < a.bottom; ++y)
        for (std::int32_t x = a.left; x < a.right; ++x) {
            // The band arrays start at the unclipped left column, so the index must not be taken
            // from a.left.
            const std::size_t i = std::size_t(x - (d.x - c));
            const std::int32_t F = m_top[i] + 1, E = m_edge[i];
            const double G = E - F;
            if (y < F)
                continue;
            const double H = y - F, I = G + L;
            // This amounts to H / G capped at 0.95. With F 100 and E 120, row 110 samples itself
            // and rows from 119 down all sample row 119, which draws the colour near the edge down
            // the drip. Rows run downwards, so that source row may already hold this drip's paint.
            const double aZ = G > 0.0 ? clampValue(clampValue(H / I, 0.0, 1.0) / (G / I), 0.0, 0.95) : 0.95;
            const double src[2] = {double(x), F + G * aZ};
            const double a0 = clampValue(std::fabs(double(x - d.x)) / a.width(), 0.0, 1.0);
            const double fv = m_field->valueAt(IntPoint{x, y});
            const double band =
                y <= E ? 2.0 * (1.0 - smoothFalloff(G > 0.0 ? H / G : 1.0)) * smoothFalloffBiased(a0, 0.5)
                       : clampValue(fv, 0.0, 2.0) * 0.5;
            // Every column of the clipped rectangle, also when the left border cut it.
            if (x < b.left || x >= b.right || !(fv > 0.0))
                continue;
            // A fully clear source has no colour to carry down. Any other source counts as opaque,
            // so the drip's own alpha comes from the field or the band alone.
            sampleBilinearOrClearDouble(m_working, src, u);
            if (*u.alphaSample() == 0.0)
                continue;
            *u.alphaSample() = S;
            for (int k = 0; k < u.format.totalChannels; ++k)
                u.samples[k] /= S;
            lit = u;
            double sx, sy;
            // The slope of the half cylinder stands in for a surface normal, and the shadow and
            // the highlight share its squared length.
            gradientAt(*m_cylinder, x, y, sx, sy);
            const double q = sx * sx + sy * sy;
            applyDiffuseShadow(lit, shadow, 1.0, sx, sy, &q, m_look.light, s);
            addSpecularHighlight(lit, highlight, sx, sy, q, m_look.light);
            // Shading fades in over 4P rows below lightTop and fades out towards the shape, where
            // the height is 1. With P 5 and strength 0.5, ten rows down at height 0.2 the weight
            // is 0.5 * 0.5 * 0.8 = 0.2.
            const double wl = s * clampValue((y - lightTop) / (4.0 * P), 0.0, 1.0) *
                              (1.0 - m_heights.valueAt(IntPoint{x, y}));
            Pixel<double>::lerp(out, wl, u, lit);
            *out.alphaSample() *= std::min(fv * 0.5, 1.0);
            for (int k = 0; k < out.format.totalChannels; ++k)
                top.samples[k] = T(int(clampValue(out.samples[k], 0.0, 1.0) * S));
            // Over the shape the band's fade replaces the field's alpha, which blends the streak
            // into the surface it leaves.
            if (y <= E)
                *top.alphaSample() = toSampleValue<T>(band);
            // The target is attached to the image's own pixel, so it serves as backdrop and result
            // and the composite lands in the image.
            target.attach(m_working.pixelPtr(x, y));
            compositeOver(target, top, target);
        }
}

template struct DripLook<uchar>;
template struct DripLook<ushort>;
template class DripPainter<uchar>;
template class DripPainter<ushort>;

namespace {

// Where the drips of one run go; calls draw for each drip that starts on the shape.
template <class T> struct DripPlacer {
    const RenderContext<T>& context;
    const EdgeProfiles& runs;
    const Image<T>& working;
    RandomGenerator& random;
    double length, slot, chance;
    bool onlyLongest;
    std::int32_t longest;

    // Chooses the number of drips for run k, then walks along it from left to right. A run
    // narrower than a slot gets at most one drip, decided by chance.
    template <class Draw> void place(std::int32_t k, ProgressUpdateSink* sink, Draw&& draw) const {
        const Rect& r = runs.runs[std::size_t(k)].bounds;
        const std::int32_t n = r.right - r.left;
        double s;
        std::int32_t count;
        if (onlyLongest) {
            if (k != longest)
                return;
            s = std::min(double(n), slot);
            count = 1;
        } else if (slot > n) {
            s = n;
            count = random.chance(chance) ? 1 : 0;
        } else {
            s = slot;
            count = DripSettings::dripsOnRun(n, slot, chance);
        }
        if (count < 1)
            return;
        double start = r.left;
        const double midY = (r.bottom - r.top - 1) * 0.5 + r.top;
        // 204 or 26214: four fifths of full scale, truncated.
        constexpr double kAlphaLevel = int(0.8 * SampleTraits<T>::full);
        for (std::int32_t j = 0; j < count; ++j) {
            context.checkAbort();
            if (sink)
                sink->update(double(j) / count);
            // The three draws come before any skip, so a rejected drip uses up as many numbers as
            // a painted one. r1 scales both width and length, which makes wide drips long ones.
            const double r1 = random.uniformBetween(0.5, 1.0);
            const double r2 = random.uniformBetween(-0.5, 0.5);
            // An even division of the run, moved by up to a quarter of its share: 100 pixels and 4
            // drips end the first slot at 25, give or take 6.
            const double slotEnd =
                std::floor(r.left + double(j + 1) / count * n) + rnd(r2 * 0.5 * (n / count));
            const double r3 = random.uniformBetween(-0.5, 0.5);
            const double o = r1 * s;
            // The centre falls anywhere between the previous drip's end and slotEnd. From 0 to 20
            // with r3 0.25 and o 10, the drip spans 10 to 20.
            double x1 = std::ceil((start + slotEnd) * 0.5 + (slotEnd - start) * r3 - 0.5 * o);
            x1 = std::max(x1, double(r.left));
            double x2 = std::floor(x1 + o);
            if (x2 > r.right) {
                x2 = r.right;
                x1 = r.right - std::ceil(o);
            }
            // Set before the checks below, so a skipped drip still takes up its stretch of the
            // run.
            start = x2;
            if (x2 - x1 < 0.15 * slot)
                continue;
            const std::int32_t cx = rnd((x1 + x2) * 0.5), cy = rnd(midY);
            // The start is raised by half the drip's width above the edge, which puts its round
            // top over the shape instead of below it.
            const std::int32_t ys = cy + rnd(profileAt(runs.runs[std::size_t(k)], cx, cy)) -
                                    static_cast<std::int32_t>(std::ceil(0.5 * o));
            // This reads the image as painted so far, so earlier drips count as well. The bounds
            // test has to come first because pixelPtr is given the same position.
            if (!working.bounds().contains(IntPoint{cx, ys}) ||
                double(working.pixelPtr(cx, ys)[working.format.alphaIndex()]) < kAlphaLevel)
                continue;
            draw(Drip{0.5 * o, r1 * length, cx, ys, k});
        }
    }
};

} // namespace

// Runs the whole pass and reports progress from w to w + d: 45 percent for the distances, 45 for
// the edges and 10 for the drips. It returns false with the working image untouched when there are
// no edge runs. True means that runs were found, not that a drip was painted.
template <class T>
bool runDripPass(const RenderContext<T>& context, const DripSettings& s, const SingleChannelImage<T>& melted,
                 const Rect& maskRect, Image<T>& working, ProgressUpdateSink* sink, double w, double d) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    const double length = s.length, width = std::max(double(s.width), 0.5);

    Rect hfRect = maskRect;
    // Drips hang below the mask, so the heights extend down by their length and width and by the
    // melt and ripple.
    hfRect.bottom += static_cast<std::int32_t>(std::ceil(length + width));
    hfRect.bottom += static_cast<std::int32_t>(std::ceil(s.melt + s.ripple));
    hfRect.inflate(1);
    SingleChannelImage<float> heights(hfRect);
    heights.fill(0.0f);
    {
        DripDistanceTransform<T> transform(melted, heights);
        transform.setConcurrentHooks(true); // each hook writes its own pixel
        transform.initialize(melted, width, hfRect, SampleTraits<T>::full / 2.0);
        ProgressRange range(sink, w, w + 0.45 * d);
        transform.compute(abort, &range);
    }
    // An empty mask rectangle means the image's own bounds are used.
    const Rect& sel = context.scaledMaskRect.isEmpty() ? context.scaledImageBounds : context.scaledMaskRect;
    const double w1 = std::max(double(s.widthFull), 0.5);
    // Cells are half as tall again as they are wide, which stretches the wobble along the drip.
    const NoiseField<double> noise(CellSize{w1, 1.5 * w1}, (s.dribble + 10) * 0.25 * 0.02, s.seed,
                                   context.inverseScale, false, TileSize{sel.width(), sel.height()}, true);
    context.checkAbort();

    EdgeProfiles runs;
    std::int32_t result = 0;
    {
        ProgressRange range(sink, w + 0.45 * d, w + 0.9 * d);
        buildRuns(runs, &result, abort, &range, melted);
    }
    if (result != 0)
        throwOnRenderResult(result);
    if (runs.runs.empty())
        return false;

    const std::int32_t count = std::int32_t(runs.runs.size());
    double total = 0.0;
    std::int32_t longest = 0, longestIndex = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t n = runs.runs[std::size_t(k)].bounds.width();
        total += n;
        // The strict comparison keeps the first of several equally long runs.
        if (n > longest) {
            longest = n;
            longestIndex = k;
        }
    }
    const double slot = 2.0 * width;
    // A single drip is drawn when the density is 0 or the estimate rounds up to 1. A total of 300
    // and a slot of 20 make 15 slots, so density 4 gives exactly 1, while density 5 gives 1.25 and
    // normal placement.
    const bool onlyLongest =
        s.density == 0 ||
        std::ceil(total / std::max(std::min(double(longest), slot), 1.0) * s.density / 60.0) == 1.0;
    const double chance = DripSettings::dripChance(s.density);

    // One generator serves all runs and the placer holds it by reference, so each run continues
    // the sequence and the same seed repeats the same layout.
    RandomGenerator random(s.seed);
    const DripLook<T> look(s, working.format);
    DripPainter<T> painter(working, melted, heights, noise, runs, look);
    const DripPlacer<T> placer{context, runs,   working,     random,      length,
                               slot,    chance, onlyLongest, longestIndex};
    const double from = w + 0.9 * d;
    for (std::int32_t k = 0; k < count; ++k) {
        ProgressRange range(sink, from + double(k) / count * 0.1 * d, from + double(k + 1) / count * 0.1 * d);
        placer.place(k, &range, [&](const Drip& drip) { painter.draw(drip); });
    }
    return true;
}

template bool runDripPass(const RenderContext<uchar>&, const DripSettings&, const SingleChannelImage<uchar>&,
                          const Rect&, Image<uchar>&, ProgressUpdateSink*, double, double);
template bool runDripPass(const RenderContext<ushort>&, const DripSettings&,
                          const SingleChannelImage<ushort>&, const Rect&, Image<ushort>&, ProgressUpdateSink*,
                          double, double);

} // namespace lustrane
