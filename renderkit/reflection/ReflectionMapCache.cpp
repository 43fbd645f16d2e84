/*
 * Prepares a reflection map for shading: loads it, wraps it onto a half-sphere, blurs the result
 * and adds a series of halvings. setupReflectionMap runs these steps in that order and fills the
 * cache, whose value, format and extension flag are the key that decides whether a rebuild is
 * needed. The wrap works on strips in parallel and computes a row's angles once for the row and
 * its mirror below the centre. levelCount is 0 during a rebuild and set only after the last
 * halving, so a step that throws leaves a cache that the next call rebuilds.
 */
#include "renderkit/reflection/ReflectionMapCache.h"

#include "filter/values/ScaledValue.h"
#include "image/ParallelParts.h"
#include "image/VTResult.h"
#include "image/blur/RecursiveGaussianBlur.h"
#include "image/math/StableMath.h"
#include "renderkit/progress/RowProgress.h"
#include "renderkit/reflection/MapSampling.h"
#include "renderkit/reflection/ReflectionMapLoader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lustrane {

float reflectionBlurPercent(double blur) {
    const float b = static_cast<float>(blur);
    // The curve is fixed at both ends: blur 0 gives 0.2602 / 1.2143 - 0.2143 = 0 and blur 100
    // gives 1. Between them it rises slowly at first: 50 gives 0.2602 / 0.7143 - 0.2143 = 0.15, so
    // 15 percent.
    float p = 0.260204017f / (1.0f - b * 0.01f + 0.214285672f) - 0.214285672f;
    p = std::min(std::max(p, 0.0f), 1.0f);
    return p * 100.0f;
}

int reflectionLevelCount(std::int32_t minSide) {
    if (minSide < 1)
        return 1;
    // A side of 300 gives 5.704 / 0.6931 = 8.23, so 8 - 1 = 7.
    const int n = static_cast<int>(std::floor(stableLog(double(minSide)) / 0.6931472)) - 1;
    return std::max(1, n);
}

namespace {

// The sphere's angles for a row of the map: around the centre (before the lower half turns it)
// and up from the rim. A row and its mirror about the centre share them.
struct SphereRow {
    std::vector<float> around, up;
};

void sphereAngles(const Rect& b, float cx, float dy, float r2, SphereRow& row) {
    row.around.resize(std::size_t(b.width()));
    row.up.resize(std::size_t(b.width()));
    for (std::int32_t x = b.left; x < b.right; ++x) {
        const float dx = float(x) - cx;
        const float d2 = dx * dx + dy * dy;
        const float d = std::sqrt(d2);
        // Height of the sphere above the map plane; beyond the circle it is held at 0, which gives
        // elevation 0 and so a sample on the rim.
        const float z = r2 - d2 < 0.0f ? 0.0f : std::sqrt(r2 - d2);
        float a = 0.0f;
        float e = 0.0f;
        if (d != 0.0f) {
            a = stableAcos(dx / d);
            e = stableAtan(z / d);
        }
        row.around[std::size_t(x - b.left)] = a;
        row.up[std::size_t(x - b.left)] = e;
    }
}

// Row y of the sphere from the map.
void wrapRow(const Image<uchar>& map, Image<uchar>& out, std::int32_t y, const SphereRow& angles, float cx,
             float cy, float r) {
    const Rect b = map.bounds();
    const int n = map.format.totalChannels;
    const bool lower = float(y) > cy;
    float samples[Pixel<uchar>::kMaxSamples];
    uchar* row = out.rowPtr(y);
    for (std::int32_t x = b.left; x < b.right; ++x, row += n) {
        float a = angles.around[std::size_t(x - b.left)];
        float e = angles.up[std::size_t(x - b.left)];
        // acos covers only 0 to pi, so rows below the centre take the angle the other way round;
        // the sine turns negative and v lands below cy.
        if (lower)
            a = 6.2831855f - a;
        a = std::min(std::max(a, 0.0f), 6.2831855f);
        e = std::min(std::max(e, 0.0f), 1.5707964f);
        // With r = 50, a pixel 25 from the centre has z = 43.3 and elevation pi/3, so it reads the
        // map at (1 - 2/3) * 50 = 16.7 from the centre: the middle of the map appears enlarged.
        const double rho = (1.0 - double(e) / 1.570796327) * double(r);
        // Both from one reduction, rounded to float as the float forms round them.
        double sine, cosine;
        stableSinCos(double(a), sine, cosine);
        const float u = static_cast<float>(double(cx) + rho * double(float(cosine)));
        const float v = static_cast<float>(double(cy) - rho * double(float(sine)));
        sampleBilinearSamples<float>(map, u, v, samples);
        for (int c = 0; c < n; ++c)
            row[c] = static_cast<uchar>(samples[c]);
    }
}

} // namespace

std::shared_ptr<Image<uchar>> wrapMapOntoSphere(const Image<uchar>& map, ProgressUpdateSink* sink,
                                                const AbortTester& abortTester) {
    const Rect b = map.bounds();
    auto out = std::make_shared<Image<uchar>>(map.format, b);
    const float w = float(b.width());
    const float h = float(b.height());
    const float cx = (w - 1.0f) * 0.5f + float(b.left);
    const float cy = (h - 1.0f) * 0.5f + float(b.top);
    const float r = std::min(w, h) * 0.5f;
    const float r2 = r * r;
    RowProgress progress(sink, 0.0, 1.0, b.height());
    // The upper half with the middle row; each row draws its mirror below the centre too, whose
    // distance from the centre is the same to the bit.
    const Rect upper(b.left, b.top, b.right, b.top + (b.height() + 1) / 2);
    ParallelParts::forEachRect(upper.splitIntoStrips(ParallelParts::defaultPartCount()),
                               [&](const Rect& strip) {
                                   SphereRow angles;
                                   for (std::int32_t y = strip.top; y < strip.bottom; ++y) {
                                       abortTester.checkAbort();
                                       sphereAngles(b, cx, float(y) - cy, r2, angles);
                                       wrapRow(map, *out, y, angles, cx, cy, r);
                                       progress.rowDone();
                                       // With rows 0 to 4 the strips cover 0 to 2: row 0 also
                                       // draws 4, row 1 draws 3, and row 2 is its own mirror. No
                                       // row is written by two strips, and rowDone is called once
                                       // per row of the map.
                                       const std::int32_t mirror = b.top + b.bottom - 1 - y;
                                       if (mirror != y) {
                                           wrapRow(map, *out, mirror, angles, cx, cy, r);
                                           progress.rowDone();
                                       }
                                   }
                               });
    return out;
}

std::shared_ptr<Image<uchar>> halveReflectionLevel(const Image<uchar>& level) {
    Rect r = level.bounds();
    r.divideInward(2);
    // Sizes are kept even: a width of 100 becomes 50, and 50 becomes 25 and then 24.
    if (r.width() % 2 != 0)
        r.right -= 1;
    if (r.height() % 2 != 0)
        r.bottom -= 1;
    if (r.isEmpty())
        r = Rect(r.left, r.top, r.left, r.top);
    auto out = std::make_shared<Image<uchar>>(level.format, r);
    out->fillRect(0, r);
    const int n = level.format.totalChannels;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        uchar* o = out->rowPtr(y);
        const uchar* a = level.pixelPtr(2 * r.left, 2 * y);
        const uchar* b = level.pixelPtr(2 * r.left, 2 * y + 1);
        // a walks the upper source row and b the lower one, two pixels for each output pixel.
        // Samples 10, 11, 12 and 14 sum to 47, and 47 >> 2 is 11.
        for (std::int32_t x = r.left; x < r.right; ++x, o += n, a += 2 * n, b += 2 * n)
            for (int c = 0; c < n; ++c)
                o[c] = static_cast<uchar>((a[c] + a[n + c] + b[n + c] + b[c]) >> 2);
    }
    return out;
}

void setupReflectionMap(ReflectionMapCache& cache, const ReflectionMapValue& value, const PixelFormat& target,
                        bool extend, const AbortTester& abortTester, ProgressUpdateSink* sink) {
    if (cache.levelCount >= 1 && cache.value.sameMap(value) && cache.extended == extend &&
        PixelFormat::isCompatible(cache.format, target))
        return;

    // Until the rebuild below has finished the cache must not pass for valid.
    cache.levelCount = 0;
    if (value.mode == ReflectionMapValue::kModeFromFile) {
        ProgressSubRange loadRange(sink, 0.0, 0.1);
        ProgressSubRange wrapRange(sink, 0.1, 0.6);
        QString error;
        const auto map =
            loadReflectionMapImage(value, target, extend, abortTester, loadRange.sinkOrNull(), &error);
        cache.levels.clear();
        auto level0 = wrapMapOntoSphere(*map, wrapRange.sinkOrNull(), abortTester);

        const Rect b = level0->bounds();
        // left + right and top + bottom give the size of the map as read: the extension
        // grows it by the same amount on both sides.
        const float sigma = percentToPixels(Rect(0, 0, b.left + b.right, b.top + b.bottom), 1.0f,
                                            kReflectionMapBlurSizeFactor, reflectionBlurPercent(value.blur));
        // Blurs level 0 in place before the first halving, so the smaller levels inherit the blur.
        throwOnRenderResult(recursiveGaussianBlurImage8(*level0, sigma, abortTester, true, sink, 0.6, 0.8));

        // A shorter side of 100 gives count = 5: levels then holds six images, level 0 and
        // halvings with shorter sides of 50, 24, 12, 6 and 2.
        const int count = reflectionLevelCount(std::min(b.width(), b.height()));
        cache.levels.push_back(level0);
        for (int k = 0; k < count; ++k) {
            if (sink)
                sink->update(0.8 + 0.2 * k / count);
            cache.levels.push_back(halveReflectionLevel(*cache.levels.back()));
        }
        cache.loadError = error;
        cache.levelCount = count;
    }
    // The key for the early return, stored only when nothing above has thrown. In modes other than
    // kModeFromFile levelCount stays 0, so the next call comes through here again.
    cache.value = value;
    cache.format = target;
    cache.extended = extend;
}

} // namespace lustrane
