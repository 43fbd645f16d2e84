/*
 * Renders smoke in three steps that must run in order with the same settings. buildSmokePlumes
 * finds the edge runs of the selection and prepares noise fields, curves and a reach for each run.
 * accumulateSmoke then visits the rows each run can touch and gathers density and light in two
 * float images, by a wispy or a billowing method. compositeSmoke turns those two values into a
 * coloured, partly transparent pixel and lays it over the picture. Geometry lives in a turned
 * frame where columns rise towards smaller y, and the plumes are read without change once they are
 * built.
 */
#include "effects/smoke/SmokePlumes.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/SelectionMask.h"
#include "effects/frame/ShapeComposite.h"
#include "filter/values/VTColorPixels.h"
#include "image/ProgressRange.h"
#include "image/RandomGenerator.h"
#include "image/VTResult.h"
#include "renderkit/fields/NoiseVector.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {

// These two map the light term: a projection from −π/2 to π/2 becomes 0 to 1 through (v + kHalfPi)
// / kPi, so a projection of 0 gets half the light.
constexpr double kHalfPi = 1.570796327;
constexpr double kPi = 3.141592654;

// Taking doubles lets callers mix float samples with double limits.
double clampTo(double v, double low, double high) {
    return clampValue(v, low, high);
}

// The run's bounds grown by growth to the sides, the column length up and the base margin down.
Rect grownReach(const Rect& bounds, double growth, const SmokeSettings& s) {
    // Each growth is rounded up, away from the run, so a growth of 2.3 moves a left edge from 10
    // to 7 and no partly reached pixel is cut off.
    Rect r = bounds;
    r.left -= ceilToInt(growth);
    r.right += ceilToInt(growth);
    r.top -= ceilToInt(s.length);
    r.bottom += ceilToInt(s.baseMargin);
    return r;
}

// Prepares ten fields of each kind and one SmokeRun for each edge run. Field sizes come from the
// full-size settings, with the scale passed beside them, while reach and tip use the scaled ones.
// The random draws happen in a fixed order, so adding or moving one changes the look of existing
// seeds.
template <class T>
void wispyRuns(SmokePlumes<T>& plumes, const SmokeSettings& s, double scale, RandomGenerator& random) {
    // More roughness means smaller cells: 8 puff sizes at roughness 0, 5.6 at 60 and 4 at 100.
    const double K = (2 - 0.01 * s.roughness) * s.puffFull * 4;
    for (std::int32_t i = 0; i < 10; ++i) {
        // The two draws are separate statements because the order in which function arguments are
        // evaluated is not fixed, and the same seed must give the same cells.
        const double sx = random.uniformBetween(0.8, 1.2) * K;
        const double sy = random.uniformBetween(0.8, 1.2) * K;
        plumes.fractal.push_back(
            std::make_unique<FBMField<double>>(CellSize{sx, sy}, 0.5, offsetSeed(s.seed, i),
                                               0.005 * s.roughness, scale, false, TileSize{}, true));
    }
    plumes.density = BiasCurve<double>(0.6);
    // Even layers use the first height curve and odd layers the second, so two layers thin out
    // differently towards the top.
    plumes.height[0] = BiasCurve<double>(0.6);
    plumes.height[1] = BiasCurve<double>(0.7);
    const double J = std::max(5 * s.puffFull, 0.15 * s.lengthFull);
    for (std::int32_t i = 0; i < 10; ++i) {
        // Even fields have broad cells and odd ones narrow cells. Layers of a run take
        // neighbouring fields, so two layers combine one of each, also where the index wraps from
        // 9 to 0.
        const bool odd = i % 2 == 1;
        const double sx = random.uniformBetween(0.8, 1.2) * (odd ? 1.2 : 3.0) * s.puffFull;
        const double sy = random.uniformBetween(0.8, 1.2) * (odd ? 0.7 : 1.0) * J;
        plumes.noise.push_back(std::make_unique<NoiseField<double>>(
            CellSize{sx, sy}, odd ? 0.4 : 0.5, offsetSeed(s.seed, i), scale, false, TileSize{}, false));
    }
    // The height at which a column reaches full density. At a quarter of the length or less, it
    // leaves room for the fall above it: length 400 and puff 20 give min(100, 30) = 30.
    plumes.tip = std::min(0.25 * s.length, 1.5 * s.puff);
    // A negative expansion narrows the solid core: −4 gives 0.15 and −10 gives 0.
    const double Q = s.expansion >= 0 ? 0.25 : 0.25 + 0.025 * s.expansion;

    EdgeProfiles& edges = plumes.edges;
    const double widest = edges.widestRun();
    // The widest run limits the waver, so a small shape is not torn apart: with a widest run of 10
    // pixels, the columns stray by 200 at most.
    const double waver = std::min(s.waver, 20.0 * widest);
    const double growth = s.halfWidth + waver;
    const BiasCurve<double> small(0.3);
    for (std::size_t i = 0; i < edges.runs.size(); ++i) {
        SmokeRun run;
        const Rect& b = edges.runs[i].bounds;
        run.width = b.width();
        // Relative width decides strength. Runs from a fifth of the widest upwards have full
        // weight; with a widest run of 100, one of 10 pixels gets the curve's value at 0.5.
        const double R = run.width / widest;
        run.weight = R < 0.2 ? small.apply(R / 0.2) : 1.0;
        run.core = Q * R * 0.5;
        run.waver = waver;
        run.reach = grownReach(b, growth, s);
        // A narrower run gets no area and no spread, and stays marked as not drawn.
        if (run.width >= 7) {
            plumes.rotation.transformedBounds(run.area, run.reach);
            edges.setSpread(static_cast<std::int32_t>(i), s.length, growth);
            run.drawn = true;
        }
        // Runs that do not draw are added too, because runs[i] here must belong to edges.runs[i].
        plumes.runs.push_back(run);
    }
}

// The counterpart of wispyRuns, with a turbulence field added for the puffs. Thirty draws for the
// fields come first, then one for each run that is wide enough when there are several runs.
template <class T>
void billowingRuns(SmokePlumes<T>& plumes, const SmokeSettings& s, double scale, RandomGenerator& random) {
    for (std::int32_t i = 0; i < 10; ++i) {
        // One draw scales both sides, so the cells vary in size but stay 1.3 times as wide as
        // high.
        const double u = random.uniformBetween(0.75, 1.25);
        plumes.turbulence.push_back(std::make_unique<TurbulenceField<double>>(
            CellSize{1.3 * u * s.puffFull, u * s.puffFull}, 1.0, offsetSeed(s.seed, i),
            0.5 + 0.002 * s.roughness, scale, false, TileSize{}, true));
    }
    // These cells are 13 puffs across, so the meander shifts neighbouring parts of a puff by
    // similar amounts.
    for (std::int32_t i = 0; i < 10; ++i) {
        const double u = random.uniformBetween(0.75, 1.25);
        plumes.fractal.push_back(std::make_unique<FBMField<double>>(
            CellSize{13 * u * s.puffFull, 13 * u * s.puffFull}, 0.5, offsetSeed(s.seed, i),
            0.25 + 0.005 * s.roughness, scale, false, TileSize{}, true));
    }
    // The cells are at least about as long as the column is high, apart from the random factor, so
    // this noise varies mainly across the column.
    for (std::int32_t i = 0; i < 10; ++i) {
        const double u = random.uniformBetween(0.6, 1.4);
        plumes.noise.push_back(std::make_unique<NoiseField<double>>(
            CellSize{4 * u * s.puffFull, u * std::max(5 * s.puffFull, s.lengthFull)}, 0.75,
            offsetSeed(s.seed, i), scale, false, TileSize{}, false));
    }
    plumes.tip = std::min(2 * s.puff, 0.1 * s.length);
    // From expansion 0 upwards the core is a fixed 0.1; below it, −1 gives 0.45 and −10 gives 0.
    plumes.core = s.expansion >= 0 ? 0.1 : 0.5 + 0.05 * s.expansion;
    plumes.density = BiasCurve<double>((1 - s.opacityFactor) * 0.3 + 0.6);
    plumes.height[0] = plumes.height[1] = BiasCurve<double>(0.75);
    plumes.waverCurve = BiasCurve<double>(0.65);
    plumes.turbulenceCurve = BiasCurve<double>(0.4 + 0.002 * s.roughness);

    EdgeProfiles& edges = plumes.edges;
    const std::size_t n = edges.runs.size();
    const double widest = edges.widestRun();
    const double waver = std::min(s.waver, 20.0 * widest);
    for (std::size_t i = 0; i < n; ++i) {
        SmokeRun run;
        const Rect& b = edges.runs[i].bounds;
        run.width = b.width();
        // Narrower runs take no random draw, so this limit also affects the waver of the runs that
        // follow.
        if (run.width >= 5) {
            run.weight = run.width / widest;
            // Every run wide enough draws, also one that is then left out.
            const double w = n > 1 ? random.uniformBetween(0.5, 1.0) * waver : waver;
            // A run that is tall compared with the column length wavers less: length 400 and
            // height 280 give 0.35 * 400 / 280 = 0.5. Up to 140 pixels of height the waver stays
            // whole.
            const double cw = clampTo(0.35 * s.length / b.height(), 0.0, 1.0);
            run.waver = cw * w;
            // A run is left out when it is both weak and thinner than half a puff. With a widest
            // run of 200 and puff 20, a run of 8 pixels goes, while one of 12 stays although its
            // weight is 0.06.
            if (!(run.weight < 0.1 && run.width < 0.5 * s.puff)) {
                const double growth = s.halfWidth + run.waver;
                run.reach = grownReach(b, growth, s);
                plumes.rotation.transformedBounds(run.area, run.reach);
                edges.setSpread(static_cast<std::int32_t>(i), s.length, growth);
                run.drawn = true;
            }
        }
        plumes.runs.push_back(run);
    }
}

// Left and top belong to the rectangle, right and bottom do not. A coordinate that is not a number
// fails the test.
bool inside(const Rect& r, const Vector2<double>& p) {
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

double squared(double v) {
    return v * v;
}

// The fractal fields of run i's layers move a point sideways by at most this times the waver.
template <class T> double fractalReach(const SmokePlumes<T>& plumes, std::size_t i) {
    // The two fields are those the layers pick with (i + k) % 10, so run 9 looks at fields 9 and
    // 0. A third layer would need its field here as well, or mayDraw would drop points that layer
    // can reach.
    return std::max(std::fabs(plumes.fractal[i % 10]->amplitude),
                    std::fabs(plumes.fractal[(i + 1) % 10]->amplitude));
}

// Whether p, moved sideways by at most reach, may still draw for run i: false where it surely
// falls outside the run's span as the column walk sees it (through the run's own taper), or
// where every column it may see there has its edge more than below under p or more than above
// over it, or none, so that no layer adds anything whatever the fractal moves it by.
template <class T>
bool mayDraw(const SmokePlumes<T>& plumes, std::size_t i, const Vector2<double>& p, double reach,
             double below, double above) {
    const EdgeRun& run = plumes.edges.runs[i];
    const double T0 = run.perspective;
    if (T0 == 0.0)
        return false;
    // How much the column fan has widened at p: 1 at the run's bottom, and with a perspective of
    // 200 it is 1.5 at 100 pixels above.
    const double t = (run.bounds.bottom - p.y + T0) / T0;
    // At or beyond the point where the fan closes, the span cannot be worked out, so the point is
    // kept for the full column walk. The negated test also keeps a value that is not a number.
    if (!(t > 0.0))
        return true;
    const double c = run.bounds.left + 0.5 * (run.bounds.right - run.bounds.left - 1);
    // A pixel's room for rounding on either side.
    const double slack = std::fabs(reach) + 1.0;
    if (!(p.x + slack > c + run.firstOffset * t && p.x - slack < c + run.lastOffset * t))
        return false;
    if (plumes.depths.empty() || !std::isfinite(t))
        return true;
    // Undoes the widening to find which columns of the edge profile the point may see. With left
    // 10, centre 15 and t = 1.5, a position of 18 maps to 3 / 1.5 + 15 − 10 = 7.
    const double from = (p.x - slack - c) / t + c - run.bounds.left;
    const double to = (p.x + slack - c) / t + c - run.bounds.left;
    // Keeps the values within the range of a 32-bit integer before floorToInt; outside it the
    // point is kept.
    if (!(from > -1e9 && to < 1e9))
        return true;
    float low = 0.0f, high = 0.0f;
    if (!plumes.depths[i].range(static_cast<std::int64_t>(floorToInt(from)) - 1,
                                static_cast<std::int64_t>(floorToInt(to)) + 2, low, high))
        return false;
    // Two pixels' margin keeps the float profile's interpolation and the sums' rounding inside.
    if (high - p.y < -below - 2.0)
        return false;
    // Skipping above the column's end is right only when the height curves drop to exactly 0
    // there. With a length of 100 and the highest edge at y 300, a point at y 190 is skipped, as
    // 110 exceeds 102.
    return !(plumes.clearAboveColumns && low - p.y > above + 2.0);
}

// Adds one run to one row. For each layer the point is shifted by the fractal field, looked up in
// column coordinates, and given a density from width, height and noise. The density and light
// pointers are indexed by the image's x.
template <class T>
void wispyRow(const SmokePlumes<T>& plumes, const SmokeSettings& s, std::size_t i, int y, int left, int right,
              float* density, float* light) {
    const SmokeRun& run = plumes.runs[i];
    const auto index = static_cast<std::int32_t>(i);
    const double H = plumes.tip, L = s.length, B = s.baseMargin;
    const double amplitude = fractalReach(plumes, i);
    for (int x = left; x < right; ++x) {
        // Every layer starts from the same point and its edge offset.
        Vector2<double> p0;
        plumes.rotation.forward(x, y, p0.x, p0.y);
        double o = 0.0;
        if (!inside(run.reach, p0) || !plumes.edges.edgeOffset(index, p0, o))
            continue;
        // The shift grows from 0 at the edge to its full size at the column's end, which keeps the
        // smoke rooted to the shape.
        const double t = clampTo(o / L, 0.0, 1.0);
        // Below the base margin and above the column's end the height falls to 0.
        if (!mayDraw(plumes, i, p0, amplitude * run.waver * t, B, L))
            continue;
        for (int k = 0; k < s.layers(); ++k) {
            Vector2<double> p = p0;
            const std::size_t j = (i + static_cast<std::size_t>(k)) % 10;
            p.x += plumes.fractal[j]->fbmAt(p.x, p.y) * run.waver * t;
            Vector2<double> ac, d;
            if (!plumes.edges.columnCoordinates(index, p, ac, d))
                continue;
            const double a = ac.x, c = ac.y;
            // Full density inside the core, then a smooth fall to 0 at the column's side: with
            // core 0.1 and a = 0.55 the ratio is 0.5 and the factor 0.75. The core must stay below
            // 1 for the division.
            const double wf = 1 - squared(clampTo((std::fabs(a) - run.core) / (1 - run.core), 0.0, 1.0));
            // Density climbs from 0 at the base margin to 1 at the tip height, then falls along
            // the height curve to the column's end. With tip 30 and margin 5, a height of 12.5
            // gives 1 − 0.5² = 0.75.
            double hf = 0.0;
            if (d.y < H)
                hf = 1 - squared(clampTo(std::fabs(d.y - H) / (B + H), 0.0, 1.0));
            else
                hf = plumes.height[k % 2].apply(1 - clampTo((d.y - H) / (L - H), 0.0, 1.0));
            // No density leaves both accumulators as they are.
            if (run.weight * hf * wf == 0.0)
                continue;
            // The noise is sampled in column coordinates, so its streaks follow the column as it
            // bends and widens.
            const double n = plumes.noise[j]->valueAtPoint(a * run.width, c * L);
            const double dv = plumes.density.apply(clampTo(n + 0.6, 0.0, 1.0)) * run.weight * hf * wf;
            float& D = density[x];
            // Layers and runs cover each other like translucent sheets: 0.5 over 0.5 gives 0.75,
            // and the sum does not pass 1.
            D = static_cast<float>((1 - dv) * D + dv);
            // Light is proportional to this layer's own density, and the maximum below keeps
            // overlapping columns from adding up their light.
            const double l =
                clampTo(dv * s.lightStrength * (a * s.lightX + c * s.lightY + kHalfPi) / kPi, 0.0, 1.0);
            float& Lm = light[x];
            Lm = std::max(Lm, static_cast<float>(l));
        }
    }
}

// Pixels of a billowing row taken together, so that each layer's fields are summed for all of
// them at once in vector lanes.
constexpr int kBillowBlock = 64;

// The points of one block that a layer still draws at.
struct BillowPoints {
    // Entries below count are filled. The x values are image pixels, px and py the same points in
    // the turned frame, and rise is the share of the waver that applies there.
    int count = 0;
    int x[kBillowBlock];
    double px[kBillowBlock], py[kBillowBlock], rise[kBillowBlock];
};

// The layers of run i over the pixels [left, right) of row y, right − left ≤ kBillowBlock. The
// accumulators take maxima, so the layers may go over the whole block one after the other.
template <class T>
void billowingBlock(const SmokePlumes<T>& plumes, const SmokeSettings& s, std::size_t i, int y, int left,
                    int right, float* density, float* light) {
    // Points are gathered once, then each layer runs its fields over them in turn: fractal, noise,
    // turbulence. Points without density are dropped between the stages, so each later field is
    // computed for fewer of them.
    const SmokeRun& run = plumes.runs[i];
    const auto index = static_cast<std::int32_t>(i);
    const double H = plumes.tip, L = s.length, B = s.baseMargin, Q = plumes.core;
    const double amplitude = fractalReach(plumes, i);
    BillowPoints live;
    for (int x = left; x < right; ++x) {
        // Every layer starts from the same point and its edge offset.
        Vector2<double> p0;
        plumes.rotation.forward(x, y, p0.x, p0.y);
        double o = 0.0;
        if (!inside(run.reach, p0) || !plumes.edges.edgeOffset(index, p0, o))
            continue;
        // Like t in wispyRow, but bent by a curve, so the meander does not grow evenly with
        // height.
        const double rise = plumes.waverCurve.apply(clampTo(o / L, 0.0, 1.0));
        // Below the base margin nothing is drawn; above the column's end the height falls to 0.
        if (!mayDraw(plumes, i, p0, amplitude * run.waver * rise, B, L))
            continue;
        const int m = live.count++;
        live.x[m] = x;
        live.px[m] = p0.x;
        live.py[m] = p0.y;
        live.rise[m] = rise;
    }
    if (live.count == 0)
        return;
    // The field array serves first the noise and then the turbulence; the noise result is moved to
    // thick before it is overwritten.
    double shift[kBillowBlock], noiseX[kBillowBlock], noiseY[kBillowBlock], field[kBillowBlock];
    double across[kBillowBlock], along[kBillowBlock], weight[kBillowBlock], thick[kBillowBlock],
        pixelX[kBillowBlock];
    int at[kBillowBlock];
    for (int k = 0; k < s.layers(); ++k) {
        const std::size_t j = (i + static_cast<std::size_t>(k)) % 10;
        plumes.fractal[j]->fbmAtPoints(live.px, live.py, live.count, shift);
        int drawn = 0;
        for (int m = 0; m < live.count; ++m) {
            Vector2<double> p{live.px[m], live.py[m]};
            p.x += shift[m] * run.waver * live.rise[m];
            Vector2<double> ac, d;
            // The height formula below has no clamp, so a point under the base margin must leave
            // here or its factor would turn negative.
            if (!plumes.edges.columnCoordinates(index, p, ac, d) || d.y < -B)
                continue;
            const double a = ac.x, c = ac.y;
            const double wf = 1 - squared(clampTo((std::fabs(a) - Q) / (1 - Q), 0.0, 1.0));
            double hf = 0.0;
            // The tip is at most a tenth of the length, so between it and a fifth of the length
            // the curve is read at 1. For length 400 the fall starts at 80, and a height of 240
            // reads the curve at 0.5.
            if (d.y < H)
                hf = 1 - squared((d.y - H) / (B + H));
            else
                hf = plumes.height[0].apply(1 - clampTo((d.y - 0.2 * L) / (0.8 * L), 0.0, 1.0));
            // No density leaves both accumulators as they are.
            const double w = wf * run.weight * hf;
            if (w == 0.0)
                continue;
            at[drawn] = live.x[m];
            across[drawn] = a;
            along[drawn] = c;
            weight[drawn] = w;
            noiseX[drawn] = a * run.width;
            noiseY[drawn] = c * L;
            ++drawn;
        }
        if (drawn == 0)
            continue;
        noiseValuesAtPoints(*plumes.noise[j], noiseX, noiseY, drawn, field);
        int dense = 0;
        for (int m = 0; m < drawn; ++m) {
            const double nv = plumes.density.apply(clampTo(field[m] + 0.4, 0.0, 1.0));
            if (nv == 0.0)
                continue;
            // Compacting in place works because dense does not exceed m, so no entry is
            // overwritten before it is read.
            at[dense] = at[m];
            across[dense] = across[m];
            along[dense] = along[m];
            weight[dense] = weight[m];
            thick[dense] = nv;
            pixelX[dense] = at[m];
            ++dense;
        }
        if (dense == 0)
            continue;
        // Turbulence is sampled at image pixels and not in column coordinates, so the puffs are
        // not stretched by the column's widening.
        plumes.turbulence[j]->turbulencePoints(pixelX, y, dense, field);
        for (int m = 0; m < dense; ++m) {
            const double tv = plumes.turbulenceCurve.apply(clampTo(field[m] * 0.8 + 0.2, 0.0, 1.0));
            // The opacity factor is applied here for billowing smoke; for wispy smoke
            // compositeSmoke applies it.
            const double dv = weight[m] * s.opacityFactor * tv * thick[m];
            float& D = density[at[m]];
            D = std::max(D, static_cast<float>(dv));
            // This value is not clamped as in wispyRow; compositeSmoke limits it when it reads the
            // light.
            const double l =
                dv * s.lightStrength * (across[m] * s.lightX + along[m] * s.lightY + kHalfPi) / kPi;
            float& Lm = light[at[m]];
            Lm = std::max(Lm, static_cast<float>(l));
        }
    }
}

template <class T>
void billowingRow(const SmokePlumes<T>& plumes, const SmokeSettings& s, std::size_t i, int y, int left,
                  int right, float* density, float* light) {
    // The last block may be short: 150 pixels are taken as 64, 64 and 22.
    for (int x = left; x < right; x += kBillowBlock)
        billowingBlock(plumes, s, i, y, x, std::min(right, x + kBillowBlock), density, light);
}

template <class T> void setSample(T& sample, double v) {
    sample = toSampleValue<T>(v);
}

} // namespace

// Runs and fields are appended, so plumes has to come in empty. Settings that draw nothing leave
// it without runs, and accumulateSmoke then has nothing to visit.
template <class T>
void buildSmokePlumes(SmokePlumes<T>& plumes, const RenderContext<T>& context, const SmokeSettings& s,
                      ProgressUpdateSink* sink) {
    const AbortTester& abort = abortTesterOrNever(context.abortTester);
    abort.checkAbort();
    // One generator serves all the draws of a build, so a seed gives the same smoke each time.
    RandomGenerator random(s.seed);
    plumes.rotation.setAngle(90.0 - s.direction);
    plumes.edges.reset(plumes.rotation.edgeTransform());
    if (!s.draws())
        return;
    {
        // The whole shape at full size: smoke from far edges reaches every tile.
        const std::shared_ptr<SingleChannelImage<T>> shape =
            makeSelectionMask(context.mask, context.wholeImageBounds);
        // An empty mask rectangle falls back to the image bounds, just as a missing mask does.
        const Rect region =
            context.mask && !context.maskRect.isEmpty() ? context.maskRect : context.imageBounds;
        ProgressRange range(sink, 0.1, 0.9);
        std::int32_t result = 0;
        plumes.edges.buildBlurred(&result, abort, sink ? &range : nullptr, s.seed, region, *shape,
                                  s.billowing ? s.halfWidthFull : s.halfWidth, s.lengthFull,
                                  s.startFromBottom, context.inverseScale, s.billowing ? 0.05 : 0.0);
        // A failed edge build becomes an exception here, before any run is made from incomplete
        // edges.
        throwOnRenderResult(result);
    }
    if (s.billowing)
        billowingRuns(plumes, s, context.inverseScale, random);
    else
        wispyRuns(plumes, s, context.inverseScale, random);
    // This needs the drawn flags set above. The list covers skipped runs too, so that it shares
    // their index, but their entries keep the default value.
    plumes.depths.resize(plumes.runs.size());
    for (std::size_t i = 0; i < plumes.runs.size(); ++i)
        if (plumes.runs[i].drawn)
            plumes.depths[i] = ProfileExtremes(plumes.edges.runs[i].depthProfile);
    plumes.clearAboveColumns = plumes.height[0].apply(0.0) == 0.0 && plumes.height[1].apply(0.0) == 0.0;
    if (sink)
        sink->update(1.0);
}

// Results are blended into what density and light already hold, so both must be cleared first.
// They must also cover the same area, since the bounds of density serve for both.
template <class T>
void accumulateSmoke(const SmokePlumes<T>& plumes, const SmokeSettings& s, const RenderContext<T>& context,
                     SingleChannelImage<float>& density, SingleChannelImage<float>& light,
                     ProgressUpdateSink* sink) {
    const Rect& part = density.bounds();
    // An empty area keeps a run that does not draw from being visited.
    const auto areaOf = [&](std::size_t i) {
        const SmokeRun& run = plumes.runs[i];
        return run.drawn ? run.area : Rect();
    };
    const auto row = [&](std::size_t i, int y, int left, int right) {
        // Moving the pointers back by part.left lets the row functions index them with the image's
        // x.
        float* d = density.rowPtr(y) - part.left;
        float* l = light.rowPtr(y) - part.left;
        if (s.billowing)
            billowingRow(plumes, s, i, y, left, right, d, l);
        else
            wispyRow(plumes, s, i, y, left, right, d, l);
    };
    forEachRunRow(part, plumes.runs.size(), areaOf, row, abortTesterOrNever(context.abortTester), sink);
}

template <class T>
void compositeSmoke(const SmokeSettings& s, const RenderContext<T>& context,
                    const SingleChannelImage<float>& density, const SingleChannelImage<float>& light,
                    Image<T>& out, ProgressUpdateSink* sink) {
    // The smoke pixel needs an alpha sample even when the output format has none.
    PixelFormat format = out.format;
    format.hasAlpha = true;
    format = format.normalized();
    Pixel<double> smokeColor(format), lightColor(format);
    fillPixelDouble(s.smokeColor, smokeColor);
    fillPixelDouble(s.lightColor, lightColor);
    // Opacity sets the curve and is not a plain factor: 100 gives 0.25, 90 gives 0.3 and 0 gives
    // 0.75. Wispy smoke uses this curve, billowing smoke the ones below.
    const BiasCurve<double> opacityCurve(0.5 * (1 - 0.01 * s.opacity) + 0.25);
    const BiasCurve<double> densityCurve(0.04), lightCurve((0.6 * s.soot + 0.4) * 0.25), alphaCurve(0.2),
        sootCurve(0.75);
    const int colours = format.colourChannels;
    Pixel<T> smoke(format);
    Pixel<T> target(out.format);
    // The alpha depends on the density alone: where no smoke reached it is this.
    T clearAlpha = 0;
    setSample(clearAlpha, s.billowing ? alphaCurve.apply(densityCurve.apply(0.0)) : opacityCurve.apply(0.0));
    const Rect& part = out.bounds();
    for (int y = part.top; y < part.bottom; ++y) {
        context.checkAbort();
        const float* D = density.rowPtr(y) - part.left;
        const float* Lm = light.rowPtr(y) - part.left;
        for (int x = part.left; x < part.right; ++x) {
            // An empty pixel may be skipped only if density 0 also means alpha 0, which depends on
            // the curves.
            if (D[x] == 0.0f && clearAlpha == 0)
                continue;
            double dens = 0.0, lit = 0.0, sootAmount = 0.0, alpha = 0.0;
            if (s.billowing) {
                dens = densityCurve.apply(clampTo(D[x], 0.0, 1.0));
                lit = lightCurve.apply(clampTo(Lm[x], 0.0, 1.0));
                // Soot darkens thin smoke more than dense smoke, which gives the plumes darker
                // edges.
                sootAmount = (1 - sootCurve.apply(dens)) * s.soot;
                alpha = alphaCurve.apply(dens);
            } else {
                // Light is scaled by the density a second time, so thin wisps take up little of
                // it.
                dens = D[x] * s.opacityFactor;
                lit = Lm[x] * dens;
                sootAmount = (1 - dens) * s.soot;
                alpha = opacityCurve.apply(dens);
            }
            for (int c = 0; c < colours; ++c) {
                // Soot darkens first, then the light pulls the result towards its colour. A sample
                // of 1.0 with soot 0.3 becomes 0.7, and light 0.9 at strength 0.5 raises it to
                // 0.8.
                double v = smokeColor.colorSamples()[c];
                v = v - v * sootAmount;
                v = v + (lightColor.colorSamples()[c] - v) * lit;
                setSample(smoke.colorSamples()[c], v);
            }
            // The test below reads the converted sample, so an alpha too small for the sample type
            // counts as transparent as well.
            setSample(*smoke.alphaSample(), alpha);
            // A transparent smoke pixel leaves the picture as it is.
            if (*smoke.alphaSample() == 0)
                continue;
            // The target refers to the output pixel itself, so compositing changes the picture in
            // place.
            target.attach(out.pixelPtr(x, y));
            compositeAroundShape(context, s.maskSelection, smoke, target, x, y);
        }
        if (sink)
            sink->update(double(y - part.top + 1) / part.height());
    }
}

// The templates are defined in this source file, so each sample type in use needs its
// instantiations here; another type would fail to link.
template void buildSmokePlumes(SmokePlumes<uchar>&, const RenderContext<uchar>&, const SmokeSettings&,
                               ProgressUpdateSink*);
template void buildSmokePlumes(SmokePlumes<ushort>&, const RenderContext<ushort>&, const SmokeSettings&,
                               ProgressUpdateSink*);
template void accumulateSmoke(const SmokePlumes<uchar>&, const SmokeSettings&, const RenderContext<uchar>&,
                              SingleChannelImage<float>&, SingleChannelImage<float>&, ProgressUpdateSink*);
template void accumulateSmoke(const SmokePlumes<ushort>&, const SmokeSettings&, const RenderContext<ushort>&,
                              SingleChannelImage<float>&, SingleChannelImage<float>&, ProgressUpdateSink*);
template void compositeSmoke(const SmokeSettings&, const RenderContext<uchar>&,
                             const SingleChannelImage<float>&, const SingleChannelImage<float>&,
                             Image<uchar>&, ProgressUpdateSink*);
template void compositeSmoke(const SmokeSettings&, const RenderContext<ushort>&,
                             const SingleChannelImage<float>&, const SingleChannelImage<float>&,
                             Image<ushort>&, ProgressUpdateSink*);

} // namespace lustrane
