#include "renderkit/raster/BoltGenerator.h"

#include "image/RandomGenerator.h"
#include "image/SampleTraits.h"
#include "image/blur/ResamplingGaussian.h"
#include "renderkit/raster/PatternRasterizer.h"
#include "renderkit/raster/PixelOver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace lustrane {

namespace {

void turn(double dx, double dy, double a, double& ox, double& oy) {
    const double c = std::cos(a), s = std::sin(a);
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
            const double w = std::clamp(g < 0.5 ? 1.0 - 2.0 * g * g : 2.0 - 4.0 * g + 2.0 * g * g, 0.0, 1.0);
            *row += (std::max(*row, peak) - *row) * w;
        }
    }
}

} // namespace

struct BoltGenerator::BranchSchedule {
    double base;
    double spread;
    double threshold;
    RandomGenerator rng;

    BranchSchedule(double branching, int seed) : rng(seed) {
        const double b = branching * 0.01;
        base = std::clamp(1.0 - 10.0 * b, 0.0, 1.0);
        spread = 1.2 + (0.3 - 1.2) * b;
        threshold = base + rng.uniformTo(spread);
    }
};

BoltGenerator::BoltGenerator(const Rect& bounds_, double branching_, double branchSpread, double jaggedness,
                             double stepLength_)
    : bounds(bounds_), branching(branching_) {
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
    displaceBoltSegment({start.x, start.y, 1.0}, {end.x, end.y, 0.0}, start.radius, end.radius, seed, total,
                        dirX, dirY, schedule, path);
    path.back().hasFlash = !taperEnd;
    paths.push_back(std::move(path));
}

void BoltGenerator::displaceBoltSegment(const SegmentEnd& a, const SegmentEnd& b, double rA, double rB,
                                        int seed, double total, double dirX, double dirY,
                                        BranchSchedule& schedule, BoltPath& path) {
    RandomGenerator g(seed);
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double h = std::sqrt(dx * dx + dy * dy);
    if (h > stepLength) {
        const double r = g.uniformBetween(-displacement, displacement);
        double sx = 1.0, sy = 0.0;
        if (h >= 1e-10) {
            sx = dy / h;
            sy = -dx / h;
        }
        const SegmentEnd m{a.x + dx / 2 + sx * r * h, a.y + dy / 2 + sy * r * h, (a.p + b.p) / 2};
        const int first = g.next();
        displaceBoltSegment(a, m, rA, rB, first, total, dirX, dirY, schedule, path);
        const int second = g.next();
        displaceBoltSegment(m, b, rA, rB, second, total, dirX, dirY, schedule, path);
        return;
    }
    const BoltPoint p{b.x, b.y, rB + (rA - rB) * std::sqrt(b.p), false};
    path.push_back(p);
    if (b.p < 1.0 - schedule.threshold) {
        schedule.threshold += schedule.rng.uniformTo(schedule.spread);
        RandomGenerator k(offsetSeed(seed, static_cast<std::int64_t>(std::ceil(b.p * 10000))));
        double angle = k.uniformBetween(minBranchAngle, maxBranchAngle);
        if (k.chance(0.5))
            angle = -angle;
        double bx, by;
        turn(dirX, dirY, angle, bx, by);
        const double q = k.uniformBetween(0.4, 0.8);
        subdivideBolt({p.x, p.y, p.radius * q, false}, bx, by, std::sqrt(b.p) * total * q,
                      offsetSeed(seed, static_cast<std::int64_t>(std::ceil(b.p * 20000))), 1);
    }
}

void BoltGenerator::subdivideBolt(const BoltPoint& start, double d0x, double d0y, double length, int seed,
                                  int depth) {
    BranchSchedule schedule(branching, seed);
    RandomGenerator t(seed);
    BoltPath path;
    path.push_back(start);
    double u = length - stepLength;
    int i = 1;
    double dx = d0x, dy = d0y;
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

template <class T>
void BoltGenerator::renderTyped(Image<T>& image, const Rect& limit, double scale, double glowOpacity,
                                double glowWidth, double flashSize, double flashPerspective, double thickness,
                                const VTColor& innerColor, const VTColor& outerColor, bool aroundShape,
                                const SingleChannelImage<T>& shapeMask, const AbortTester& abortTester,
                                ProgressUpdateSink* progress, double from, double to) const {
    constexpr std::int32_t FS = SampleTraits<T>::full;
    const double sigma = glowWidth / scale;
    const float sigmaF = static_cast<float>(sigma);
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
    for (const BoltPath& path : paths) {
        abortTester.checkAbort();
        if (path.empty())
            continue;
        drawBoltDisc(core, path[0].x / scale, path[0].y / scale, path[0].radius / scale, FS);
        for (std::size_t i = 1; i < path.size(); ++i) {
            const BoltPoint& a = path[i - 1];
            const BoltPoint& b = path[i];
            drawBoltSegment(core, a.x / scale, a.y / scale, a.radius / scale, b.x / scale, b.y / scale,
                            b.radius / scale, FS);
            drawBoltDisc(core, b.x / scale, b.y / scale, b.radius / scale, FS);
        }
    }

    SingleChannelImage<double> glow(area);
    const double k =
        thickness > 0.0 ? glowWidth / ((std::min(1.0, 1.0 / scale) * 0.4 + 0.6) * thickness) : 1.0;
    const double gain = (std::max(1.0, k) - 1.0) * 1.5 + 1.0;
    const double weight = 1.5 * glowOpacity;
    const double span = to - from;
    for (int y = area.top; y < area.bottom; ++y) {
        abortTester.checkAbort();
        const double* c = core.rowPtr(y);
        double* g = glow.rowPtr(y);
        if (aroundShape) {
            for (int x = area.left; x < area.right; ++x, ++c, ++g)
                *g = std::max(*c * gain, double(shapeMask.valueAt({x, y}))) * weight;
        } else {
            for (int x = area.left; x < area.right; ++x, ++c, ++g)
                *g = *c * gain * weight;
        }
        report(from + 0.33 * span * double(y + 1 - area.top) / area.height());
    }
    if (sigmaF >= 0.01f) {
        ResamplingGaussian blur;
        blur.setUp(sigmaF, sigmaF, glow.bounds(), 0);
        resamplingGaussianBlurDouble(blur, glow, abortTester, progress, from + 0.33 * span,
                                     from + 0.66 * span, 1);
    }
    const double rx = sigma * flashSize * 5.0;
    const double ry = (1.0 - 0.75 * flashPerspective) * rx;
    const double peak = glowOpacity * (std::min(1.0, 2.5 * flashSize) * 235.0 + 5.0) * FS / 255.0;
    for (const BoltPath& path : paths) {
        if (path.empty())
            continue;
        if (path.front().hasFlash)
            drawEllipticalFlash(glow, path.front().x / scale, path.front().y / scale, rx, ry, peak);
        if (path.back().hasFlash)
            drawEllipticalFlash(glow, path.back().x / scale, path.back().y / scale, rx, ry, peak);
    }

    // Inner and outer colours, always with alpha, samples in the image's colour order.
    PixelFormat withAlpha = image.format;
    if (!withAlpha.hasAlpha) {
        withAlpha.hasAlpha = true;
        withAlpha.alphaLast = 1;
        withAlpha = withAlpha.normalized();
    }
    Pixel<T> inner(withAlpha), outer(withAlpha);
    if constexpr (sizeof(T) == 1) {
        innerColor.fillPixel8(inner);
        outerColor.fillPixel8(outer);
    } else {
        innerColor.fillPixel16(inner);
        outerColor.fillPixel16(outer);
    }
    *inner.alphaSample() = static_cast<T>(FS);
    *outer.alphaSample() = 0;
    const int nc = image.format.colourChannels;
    const int ic = withAlpha.colourStart();
    const int dc = image.format.colourStart();

    const Rect drawn = image.bounds().intersected(area);
    for (int y = drawn.top; y < drawn.bottom; ++y) {
        abortTester.checkAbort();
        for (int x = drawn.left; x < drawn.right; ++x) {
            const double c = core.at(x, y);
            const double t = std::clamp(glow.at(x, y) / FS, 0.0, 1.0);
            const auto level = static_cast<std::int32_t>(std::clamp(c + (FS - c) * t + 0.5, 0.0, double(FS)));
            if (level == 0 && !aroundShape)
                continue; // src alpha 0 leaves the pixel as it is
            T top[Pixel<T>::kMaxSamples] = {};
            for (int i = 0; i < nc; ++i) {
                const std::int32_t o = outer.samples[ic + i];
                top[dc + i] = static_cast<T>(o + level * (std::int32_t(inner.samples[ic + i]) - o) / FS);
            }
            std::int32_t a = level; // outer alpha 0, inner FS
            if (aroundShape)
                a = a * (FS - std::int32_t(shapeMask.valueAt({x, y}))) / FS;
            compositePixelOver(top, a, image.pixelPtr(x, y), image.format);
        }
        report(from + 0.66 * span + 0.34 * span * double(y + 1 - drawn.top) / drawn.height());
    }
}

void BoltGenerator::render8(Image<uchar>& image, const Rect& limit, double scale, double glowOpacity,
                            double glowWidth, double flashSize, double flashPerspective, double thickness,
                            const VTColor& innerColor, const VTColor& outerColor, bool aroundShape,
                            const SingleChannelImage<uchar>& shapeMask, const AbortTester& abortTester,
                            ProgressUpdateSink* progress, double from, double to) const {
    renderTyped(image, limit, scale, glowOpacity, glowWidth, flashSize, flashPerspective, thickness,
                innerColor, outerColor, aroundShape, shapeMask, abortTester, progress, from, to);
}

void BoltGenerator::render16(Image<ushort>& image, const Rect& limit, double scale, double glowOpacity,
                             double glowWidth, double flashSize, double flashPerspective, double thickness,
                             const VTColor& innerColor, const VTColor& outerColor, bool aroundShape,
                             const SingleChannelImage<ushort>& shapeMask, const AbortTester& abortTester,
                             ProgressUpdateSink* progress, double from, double to) const {
    renderTyped(image, limit, scale, glowOpacity, glowWidth, flashSize, flashPerspective, thickness,
                innerColor, outerColor, aroundShape, shapeMask, abortTester, progress, from, to);
}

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
