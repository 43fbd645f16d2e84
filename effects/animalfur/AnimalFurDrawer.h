#pragma once

#include "image/Image.h"
#include "image/Pixel.h"
#include "image/Rect.h"
#include "renderkit/PatternRasterizer.h"

#include <algorithm>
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
          m_wrap(wrap) {
        const T* c = color.colorSamples();
        for (int i = 0; i < m_channels; ++i)
            m_color[i] = c[i];
    }

    void draw(int x, int y, double coverage) override {
        IntPoint p{x, y};
        const std::int64_t a = static_cast<std::int64_t>(std::clamp(coverage, 0.0, 1.0) * double(kFull));
        const Rect& b = m_image->bounds();
        if (m_wrap) {
            p.x = b.left + positiveModulo(p.x - b.left, b.right - b.left);
            p.y = b.top + positiveModulo(p.y - b.top, b.bottom - b.top);
        }
        const PixelFormat& f = m_image->format;
        T* pixel = m_image->pixelPtr(p.x, p.y);
        T* colour = pixel + f.colourStart();
        if (f.hasAlpha) {
            const std::int64_t alpha = pixel[f.alphaIndex()];
            const std::int64_t w = weightOfExisting(alpha, a);
            const std::int64_t r = a + w;
            if (r <= 0)
                return; // a transparent pixel under a coverage too small to show
            for (int i = 0; i < m_channels; ++i)
                colour[i] = static_cast<T>((w * colour[i] + std::int64_t(m_color[i]) * a) / r);
        } else {
            for (int i = 0; i < m_channels; ++i) {
                const std::int64_t p0 = colour[i];
                colour[i] = static_cast<T>(p0 + (std::int64_t(m_color[i]) - p0) * a / kFull);
            }
        }
    }

private:
    static std::int64_t weightOfExisting(std::int64_t alpha, std::int64_t a) {
        if (kFull == 255)
            return alpha * (255 - a) / 255;
        return (alpha * (32768 - a)) >> 15;
    }

    Image<T>* m_image;
    int m_channels;
    bool m_wrap;
    T m_color[Pixel<T>::kMaxSamples] = {};
};

} // namespace lustrane
