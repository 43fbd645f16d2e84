#include "renderkit/reflection/ReflectionMapRenderer.h"

#include "image/math/StableMath.h"
#include "renderkit/reflection/MapSampling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lustrane {

namespace {

float centreOf(std::int32_t start, std::int32_t extent) {
    return (float(extent) - 1.0f) * 0.5f + float(start);
}

float sphereRadiusFor(const Rect& object, double depth) {
    const float a = std::ceil(float(object.width()) * 0.5f) + 2.0f;
    const float b = std::ceil(float(object.height()) * 0.5f) + 2.0f;
    const float c = float(depth) + 2.0f;
    return std::sqrt(a * a + b * b + c * c);
}

// 2^k, in the renderer's precision: exactly what pow gives for a whole k, without the call.
template <class T> T powerOfTwo(int k) {
    if (k >= 0 && k < 63)
        return T(std::uint64_t(1) << k);
    return std::ldexp(T(1), k);
}

} // namespace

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
    mapRadius = T(std::min(level0.width(), level0.height())) * T(0.5);
    m_cacheRect = tileRect.inflated(1);
    for (int k = 0; k < 3; ++k)
        m_rowY[k] = m_cacheRect.top - 10;
    tileCentreX = centreOf(tileRect.left, tileRect.width());
    tileCentreY = centreOf(tileRect.top, tileRect.height());
    offsetX = tileCentreX - centreOf(objectRect.left, objectRect.width());
    offsetY = tileCentreY - centreOf(objectRect.top, objectRect.height());
}

template <class T> void ReflectionMapRenderer<T>::normalAt(std::int32_t x, std::int32_t y, T n[3]) const {
    T gx, gy;
    gradientAt(heights, x, y, gx, gy);
    const T length = std::sqrt(gx * gx + gy * gy + normalZ * normalZ);
    n[0] = -gx / length;
    n[1] = -gy / length;
    n[2] = normalZ / length;
}

template <class T>
typename ReflectionMapRenderer<T>::MapPoint ReflectionMapRenderer<T>::mapPoint(T px, T py, T pz,
                                                                               const T n[3]) const {
    const T R = T(sphereRadius);
    const T s = px * n[0] + py * n[1] + pz * n[2];
    T q = s * s - (px * px + py * py + pz * pz - R * R);
    q = std::sqrt(std::max(q, T(0)));
    const T t = std::max(q - s, -(s + q));
    return {(px + n[0] * t) * mapRadius / R + mapCentreX, (py + n[1] * t) * mapRadius / R + mapCentreY};
}

template <class T>
typename ReflectionMapRenderer<T>::MapPoint
ReflectionMapRenderer<T>::mapPointAtPosition(std::int32_t x, std::int32_t y) const {
    T n[3];
    normalAt(x, y, n);
    const T px = T(x) - T(tileCentreX) + T(offsetX);
    const T py = T(y) - T(tileCentreY) + T(offsetY);
    return mapPoint(px, py, heightAt(x, y), n);
}

template <class T>
typename ReflectionMapRenderer<T>::MapPoint ReflectionMapRenderer<T>::cachedMapPoint(std::int32_t x,
                                                                                     std::int32_t y) const {
    if (!m_cacheRect.contains(IntPoint{x, y}))
        return mapPointAtPosition(x, y);
    // A map point depends only on its pixel, so caching keeps the values bit for bit.
    const int slot = static_cast<int>(((y % 3) + 3) % 3);
    std::vector<MapPoint>& row = m_rows[slot];
    std::vector<unsigned char>& known = m_known[slot];
    if (m_rowY[slot] != y || row.empty()) {
        row.resize(static_cast<std::size_t>(m_cacheRect.width()));
        known.assign(row.size(), 0);
        m_rowY[slot] = y;
    }
    const std::size_t i = static_cast<std::size_t>(x - m_cacheRect.left);
    if (!known[i]) {
        row[i] = mapPointAtPosition(x, y);
        known[i] = 1;
    }
    return row[i];
}

template <class T> T ReflectionMapRenderer<T>::levelOfDetail(std::int32_t x, std::int32_t y) const {
    const MapPoint own = cachedMapPoint(x, y);
    const MapPoint around[4] = {cachedMapPoint(x - 1, y), cachedMapPoint(x + 1, y), cachedMapPoint(x, y - 1),
                                cachedMapPoint(x, y + 1)};
    T dmax = 0;
    for (const MapPoint& p : around) {
        const T dx = p.x - own.x;
        const T dy = p.y - own.y;
        dmax = std::max(dmax, std::sqrt(dx * dx + dy * dy));
    }
    if (!(dmax >= T(1)) || map.levelCount < 1)
        return T(0);
    const T lod = T(stableLog(dmax)) / T(0.6931472) / T(map.levelCount);
    return std::min(std::max(lod, T(0)), T(1));
}

template <class T>
void ReflectionMapRenderer<T>::shade(Pixel<T>& pixel, std::int32_t x, std::int32_t y, T coverage,
                                     const MapPoint& point) const {
    const T L = levelOfDetail(x, y) * T(map.levelCount - 1);
    const int lo = static_cast<int>(std::floor(double(L)));
    const int hi = static_cast<int>(std::ceil(double(L)));
    const int last = static_cast<int>(map.levels.size()) - 1;
    const Image<uchar>& levelLo = *map.levels[std::min(lo, last)];
    const Image<uchar>& levelHi = *map.levels[std::min(hi, last)];
    T a[Pixel<uchar>::kMaxSamples];
    T b[Pixel<uchar>::kMaxSamples];
    const T sLo = powerOfTwo<T>(lo);
    const T sHi = powerOfTwo<T>(hi);
    sampleBilinearSamples<T>(levelLo, point.x / sLo, point.y / sLo, a);
    // On a whole level (the common case on gentle slopes) both samples are the same one.
    const T* upper = a;
    if (&levelHi != &levelLo || sHi != sLo) {
        sampleBilinearSamples<T>(levelHi, point.x / sHi, point.y / sHi, b);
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
            const T source = (a[m0 + k] + (upper[m0 + k] - a[m0 + k]) * frac) / T(255);
            c[k] = c[k] + (source - c[k]) * alpha;
        }
        return;
    }
    T& pa = *pixel.alphaSample();
    const T w = (T(1) - alpha) * pa;
    const T out = alpha + w;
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
    shade(pixel, x, y, coverage, cachedMapPoint(x, y));
}

template <class T>
void ReflectionMapRenderer<T>::shadeFlat(Pixel<T>& pixel, std::int32_t x, std::int32_t y, T coverage) const {
    T n[3];
    normalAt(x, y, n);
    shade(pixel, x, y, coverage, mapPoint(T(0), T(0), heightAt(x, y), n));
}

template class ReflectionMapRenderer<float>;
template class ReflectionMapRenderer<double>;

} // namespace lustrane
