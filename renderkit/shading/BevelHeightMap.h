#pragma once

#include "filter/values/BevelCurve.h"
#include "filter/values/FourCC.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/SpareImage.h"
#include "image/blur/ResamplingGaussian.h"
#include "image/distance/DistanceTransform.h"
#include "image/geometry/Rect.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace lustrane {

// Where a pipeline keeps a bevel shape's large images between its renders; a null member
// makes new ones. The mask blur's float images serve one render at a time: a render that
// finds them taken makes its own.
struct BevelBlurSpare {
    std::mutex mutex;
    ResamplingGaussianScratch scratch;
};
struct BevelShapeSpares {
    std::shared_ptr<SpareImage<ushort>> prepared;
    std::shared_ptr<SpareImage<float>> distances;
    std::shared_ptr<DistanceTransform<ushort, float>::ScratchStore> distanceScratch;
    std::shared_ptr<BevelBlurSpare> blur;

    // Spares of every kind.
    static BevelShapeSpares make() {
        return {std::make_shared<SpareImage<ushort>>(), std::make_shared<SpareImage<float>>(),
                DistanceTransform<ushort, float>::makeScratchStore(), std::make_shared<BevelBlurSpare>()};
    }
};

// What Bevel, Chrome and Glass tasks hand to the bevel passes. Set mask8 for the 8-bit
// functions, mask16 for the 16-bit ones.
struct BevelHeightMapSettings {
    static constexpr std::int32_t kInside = fourCC("beT0");
    static constexpr std::int32_t kOutside = fourCC("beT1");

    // Bevel width in pixels.
    float width = 1.5f;
    const SingleChannelImage<uchar>* mask8 = nullptr;
    const SingleChannelImage<ushort>* mask16 = nullptr;
    // 'beT0' inside the selection edge; anything else outside it.
    std::int32_t placement = kInside;
    // Heights are needed here; the maps cover it grown by bevelHeightMapBounds.
    Rect bounds;
    // Sigma of the corner-rounding blur; 0 = none.
    float cornerRadius = 0.0f;
    float depth = 0.5f;
    // 0..1: smoothing of the mask edge before the distance transform.
    float edgeSmoothing = 0.0f;
    // Sigma of the blur that softens the top of the bevel; 0 = none.
    float topSmoothing = 0.0f;
    BevelCurve curve;
    const AbortTester* abortTester = nullptr;
    ProgressUpdateSink* progress = nullptr;
    // The mask made by prepareBevelMask8/16 for these settings; made afresh when null.
    const SingleChannelImage<ushort>* preparedMask = nullptr;
    // The mask blur's float images, kept between renders; null for none.
    ResamplingGaussianScratch* blurScratch = nullptr;
    // The distance transform's working memory, kept between renders; null for none.
    std::shared_ptr<DistanceTransform<ushort, float>::ScratchStore> distanceScratch;
    // The render's distances from measureBevelDistances for the same mask, width and
    // placement; a part inside them copies its own instead of measuring again.
    const SingleChannelImage<float>* sharedDistances = nullptr;
};

// The smallest of width and 0.4 × each extent of the shape.
float maxBevelWidth(const Rect& shapeBounds, float width);

// How far a bevel of width laid outside the shape reaches past it, its top softened
// by the smoothness (0 … 100) above 20.
int bevelOutsideMargin(float width, double smoothness);

// settings.bounds grown by ceil(margin of the top blur + width + 2).
Rect bevelHeightMapBounds(const BevelHeightMapSettings& settings);

// Fills distances (made by the caller over bevelHeightMapBounds) with the height up the
// bevel, 0 at its foot to width at its top. Progress 0 .. 1 of settings.progress. Throws
// RenderAbortException and std::bad_alloc; distances is then partly written.
void buildBevelHeightMap8(const BevelHeightMapSettings& settings, SingleChannelImage<float>& distances);
void buildBevelHeightMap16(const BevelHeightMapSettings& settings, SingleChannelImage<float>& distances);

// The mask the height map's distance transform reads: the whole of mask8 (or mask16)
// widened, its corners rounded and its edge smoothed. It depends on the mask,
// cornerRadius and edgeSmoothing only, so the parts of one render can share it.
// Made in into when it has the mask's bounds (its samples need not be set).
// Throws RenderAbortException and std::bad_alloc.
std::unique_ptr<SingleChannelImage<ushort>>
prepareBevelMask8(const BevelHeightMapSettings& settings,
                  std::unique_ptr<SingleChannelImage<ushort>> into = nullptr);
std::unique_ptr<SingleChannelImage<ushort>>
prepareBevelMask16(const BevelHeightMapSettings& settings,
                   std::unique_ptr<SingleChannelImage<ushort>> into = nullptr);

// The distance transform's part of buildBevelHeightMap8/16, before the top smoothing, over
// bevelHeightMapBounds(settings), measured on all cores. Reads settings.preparedMask, which
// must be set, width and placement. Throws RenderAbortException and std::bad_alloc.
std::unique_ptr<SingleChannelImage<float>> measureBevelDistances(const BevelHeightMapSettings& settings);
// The same over target instead (a part's distances do not depend on the target around them).
std::unique_ptr<SingleChannelImage<float>> measureBevelDistances(const BevelHeightMapSettings& settings,
                                                                 const Rect& target);
// The distances over target as buildBevelHeightMap8/16 leaves them without a top blur
// (topSmoothing below 0.01): measured and blended towards the top in one pass, for parts
// to read in place.
std::unique_ptr<SingleChannelImage<float>>
measureUnblurredBevelDistances(const BevelHeightMapSettings& settings, const Rect& target);
// The same over the bounds of into, which every pixel of is written over (its
// samples need not be set), and which is handed back.
std::unique_ptr<SingleChannelImage<float>>
measureUnblurredBevelDistances(const BevelHeightMapSettings& settings,
                               std::unique_ptr<SingleChannelImage<float>> into);

// heightScale = (depth + 0.1) × width; every height = curve(1 - d ÷ width) × heightScale.
void applyBevelCurve8(BevelHeightMapSettings& settings, float& heightScale,
                      const SingleChannelImage<float>& distances, SingleChannelImage<float>& heights);
void applyBevelCurve16(BevelHeightMapSettings& settings, float& heightScale,
                       const SingleChannelImage<float>& distances, SingleChannelImage<float>& heights);

// The 8- and 16-bit functions above by the mask's sample type, for tasks templated over it.
inline void setBevelMask(BevelHeightMapSettings& settings, const SingleChannelImage<uchar>* mask) {
    settings.mask8 = mask;
}
inline void setBevelMask(BevelHeightMapSettings& settings, const SingleChannelImage<ushort>* mask) {
    settings.mask16 = mask;
}
template <class T>
void buildBevelHeightMap(const BevelHeightMapSettings& settings, SingleChannelImage<float>& distances) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit masks");
    if constexpr (std::is_same<T, uchar>::value)
        buildBevelHeightMap8(settings, distances);
    else
        buildBevelHeightMap16(settings, distances);
}
template <class T>
std::unique_ptr<SingleChannelImage<ushort>>
prepareBevelMask(const BevelHeightMapSettings& settings,
                 std::unique_ptr<SingleChannelImage<ushort>> into = nullptr) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit masks");
    if constexpr (std::is_same<T, uchar>::value)
        return prepareBevelMask8(settings, std::move(into));
    else
        return prepareBevelMask16(settings, std::move(into));
}
template <class T>
void applyBevelCurve(BevelHeightMapSettings& settings, float& heightScale,
                     const SingleChannelImage<float>& distances, SingleChannelImage<float>& heights) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit masks");
    if constexpr (std::is_same<T, uchar>::value)
        applyBevelCurve8(settings, heightScale, distances, heights);
    else
        applyBevelCurve16(settings, heightScale, distances, heights);
}

// Blends a blurred copy of the distances in towards the top of the bevel.
void smoothBevelTop(SingleChannelImage<float>& distances, float width, float sigma,
                    const AbortTester& abortTester, ProgressUpdateSink* progress, double from, double to);

// measureBevelDistances with the top already smoothed by settings.topSmoothing: made once for a
// whole render, so that its parts read it in place instead of each blurring a margin as wide as
// the blur's reach. Throws RenderAbortException and std::bad_alloc.
std::unique_ptr<SingleChannelImage<float>>
measureSmoothedBevelDistances(const BevelHeightMapSettings& settings);

} // namespace lustrane
