/*
 * Builds and draws the flames. buildFireFlames runs once per render: it fills a colour table,
 * turns the shape into edge runs, measures each run's flames and creates the noise fields. Drawing
 * then takes two passes over a part of the image: accumulateFlames screens the flames of the runs
 * into a float image, and compositeFlames looks those values up in the colour table and lays the
 * colours over the output. Both passes take the shared FireFlames as const, so everything that
 * changes it belongs in the build.
 */
#include "effects/fire/FireFlames.h"

#include "effects/fire/FireFilter.h"
#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/ShapeComposite.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ColorGradientEvaluator.h"
#include "image/ProgressRange.h"
#include "image/RandomGenerator.h"
#include "image/VTResult.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// The last entry holds the gradient's start (the flame's core), entry 0 its end.
template <class T>
void buildTable(FireFlames<T>& flames, const PixelFormat& outputFormat, const FireSettings& s) {
    ColorGradientRecord record;
    record.fromString(s.naturalColors ? FireFilter::naturalGradientText() : s.gradient);
    ColorGradient gradient;
    gradient.fromRecord(record);
    PixelFormat format = outputFormat;
    // The table carries alpha even when the output has none, since compositeFlames needs the
    // gradient's opacity to blend the flames.
    format.hasAlpha = true;
    flames.tableFormat = format.normalized();
    ColorGradientEvaluator evaluator(flames.tableFormat);
    evaluator.assign(gradient);

    const int last = SampleTraits<T>::full - 1;
    flames.tableEntries = last + 1;
    const int channels = flames.tableFormat.totalChannels;
    flames.table.assign(static_cast<std::size_t>(flames.tableEntries) * channels, T(0));
    Pixel<T> pixel(flames.tableFormat);
    for (int i = 0; i <= last; ++i) {
        // Gradient locations run from 0 to 65536. With last = 254, i = 127 gives 32768, the
        // middle. The product is taken in 64 bits because it passes the 32-bit range from i =
        // 32768 on.
        const auto location = static_cast<std::int32_t>(std::int64_t(i) * 65536 / last);
        evaluator.pixel(location, pixel);
        std::copy(pixel.samples, pixel.samples + channels,
                  flames.table.begin() + static_cast<std::ptrdiff_t>(last - i) * channels);
    }
}

// The per-run sizes, each run's spread, and where its flames may reach.
template <class T> void measureRuns(FireFlames<T>& flames, const FireSettings& s) {
    EdgeProfiles& edges = flames.edges;
    const double widest = std::max(0, edges.widestRun());
    // The drift is held to three times the widest run, so a long column on a small shape does not
    // throw its flames far aside: with a widest run of 20 pixels, an amplitude of 100 becomes 60.
    const double waverAmp = std::min(s.waverAmplitude, 3.0 * widest);
    flames.runs.clear();
    for (std::size_t j = 0; j < edges.runs.size(); ++j) {
        FireRun run = fireRun(edges.runs[j].bounds, widest, waverAmp, s);
        if (run.drawn) {
            edges.setSpread(static_cast<std::int32_t>(j), run.height, run.side);
            flames.rotation.transformedBounds(run.area, run.reach);
            run.drawn = !run.area.isEmpty();
        }
        // Runs that are not drawn are stored too, because the index j must name the same run here
        // and in the edge profiles.
        flames.runs.push_back(run);
    }
}

} // namespace

FireRun fireRun(const Rect& b, double widest, double waverAmp, const FireSettings& s) {
    FireRun run;
    // The empty check also protects the division by the height below, and the second test the
    // division by widest.
    if (b.isEmpty() || !(widest > 0.0))
        return run;
    const double w = b.width(), H = b.height();
    const double relW = w / widest;
    const double rise = BiasCurve<double>(0.1).apply(relW);
    const double runWaver = rise * waverAmp;
    double h = rise * s.length;
    run.soft = relW * s.softFactor;
    // Runs narrower than they are high drift less. For w = 20, H = 40 and h = 30 the factor is 0.5
    // * 0.5 * 0.75, so 0.1875 of runWaver; a run at least as wide as high is limited only by h /
    // H.
    const double across = clamp01(w / H);
    run.waver = across * across * clamp01(h / H) * runWaver;
    run.side = s.side + run.waver;
    run.intensity = w <= 10 ? smoothStep(0.0, 10.0, w) * s.intensityFactor : s.intensityFactor;
    // The base is taken from the height before narrow runs are halved. With h = 90 and softening
    // 25 it is 13.5 rounded up to 14, and grow is 14 * 0.3 = 4.2; for a narrow run h then drops to
    // 45 while the base stays 14.
    run.base = std::ceil(h * s.baseFraction);
    run.grow = std::min(15.0, run.base * s.growFraction);
    if (w <= 10)
        h *= 0.5;
    run.height = h;
    run.reach = b;
    // The reach is rounded outwards, so flameRow's bounds test does not cut off a partly covered
    // pixel at its rim.
    run.reach.left -= ceilToInt(run.side);
    run.reach.right += ceilToInt(run.side);
    run.reach.top -= ceilToInt(h);
    run.reach.bottom += ceilToInt(run.grow);
    run.drawn = h > 0.0;
    return run;
}

// Both branches measure the distance from the base line. With base 14, grow 4.2 and height 90, dy
// = -4.2 gives the full band distance 18.2 / 18.2 = 1, and dy = 52 passes 1 - 38 / 76 = 0.5 to the
// curve. A drawn run has a base of at least 1, so the band's divisor is not zero.
double fireVerticalFalloff(double dy, const FireRun& run, const BiasCurve<double>& curve) {
    if (dy < run.base)
        return smoothFalloffBiased(std::fabs(dy - run.base) / (run.grow + run.base), 0.65);
    // A flame about a pixel high has no room above its base.
    const double above = run.height - run.base;
    if (!(above > 0.0))
        return 0.0;
    return curve.apply(clamp01(1.0 - std::fabs(dy - run.base) / above));
}

template <class T> std::shared_ptr<SingleChannelImage<T>> fireShape(const RenderContext<T>& context) {
    // Without a mask the shape is the whole image, not the tile's input: the
    // flames rise from the image's top, not from every tile's.
    return makeSelectionMask(context.scaledMask, context.scaledImageBounds);
}

// The order matters: the rotation must be set before the edge profiles take their transform from
// it, and the profiles must be built before measureRuns reads their runs. The seed drives both the
// random cell sizes and the noise fields, so equal settings repeat the same flames.
template <class T>
void buildFireFlames(FireFlames<T>& flames, const RenderContext<T>& context, const FireSettings& s,
                     ProgressUpdateSink* sink) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    abort.checkAbort();
    RandomGenerator random(s.seed);
    buildTable(flames, context.output ? context.output->format : PixelFormat::rgb(), s);

    flames.rotation.setAngle(90.0 - s.direction);
    flames.edges.reset(flames.rotation.edgeTransform());
    {
        const std::shared_ptr<SingleChannelImage<T>> shape = fireShape(context);
        const Rect region = context.scaledMask && !context.scaledMaskRect.isEmpty() ? context.scaledMaskRect
                                                                                    : shape->bounds();
        ProgressRange range(sink, 0.1, 0.9);
        std::int32_t result = 0;
        flames.edges.buildBlurred(&result, abort, sink ? &range : nullptr, 0, region, *shape, s.side,
                                  s.length, s.startFromBottom, 1.0, 0.05);
        // The profiles report failure through result; turning it into an exception here keeps
        // measureRuns from working on a failed build.
        throwOnRenderResult(result);
    }
    measureRuns(flames, s);

    flames.waver.clear();
    flames.brightness.clear();
    const double scale = context.inverseScale;
    for (int i = 0; i < 10; ++i) {
        // Each waver field gets its own cell proportions, 0.8 to 1.2 times the set size. Drawing a
        // and b in separate statements fixes the order in which the random numbers are used.
        const double a = random.uniformBetween(0.8, 1.2);
        const double b = random.uniformBetween(0.8, 1.2);
        flames.waver.push_back(
            std::make_unique<NoiseField<double>>(CellSize{a * s.waverCell, b * s.waverCell}, 1.0,
                                                 offsetSeed(s.seed, i), scale, false, TileSize{}, true));
    }
    // Entry k of both curve arrays belongs to pass k of flameRow, so a run's two layers differ in
    // brightness and height.
    flames.brightnessCurve[0] = BiasCurve<double>(0.4);
    flames.brightnessCurve[1] = BiasCurve<double>(0.7);
    flames.heightCurve[0] = BiasCurve<double>(0.7);
    flames.heightCurve[1] = BiasCurve<double>(0.8);
    // The second extent is at least twice the first. A quarter of the full length is the larger
    // value up to flame width 95, where (0.095 + 0.03) * 2 reaches 0.25.
    const CellSize cell{s.flameCell, std::max(2.0 * s.flameCell, 0.25 * s.lengthFull)};
    for (int i = 0; i < 10; ++i) {
        // A run uses two neighbouring fields, so it gets one of each amplitude; the even count of
        // ten keeps this true when the index wraps from 9 to 0.
        const double amplitude = static_cast<double>(i % 2 == 0 ? 0.9f : 1.1f);
        flames.brightness.push_back(std::make_unique<NoiseField<double>>(
            cell, amplitude, offsetSeed(s.seed, i), scale, false, TileSize{}, true));
    }
    if (sink)
        sink->update(1.0);
}

namespace {

// The flames of run j over [left, right) of row y, screened into row.
template <class T>
void flameRow(const FireFlames<T>& flames, const FireSettings& s, std::size_t j, int y, int left, int right,
              float* row) {
    const RotationTransform& rotation = flames.rotation;
    const EdgeProfiles& edges = flames.edges;
    const FireRun& run = flames.runs[j];
    const Rect& R = run.reach;
    const auto index = static_cast<std::int32_t>(j);
    const double h = run.height;
    for (int x = left; x < right; ++x) {
        Vector2<double> p;
        rotation.forward(x, y, p.x, p.y);
        if (!(R.left <= p.x && p.x < R.right && R.top <= p.y && p.y < R.bottom))
            continue;
        double offset = 0.0;
        if (!edges.edgeOffset(index, p, offset))
            continue;
        // The share of the flame height at this pixel, held at 0 below the edge so that the flames
        // do not drift there. The division relies on the run being drawn, which means h > 0.
        const double f = std::max(0.0, offset / h);
        double acc = 0.0;
        for (int k = 0; k < 2; ++k) {
            const std::size_t i = (j + static_cast<std::size_t>(k)) % 10;
            // The drift grows with the square of the height share: halfway up, a quarter of
            // run.waver applies. The shift stays in p, so the second pass starts from the point
            // the first one moved.
            p.x += flames.waver[i]->valueAtPoint(p.x, p.y) * run.waver * f * f;
            Vector2<double> uv, d;
            if (!edges.flameCoordinates(index, p, uv, d))
                continue;
            double u = uv.x;
            // taperGain is negative here, so u is stretched and the flame narrows upwards:
            // expansion -10 gives -1.5, which makes u 2.5 times as large at f = 1.
            if (s.expansion < 0)
                u *= 1.0 - f * s.taperGain;
            // Inside the soft core hx is 0 and the flame has full strength. With soft = 0.6, u =
            // 0.8 gives hx = 0.5 and horiz = 0.75; beyond u = 1 horiz turns negative and the test
            // below skips the pixel. soft is at most 0.8, so the divisor stays above zero.
            const double hx = std::max(0.0, std::fabs(u) - run.soft) / (1.0 - run.soft);
            const double horiz = 1.0 - hx * hx;
            const double vert = fireVerticalFalloff(d.y, run, flames.heightCurve[k]);
            // Nothing to add: the brightness cannot matter.
            if (!(vert * horiz > 0.0))
                continue;
            const double bright = flames.brightnessCurve[k].apply(clamp01(
                                      flames.brightness[i]->valueAtPoint(p.x, p.y) + s.intensityBias)) *
                                  run.intensity;
            const double val = clamp01(bright * vert * horiz);
            // Screening adds light without passing 1: two layers of 0.5 give 0.75. The same
            // formula merges the run into the row below, so overlapping runs brighten each other.
            acc = clamp01(val + (1.0 - val) * acc);
        }
        float& v = row[x];
        v = static_cast<float>(acc + (1.0 - acc) * v);
    }
}

} // namespace

template <class T>
void accumulateFlames(const FireFlames<T>& flames, const FireSettings& s, const RenderContext<T>& context,
                      SingleChannelImage<float>& values, ProgressUpdateSink* sink) {
    const Rect& part = values.bounds();
    // An undrawn run reports an empty area; its height may be 0, which flameRow could not divide
    // by.
    const auto areaOf = [&](std::size_t j) {
        const FireRun& run = flames.runs[j];
        return run.drawn ? run.area : Rect();
    };
    const auto row = [&](std::size_t j, int y, int left, int right) {
        // Shifting the row pointer by part.left lets flameRow index it with image x.
        flameRow(flames, s, j, y, left, right, values.rowPtr(y) - part.left);
    };
    forEachRunRow(part, flames.runs.size(), areaOf, row, abortTesterOrNever(context.abortTester), sink);
}

template <class T>
void compositeFlames(const FireFlames<T>& flames, const FireSettings& s, const RenderContext<T>& context,
                     const SingleChannelImage<float>& values, Image<T>& out, ProgressUpdateSink* sink) {
    constexpr int full = SampleTraits<T>::full;
    const int last = flames.tableEntries - 1;
    const Rect& part = out.bounds();
    Pixel<T> flame(flames.tableFormat);
    Pixel<T> target(out.format);
    const int channels = flames.tableFormat.totalChannels;
    const int alpha = flames.tableFormat.alphaIndex();
    for (int y = part.top; y < part.bottom; ++y) {
        context.checkAbort();
        const float* row = values.rowPtr(y) - part.left;
        for (int x = part.left; x < part.right; ++x) {
            const float v = row[x];
            // Untouched pixels (value 0, transparent flame) keep the input.
            if (!(v > 0.0f) || last < 0)
                continue;
            const float c = std::min(v, 1.0f);
            const int i = std::min(last, static_cast<int>(c * static_cast<float>(last)));
            // The entry is copied because its alpha is changed below, while the table is shared by
            // all pixels.
            std::copy(flames.entry(i), flames.entry(i) + channels, flame.samples);
            // Values below 0.05 fade out, so the flames have no hard rim where they end: c = 0.02
            // keeps 0.4 of the alpha, turning 200 into 80. The 0.5 and the floor round to the
            // nearest sample value.
            double a = flame.samples[alpha] * (1.0 - std::max(0.0, 0.05 - c) / 0.05) + 0.5;
            a = std::floor(clampValue(a, 0.0, double(full)));
            flame.samples[alpha] = static_cast<T>(a);
            target.attach(out.pixelPtr(x, y));
            compositeAroundShape(context, s.maskSelection, flame, target, x, y);
        }
        if (sink)
            sink->update(double(y - part.top + 1) / part.height());
    }
}

// The templates are defined only in this source file, so a further sample type needs its own
// instantiations here to link.
template std::shared_ptr<SingleChannelImage<uchar>> fireShape(const RenderContext<uchar>&);
template std::shared_ptr<SingleChannelImage<ushort>> fireShape(const RenderContext<ushort>&);
template void buildFireFlames(FireFlames<uchar>&, const RenderContext<uchar>&, const FireSettings&,
                              ProgressUpdateSink*);
template void buildFireFlames(FireFlames<ushort>&, const RenderContext<ushort>&, const FireSettings&,
                              ProgressUpdateSink*);
template void accumulateFlames(const FireFlames<uchar>&, const FireSettings&, const RenderContext<uchar>&,
                               SingleChannelImage<float>&, ProgressUpdateSink*);
template void accumulateFlames(const FireFlames<ushort>&, const FireSettings&, const RenderContext<ushort>&,
                               SingleChannelImage<float>&, ProgressUpdateSink*);
template void compositeFlames(const FireFlames<uchar>&, const FireSettings&, const RenderContext<uchar>&,
                              const SingleChannelImage<float>&, Image<uchar>&, ProgressUpdateSink*);
template void compositeFlames(const FireFlames<ushort>&, const FireSettings&, const RenderContext<ushort>&,
                              const SingleChannelImage<float>&, Image<ushort>&, ProgressUpdateSink*);

} // namespace lustrane
