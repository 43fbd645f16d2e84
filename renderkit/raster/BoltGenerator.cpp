/*
 * Grows lightning bolts as paths of points with radii and paints them as a soft core inside a
 * blurred glow. generateBolt bends the main line by midpoint displacement and starts side
 * branches, which subdivideBolt walks step by step and which can branch again; all of them end up
 * in paths. The drawing methods only read paths, so the bolts must be generated first. prepareGlow
 * can blur the glow once, and render8 and render16 then work in bands from it; without it
 * renderTyped draws and blurs its own. drawVeins puts the same paths on a float canvas.
 */
#include "renderkit/raster/BoltGenerator.h"

#include "image/ParallelParts.h"
#include "image/ParallelProgress.h"
#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "image/blur/ResamplingGaussian.h"
#include "image/geometry/IndexRanges.h"
#include "image/math/StableMath.h"
#include "renderkit/raster/PatternRasterizer.h"
#include "renderkit/raster/PixelOver.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>

namespace lustrane {

namespace {

// Rotates (dx, dy) by a and keeps its length: (1, 0) turned by π/2 becomes (0, −1), towards
// smaller y.
void turn(double dx, double dy, double a, double& ox, double& oy) {
    const double c = stableCos(a), s = stableSin(a);
    ox = dx * c + dy * s;
    oy = dy * c - dx * s;
}

// A walk of zero or negative step would never end.
constexpr double kMinimumStep = 0.01;

// Raises the samples towards peak by a fall-off that is 1 at the centre and 0 at the rim.
void drawEllipticalFlash(SingleChannelImage<double>& image, double cx, double cy, double rx, double ry,
                         double peak) {
    if (!(rx > 0.0) || !(ry > 0.0))
        return;
    Rect box(static_cast<int>(std::floor(cx - rx)), static_cast<int>(std::floor(cy - ry)),
             static_cast<int>(std::ceil(cx + rx)), static_cast<int>(std::ceil(cy + ry)));
    box.intersect(image.bounds());
    for (int y = box.top; y < box.bottom; ++y) {
        double* row = image.rowPtr(y) + (box.left - image.bounds().left);
        const double v = (y - cy) / ry;
        for (int x = box.left; x < box.right; ++x, ++row) {
            const double u = (x - cx) / rx;
            const double g = std::sqrt(u * u + v * v);
            if (g >= 1.0)
                continue;
            // Two parabolas that meet at g = 0.5 with the same value, 0.5, and the same slope: g =
            // 0.25 gives 0.875 and g = 0.75 gives 0.125. The sample moves by w towards peak, or
            // stays if it is already brighter.
            const double w = std::clamp(g < 0.5 ? 1.0 - 2.0 * g * g : 2.0 - 4.0 * g + 2.0 * g * g, 0.0, 1.0);
            *row += (std::max(*row, peak) - *row) * w;
        }
    }
}

// One soft stamp of a path's core in image pixels: a disc at (x0, y0), or the quadrilateral from
// there to (x1, y1); [top, bottom] holds every row it can touch.
struct CoreStamp {
    double x0, y0, r0, x1, y1, r1;
    bool disc;
    double left, top, right, bottom;
};

// A core's radius in image pixels. A stamp fades over one pixel at its rim, so at a reduced scale
// the radius divided by the scale would draw a thinner, fainter core than the full-size one scaled
// down: the radius is chosen so that the stamp's cross-section keeps the full-size one's area.
double coreRadius(double radius, double scale) {
    if (!(scale != 1.0))
        return radius;
    // The cross-section's area is 2r − 1 from radius 1 up and r below it, and the last line
    // inverts that. Radius 3 at scale 2 has area 5 / 2 = 2.5 and gives 1.75 rather than 1.5;
    // radius 0.5 gives 0.25.
    const double area = (radius >= 1.0 ? 2.0 * radius - 1.0 : radius) / scale;
    return area >= 1.0 ? (area + 1.0) * 0.5 : area;
}

// Turns each path into a disc at its first point, then a segment and a disc for every further one,
// so that discs fill the joints: n points make 2n − 1 stamps. The bounds add 2 pixels to a radius
// taken as at least 1, to leave room for the soft rim.
std::vector<CoreStamp> coreStamps(const std::list<BoltPath>& paths, double scale) {
    std::vector<CoreStamp> stamps;
    auto disc = [&](const BoltPoint& p) {
        const double x = p.x / scale, y = p.y / scale, r = coreRadius(p.radius, scale), d = std::max(r, 1.0);
        stamps.push_back({x, y, r, 0.0, 0.0, 0.0, true, x - d - 2.0, y - d - 2.0, x + d + 2.0, y + d + 2.0});
    };
    for (const BoltPath& path : paths) {
        if (path.empty())
            continue;
        disc(path[0]);
        for (std::size_t i = 1; i < path.size(); ++i) {
            const BoltPoint& a = path[i - 1];
            const BoltPoint& b = path[i];
            const double xa = a.x / scale, ya = a.y / scale, xb = b.x / scale, yb = b.y / scale;
            const double ra = coreRadius(a.radius, scale), rb = coreRadius(b.radius, scale);
            const double w = std::max({ra, rb, 1.0});
            stamps.push_back({xa, ya, ra, xb, yb, rb, false, std::min(xa, xb) - w - 2.0,
                              std::min(ya, yb) - w - 2.0, std::max(xa, xb) + w + 2.0,
                              std::max(ya, yb) + w + 2.0});
            disc(b);
        }
    }
    return stamps;
}

// Whether the stamp can touch rows [top, bottom); a bound that is not a number keeps it.
bool reachesRows(const CoreStamp& s, int top, int bottom) {
    return !(s.bottom < top) && !(s.top > bottom);
}

// The same for the pixels of r.
bool reaches(const CoreStamp& s, const Rect& r) {
    return reachesRows(s, r.top, r.bottom) && !(s.right < r.left) && !(s.left > r.right);
}

// The glow's gain on the core and its weight, as the render forms them. The same at every scale:
// a reduced render's core keeps its full-size weight (coreRadius), so it needs no brighter source.
struct GlowLevels {
    double gain, weight;
    GlowLevels(double glowOpacity, double glowWidth, double thickness) {
        // A glow wider than the thickness brightens the core before the blur spreads it: width 20
        // and thickness 10 give k = 2 and gain 2.5. At k up to 1, or with no thickness to divide
        // by, gain stays 1.
        const double k = thickness > 0.0 ? glowWidth / thickness : 1.0;
        gain = (std::max(1.0, k) - 1.0) * 1.5 + 1.0;
        weight = 1.5 * glowOpacity;
    }
};

// Row y of the glow before the blur, from the same row of the core.
template <class T>
void glowSourceRow(const double* c, double* g, int left, int right, int y, const GlowLevels& levels,
                   bool aroundShape, const SingleChannelImage<T>& shapeMask) {
    // c and g point at column left and may be the same row, as in prepareGlow, because each sample
    // is read before it is written. Around a shape, the mask value stands in wherever it exceeds
    // the scaled core, so the shape itself glows.
    if (aroundShape) {
        for (int x = left; x < right; ++x, ++c, ++g)
            *g = std::max(*c * levels.gain, double(shapeMask.valueAt({x, y}))) * levels.weight;
    } else {
        for (int x = left; x < right; ++x, ++c, ++g)
            *g = *c * levels.gain * levels.weight;
    }
}

// A view of samples (at least r's area) as the image over r.
SingleChannelImage<double> bandView(std::vector<double>& samples, const Rect& r) {
    return SingleChannelImage<double>(VTImageBuffer(reinterpret_cast<uchar*>(samples.data()),
                                                    r.width() * static_cast<std::int32_t>(sizeof(double)), r,
                                                    sizeof(double), 1));
}

} // namespace

// Says when a path's next branch is due: once the travelled share of its length exceeds threshold,
// which then moves on by another random draw. Each path has its own schedule.
struct BoltGenerator::BranchSchedule {
    double base;
    double spread;
    double threshold;
    RandomGenerator rng;

    BranchSchedule(double branching, int seed) : rng(seed) {
        // branching is a percentage. base falls from 1 to 0 between 0 and 10 percent, and spread
        // shrinks from 1.2 at 0 to 0.3 at 100, so higher values branch earlier and more often; 5
        // percent gives base 0.5 and spread 1.155.
        const double b = branching * 0.01;
        base = std::clamp(1.0 - 10.0 * b, 0.0, 1.0);
        spread = 1.2 + (0.3 - 1.2) * b;
        threshold = base + rng.uniformTo(spread);
    }
};

BoltGenerator::BoltGenerator(const Rect& bounds_, double branching_, double branchSpread, double jaggedness,
                             double stepLength_)
    : bounds(bounds_), branching(branching_) {
    // Percentages become walk parameters, with e running from 0.1 to 1 so that even a jaggedness
    // of 0 leaves some turning. At 50, d is 0.5 and e 0.55, which gives walkBias 2.016, maxTurn
    // 0.864 and displacement 0.1.
    const double d = jaggedness * 0.01;
    const double e = 0.9 * d + 0.1;
    walkBias = 3.2 * (1.2 - (0.9 + (0.3 - 0.9) * e));
    maxBranchAngle = branchSpread * 0.01 * 3.141592654 * 0.6;
    minBranchAngle = 0.6 * maxBranchAngle;
    maxTurn = 1.570796327 * e;
    stepLength = std::max(stepLength_, kMinimumStep);
    displacement = 0.2 * d;
}

int BoltGenerator::blurMarginFor(double radius) {
    return resamplingGaussianMargin(static_cast<float>(radius));
}

void BoltGenerator::generateBolt(const BoltPoint& start, const BoltPoint& end, bool taperEnd, int seed) {
    BoltPath path;
    path.push_back({start.x, start.y, start.radius, true});
    BranchSchedule schedule(branching, seed);
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double total = std::sqrt(dx * dx + dy * dy);
    double dirX = 1.0, dirY = 0.0;
    if (total >= 1e-10) {
        dirX = dx / total;
        dirY = dy / total;
    }
    // The third member p of a SegmentEnd is the share of the bolt still ahead, 1 at the start and
    // 0 at the end. Points are appended after the start point already in path, while branches go
    // straight into paths and so come before the main bolt there.
    displaceBoltSegment({start.x, start.y, 1.0}, {end.x, end.y, 0.0}, start.radius, end.radius, seed, total,
                        dirX, dirY, schedule, path);
    // Has to follow the displacement, when the last point is the bolt's end; a tapering end gets
    // no flash.
    path.back().hasFlash = !taperEnd;
    paths.push_back(std::move(path));
}

// Splits the segment at a midpoint pushed sideways until the pieces are no longer than stepLength.
// The first half is finished before the second, so points arrive in order from start to end with p
// falling, as the shared schedule needs. Only each piece's end is appended, which keeps joints
// from appearing twice.
void BoltGenerator::displaceBoltSegment(const SegmentEnd& a, const SegmentEnd& b, double rA, double rB,
                                        int seed, double total, double dirX, double dirY,
                                        BranchSchedule& schedule, BoltPath& path) {
    RandomGenerator g(seed);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double h = std::sqrt(dx * dx + dy * dy);
    if (h > stepLength) {
        // The offset is a share of the current length, so the bends shrink with the pieces. Even
        // at displacement 0.2 (jaggedness 100) a half is at most √(0.25 + 0.04) ≈ 0.54 of h, so
        // the recursion ends.
        const double r = g.uniformBetween(-displacement, displacement);
        double sx = 1.0, sy = 0.0;
        if (h >= 1e-10) {
            sx = dy / h;
            sy = -dx / h;
        }
        const SegmentEnd m{a.x + dx / 2 + sx * r * h, a.y + dy / 2 + sy * r * h, (a.p + b.p) / 2};
        // The halves' seeds come from this call's own generator, which the recursion does not
        // touch; drawing in another order would give a different bolt for the same seed.
        const int first = g.next();
        displaceBoltSegment(a, m, rA, rB, first, total, dirX, dirY, schedule, path);
        const int second = g.next();
        displaceBoltSegment(m, b, rA, rB, second, total, dirX, dirY, schedule, path);
        return;
    }
    // The radius follows the square root of the share left, so much of the thinning comes late: on
    // the way from 8 to 0, p = 0.25 still has radius 4.
    const BoltPoint p{b.x, b.y, rB + (rA - rB) * std::sqrt(b.p), false};
    path.push_back(p);
    // True once the travelled share 1 − p exceeds the threshold. The branch draws from its own
    // generator, seeded by the position, so it does not shift the random sequence of the main
    // line.
    if (b.p < 1.0 - schedule.threshold) {
        schedule.threshold += schedule.rng.uniformTo(schedule.spread);
        RandomGenerator k(offsetSeed(seed, static_cast<std::int64_t>(std::ceil(b.p * 10000))));
        double angle = k.uniformBetween(minBranchAngle, maxBranchAngle);
        if (k.chance(0.5))
            angle = -angle;
        double bx, by;
        turn(dirX, dirY, angle, bx, by);
        // One factor shortens and thins the branch alike. With p = 0.25, a total of 400 and q =
        // 0.5 it is 0.5 × 400 × 0.5 = 100 long; at the bolt's very end p is 0 and the branch is a
        // single point.
        const double q = k.uniformBetween(0.4, 0.8);
        subdivideBolt({p.x, p.y, p.radius * q, false}, bx, by, std::sqrt(b.p) * total * q,
                      offsetSeed(seed, static_cast<std::int64_t>(std::ceil(b.p * 20000))), 1);
    }
}

// Walks a branch in steps of stepLength until its length is used up or it leaves bounds. Its
// heading wanders but is pulled back towards d0 at every step. Child branches are stored before
// their parent, and depth ends the nesting: a path at depth 4 starts no more.
void BoltGenerator::subdivideBolt(const BoltPoint& start, double d0x, double d0y, double length, int seed,
                                  int depth) {
    BranchSchedule schedule(branching, seed);
    RandomGenerator t(seed);
    BoltPath path;
    path.push_back(start);
    // u is the length still left once p is reached; below 0 the walk is over, so a length shorter
    // than one step leaves the start point alone.
    double u = length - stepLength;
    int i = 1;
    double dx = d0x, dy = d0y;
    // Tapers to 0 at the tip: with a quarter of the length left, the radius is half the starting
    // one. The max covers u below 0, after the last step.
    auto radiusAt = [&](double left) {
        return length > 0 ? std::sqrt(std::max(left, 0.0) / length) * start.radius : 0.0;
    };
    BoltPoint p{start.x + dx * stepLength, start.y + dy * stepLength, radiusAt(u), false};
    while (u >= 0.0) {
        if (p.x < bounds.left || p.x >= bounds.right || p.y < bounds.top || p.y >= bounds.bottom)
            break;
        path.push_back(p);
        if (depth < 4 && u / length < 1.0 - schedule.threshold) {
            schedule.threshold += schedule.rng.uniformTo(schedule.spread);
            RandomGenerator c(offsetSeed(seed, std::int64_t(i) + 23));
            double angle = c.uniformBetween(minBranchAngle, maxBranchAngle);
            if (c.chance(0.5))
                angle = -angle;
            // Children turn away from the branch's initial direction, not from the momentary
            // heading, so a single kink does not decide where they go.
            const double l0 = std::sqrt(d0x * d0x + d0y * d0y);
            double nx = 1.0, ny = 0.0;
            if (l0 >= 1e-10) {
                nx = d0x / l0;
                ny = d0y / l0;
            }
            double bx, by;
            turn(nx, ny, angle, bx, by);
            const double q = c.uniformBetween(0.4, 0.8);
            subdivideBolt({p.x, p.y, p.radius * q, false}, bx, by, q * u, offsetSeed(seed, i), depth + 1);
        }
        // The new heading blends the old one, turned by up to maxTurn, with d0. Their weights are
        // stepLength and walkBias, so short steps hold closer to the overall direction; the sum is
        // normalised to keep each step stepLength long.
        const double a = t.uniformBetween(-maxTurn, maxTurn);
        double tx, ty;
        turn(dx, dy, a, tx, ty);
        const double vx = walkBias * d0x + stepLength * tx, vy = walkBias * d0y + stepLength * ty;
        const double vl = std::sqrt(vx * vx + vy * vy);
        if (vl < 1e-10) {
            dx = 1.0;
            dy = 0.0;
        } else {
            dx = vx / vl;
            dy = vy / vl;
        }
        p.x += dx * stepLength;
        p.y += dy * stepLength;
        u -= stepLength;
        ++i;
        p.radius = radiusAt(u);
    }
    paths.push_back(std::move(path));
}

void drawBoltDisc(SingleChannelImage<double>& image, double cx, double cy, double radius, double value) {
    LustraneRasterize::drawSoftDisc(image, {cx, cy}, radius, value);
}

void drawBoltSegment(SingleChannelImage<double>& image, double x0, double y0, double r0, double x1, double y1,
                     double r1, double value) {
    LustraneRasterize::drawSoftSegment(image, {x0, y0}, r0, {x1, y1}, r1, value);
}

namespace {

void drawStamp(SingleChannelImage<double>& core, const CoreStamp& s, double value) {
    if (s.disc)
        drawBoltDisc(core, s.x0, s.y0, s.r0, value);
    else
        drawBoltSegment(core, s.x0, s.y0, s.r0, s.x1, s.y1, s.r1, value);
}

} // namespace

void BoltGenerator::drawCore(SingleChannelImage<double>& core, double scale, double fullScale) const {
    const Rect b = core.bounds();
    for (const CoreStamp& s : coreStamps(paths, scale))
        if (reaches(s, b))
            drawStamp(core, s, fullScale);
}

// Draws and blurs the glow of the whole limit once, so that several renders can share it. Returns
// null when the sigma is below 0.01 or NaN, the limit is empty, or the blur would not reduce both
// directions by at least 2; renderTyped then makes its own glow. renderTyped compares only the
// limit, so the caller must pass the same scale, glow and shape settings to both.
template <class T>
std::shared_ptr<const BoltGlow>
BoltGenerator::prepareGlow(const Rect& limit, double scale, double glowOpacity, double glowWidth,
                           double thickness, bool aroundShape, const SingleChannelImage<T>& shapeMask,
                           const AbortTester& abortTester, ProgressUpdateSink* progress, double from,
                           double to) const {
    constexpr std::int32_t FS = SampleTraits<T>::full;
    const float sigmaF = static_cast<float>(glowWidth / scale);
    abortTester.checkAbort();
    if (!(sigmaF >= 0.01f) || limit.isEmpty())
        return nullptr;
    auto glow = std::make_shared<BoltGlow>();
    glow->blur.setUp(sigmaF, sigmaF, limit, 0);
    if (glow->blur.horizontal.factor < 2 || glow->blur.vertical.factor < 2)
        return nullptr;
    const GlowLevels levels(glowOpacity, glowWidth, thickness);
    const std::vector<CoreStamp> stamps = coreStamps(paths, scale);
    const std::shared_ptr<SingleChannelImage<float>> rows = glow->blur.bandRows();
    ParallelProgress parallel(progress);
    const ProgressSpan span{&parallel, from, to};
    const ProgressSpan drawing = span.sub(0.0, 0.9);
    std::atomic<int> done{0};
    // A few rows at a time, each part in one buffer: the whole source at full resolution would be
    // most of the render's memory and fresh pages to fault in.
    constexpr int kBand = 16;
    const int width = limit.width();
    // These rects hold row numbers in left and right, so part.left to part.right below is a run of
    // rows, not columns.
    const RectList parts = splitIndexRange(limit.top, limit.bottom, 4 * ParallelParts::defaultPartCount());
    ParallelParts::forEachRect(parts, [&](const Rect& part) {
        std::vector<const CoreStamp*> near;
        for (const CoreStamp& s : stamps)
            if (reachesRows(s, part.left, part.right))
                near.push_back(&s);
        std::vector<double> samples(static_cast<std::size_t>(width) * kBand);
        for (int y0 = part.left; y0 < part.right; y0 += kBand) {
            abortTester.checkAbort();
            const Rect r(limit.left, y0, limit.right, std::min(part.right, y0 + kBand));
            SingleChannelImage<double> band = bandView(samples, r);
            band.fillRect(0.0, r);
            for (const CoreStamp* s : near)
                if (reachesRows(*s, r.top, r.bottom))
                    drawStamp(band, *s, FS);
            // The core is turned into the glow source in place, as nothing needs it afterwards;
            // samples is cleared and reused for the next band.
            for (int y = r.top; y < r.bottom; ++y)
                glowSourceRow(band.rowPtr(y), band.rowPtr(y), r.left, r.right, y, levels, aroundShape,
                              shapeMask);
            glow->blur.decimateBand(band, *rows);
            // fetch_add returns the count before this band, so its height is added again: with 48
            // of 160 rows done, a band of 16 reports 0.4.
            drawing.report(double(done.fetch_add(r.height()) + r.height()) / limit.height());
        }
    });
    glow->small = glow->blur.blurBandRows(rows, abortTester, span.sub(0.9, 1.0), 0);
    return glow;
}

template std::shared_ptr<const BoltGlow> BoltGenerator::prepareGlow(const Rect&, double, double, double,
                                                                    double, bool,
                                                                    const SingleChannelImage<uchar>&,
                                                                    const AbortTester&, ProgressUpdateSink*,
                                                                    double, double) const;
template std::shared_ptr<const BoltGlow> BoltGenerator::prepareGlow(const Rect&, double, double, double,
                                                                    double, bool,
                                                                    const SingleChannelImage<ushort>&,
                                                                    const AbortTester&, ProgressUpdateSink*,
                                                                    double, double) const;

namespace {

// The inner and outer colours, always with alpha, samples in the image's colour order.
template <class T> struct BoltInk {
    Pixel<T> inner, outer;
    int nc, ic, dc;
    static PixelFormat withAlpha(PixelFormat f) {
        if (!f.hasAlpha) {
            f.hasAlpha = true;
            f.alphaLast = 1;
            f = f.normalized();
        }
        return f;
    }
    BoltInk(const PixelFormat& format, const VTColor& innerColor, const VTColor& outerColor)
        : inner(withAlpha(format)), outer(withAlpha(format)) {
        if constexpr (sizeof(T) == 1) {
            innerColor.fillPixel8(inner);
            outerColor.fillPixel8(outer);
        } else {
            innerColor.fillPixel16(inner);
            outerColor.fillPixel16(outer);
        }
        *inner.alphaSample() = static_cast<T>(SampleTraits<T>::full);
        *outer.alphaSample() = 0;
        // ic is where colour starts in the ink pixels and dc where it starts in the image's; the
        // layouts can differ because the image may have no alpha.
        nc = format.colourChannels;
        ic = withAlpha(format).colourStart();
        dc = format.colourStart();
    }
};

struct FlashShape {
    double rx, ry, peak;
};

void drawFlashes(const std::list<BoltPath>& paths, SingleChannelImage<double>& glow, double scale,
                 const FlashShape& f) {
    for (const BoltPath& path : paths) {
        if (path.empty())
            continue;
        if (path.front().hasFlash)
            drawEllipticalFlash(glow, path.front().x / scale, path.front().y / scale, f.rx, f.ry, f.peak);
        if (path.back().hasFlash)
            drawEllipticalFlash(glow, path.back().x / scale, path.back().y / scale, f.rx, f.ry, f.peak);
    }
}

// Row y of image over [left, right) from core and glow; levels holds right − left samples.
template <class T>
void compositeRow(Image<T>& image, int y, int left, int right, const SingleChannelImage<double>& core,
                  const SingleChannelImage<double>& glow, const BoltInk<T>& ink, bool aroundShape,
                  const SingleChannelImage<T>& shapeMask, std::int32_t* levels) {
    constexpr std::int32_t FS = SampleTraits<T>::full;
    const int n = right - left;
    // The levels first, a loop over independent pixels the compiler runs in vector lanes.
    const double* c = core.rowPtr(y) + (left - core.bounds().left);
    const double* g = glow.rowPtr(y) + (left - glow.bounds().left);
    // The glow closes the gap between core and full: with FS 255, a core of 100 and a glow of 51
    // give t = 0.2 and 100 + 155 × 0.2 = 131. The 0.5 rounds, since the cast truncates.
    for (int i = 0; i < n; ++i) {
        const double t = std::clamp(g[i] / FS, 0.0, 1.0);
        levels[i] = static_cast<std::int32_t>(std::clamp(c[i] + (FS - c[i]) * t + 0.5, 0.0, double(FS)));
    }
    const Rect& mb = shapeMask.bounds();
    const bool maskRow = aroundShape && y >= mb.top && y < mb.bottom;
    const T* m = maskRow ? shapeMask.rowPtr(y) : nullptr;
    std::int32_t o[Pixel<T>::kMaxSamples], d[Pixel<T>::kMaxSamples];
    for (int i = 0; i < ink.nc; ++i) {
        o[i] = ink.outer.samples[ink.ic + i];
        d[i] = std::int32_t(ink.inner.samples[ink.ic + i]) - o[i];
    }
    // Everything the loop reads in locals: the stores through T* may alias any byte at 8 bits.
    const PixelFormat format = image.format;
    const int stride = image.pixelStride, nc = ink.nc, dc = ink.dc;
    // With no mask row the range is empty, so m, then null, is never read and the shape counts as
    // outsideValue.
    const int maskLeft = mb.left, maskRight = maskRow ? mb.right : mb.left;
    const std::int32_t outside = std::int32_t(shapeMask.outsideValue);
    T* pixel = image.pixelPtr(left, y);
    for (int x = left; x < right; ++x, pixel += stride) {
        const std::int32_t level = levels[x - left];
        // Alpha 0 leaves the pixel as it is: no level, or the shape covering it.
        if (level == 0)
            continue;
        std::int32_t a = level; // outer alpha 0, inner FS
        if (aroundShape) {
            const std::int32_t covered =
                x >= maskLeft && x < maskRight ? std::int32_t(m[x - maskLeft]) : outside;
            if (covered == FS)
                continue;
            // The shape takes away its share of the alpha: level 200 under a cover of 51 of 255
            // leaves 200 × 204 / 255 = 160. The colour below still uses the full level.
            a = a * (FS - covered) / FS;
        }
        T top[Pixel<T>::kMaxSamples] = {};
        for (int i = 0; i < nc; ++i)
            top[dc + i] = static_cast<T>(o[i] + level * d[i] / FS);
        compositePixelOver(top, a, pixel, format);
    }
}

// The render over drawn with the glow prepared: a band of rows at a time, its core drawn and its
// glow interpolated into buffers that stay in cache.
template <class T>
void renderBands(const std::list<BoltPath>& paths, Image<T>& image, const Rect& drawn, double scale,
                 const BoltGlow& glow, const FlashShape& flash, const BoltInk<T>& ink, bool aroundShape,
                 const SingleChannelImage<T>& shapeMask, const AbortTester& abortTester,
                 ProgressUpdateSink* progress, double from, double to) {
    constexpr std::int32_t FS = SampleTraits<T>::full;
    std::vector<CoreStamp> near;
    for (const CoreStamp& s : coreStamps(paths, scale))
        if (reaches(s, drawn))
            near.push_back(s);
    constexpr int kBand = 32;
    std::vector<double> coreSamples(static_cast<std::size_t>(drawn.width()) * kBand);
    std::vector<double> glowSamples(coreSamples.size());
    std::vector<std::int32_t> levels(static_cast<std::size_t>(drawn.width()));
    for (int y0 = drawn.top; y0 < drawn.bottom; y0 += kBand) {
        abortTester.checkAbort();
        const Rect r(drawn.left, y0, drawn.right, std::min(drawn.bottom, y0 + kBand));
        SingleChannelImage<double> core = bandView(coreSamples, r), glowRows = bandView(glowSamples, r);
        core.fillRect(0.0, r);
        for (const CoreStamp& s : near)
            if (reaches(s, r))
                drawStamp(core, s, FS);
        // Unlike core, glowRows is not cleared and relies on upsample to set its samples before
        // the flashes raise them. A flash is clipped to the band but measured from its own centre,
        // so its slices join without seams.
        glow.blur.upsample(*glow.small, glowRows, abortTester, ProgressSpan{}, 1);
        drawFlashes(paths, glowRows, scale, flash);
        for (int y = r.top; y < r.bottom; ++y)
            compositeRow(image, y, r.left, r.right, core, glowRows, ink, aroundShape, shapeMask,
                         levels.data());
        if (progress)
            progress->update(from + (to - from) * double(r.bottom - drawn.top) / drawn.height());
    }
}

} // namespace

// Has two routes: with a glow prepared for this limit it renders in bands, otherwise it builds
// core and glow for the image plus the blur margin, blurs and composites. Pixels are blended onto
// image in place, so each call draws the bolts once more.
template <class T>
void BoltGenerator::renderTyped(Image<T>& image, const Rect& limit, double scale, double glowOpacity,
                                double glowWidth, double flashSize, double flashPerspective, double thickness,
                                const VTColor& innerColor, const VTColor& outerColor, bool aroundShape,
                                const SingleChannelImage<T>& shapeMask, const AbortTester& abortTester,
                                ProgressUpdateSink* progress, double from, double to,
                                const BoltGlow* sharedGlow) const {
    constexpr std::int32_t FS = SampleTraits<T>::full;
    const double sigma = glowWidth / scale;
    const float sigmaF = static_cast<float>(sigma);
    // Perspective flattens the flash, to a quarter of its width at 1. The peak stops growing at
    // flashSize 0.4: with sigma 10, perspective 1, opacity 1 and FS 255 that gives radii 20 and 5
    // and a peak of 240.
    const double rx = sigma * flashSize * 5.0;
    const FlashShape flash{rx, (1.0 - 0.75 * flashPerspective) * rx,
                           glowOpacity * (std::min(1.0, 2.5 * flashSize) * 235.0 + 5.0) * FS / 255.0};
    const BoltInk<T> ink(image.format, innerColor, outerColor);
    // A prepared glow made for another limit would be someone else's.
    if (sharedGlow && sharedGlow->small && sharedGlow->blur.rect == limit) {
        const Rect drawn = image.bounds().intersected(limit);
        abortTester.checkAbort();
        if (!drawn.isEmpty())
            renderBands(paths, image, drawn, scale, *sharedGlow, flash, ink, aroundShape, shapeMask,
                        abortTester, progress, from, to);
        return;
    }
    // Widened by the blur's reach, so that bolts just outside the image still glow into it, but
    // never past limit.
    const Rect area = image.bounds().inflated(resamplingGaussianMargin(sigmaF)).intersected(limit);
    abortTester.checkAbort();
    if (area.isEmpty())
        return;
    auto report = [&](double v) {
        if (progress)
            progress->update(v);
    };
    SingleChannelImage<double> core(area);
    core.fill(0.0);
    abortTester.checkAbort();
    drawCore(core, scale, FS);

    SingleChannelImage<double> glow(area);
    const GlowLevels levels(glowOpacity, glowWidth, thickness);
    const double span = to - from;
    // The core stays in a buffer of its own because compositeRow needs it unblurred.
    for (int y = area.top; y < area.bottom; ++y) {
        abortTester.checkAbort();
        glowSourceRow(core.rowPtr(y), glow.rowPtr(y), area.left, area.right, y, levels, aroundShape,
                      shapeMask);
        report(from + 0.33 * span * double(y + 1 - area.top) / area.height());
    }
    if (sigmaF >= 0.01f) {
        ResamplingGaussian blur;
        blur.setUp(sigmaF, sigmaF, glow.bounds(), 0);
        resamplingGaussianBlurDouble(blur, glow, abortTester, progress, from + 0.33 * span,
                                     from + 0.66 * span, 1);
    }
    // Comes after the blur, which would otherwise soften and spread the flashes.
    drawFlashes(paths, glow, scale, flash);

    const Rect drawn = image.bounds().intersected(area);
    std::vector<std::int32_t> rowLevels(static_cast<std::size_t>(std::max(drawn.width(), 0)));
    for (int y = drawn.top; y < drawn.bottom; ++y) {
        abortTester.checkAbort();
        compositeRow(image, y, drawn.left, drawn.right, core, glow, ink, aroundShape, shapeMask,
                     rowLevels.data());
        report(from + 0.66 * span + 0.34 * span * double(y + 1 - drawn.top) / drawn.height());
    }
}

void BoltGenerator::render8(Image<uchar>& image, const Rect& limit, double scale, double glowOpacity,
                            double glowWidth, double flashSize, double flashPerspective, double thickness,
                            const VTColor& innerColor, const VTColor& outerColor, bool aroundShape,
                            const SingleChannelImage<uchar>& shapeMask, const AbortTester& abortTester,
                            ProgressUpdateSink* progress, double from, double to,
                            const BoltGlow* glow) const {
    renderTyped(image, limit, scale, glowOpacity, glowWidth, flashSize, flashPerspective, thickness,
                innerColor, outerColor, aroundShape, shapeMask, abortTester, progress, from, to, glow);
}

void BoltGenerator::render16(Image<ushort>& image, const Rect& limit, double scale, double glowOpacity,
                             double glowWidth, double flashSize, double flashPerspective, double thickness,
                             const VTColor& innerColor, const VTColor& outerColor, bool aroundShape,
                             const SingleChannelImage<ushort>& shapeMask, const AbortTester& abortTester,
                             ProgressUpdateSink* progress, double from, double to,
                             const BoltGlow* glow) const {
    renderTyped(image, limit, scale, glowOpacity, glowWidth, flashSize, flashPerspective, thickness,
                innerColor, outerColor, aroundShape, shapeMask, abortTester, progress, from, to, glow);
}

// Draws the paths at value 1 with radii simply divided by scale, not through coreRadius. It
// reports by result code: an abort is tested before each path and leaves the paths drawn so far on
// canvas, running out of memory is caught, and progress moves only at the end.
VTResult BoltGenerator::drawVeins(SingleChannelImage<float>& canvas, double scale, bool wrap,
                                  const Rect& tile, const AbortTester& abortTester,
                                  ProgressUpdateSink* progress, double to) const {
    try {
        if (abortTester.isAborted())
            return kResultAborted;
        for (const BoltPath& path : paths) {
            if (abortTester.isAborted())
                return kResultAborted;
            if (path.empty())
                continue;
            using LustraneRasterize::Point;
            LustraneRasterize::drawVeinDisc(canvas, Point(path[0].x / scale, path[0].y / scale),
                                            path[0].radius / scale, 1.0f, wrap, tile);
            for (std::size_t i = 1; i < path.size(); ++i) {
                const BoltPoint& a = path[i - 1];
                const BoltPoint& b = path[i];
                LustraneRasterize::drawVeinSegment(canvas, Point(a.x / scale, a.y / scale), a.radius / scale,
                                                   Point(b.x / scale, b.y / scale), b.radius / scale, 1.0f,
                                                   wrap, tile);
                LustraneRasterize::drawVeinDisc(canvas, Point(b.x / scale, b.y / scale), b.radius / scale,
                                                1.0f, wrap, tile);
            }
        }
        if (progress)
            progress->update(to);
        return kResultDone;
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    }
}

} // namespace lustrane
