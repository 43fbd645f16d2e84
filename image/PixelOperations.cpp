/*
 * Works on a rectangle of pixels, row by row, for 8-bit samples with full scale 255 and 16-bit
 * samples with full scale 32768: narrowing, source-over blending, alpha and mask products, and
 * copies. The public functions for 8 and 16 bits mostly forward to one shared template body or row
 * helper, so the two depths keep the same clipping and layout rules. Images meet at equal
 * coordinates, not at their corners. The copies that take no rectangle, the general pixel copies
 * and the selection mask clip to bounds; narrowing within a given rectangle, blending and the two
 * alpha products use the caller's rectangle as it stands.
 */
#include "image/PixelOperations.h"

#include <array>
#include <cstring>

namespace lustrane {

namespace {

// Rescales a sample from 0..32768 to 0..255, rounding to nearest: adding 16384, half of 32768,
// before the shift does the rounding. For example 16384 gives 4194304 >> 15 = 128, and 32768 gives
// 255. Input has to stay within the 16-bit scale: from 32833 up the quotient reaches 256 and the
// cast wraps it to 0.
inline uchar to8(std::uint32_t s) {
    return static_cast<uchar>((s * 255u + 16384u) >> 15);
}

// Does no clipping, so r must lie inside both images. The channel count comes from the source and
// samples keep their position within the pixel, alpha included, so the destination needs at least
// as many channels in the same order.
void convertRows(const Image<ushort>& source, Image<uchar>& destination, const Rect& r) {
    const std::int32_t n = source.format.totalChannels;
    const std::int32_t sStep = source.pixelStride;
    const std::int32_t dStep = destination.pixelStride;
    const std::int32_t w = r.width();
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const ushort* s = source.pixelPtr(r.left, y);
        uchar* d = destination.pixelPtr(r.left, y);
        // Without padding between pixels, a row is one unbroken run of n * w samples and a single
        // flat loop covers it. Otherwise each pixel is stepped by its own stride and the padding
        // samples are left alone.
        if (sStep == n && dStep == n) {
            const std::int32_t count = n * w;
            for (std::int32_t i = 0; i < count; ++i)
                d[i] = to8(s[i]);
            continue;
        }
        for (std::int32_t x = 0; x < w; ++x, s += sStep, d += dStep)
            for (std::int32_t c = 0; c < n; ++c)
                d[c] = to8(s[c]);
    }
}

// Over table of compositeOver8: [top alpha][bottom alpha] -> (bottom weight,
// resulting alpha). A function-local static is built once and published to
// every thread before any of them reads it.
using OverTable = std::array<std::array<OverEntry, 256>, 256>;

const OverTable& overTable() {
    static const OverTable table = [] {
        OverTable t{};
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                // The bottom shows through only where the top does not cover. The division
                // truncates, so w is at most 255 - a and the sum a + w always fits in 8 bits. For
                // a = 128 and b = 128, w is 128 * 127 / 255 = 63 and the resulting alpha is 191.
                const int w = b * (255 - a) / 255;
                t[a][b] = OverEntry{static_cast<uchar>(w), static_cast<uchar>(a + w)};
            }
        return t;
    }();
    return table;
}

// Clips to the mask only: the rest of rect must already lie inside input and output. Output pixels
// beyond the mask keep what they hold, as the mask's outsideValue is not consulted here, unlike in
// alphaTimesMaskT.
template <class T>
void applySelectionMaskT(const Rect& rect, const Image<T>& input, const SingleChannelImage<T>& mask,
                         Image<T>& output) {
    const Rect r = Rect::intersected(rect, mask.bounds());
    if (r.isEmpty())
        return;
    const std::int32_t n = output.format.totalChannels;
    const std::int32_t w = r.width();
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        applySelectionMaskRow(input.pixelPtr(r.left, y), input.pixelStride, mask.pixelPtr(r.left, y),
                              output.pixelPtr(r.left, y), output.pixelStride, w, n);
}

// Input and output may keep their alpha at different positions, so each index is taken from its
// own format. Both formats need an alpha sample, and rect must lie inside both images.
template <class T> void multiplyAlphaT(const Rect& rect, const Image<T>& input, Image<T>& output) {
    if (rect.isEmpty())
        return;
    const std::int32_t ia = input.format.alphaIndex();
    const std::int32_t oa = output.format.alphaIndex();
    const std::int32_t w = rect.width();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y)
        multiplyAlphaRow(input.pixelPtr(rect.left, y), input.pixelStride, ia, output.pixelPtr(rect.left, y),
                         output.pixelStride, oa, w);
}

// Writes alpha alone; the output's colour samples stay as they are. The whole of rect is
// processed, with the mask's outsideValue standing in wherever the mask has no pixel, so clipping
// rect to the mask would change the result.
template <class T>
void alphaTimesMaskT(const Rect& rect, const Image<T>& input, const SingleChannelImage<T>& mask,
                     Image<T>& output) {
    if (rect.isEmpty())
        return;
    const Rect inside = Rect::intersected(rect, mask.bounds());
    const std::uint32_t outside = mask.outsideValue;
    const std::int32_t ia = input.format.alphaIndex();
    const std::int32_t oa = output.format.alphaIndex();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const T* in = input.pixelPtr(rect.left, y);
        T* out = output.pixelPtr(rect.left, y);
        // Decides whether m may be used: on rows the mask does not reach, m is null and the same
        // flag keeps the loop below from reading it.
        const bool rowInside = !inside.isEmpty() && y >= inside.top && y < inside.bottom;
        const T* m = rowInside ? mask.pixelPtr(inside.left, y) : nullptr;
        for (std::int32_t x = rect.left; x < rect.right;
             ++x, in += input.pixelStride, out += output.pixelStride) {
            std::uint32_t mv = outside;
            if (rowInside && x >= inside.left && x < inside.right)
                mv = m[x - inside.left];
            const std::uint32_t a = in[ia];
            // Each depth divides by its own full scale, truncating: 200 * 128 / 255 gives 100, and
            // (16384 * 16384) >> 15 gives 8192. The unsigned 32-bit product cannot overflow, even
            // for two samples of 65535.
            if (sizeof(T) == 1)
                out[oa] = static_cast<T>(a * mv / 255u);
            else
                out[oa] = static_cast<T>((a * mv) >> 15);
        }
    }
}

// Copies samples by position with the destination's channel count, without rearranging the layout,
// so the source must hold at least that many samples per pixel in the same order. Clipping to both
// images lets callers pass a rectangle that overhangs either one.
template <class T> void copyPixelsT(const Image<T>& source, Image<T>& destination, const Rect& rect) {
    const Rect r = Rect::intersected(Rect::intersected(rect, source.bounds()), destination.bounds());
    if (r.isEmpty())
        return;
    const std::int32_t n = destination.format.totalChannels;
    const std::int32_t w = r.width();
    const bool packed = source.pixelStride == n && destination.pixelStride == n;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const T* s = source.pixelPtr(r.left, y);
        T* d = destination.pixelPtr(r.left, y);
        if (packed) {
            // Unlike memcpy, memmove permits the source and destination rows to overlap.
            std::memmove(d, s, sizeof(T) * static_cast<std::size_t>(n) * w);
            continue;
        }
        for (std::int32_t x = 0; x < w; ++x, s += source.pixelStride, d += destination.pixelStride)
            for (std::int32_t c = 0; c < n; ++c)
                d[c] = s[c];
    }
}

} // namespace

// Only the area common to both images is converted; destination pixels outside it keep their
// values.
void copyTo8(const Image<ushort>& source, Image<uchar>& destination) {
    const Rect r = Rect::intersected(source.bounds(), destination.bounds());
    if (r.isEmpty())
        return;
    convertRows(source, destination, r);
}

// Skips the clipping that copyTo8 does, so the caller must pass a rectangle that lies inside both
// images.
void copyTo8InRect(const Image<ushort>& source, Image<uchar>& destination, const Rect& rect) {
    if (rect.isEmpty())
        return;
    convertRows(source, destination, rect);
}

// Blends straight colour, not colour already multiplied by alpha. The top must have an alpha
// sample, and since the colour loops start at sample 0, the layouts need alpha last. If the bottom
// has no alpha it counts as opaque, and the output's alpha, if there is one, is not written.
void compositeOver8(const Rect& rect, const Image<uchar>& top, const Image<uchar>& bottom,
                    Image<uchar>& output) {
    if (rect.isEmpty())
        return;
    const OverTable& table = overTable();
    const std::int32_t n = output.format.colourChannels;
    const std::int32_t ta = top.format.alphaIndex();
    const std::int32_t ba = bottom.format.alphaIndex();
    const std::int32_t oa = output.format.alphaIndex();
    const bool bottomAlpha = bottom.format.hasAlpha;
    const std::int32_t w = rect.width();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const uchar* t = top.pixelPtr(rect.left, y);
        const uchar* b = bottom.pixelPtr(rect.left, y);
        uchar* o = output.pixelPtr(rect.left, y);
        for (std::int32_t x = 0; x < w;
             ++x, t += top.pixelStride, b += bottom.pixelStride, o += output.pixelStride) {
            const int at = t[ta];
            if (bottomAlpha) {
                const int ab = b[ba];
                if (at == 255) {
                    for (std::int32_t c = 0; c < n; ++c)
                        o[c] = t[c];
                    o[oa] = 255;
                } else if (at == 0) {
                    // With both alphas 0 there is no colour to take over, so the output's colour
                    // samples stay as they were and only the alpha becomes 0. This case also has
                    // to stay out of the general branch, where the resulting alpha would be a zero
                    // divisor.
                    if (ab > 0)
                        for (std::int32_t c = 0; c < n; ++c)
                            o[c] = b[c];
                    o[oa] = static_cast<uchar>(ab);
                } else {
                    // Here the top alpha is 1 to 254, so e.alpha is at least 1 and the division
                    // below is defined. With both alphas 128, bottom 200 and top 100, the result
                    // is (63 * 200 + 128 * 100) / 191 = 132.
                    const OverEntry e = table[at][ab];
                    const int wb = e.weight;
                    const int a = e.alpha;
                    for (std::int32_t c = 0; c < n; ++c)
                        o[c] = static_cast<uchar>((wb * b[c] + at * t[c]) / a);
                    o[oa] = static_cast<uchar>(a);
                }
            } else if (at == 255) {
                for (std::int32_t c = 0; c < n; ++c)
                    o[c] = t[c];
            } else if (at == 0) {
                for (std::int32_t c = 0; c < n; ++c)
                    o[c] = b[c];
            } else {
                for (std::int32_t c = 0; c < n; ++c) {
                    // The difference may be negative, hence the signed int. Division truncates
                    // towards zero, so the result leans to the bottom value from either side: at
                    // alpha 128, 200 under 100 and 100 under 200 both give 150.
                    const int cb = b[c];
                    o[c] = static_cast<uchar>(cb + (t[c] - cb) * at / 255);
                }
            }
        }
    }
}

// Same rules as compositeOver8, but the weights are computed for each pixel instead of looked up.
// Fully opaque and fully transparent tops need no branch of their own: an alpha of 32768 makes h 0
// and returns the top colour exactly, and an alpha of 0 returns the bottom colour exactly.
void compositeOver16(const Rect& rect, const Image<ushort>& top, const Image<ushort>& bottom,
                     Image<ushort>& output) {
    if (rect.isEmpty())
        return;
    const std::int32_t n = output.format.colourChannels;
    const std::int32_t ta = top.format.alphaIndex();
    const std::int32_t ba = bottom.format.alphaIndex();
    const std::int32_t oa = output.format.alphaIndex();
    const bool bottomAlpha = bottom.format.hasAlpha;
    const std::int32_t w = rect.width();
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        const ushort* t = top.pixelPtr(rect.left, y);
        const ushort* b = bottom.pixelPtr(rect.left, y);
        ushort* o = output.pixelPtr(rect.left, y);
        for (std::int32_t x = 0; x < w;
             ++x, t += top.pixelStride, b += bottom.pixelStride, o += output.pixelStride) {
            const std::int64_t at = t[ta];
            if (bottomAlpha) {
                // The share of the bottom left visible. With both alphas 16384, h is 8192 and a is
                // 24576, so bottom 30000 and top 6000 mix to 14000.
                const std::int64_t h = (static_cast<std::int64_t>(b[ba]) * (32768 - at)) >> 15;
                const std::int64_t a = at + h;
                // Both alphas can be 0, which would divide by zero; the colour samples are then
                // left untouched while the alpha is still written.
                if (a > 0)
                    for (std::int32_t c = 0; c < n; ++c)
                        o[c] = static_cast<ushort>((h * b[c] + at * t[c]) / a);
                o[oa] = static_cast<ushort>(a);
            } else {
                for (std::int32_t c = 0; c < n; ++c) {
                    const std::int64_t cb = b[c];
                    // A division, not a shift by 15, because the product can be negative: the
                    // division truncates towards zero, whereas the shift would round down.
                    o[c] = static_cast<ushort>(cb + (t[c] - cb) * at / 32768);
                }
            }
        }
    }
}

void applySelectionMask8(const Rect& rect, const Image<uchar>& input, const SingleChannelImage<uchar>& mask,
                         Image<uchar>& output) {
    applySelectionMaskT(rect, input, mask, output);
}

void applySelectionMask16(const Rect& rect, const Image<ushort>& input,
                          const SingleChannelImage<ushort>& mask, Image<ushort>& output) {
    applySelectionMaskT(rect, input, mask, output);
}

void multiplyAlpha8(const Rect& rect, const Image<uchar>& input, Image<uchar>& output) {
    multiplyAlphaT(rect, input, output);
}

void multiplyAlpha16(const Rect& rect, const Image<ushort>& input, Image<ushort>& output) {
    multiplyAlphaT(rect, input, output);
}

namespace {
// This overload pair lets the compositeOver template choose the 8- or 16-bit routine by sample
// type; those two have separate bodies, not a shared template.
void compositeOverOf(const Rect& rect, const Image<uchar>& top, const Image<uchar>& bottom,
                     Image<uchar>& output) {
    compositeOver8(rect, top, bottom, output);
}
void compositeOverOf(const Rect& rect, const Image<ushort>& top, const Image<ushort>& bottom,
                     Image<ushort>& output) {
    compositeOver16(rect, top, bottom, output);
}
} // namespace

template <class T>
void compositeOver(const Rect& rect, const Image<T>& top, const Image<T>& bottom, Image<T>& output) {
    compositeOverOf(rect, top, bottom, output);
}

template <class T>
void applySelectionMask(const Rect& rect, const Image<T>& input, const SingleChannelImage<T>& mask,
                        Image<T>& output) {
    applySelectionMaskT(rect, input, mask, output);
}

template <class T> void multiplyAlpha(const Rect& rect, const Image<T>& input, Image<T>& output) {
    multiplyAlphaT(rect, input, output);
}

// The template bodies live in this source file, so other files can link only against the sample
// types instantiated explicitly here and further down. A new sample type needs its own line.
template void compositeOver<uchar>(const Rect&, const Image<uchar>&, const Image<uchar>&, Image<uchar>&);
template void compositeOver<ushort>(const Rect&, const Image<ushort>&, const Image<ushort>&, Image<ushort>&);
template void applySelectionMask<uchar>(const Rect&, const Image<uchar>&, const SingleChannelImage<uchar>&,
                                        Image<uchar>&);
template void applySelectionMask<ushort>(const Rect&, const Image<ushort>&, const SingleChannelImage<ushort>&,
                                         Image<ushort>&);
template void multiplyAlpha<uchar>(const Rect&, const Image<uchar>&, Image<uchar>&);
template void multiplyAlpha<ushort>(const Rect&, const Image<ushort>&, Image<ushort>&);

void alphaTimesMask8(const Rect& rect, const Image<uchar>& input, const SingleChannelImage<uchar>& mask,
                     Image<uchar>& output) {
    alphaTimesMaskT(rect, input, mask, output);
}

void alphaTimesMask16(const Rect& rect, const Image<ushort>& input, const SingleChannelImage<ushort>& mask,
                      Image<ushort>& output) {
    alphaTimesMaskT(rect, input, mask, output);
}

// Takes the alpha at index colourChannels in both images, which is its place when stored last;
// alphaIndex() is not consulted. Both formats therefore need an alpha sample after the colour.
// Colour is left alone.
template <class T> void copyAlphaTo(const Image<T>& source, Image<T>& destination) {
    const Rect r = Rect::intersected(source.bounds(), destination.bounds());
    if (r.isEmpty())
        return;
    const std::int32_t si = source.format.colourChannels;
    const std::int32_t di = destination.format.colourChannels;
    const std::int32_t w = r.width();
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const T* s = source.pixelPtr(r.left, y);
        T* d = destination.pixelPtr(r.left, y);
        for (std::int32_t x = 0; x < w; ++x, s += source.pixelStride, d += destination.pixelStride)
            d[di] = s[si];
    }
}

// Replaces the alpha instead of multiplying it. Destination pixels outside the mask keep their
// alpha, since outsideValue is not applied.
template <class T> void copyToAlphaOf(const SingleChannelImage<T>& mask, Image<T>& destination) {
    const Rect r = Rect::intersected(mask.bounds(), destination.bounds());
    if (r.isEmpty())
        return;
    const std::int32_t da = destination.format.alphaIndex();
    const std::int32_t w = r.width();
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const T* m = mask.pixelPtr(r.left, y);
        T* d = destination.pixelPtr(r.left, y);
        for (std::int32_t x = 0; x < w; ++x, m += mask.pixelStride, d += destination.pixelStride)
            d[da] = *m;
    }
}

void copyPixelsInRect8(const Image<uchar>& source, Image<uchar>& destination, const Rect& rect) {
    copyPixelsT(source, destination, rect);
}

void copyPixelsInRect16(const Image<ushort>& source, Image<ushort>& destination, const Rect& rect) {
    copyPixelsT(source, destination, rect);
}

// Clipping to both images first gives the two views identical bounds, so their overlap is exactly
// r and nothing outside it is written.
template <class T> void copyFromInRect(Image<T>& destination, const Image<T>& source, const Rect& rect) {
    const Rect r = Rect::intersected(Rect::intersected(rect, destination.bounds()), source.bounds());
    if (r.isEmpty())
        return;
    // Views over the area on the stack: the overlap copy then does the layout work.
    Image<T> to(destination, r);
    const Image<T> from(source, r);
    to.copyOverlapFrom(from);
}

template void copyAlphaTo<uchar>(const Image<uchar>&, Image<uchar>&);
template void copyAlphaTo<ushort>(const Image<ushort>&, Image<ushort>&);
template void copyToAlphaOf<uchar>(const SingleChannelImage<uchar>&, Image<uchar>&);
template void copyToAlphaOf<ushort>(const SingleChannelImage<ushort>&, Image<ushort>&);
template void copyFromInRect<uchar>(Image<uchar>&, const Image<uchar>&, const Rect&);
template void copyFromInRect<ushort>(Image<ushort>&, const Image<ushort>&, const Rect&);
template void copyFromInRect<float>(Image<float>&, const Image<float>&, const Rect&);
template void copyFromInRect<double>(Image<double>&, const Image<double>&, const Rect&);

// Returns the 256 entries for one top alpha, indexed by bottom alpha, so a row loop can look up
// the table once. The index is not checked: topAlpha must be 0 to 255. The pointer refers to the
// static table and stays valid after the call.
const OverEntry* compositeOverRow(int topAlpha) {
    return overTable()[static_cast<std::size_t>(topAlpha)].data();
}

} // namespace lustrane
