/*
 * Turns ring and height values into lit wood pixels. The constructor prepares what stays the same
 * from row to row: the three wood colours, the light, and the relief and ambient strengths that
 * follow from the contrast. shadeRow then takes each pixel through ring colour, seam and light and
 * converts it to the sample type. It uses members as scratch pixels, so tasks running at once each
 * need their own object.
 */
#include "effects/wood/WoodShading.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorPixels.h"
#include "image/SampleTraits.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>

namespace lustrane {

namespace {

// The relief of a 500 × 500 picture, 5 pixels, as a share of the diagonal.
float referenceRelief() {
    // Worked out at the first call and kept: 5 pixels on a diagonal of about 707 are roughly 0.7
    // percent.
    static const float percent = pixelsToPercent(Rect(0, 0, 500, 500), 1.0f, 0.01f, 5.0);
    return percent;
}

LightSource<double> woodLight(const PixelFormat& format) {
    LightingValue value;
    value.setBrightness(15);
    value.setHighlightSize(50);
    value.direction = 45;
    value.inclination = 60;
    value.setColor(colorToPixelDouble(VTColor::fromRgb(255, 255, 255)));
    return LightSource<double>(value, format);
}

PixelFormat withAlpha(const PixelFormat& f, bool alpha) {
    return PixelFormat::make(f.mode, f.colourChannels, alpha);
}

} // namespace

template <class T>
WoodShading<T>::WoodShading(const WoodPattern& pattern, const PixelFormat& format, const Rect& imageBounds,
                            double scale)
    : m_pattern(pattern), m_format(format), m_pulp(withAlpha(format, false)),
      m_bark(withAlpha(format, false)), m_deep(withAlpha(format, false)), m_black(withAlpha(format, false)),
      m_colour(withAlpha(format, false)), m_shaded(format), m_shadow(withAlpha(format, true)),
      m_light(woodLight(format)) {
    const WoodSettings& s = pattern.settings();
    fillPixelDouble(s.pulpColor, m_pulp);
    fillPixelDouble(s.barkColor, m_bark);
    // Goes as far past bark as bark lies from pulp: pulp 0.8 and bark 0.5 give 0.2, while bark 0.3
    // would give -0.2 and is clamped to 0.
    for (int i = 0; i < m_deep.format.colourChannels; ++i)
        m_deep[i] = clampValue(m_pulp[i] + (m_bark[i] - m_pulp[i]) * 2, 0.0, 1.0);
    m_black.fill(0.0);
    m_shadow.fill(0.0);
    const float relief = percentToPixels(imageBounds, static_cast<float>(scale), 0.01f, referenceRelief());
    // Contrast moves the gain from 0.5 at 0 to the full relief at 100: a relief of 5 pixels at
    // contrast 50 gives 4.5 * 50 / 100 + 0.5 = 2.75.
    m_gain = (relief - 0.5) * s.contrast / 100 + 0.5;
    m_ambient = s.contrast * 0.25 * 0.01;
}

// Value 0 is pulp, 1 is bark, and 2 or more is deep bark; 1.25 lies a quarter of the way from bark
// to deep bark.
template <class T> void WoodShading<T>::ringColour(double v, Pixel<double>& out) const {
    if (v <= 1.0)
        mixPixelsDouble(v, m_pulp, m_bark, out);
    else
        mixPixelsDouble(clampValue(v - 1.0, 0.0, 1.0), m_bark, m_deep, out);
}

template <class T>
void WoodShading<T>::shadeRow(const WoodRings& rings, std::int32_t y, std::int32_t left, std::int32_t right,
                              Image<T>& out) {
    const int colours = m_format.colourChannels;
    const int c0 = m_format.colourStart();
    Pixel<T> result(m_format);
    for (std::int32_t x = left; x < right; ++x) {
        const std::size_t i = rings.index(x, y);
        ringColour(rings.ring[i], m_colour);
        const double w = m_pattern.seamWeight(x, y);
        if (w > 0.0)
            mixPixelsDouble(w, m_colour, m_black, m_colour);
        // m_colour has no alpha and starts at channel 0, while in m_shaded the colours start where
        // the format puts them.
        for (int c = 0; c < colours; ++c)
            m_shaded[c0 + c] = m_colour[c];
        if (m_format.hasAlpha)
            *m_shaded.alphaSample() = 1.0;
        const std::vector<float>& h = rings.height;
        const std::size_t row = static_cast<std::size_t>(rings.area.width());
        // Half the difference of the two neighbours, so the rings must reach one pixel beyond the
        // row on every side. Neighbours of 0.2 and 0.6 give 0.2 before the gain.
        const double gx = static_cast<float>((h[i + 1] - h[i - 1]) * 0.5f) * m_gain;
        const double gy = static_cast<float>((h[i + row] - h[i - row]) * 0.5f) * m_gain;
        const double q = gx * gx + gy * gy;
        // Comes to 1 - 0.75 * m_ambient * (h - 1), so heights above 1 lower the factor and heights
        // below 1 raise it. At contrast 100 m_ambient is 0.25, and height 0 gives 1.1875.
        const double ambient = (1.0 - (m_ambient * (h[i] - 1.0) + 1.0)) * 0.75 + 1.0;
        applyClampedShadow(m_shaded, m_shadow, ambient, gx, gy, &q, m_light, 1.0);
        toSamplePixel(m_shaded, result);
        if (m_format.hasAlpha)
            *result.alphaSample() = SampleTraits<T>::full;
        T* d = out.pixelPtr(x, y);
        for (int c = 0; c < m_format.totalChannels; ++c)
            d[c] = result[c];
    }
}

template class WoodShading<uchar>;
template class WoodShading<ushort>;

} // namespace lustrane
