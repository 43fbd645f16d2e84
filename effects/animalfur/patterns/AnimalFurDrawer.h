#pragma once

#include "image/Image.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>

namespace lustrane {

// Paints a coat mark into the pattern image: the mark colour at the rasteriser's
// coverage over the pixel's colour. The pattern's alpha carries the effect's shape
// and is never written; where it is low, the mark colour dominates.
template <class T> class AnimalFurDrawer final : public LustraneRasterize::IDrawPixel {
public:
    static constexpr std::int64_t kFull = std::is_same<T, uchar>::value ? 255 : 32768;

    // color: the mark colour in the pattern image's colour model, without alpha.
    // wrap: points outside the image are wrapped into its bounds (seamless tiles).
    AnimalFurDrawer(Image<T>& image, const Pixel<T>& color, bool wrap)
        : m_image(&image), m_channels(std::min(color.format.colourChannels, image.format.colourChannels)),
          m_wrap(wrap), m_data(reinterpret_cast<uchar*>(image.data())), m_rowBytes(image.buffer.rowBytes),
          m_pixelStride(image.pixelStride), m_colourStart(image.format.colourStart()),
          m_alphaIndex(image.format.alphaIndex()), m_hasAlpha(image.format.hasAlpha) {
        const T* c = color.colorSamples();
        for (int i = 0; i < m_channels; ++i)
            m_color[i] = c[i];
    }

    void draw(int x, int y, double coverage) override {
        IntPoint p{x, y};
        const std::int64_t a = static_cast<std::int64_t>(std::clamp(coverage, 0.0, 1.0) * double(kFull));
        if (a == 0)
            return; // both mixes give back the pixel's own colour
        const Rect& b = m_image->bounds();
        if (m_wrap) {
            p.x = b.left + positiveModulo(p.x - b.left, b.right - b.left);
            p.y = b.top + positiveModulo(p.y - b.top, b.bottom - b.top);
        }
        assert(b.contains(p));
        T* pixel = reinterpret_cast<T*>(m_data + static_cast<std::ptrdiff_t>(p.y - b.top) * m_rowBytes) +
                   static_cast<std::ptrdiff_t>(p.x - b.left) * m_pixelStride;
        T* colour = pixel + m_colourStart;
        // Three colour channels, the usual case, with the channel loops unrolled.
        if (m_channels == 3)
            paint<3>(pixel, colour, a);
        else
            paint<0>(pixel, colour, a);
    }

private:
    // The mix at coverage a onto the pixel; N colour channels (0: m_channels).
    template <int N> void paint(T* pixel, T* colour, std::int64_t a) {
        const int n = N > 0 ? N : m_channels;
        if (a == kFull) {
            // Full coverage leaves nothing of the pixel's colour, whatever its alpha.
            for (int i = 0; i < n; ++i)
                colour[i] = m_color[i];
            return;
        }
        if (a < 0 || a > kFull) {
            drawWide(pixel, colour, a);
            return;
        }
        const std::uint32_t ua = static_cast<std::uint32_t>(a);
        if (m_hasAlpha) {
            const std::uint32_t alpha = pixel[m_alphaIndex];
            const std::uint32_t w = kFull == 255 ? alpha * (255 - ua) / 255 : (alpha * (32768 - ua)) >> 15;
            const std::uint32_t r = ua + w;
            if (r == 0)
                return; // a transparent pixel under a coverage too small to show
            for (int i = 0; i < n; ++i)
                colour[i] =
                    static_cast<T>(mixOver(std::uint64_t(w) * colour[i], std::uint64_t(m_color[i]) * ua, r));
        } else {
            for (int i = 0; i < n; ++i) {
                const std::int32_t p0 = colour[i];
                colour[i] = static_cast<T>(p0 + (std::int32_t(m_color[i]) - p0) * std::int32_t(a) /
                                                    std::int32_t(kFull));
            }
        }
    }

    // Reciprocals rounded up: (n * m[d]) >> 32 is n / d for every n < 2^16 and d < 256, since the
    // rounding adds less than n / 2^32 < 2^-16 to a fraction of at most 1 - 1/255.
    struct ByteDivisors {
        std::uint64_t m[256] = {};
        constexpr ByteDivisors() {
            for (std::uint64_t d = 1; d < 256; ++d)
                m[d] = (std::uint64_t(1) << 32) / d + 1;
        }
    };
    static constexpr ByteDivisors kByteDivisors{};

    // (existing + mark) / r, the weighted mix onto a pixel with alpha. At 8 bits both weights sum
    // to r <= 255 and the samples are at most 255, so the sum stays below 2^16; at 16 bits it fits
    // 32 bits unless a sample or the alpha lies beyond full.
    static std::uint32_t mixOver(std::uint64_t existing, std::uint64_t mark, std::uint32_t r) {
        const std::uint64_t sum = existing + mark;
        if (kFull == 255)
            return static_cast<std::uint32_t>((sum * kByteDivisors.m[r]) >> 32);
        return static_cast<std::uint32_t>(sum >> 32 ? sum / r : std::uint32_t(sum) / r);
    }

    // The plain int64 forms, for a coverage cast outside 0..full (a NaN coverage).
    void drawWide(T* pixel, T* colour, std::int64_t a) {
        const PixelFormat& f = m_image->format;
        if (f.hasAlpha) {
            const std::int64_t alpha = pixel[f.alphaIndex()];
            const std::int64_t w = weightOfExisting(alpha, a);
            const std::int64_t r = a + w;
            if (r <= 0)
                return;
            for (int i = 0; i < m_channels; ++i)
                colour[i] = static_cast<T>((w * colour[i] + std::int64_t(m_color[i]) * a) / r);
        } else {
            for (int i = 0; i < m_channels; ++i) {
                const std::int64_t p0 = colour[i];
                colour[i] = static_cast<T>(p0 + (std::int64_t(m_color[i]) - p0) * a / kFull);
            }
        }
    }

    static std::int64_t weightOfExisting(std::int64_t alpha, std::int64_t a) {
        if (kFull == 255)
            return alpha * (255 - a) / 255;
        return (alpha * (32768 - a)) >> 15;
    }

    Image<T>* m_image;
    int m_channels;
    bool m_wrap;
    // The image's layout read once: a draw then costs no lookups through it.
    uchar* m_data;
    std::ptrdiff_t m_rowBytes;
    std::int32_t m_pixelStride;
    int m_colourStart;
    int m_alphaIndex;
    bool m_hasAlpha;
    T m_color[Pixel<T>::kMaxSamples] = {};
};

} // namespace lustrane
