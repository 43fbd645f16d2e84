#pragma once

#include "image/Image.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// A smear's walk counts a position whose mask is above this.
template <class T> constexpr T smearSelectedAbove() {
    return SampleTraits<T>::full == 255 ? T(127) : T(16384);
}

// A field smear's field, source and mask side by side pixel by pixel, made once for the smears of
// a render's parts: a walk's step then finds its field vector, the upper row of its bilinear sample
// and whether the mask selects it in one place instead of three. Sources of up to three samples a
// pixel are laid out, over bounds at or right and below the origin; otherwise it stays empty and
// the smear reads the images themselves. The smear uses it only where the field's bounds are its
// own and the source's, and it must have been made from that field, source and mask.
class SmearWalkData {
public:
    SmearWalkData() = default;
    // Throws std::bad_alloc.
    SmearWalkData(const Image<uchar>& source, const SingleChannelImage<uchar>& mask,
                  const SingleChannelImage<Vector2<float>>& field);
    SmearWalkData(const Image<ushort>& source, const SingleChannelImage<ushort>& mask,
                  const SingleChannelImage<Vector2<float>>& field);

    bool isEmpty() const { return !m_records; }
    const Rect& bounds() const { return m_bounds; }
    // Row by row, wordsPerPixel() words a pixel: the field vector's bits (x low, y high); the pixel's
    // samples, at 8 bits followed by its right-hand neighbour's (its own in the last column), and in
    // the top byte 1 where the mask selects it; at 16 bits the neighbour's samples in a third word.
    const std::uint64_t* words() const;
    int wordsPerPixel() const;
    int sampleBytes() const { return m_sampleBytes; }

private:
    Rect m_bounds;
    std::unique_ptr<VTImageBuffer> m_records; // an image's buffer: on large pages where they are offered
    int m_sampleBytes = 1;
};

} // namespace lustrane
