#pragma once

#include "image/Image.h"
#include "image/Pixel.h"
#include "image/SampleTraits.h"
#include "image/geometry/Rect.h"

#include <cstdint>
#include <type_traits>

namespace lustrane {

// Small per-pixel operations shared by the effects, the host adapters and the
// resampling passes. All alpha arithmetic is straight. Operations whose area is
// "the given rectangle" do not clip it: the caller keeps it inside every image
// the operation touches. None allocates (the over table of compositeOver8
// aside), reports progress or fails; empty areas do nothing.

// --- Depth conversion: 16 -> 8 bits, s -> (s * 255 + 16384) >> 15. ---

// Over the overlap of both bounds; destination has the source's layout.
void copyTo8(const Image<ushort>& source, Image<uchar>& destination);
// Over rect, unclipped.
void copyTo8InRect(const Image<ushort>& source, Image<uchar>& destination, const Rect& rect);

// --- Compositing and masks (over rect, unclipped, unless said otherwise). ---

// output = top over bottom. With bottom alpha the output alpha is written; without
// it only the colour samples are.
void compositeOver8(const Rect& rect, const Image<uchar>& top, const Image<uchar>& bottom,
                    Image<uchar>& output);
void compositeOver16(const Rect& rect, const Image<ushort>& top, const Image<ushort>& bottom,
                     Image<ushort>& output);

// The one over table behind compositeOver8 and the effects' per-pixel composite:
// [top alpha][bottom alpha] -> bottom weight ⌊b × (255 − a) / 255⌋ and alpha a + weight.
struct OverEntry {
    uchar weight;
    uchar alpha;
};
// Row topAlpha (0 … 255) of that table, 256 entries by bottom alpha; built on first use.
const OverEntry* compositeOverRow(int topAlpha);

// Bottom weight ⌊b × (full − a) / full⌋ and alpha a + weight of top alpha a (0 … full) over
// bottom alpha b, by sample type: from the table above for 8-bit samples.
struct OverWeights {
    std::int64_t weight;
    std::int64_t alpha;
};
inline OverWeights overWeights(std::int64_t topAlpha, uchar bottomAlpha) {
    const OverEntry& e = compositeOverRow(static_cast<int>(topAlpha))[bottomAlpha];
    return {e.weight, e.alpha};
}
inline OverWeights overWeights(std::int64_t topAlpha, ushort bottomAlpha) {
    constexpr std::int64_t full = SampleTraits<ushort>::full;
    const std::int64_t weight = bottomAlpha * (full - topAlpha) / full;
    return {weight, topAlpha + weight};
}

// Over rect ∩ mask bounds: out = in + (out - in) * m / full, every sample of the pixel.
void applySelectionMask8(const Rect& rect, const Image<uchar>& input, const SingleChannelImage<uchar>& mask,
                         Image<uchar>& output);
void applySelectionMask16(const Rect& rect, const Image<ushort>& input,
                          const SingleChannelImage<ushort>& mask, Image<ushort>& output);

// output alpha = output alpha * input alpha / full.
void multiplyAlpha8(const Rect& rect, const Image<uchar>& input, Image<uchar>& output);
void multiplyAlpha16(const Rect& rect, const Image<ushort>& input, Image<ushort>& output);

// The same operations by sample type, for kernels templated over it.
template <class T>
void compositeOver(const Rect& rect, const Image<T>& top, const Image<T>& bottom, Image<T>& output);
template <class T>
void applySelectionMask(const Rect& rect, const Image<T>& input, const SingleChannelImage<T>& mask,
                        Image<T>& output);
template <class T> void multiplyAlpha(const Rect& rect, const Image<T>& input, Image<T>& output);

// --- Row forms, for a kernel that finishes each row while it is still in cache. ---

// The signed product of the mask blend: 16-bit differences times 32768 need more than 32 bits
// once a sample strays above full scale.
template <class T> struct MaskProduct { using Type = std::int32_t; };
template <> struct MaskProduct<ushort> { using Type = std::int64_t; };

// A run of one row of compositeOver8/16: count pixels, each image advancing by its own stride,
// colour samples first and each alpha at its own index. bottomAlpha < 0 is a bottom without
// alpha, whose output alpha is not written. Specialised for uchar and ushort.
template <class T>
void compositeOverPixels(const T* top, std::int32_t topStride, std::int32_t topAlpha, const T* bottom,
                         std::int32_t bottomStride, std::int32_t bottomAlpha, T* output,
                         std::int32_t outputStride, std::int32_t outputAlpha, std::int32_t count,
                         std::int32_t colours);
template <>
void compositeOverPixels<uchar>(const uchar* top, std::int32_t topStride, std::int32_t topAlpha,
                                const uchar* bottom, std::int32_t bottomStride, std::int32_t bottomAlpha,
                                uchar* output, std::int32_t outputStride, std::int32_t outputAlpha,
                                std::int32_t count, std::int32_t colours);
template <>
void compositeOverPixels<ushort>(const ushort* top, std::int32_t topStride, std::int32_t topAlpha,
                                 const ushort* bottom, std::int32_t bottomStride, std::int32_t bottomAlpha,
                                 ushort* output, std::int32_t outputStride, std::int32_t outputAlpha,
                                 std::int32_t count, std::int32_t colours);

// One row of applySelectionMask: count pixels of channels samples, input and output advancing by
// their strides, the mask by one sample per pixel.
template <class T>
inline void applySelectionMaskRow(const T* input, std::int32_t inputStride, const T* mask, T* output,
                                  std::int32_t outputStride, std::int32_t count, std::int32_t channels) {
    using Int = typename MaskProduct<T>::Type;
    constexpr Int full = SampleTraits<T>::full;
    for (std::int32_t x = 0; x < count; ++x, input += inputStride, output += outputStride, ++mask) {
        const Int m = *mask;
        // A fully selected pixel stays as rendered: (out - in) * full / full is out - in exactly.
        if (m == full)
            continue;
        for (std::int32_t c = 0; c < channels; ++c) {
            const Int i = input[c];
            output[c] = static_cast<T>(i + (static_cast<Int>(output[c]) - i) * m / full);
        }
    }
}

// One row of multiplyAlpha: count pixels, each image's alpha at its own index.
template <class T>
inline void multiplyAlphaRow(const T* input, std::int32_t inputStride, std::int32_t inputAlpha, T* output,
                             std::int32_t outputStride, std::int32_t outputAlpha, std::int32_t count) {
    static_assert(sizeof(T) <= 2, "integer samples only");
    for (std::int32_t x = 0; x < count; ++x, input += inputStride, output += outputStride) {
        const std::uint32_t a = output[outputAlpha];
        const std::uint32_t b = input[inputAlpha];
        if (sizeof(T) == 1)
            output[outputAlpha] = static_cast<T>(a * b / 255u);
        else
            output[outputAlpha] = static_cast<T>((a * b) >> 15);
    }
}

// output alpha = input alpha * m / full; m is the mask's outside value off its bounds.
void alphaTimesMask8(const Rect& rect, const Image<uchar>& input, const SingleChannelImage<uchar>& mask,
                     Image<uchar>& output);
void alphaTimesMask16(const Rect& rect, const Image<ushort>& input, const SingleChannelImage<ushort>& mask,
                      Image<ushort>& output);
// By sample type, for kernels templated over it.
template <class T>
void alphaTimesMask(const Rect& rect, const Image<T>& input, const SingleChannelImage<T>& mask,
                    Image<T>& output) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        alphaTimesMask8(rect, input, mask, output);
    else
        alphaTimesMask16(rect, input, mask, output);
}

// --- Alpha transfers and copies (templates instantiated for uchar and ushort). ---

// Over the overlap: destination sample [destination colourChannels] = source
// sample [source colourChannels], whatever the layouts say about alpha.
template <class T> void copyAlphaTo(const Image<T>& source, Image<T>& destination);

// Over the overlap: destination alpha (at its alpha position) = the mask's sample.
template <class T> void copyToAlphaOf(const SingleChannelImage<T>& mask, Image<T>& destination);

// Over rect ∩ both bounds: totalChannels samples per pixel copied unchanged.
void copyPixelsInRect8(const Image<uchar>& source, Image<uchar>& destination, const Rect& rect);
void copyPixelsInRect16(const Image<ushort>& source, Image<ushort>& destination, const Rect& rect);
// By sample type, for kernels templated over it.
template <class T> void copyPixelsInRect(const Image<T>& source, Image<T>& destination, const Rect& rect) {
    static_assert(std::is_same<T, uchar>::value || std::is_same<T, ushort>::value, "8- or 16-bit samples");
    if constexpr (std::is_same<T, uchar>::value)
        copyPixelsInRect8(source, destination, rect);
    else
        copyPixelsInRect16(source, destination, rect);
}

// Over rect ∩ both bounds: the layout-converting copy (compatible layouts row by
// row, a differing alpha position pixel by pixel, incompatible layouts colour
// samples only).
template <class T> void copyFromInRect(Image<T>& destination, const Image<T>& source, const Rect& rect);

// --- Scalars. ---

// Nearest integer (halves upward) clamped into [0, 255].
inline uchar clampToByte(const double& v) {
    const double r = v + 0.5;
    if (!(r > 0.0))
        return 0;
    return r >= 255.0 ? uchar(255) : static_cast<uchar>(r);
}
inline uchar clampIntToByte(const int& v) {
    return v < 0 ? uchar(0) : v >= 255 ? uchar(255) : static_cast<uchar>(v);
}
// Nearest integer (halves upward) clamped into [0, 32768].
inline ushort clampTo16Bit(const double& v) {
    const double r = v + 0.5;
    if (!(r > 0.0))
        return 0;
    return r >= 32768.0 ? ushort(32768) : static_cast<ushort>(r);
}
inline ushort clampIntTo16Bit(const int& v) {
    return v < 0 ? ushort(0) : v >= 32768 ? ushort(32768) : static_cast<ushort>(v);
}
// A NaN v comes back unchanged.
inline float clampFloat(const float& v, const float& lo, const float& hi) {
    return v < lo ? lo : hi < v ? hi : v;
}
// One reflection about lo or hi, the edge sample itself not repeated.
inline int mirrorCoordinate(const int& i, const int& lo, const int& hi) {
    return i < lo ? 2 * lo - i : i > hi ? 2 * hi - i : i;
}

} // namespace lustrane
