/*
 * Lays a reflection map over the pixels of a height field. For each pixel a surface normal comes
 * from the height differences, a ray along it is followed to a sphere around the object, and the
 * exit point becomes a position in the map's largest level. The distance between that point and
 * its neighbours' points picks the pyramid level, two adjacent levels are sampled and mixed, and
 * the result is composited into the pixel. Because neighbouring pixels share points, the const
 * shading methods write to a mutable cache of three rows, filled several pixels at a time where
 * SSE2 is available.
 */
#include "renderkit/reflection/ReflectionMapRenderer.h"

#include "image/math/StableMath.h"
#include "renderkit/reflection/MapSampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lustrane {

namespace {

// The centre is the middle of the pixel positions, not of the edges: start 10 and extent 5 cover
// 10..14 and give 12, while start 0 and extent 4 give 1.5.
float centreOf(std::int32_t start, std::int32_t extent) {
    return (float(extent) - 1.0f) * 0.5f + float(start);
}

// The half sizes are rounded up and padded by 2, so a ray from over the object, at a height within
// depth, starts inside the sphere. A 100 × 60 object of depth 10 gives sqrt(52² + 32² + 12²),
// about 62.2.
float sphereRadiusFor(const Rect& object, double depth) {
    const float a = std::ceil(float(object.width()) * 0.5f) + 2.0f;
    const float b = std::ceil(float(object.height()) * 0.5f) + 2.0f;
    const float c = float(depth) + 2.0f;
    return std::sqrt(a * a + b * b + c * c);
}

// 2^k, in the renderer's precision: exactly what pow gives for a whole k, without the call.
template <class T> T powerOfTwo(int k) {
    // Shifting a 64-bit value by a negative count or by 64 and more is undefined, so exponents
    // outside this range go to ldexp.
    if (k >= 0 && k < 63)
        return T(std::uint64_t(1) << k);
    return std::ldexp(T(1), k);
}

// sampleBilinearSamples of a map level: the same sums in the same order, with the channel loop
// and floor fixed for the usual level of three samples and no alpha, whose point is clamped to it.
template <class T> void sampleLevel(const Image<uchar>& image, T u, T v, T* out) {
    const PixelFormat& f = image.format;
    const Rect& b = image.bounds();
    if (f.hasAlpha || f.totalChannels != 3 || b.isEmpty()) {
        sampleBilinearSamples<T>(image, u, v, out);
        return;
    }
    // Stopping 0.01 short of the far edge keeps the whole part on the last pixel: in a level
    // spanning 0..4, u = 9 becomes 3.99, which gives i = 3 and fx = 0.99.
    u = std::min(std::max(u, T(b.left)), T(b.right) - T(0.01));
    v = std::min(std::max(v, T(b.top)), T(b.bottom) - T(0.01));
    // floor of a point clamped to the level, whose whole part fits an int.
    std::int32_t i = static_cast<std::int32_t>(u);
    std::int32_t j = static_cast<std::int32_t>(v);
    // The cast truncates towards zero, which is one too high for negative fractions: -2.5 becomes
    // -2, is corrected to -3, and leaves fx = 0.5.
    i -= T(i) > u ? 1 : 0;
    j -= T(j) > v ? 1 : 0;
    const T fx = u - T(i);
    const T fy = v - T(j);
    // On the last column or row the neighbour is the pixel itself, so nothing past the bounds is
    // read.
    const std::int32_t i1 = i + 1 < b.right ? i + 1 : i;
    const std::int32_t j1 = j + 1 < b.bottom ? j + 1 : j;
    blendNeighbours(image, i, j, i1, j1, fx, fy, out, 3);
}

#if defined(__SSE2__)
// SSE2 lanes, which every x86-64 processor has: four floats or two doubles, each lane's operations
// correctly rounded as the plain ones are.
template <class T> struct Lanes;
template <> struct Lanes<float> {
    using V = __m128;
    static constexpr int n = 4;
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V all(float v) { return _mm_set1_ps(v); }
    static V columns(std::int32_t x) { return _mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x + 2, x + 3)); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V root(V a) { return _mm_sqrt_ps(a); }
    // Flipping the sign bit matches the scalar unary minus even for zero, where 0 - a would give
    // +0 instead of -0.
    static V negated(V a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
    // std::max(a, b): b where a < b, else a (a where either is NaN).
    static V larger(V a, V b) { return _mm_max_ps(b, a); }
};
template <> struct Lanes<double> {
    using V = __m128d;
    static constexpr int n = 2;
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static void store(double* p, V v) { _mm_storeu_pd(p, v); }
    static V all(double v) { return _mm_set1_pd(v); }
    // Only the two low integers are converted; the zeros just fill the register.
    static V columns(std::int32_t x) { return _mm_cvtepi32_pd(_mm_setr_epi32(x, x + 1, 0, 0)); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V div(V a, V b) { return _mm_div_pd(a, b); }
    static V root(V a) { return _mm_sqrt_pd(a); }
    static V negated(V a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
    static V larger(V a, V b) { return _mm_max_pd(b, a); }
};
#endif

} // namespace

// Fixes everything that does not vary by pixel. A larger flatness raises normalZ and so tilts the
// normals less: 0 gives 1, and 4 gives 3. The map and the heights are held by reference.
template <class T>
ReflectionMapRenderer<T>::ReflectionMapRenderer(T strength_, const ReflectionMapCache& map_,
                                                const PixelFormat& format_, const Rect& objectRect,
                                                const Rect& tileRect_, T depth_,
                                                const SingleChannelImage<T>& heights_, T flatness)
    : strength(strength_), format(format_.normalized()), depth(depth_),
      sphereRadius(sphereRadiusFor(objectRect, double(depth_))), heights(heights_), tileRect(tileRect_),
      normalZ(T(std::sqrt(flatness)) + T(1)), map(map_) {
    const Rect level0 = map.levels.empty() ? Rect() : map.levels.front()->bounds();
    mapCentreX = T(level0.width() - 1) * T(0.5) + T(level0.left);
    mapCentreY = T(level0.height() - 1) * T(0.5) + T(level0.top);
    // Half the shorter side, so the sphere's outline lands on a circle that fits within the level
    // in both directions.
    mapRadius = T(std::min(level0.width(), level0.height())) * T(0.5);
    // One pixel more on each side, because the level of a pixel on the tile's edge needs the
    // points of its outer neighbours.
    m_cacheRect = tileRect.inflated(1);
    // A row number above the cache rectangle matches no row that can be asked for, so each slot
    // starts out as stale.
    for (int k = 0; k < 3; ++k)
        m_rowY[k] = m_cacheRect.top - 10;
    m_slotsY = m_cacheRect.top - 10;
    tileCentreX = centreOf(tileRect.left, tileRect.width());
    tileCentreY = centreOf(tileRect.top, tileRect.height());
    offsetX = tileCentreX - centreOf(objectRect.left, objectRect.width());
    offsetY = tileCentreY - centreOf(objectRect.top, objectRect.height());
}

// The normal is (-gx, -gy, normalZ) scaled to unit length, which mapPoint relies on. Level ground
// gives (0, 0, 1); with normalZ = 1, a slope of gx = 1 gives about (-0.707, 0, 0.707).
template <class T> void ReflectionMapRenderer<T>::normalAt(std::int32_t x, std::int32_t y, T n[3]) const {
    T gx, gy;
    const Rect& b = heights.bounds();
    if (b.left < x && x + 1 < b.right && b.top < y && y + 1 < b.bottom) {
        // Every neighbour inside: read without valueAt's tests.
        gx = (heights.at(x + 1, y) - heights.at(x - 1, y)) * T(0.5);
        gy = (heights.at(x, y + 1) - heights.at(x, y - 1)) * T(0.5);
    } else {
        gradientAt(heights, x, y, gx, gy);
    }
    const T length = std::sqrt(gx * gx + gy * gy + normalZ * normalZ);
    n[0] = -gx / length;
    n[1] = -gy / length;
    n[2] = normalZ / length;
}

// Solves |p + n·t| = R for the larger t, where the ray leaves the sphere; n must have unit length
// for this form of the quadratic. The exit point's x and y are then scaled from R to mapRadius.
// From p = (0, 0, 0) with n = (0.6, 0, 0.8), t = R, so the map point lies 0.6 · mapRadius right of
// the map's centre.
template <class T>
typename ReflectionMapRenderer<T>::MapPoint ReflectionMapRenderer<T>::mapPoint(T px, T py, T pz,
                                                                               const T n[3]) const {
    const T R = T(sphereRadius);
    const T s = px * n[0] + py * n[1] + pz * n[2];
    T q = s * s - (px * px + py * py + pz * pz - R * R);
    // A ray that misses the sphere would give a negative value here and a NaN root; clamping takes
    // the nearest approach instead.
    q = std::sqrt(std::max(q, T(0)));
    const T t = std::max(q - s, -(s + q));
    return {(px + n[0] * t) * mapRadius / R + mapCentreX, (py + n[1] * t) * mapRadius / R + mapCentreY};
}

template <class T>
typename ReflectionMapRenderer<T>::MapPoint
ReflectionMapRenderer<T>::mapPointAtPosition(std::int32_t x, std::int32_t y) const {
    T n[3];
    normalAt(x, y, n);
    // The tile's centre cancels out, leaving x relative to the object's centre, so adjoining tiles
    // agree. With an object centre of 50 and a tile centre of 79.5, offsetX is 29.5 and x = 70
    // gives 20.
    const T px = T(x) - T(tileCentreX) + T(offsetX);
    const T py = T(y) - T(tileCentreY) + T(offsetY);
    return mapPoint(px, py, heightAt(x, y), n);
}

template <class T> int ReflectionMapRenderer<T>::rowSlot(std::int32_t y) const {
    // Three consecutive rows take three different slots, and stepping down one row replaces just
    // the oldest. The row must not lie above the cache rectangle, or the remainder would be
    // negative.
    const int slot = static_cast<int>((y - m_cacheRect.top) % 3);
    if (m_rowY[slot] != y || m_rows[slot].empty()) {
        m_rows[slot].resize(static_cast<std::size_t>(m_cacheRect.width()));
        m_known[slot].assign(m_rows[slot].size(), 0);
        m_rowY[slot] = y;
        m_slotsY = m_cacheRect.top - 10; // the slots found for a row may hold others now
    }
    return slot;
}

template <class T>
inline typename ReflectionMapRenderer<T>::MapPoint
ReflectionMapRenderer<T>::pointInSlot(int slot, std::int32_t x, std::int32_t y) const {
    // A map point depends only on its pixel, so caching keeps the values bit for bit.
    const std::size_t i = static_cast<std::size_t>(x - m_cacheRect.left);
    if (!m_known[slot][i])
        fillPoints(slot, x, y);
    return m_rows[slot][i];
}

// The point of column x must be computed on return; further columns are a bonus. Both paths must
// keep the same operations in the same order, or a pixel's value would depend on which path
// happened to fill it.
template <class T> void ReflectionMapRenderer<T>::fillPoints(int slot, std::int32_t x, std::int32_t y) const {
#if defined(__SSE2__)
    using L = Lanes<T>;
    using V = typename L::V;
    const std::size_t i = static_cast<std::size_t>(x - m_cacheRect.left);
    MapPoint* row = m_rows[slot].data() + i;
    unsigned char* known = m_known[slot].data() + i;
    const Rect& b = heights.bounds();
    // mapPointAtPosition's operations in the same order, a lane for each pixel, where the lanes'
    // pixels and their neighbours lie inside the heights.
    if (x + L::n <= m_cacheRect.right && heights.pixelStride == 1 && b.left < x && x + L::n < b.right &&
        b.top < y && y + 1 < b.bottom) {
        // The loads at here - 1 and here + 1 span columns x - 1 to x + n, which is why the test
        // above asks for x + n < b.right and for adjacent samples.
        const T* here = &heights.at(x, y);
        const V gx = L::mul(L::sub(L::load(here + 1), L::load(here - 1)), L::all(T(0.5)));
        const V gy =
            L::mul(L::sub(L::load(&heights.at(x, y + 1)), L::load(&heights.at(x, y - 1))), L::all(T(0.5)));
        const V nz = L::all(normalZ);
        const V length = L::root(L::add(L::add(L::mul(gx, gx), L::mul(gy, gy)), L::mul(nz, nz)));
        const V n0 = L::div(L::negated(gx), length);
        const V n1 = L::div(L::negated(gy), length);
        const V n2 = L::div(nz, length);
        const V px = L::add(L::sub(L::columns(x), L::all(T(tileCentreX))), L::all(T(offsetX)));
        const V py = L::all(T(y) - T(tileCentreY) + T(offsetY));
        const V pz = L::load(here);
        const V R = L::all(T(sphereRadius));
        const V s = L::add(L::add(L::mul(px, n0), L::mul(py, n1)), L::mul(pz, n2));
        V q = L::sub(L::mul(s, s),
                     L::sub(L::add(L::add(L::mul(px, px), L::mul(py, py)), L::mul(pz, pz)), L::mul(R, R)));
        q = L::root(L::larger(q, L::all(T(0))));
        const V t = L::larger(L::sub(q, s), L::negated(L::add(s, q)));
        const V mx =
            L::add(L::div(L::mul(L::add(px, L::mul(n0, t)), L::all(mapRadius)), R), L::all(mapCentreX));
        const V my =
            L::add(L::div(L::mul(L::add(py, L::mul(n1, t)), L::all(mapRadius)), R), L::all(mapCentreY));
        T xs[L::n], ys[L::n];
        L::store(xs, mx);
        L::store(ys, my);
        // Columns already known may be written again, with the same values.
        for (int k = 0; k < L::n; ++k) {
            row[k] = {xs[k], ys[k]};
            known[k] = 1;
        }
        return;
    }
#else
    const std::size_t i = static_cast<std::size_t>(x - m_cacheRect.left);
    MapPoint* row = m_rows[slot].data() + i;
    unsigned char* known = m_known[slot].data() + i;
#endif
    // Near the borders of the heights or the end of the cached row, one point is computed at a
    // time.
    row[0] = mapPointAtPosition(x, y);
    known[0] = 1;
}

template <class T>
typename ReflectionMapRenderer<T>::MapPoint ReflectionMapRenderer<T>::cachedMapPoint(std::int32_t x,
                                                                                     std::int32_t y) const {
    // rowSlot and the row index hold only inside the cache rectangle, so other positions are
    // computed afresh.
    if (!m_cacheRect.contains(IntPoint{x, y}))
        return mapPointAtPosition(x, y);
    return pointInSlot(rowSlot(y), x, y);
}

template <class T>
T ReflectionMapRenderer<T>::levelAndPoint(std::int32_t x, std::int32_t y, MapPoint& own) const {
    const Rect& c = m_cacheRect;
    const bool inside = c.left < x && x + 1 < c.right && c.top < y && y + 1 < c.bottom;
    // The three rows' slots, found once for a row of pixels while no slot takes another row.
    if (inside && m_slotsY != y) {
        m_slots[0] = rowSlot(y - 1);
        m_slots[1] = rowSlot(y);
        m_slots[2] = rowSlot(y + 1);
        // Set last, since each rowSlot call that replaces a row resets m_slotsY.
        m_slotsY = y;
    }
    const auto pointAt = [&](std::int32_t px, std::int32_t py) {
        return inside ? pointInSlot(m_slots[py - y + 1], px, py) : cachedMapPoint(px, py);
    };
    own = pointAt(x, y);
    const MapPoint around[4] = {pointAt(x - 1, y), pointAt(x + 1, y), pointAt(x, y - 1), pointAt(x, y + 1)};
    // sqrt keeps the order of its arguments: the longest step is the root of the largest square.
    T largest = 0;
    for (const MapPoint& p : around) {
        const T dx = p.x - own.x;
        const T dy = p.y - own.y;
        largest = std::max(largest, dx * dx + dy * dy);
    }
    const T dmax = std::sqrt(largest);
    // Steps below one map pixel need no smaller level. The negated test also sends a NaN here, and
    // the second one avoids dividing by zero.
    if (!(dmax >= T(1)) || map.levelCount < 1)
        return T(0);
    // The constant is ln 2. A step of 8 map pixels with 6 levels gives 3 / 6 = 0.5, which
    // shadeWithLevel turns into 0.5 · 5 = 2.5, halfway between levels 2 and 3.
    const T lod = T(stableLog(dmax)) / T(0.6931472) / T(map.levelCount);
    return std::min(std::max(lod, T(0)), T(1));
}

template <class T> T ReflectionMapRenderer<T>::levelOfDetail(std::int32_t x, std::int32_t y) const {
    MapPoint own;
    return levelAndPoint(x, y, own);
}

// Expects level in 0..1 and at least one map level. The two samples are mixed by the fraction of
// L, then laid over the pixel.
template <class T>
void ReflectionMapRenderer<T>::shadeWithLevel(Pixel<T>& pixel, T coverage, const MapPoint& point,
                                              T level) const {
    const T L = level * T(map.levelCount - 1);
    // L lies in [0, levelCount - 1]: its floor and ceiling without the library's calls.
    const int lo = static_cast<int>(L);
    const int hi = lo + (T(lo) < L ? 1 : 0);
    const int last = static_cast<int>(map.levels.size()) - 1;
    const Image<uchar>& levelLo = *map.levels[std::min(lo, last)];
    const Image<uchar>& levelHi = *map.levels[std::min(hi, last)];
    T a[Pixel<uchar>::kMaxSamples];
    T b[Pixel<uchar>::kMaxSamples];
    // Points are in level 0 coordinates and each further level is addressed at half the scale: x =
    // 74 is read at 18.5 in level 2.
    const T sLo = powerOfTwo<T>(lo);
    const T sHi = powerOfTwo<T>(hi);
    sampleLevel<T>(levelLo, point.x / sLo, point.y / sLo, a);
    // On a whole level (the common case on gentle slopes) both samples are the same one.
    const T* upper = a;
    // Clamped indexes can name the same image at two scales, so the scales are compared as well.
    if (&levelHi != &levelLo || sHi != sLo) {
        sampleLevel<T>(levelHi, point.x / sHi, point.y / sHi, b);
        upper = b;
    }
    const PixelFormat& mf = levelLo.format;
    const T frac = L - T(lo);
    const T alpha = strength * coverage;
    T* c = pixel.colorSamples();
    const int n = std::min(pixel.format.colourChannels, mf.colourChannels);
    const int m0 = mf.colourStart();
    if (!pixel.format.hasAlpha) {
        for (int k = 0; k < n; ++k) {
            // Map samples are 0..255 and pixel samples 0..1. When upper is a, the difference is
            // zero and frac has no effect.
            const T source = (a[m0 + k] + (upper[m0 + k] - a[m0 + k]) * frac) / T(255);
            c[k] = c[k] + (source - c[k]) * alpha;
        }
        return;
    }
    T& pa = *pixel.alphaSample();
    // Source-over with straight alpha: w is the share of the old pixel that stays visible. With
    // alpha 0.5 and pa 0.5, w is 0.25 and out 0.75, so a source of 1 over 0.2 gives 0.55 / 0.75,
    // about 0.733.
    const T w = (T(1) - alpha) * pa;
    const T out = alpha + w;
    // A fully transparent result keeps its old colour and avoids a division by zero.
    if (out > T(0))
        for (int k = 0; k < n; ++k) {
            const T source = (a[m0 + k] + (upper[m0 + k] - a[m0 + k]) * frac) / T(255);
            c[k] = (alpha * source + w * c[k]) / out;
        }
    pa = out;
}

template <class T>
void ReflectionMapRenderer<T>::shadeAtPosition(Pixel<T>& pixel, std::int32_t x, std::int32_t y,
                                               T coverage) const {
    MapPoint own;
    const T level = levelAndPoint(x, y, own);
    shadeWithLevel(pixel, coverage, own, level);
}

// The sampled point ignores the pixel's position, but the level still comes from the
// position-based points that levelOfDetail compares.
template <class T>
void ReflectionMapRenderer<T>::shadeFlat(Pixel<T>& pixel, std::int32_t x, std::int32_t y, T coverage) const {
    T n[3];
    normalAt(x, y, n);
    shadeWithLevel(pixel, coverage, mapPoint(T(0), T(0), heightAt(x, y), n), levelOfDetail(x, y));
}

// The member definitions live here, so another T needs its own instantiation to link.
template class ReflectionMapRenderer<float>;
template class ReflectionMapRenderer<double>;

} // namespace lustrane
