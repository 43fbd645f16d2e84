#pragma once

#include "image/Image.h"
#include "image/Pixel.h"
#include "image/PixelFormat.h"
#include "image/geometry/Rect.h"
#include "renderkit/reflection/ReflectionMapCache.h"

#include <vector>

namespace lustrane {

// Central differences of a height field; neighbours outside it read its outside value.
template <class T>
inline void gradientAt(const SingleChannelImage<T>& heights, std::int32_t x, std::int32_t y, T& gx, T& gy) {
    gx = (heights.valueAt(IntPoint{x + 1, y}) - heights.valueAt(IntPoint{x - 1, y})) * T(0.5);
    gy = (heights.valueAt(IntPoint{x, y + 1}) - heights.valueAt(IntPoint{x, y - 1})) * T(0.5);
}

// Shades pixels of a curved surface (a height field) with a prepared reflection map: the
// surface normal is followed to a sphere around the object, the exit point is looked up
// in the map pyramid at a level that follows how fast it moves between pixels, and the
// sample is laid over the pixel with opacity strength × coverage. T is float (Chrome,
// Diamond Plate, Glass) or double (Ripples). The map must hold at least one level; the
// map and the heights must outlive the renderer. Pixels hold 0..1 samples. A renderer
// keeps the map points of three rows of its tile between calls, so one renderer serves one
// thread (each task builds its own).
template <class T> class ReflectionMapRenderer {
public:
    ReflectionMapRenderer(T strength, const ReflectionMapCache& map, const PixelFormat& format,
                          const Rect& objectRect, const Rect& tileRect, T depth,
                          const SingleChannelImage<T>& heights, T flatness);

    // The ray starts at the pixel's position over the object.
    void shadeAtPosition(Pixel<T>& pixel, std::int32_t x, std::int32_t y, T coverage) const;
    // The ray starts on the object's centre line: only the surface orientation matters.
    void shadeFlat(Pixel<T>& pixel, std::int32_t x, std::int32_t y, T coverage) const;
    // 0..1: log2 of the largest step of the map point to a neighbour's, ÷ levelCount.
    T levelOfDetail(std::int32_t x, std::int32_t y) const;

    T strength;
    T mapCentreX;
    T mapCentreY;
    T mapRadius;
    PixelFormat format;
    T depth;
    float sphereRadius;
    const SingleChannelImage<T>& heights;
    Rect tileRect;
    float tileCentreX;
    float tileCentreY;
    float offsetX;
    float offsetY;
    T normalZ;
    const ReflectionMapCache& map;

private:
    struct MapPoint {
        T x;
        T y;
    };
    T heightAt(std::int32_t x, std::int32_t y) const { return heights.valueAt(IntPoint{x, y}); }
    void normalAt(std::int32_t x, std::int32_t y, T n[3]) const;
    MapPoint mapPoint(T px, T py, T pz, const T n[3]) const;
    MapPoint mapPointAtPosition(std::int32_t x, std::int32_t y) const;
    // The map point of (x, y), from the row cache when (x, y) lies in the tile grown by one.
    MapPoint cachedMapPoint(std::int32_t x, std::int32_t y) const;
    // The cache slot of row y of the cache rectangle, cleared when it held another row.
    int rowSlot(std::int32_t y) const;
    // The point of column x of the row in slot, worked out on first use.
    MapPoint pointInSlot(int slot, std::int32_t x, std::int32_t y) const;
    // The points of the row in slot from column x on, as many as a set of lanes holds.
    void fillPoints(int slot, std::int32_t x, std::int32_t y) const;
    // levelOfDetail, with the pixel's own map point.
    T levelAndPoint(std::int32_t x, std::int32_t y, MapPoint& own) const;

    Rect m_cacheRect;
    mutable std::vector<MapPoint> m_rows[3];
    // Which points of each cached row are computed: only those a shaded pixel asks for.
    mutable std::vector<unsigned char> m_known[3];
    mutable std::int32_t m_rowY[3];
    // The slots of rows y - 1, y and y + 1 for the row y of the last pixel asked for in the cache.
    mutable std::int32_t m_slotsY;
    mutable int m_slots[3];
    void shadeWithLevel(Pixel<T>& pixel, T coverage, const MapPoint& point, T level) const;
};

extern template class ReflectionMapRenderer<float>;
extern template class ReflectionMapRenderer<double>;

} // namespace lustrane
