#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "renderkit/fields/FBMField.h"

#include <cstdint>
#include <type_traits>

namespace lustrane {

// A fractal field whose finer octaves fade out as their cells approach minimumCellSize
// and stop below it; otherwise evaluated as FBMField.
class FBMField2 : public FBMField<double> {
public:
    FBMField2(const CellSize& cellSize, double amplitude, std::int32_t seed, double ratio, double inverseScale,
              bool seamless, std::int32_t tileWidth, std::int32_t tileHeight, double minimumCellSize,
              bool quinticFade);
};

// Roughens a bevel's heights in proportion to how far up the bevel each pixel lies
// (distance ÷ width): 'suR1' pits, 'suR2' lumps, 'suR3' rough; any other code does
// nothing. spacing is in full-size pixels; every cell size is divided by inverseScale so
// the texture stays fixed to the image at any preview scale. Progress 0 .. 1 by rows;
// abortTester is polled at each row.
void applyBevelTexture8(const AbortTester& abortTester, SingleChannelImage<float>& heights,
                        const SingleChannelImage<float>& distances, std::int32_t surface, float width, float depth,
                        float spacing, float bumpDepth, std::int32_t seed, float heightScale, double inverseScale,
                        ProgressUpdateSink* progress);
void applyBevelTexture16(const AbortTester& abortTester, SingleChannelImage<float>& heights,
                         const SingleChannelImage<float>& distances, std::int32_t surface, float width, float depth,
                         float spacing, float bumpDepth, std::int32_t seed, float heightScale, double inverseScale,
                         ProgressUpdateSink* progress);

// By the mask's sample type T, for tasks templated over it.
template <class T>
void applyBevelTexture(const AbortTester& abortTester, SingleChannelImage<float>& heights,
                       const SingleChannelImage<float>& distances, std::int32_t surface, float width,
                       float depth, float spacing, float bumpDepth, std::int32_t seed, float heightScale,
                       double inverseScale, ProgressUpdateSink* progress) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        applyBevelTexture8(abortTester, heights, distances, surface, width, depth, spacing, bumpDepth, seed,
                           heightScale, inverseScale, progress);
    else
        applyBevelTexture16(abortTester, heights, distances, surface, width, depth, spacing, bumpDepth, seed,
                            heightScale, inverseScale, progress);
}

} // namespace lustrane
