/*
 * Builds inputs for shading tests from formulas, so that the same arguments give the same data on
 * each run and no files are needed. Pictures, soft masks, height domes, reflection maps and lights
 * can be combined over one rectangle, and sameSamples then compares two results exactly. The image
 * builders hand back shared pointers, so a test can keep them or pass them on.
 */
#pragma once

#include "image/Image.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/reflection/ReflectionMapCache.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <memory>

namespace lustrane::test {

// A picture with a different value in every sample.
template <class S>
std::shared_ptr<Image<S>> makePicture(const PixelFormat& f, const Rect& r) {
    auto image = std::make_shared<Image<S>>(f, r);
    // Values are spread over 0 to full: with 8 bits, channel 2 at (1, 1) gives 37 + 11 + 142 =
    // 190, and 190 × 255 / 250 is stored as 193.
    const int full = SampleTraits<S>::full;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            for (int c = 0; c < f.totalChannels; ++c)
                image->pixelPtr(x, y)[c] = static_cast<S>(((x * 37 + y * 11 + c * 71) % 251) * full / 250);
    // A second pass replaces the alpha with values within 6 of full: nearly opaque, yet not
    // constant, so a lost or swapped alpha shows.
    if (f.hasAlpha)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                image->pixelPtr(x, y)[f.alphaIndex()] = static_cast<S>(full - (x + y) % 7);
    return image;
}

template <class S>
std::shared_ptr<Image<S>> copyOf(const Image<S>& image) {
    // Equal bounds make the overlap the whole picture.
    auto out = std::make_shared<Image<S>>(image.format, image.bounds());
    out->copyOverlapFrom(image);
    return out;
}

// A disc of coverage, soft at its rim.
template <class S>
std::shared_ptr<SingleChannelImage<S>> makeDisc(const Rect& r, double cx, double cy, double radius) {
    auto mask = std::make_shared<SingleChannelImage<S>>(r);
    const double full = SampleTraits<S>::full;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // Coverage falls from full to 0 over the last pixel of the radius: with radius 5, a
            // pixel 4.5 from the centre gets half.
            const double d = std::hypot(x - cx, y - cy);
            mask->at(x, y) = static_cast<S>(full * std::min(1.0, std::max(0.0, radius - d)));
        }
    return mask;
}

// A dome of heights over r (which should reach one pixel beyond the shaded area).
template <class T>
std::shared_ptr<SingleChannelImage<T>> makeDome(const Rect& r, double cx, double cy, double radius, double top) {
    auto heights = std::make_shared<SingleChannelImage<T>>(r);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            // d is a share of the radius: at 0.6 the height is 0.8 × top. From 1 outwards the
            // height is 0, which also keeps the root's argument positive.
            const double d = std::hypot(x - cx, y - cy) / radius;
            heights->at(x, y) = static_cast<T>(d < 1 ? top * std::sqrt(1 - d * d) : 0.0);
        }
    return heights;
}

// A prepared map of one level pair made from a generated picture, without files.
inline ReflectionMapCache makeMap(int w, int h) {
    ReflectionMapCache cache;
    auto level0 = makePicture<uchar>(PixelFormat::rgb(), Rect(0, 0, w, h));
    cache.levels.push_back(level0);
    cache.levelCount = reflectionLevelCount(std::min(w, h));
    // Each level is halved from the one before it, so levels ends up with levelCount + 1 entries,
    // the full size first.
    for (int k = 0; k < cache.levelCount; ++k)
        cache.levels.push_back(halveReflectionLevel(*cache.levels.back()));
    cache.format = PixelFormat::rgb();
    return cache;
}

template <class T>
LightSource<T> makeLight(double direction, double inclination, const PixelFormat& f) {
    // The defaults come first, so that just the two angles differ from them.
    LightingValue v;
    v.setDefaults();
    v.direction = direction;
    v.inclination = inclination;
    if constexpr (std::is_same<T, float>::value)
        return LightSource<float>(makeLighting(v), f);
    else
        return LightSource<double>(v, f);
}

template <class S>
bool sameSamples(const Image<S>& a, const Image<S>& b) {
    // This must come first, because the loops read b at positions and channels taken from a.
    if (a.bounds() != b.bounds() || a.format != b.format)
        return false;
    for (int y = a.bounds().top; y < a.bounds().bottom; ++y)
        for (int x = a.bounds().left; x < a.bounds().right; ++x)
            for (int c = 0; c < a.format.totalChannels; ++c)
                if (a.pixelPtr(x, y)[c] != b.pixelPtr(x, y)[c])
                    return false;
    return true;
}

} // namespace lustrane::test
