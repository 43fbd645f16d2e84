/*
 * Lights rows of pixels by the slope and height of the relief beneath them. The constructor fixes
 * the light and decides whether highlights matter and whether shaded samples can be remembered.
 * shadeRow then lets the lanes take what they can of a plain three-channel row and hands the rest
 * to shadePixels. The memory of shaded samples and its key of slopes and height are carried from
 * row to row, and must change together.
 */
#include "effects/brickwall/BrickWallShading.h"

#include "effects/brickwall/BrickWallLanes.h"

#include "effects/frame/EffectMath.h"
#include "effects/frame/PixelHelpers.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/shading/ShadingHelpers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>

namespace lustrane {

namespace {

// The highlight setting controls brightness alone; the light's colour, size and angles are the
// same for every wall.
LightingValue wallLighting(const BrickWallSettings& settings) {
    LightingValue lighting;
    lighting.setBrightness(settings.highlight);
    lighting.setHighlightSize(50);
    lighting.direction = 90;
    lighting.inclination = 70;
    Pixel<double> white(PixelFormat::rgb());
    white.setColorSamples(255.0);
    lighting.setColor(white);
    return lighting;
}

} // namespace

// The key starts as NaN, which equals nothing, so the first pixel that asks the memory clears it
// instead of matching by chance.
template <class T>
BrickWallShading<T>::BrickWallShading(const BrickWallSettings& settings, const PixelFormat& format,
                                      double maxHeight)
    : m_format(format), m_maxHeight(maxHeight), m_light(wallLighting(settings), format),
      m_highlight(PixelFormat::make(format.mode, format.colourChannels, true)),
      m_shadow(PixelFormat::make(format.mode, format.colourChannels, true)), m_shade(format),
      m_keySx(std::nan("")), m_keySy(m_keySx), m_keyHeight(std::nanf("")) {
    m_highlight.fill(0.0);
    copyColorSamples(m_highlight, m_light.color);
    m_shadow.fill(0.0);
    // Without alpha, a highlight of zero intensity leaves every colour as it is (r^exponent is
    // finite for r <= 2), so the power need not be taken.
    m_highlights = format.hasAlpha || m_light.intensity != 0;
    // Without alpha and highlights a shaded sample depends on its own source value, the slopes and
    // the height, so a result can be reused for any channel.
    m_remember = SampleShadeMemo<T>::kRemembers && !format.hasAlpha && !m_highlights;
}

// The height rows start one pixel left of src and need one more on the right, so each holds count
// + 2 values. That is why the lanes are given above + 1 and its fellows.
template <class T>
void BrickWallShading<T>::shadeRow(const float* above, const float* here, const float* below, const T* src,
                                   int count, T* dst) {
    if (m_format.totalChannels == 3 && !m_format.hasAlpha && !m_highlights && brickwall::lanesAllowed()) {
        // The lanes skip the memory of a flat face: they shade eight pixels in less time than it is asked.
        const int done = brickwall::shadeRgbInLanes(above + 1, here + 1, below + 1, src, count, dst,
                                                    m_maxHeight, m_light.lightVector);
        // Heights advance by pixels and samples by three per pixel, which keeps the one-pixel lead
        // for the rest of the row.
        above += done;
        here += done;
        below += done;
        src += 3 * done;
        dst += 3 * done;
        count -= done;
    }
    // A channel count known at compile time lets the loops over channels be unrolled; other
    // formats pass it as a plain int.
    if (m_format.totalChannels == 3)
        shadePixels(above, here, below, src, count, dst, std::integral_constant<int, 3>());
    else
        shadePixels(above, here, below, src, count, dst, m_format.totalChannels);
}

template <class T>
template <class Channels>
void BrickWallShading<T>::shadePixels(const float* above, const float* here, const float* below, const T* src,
                                      int count, T* dst, Channels channels) {
    const double full = SampleTraits<T>::full;
    const bool alpha = m_format.hasAlpha;
    const bool highlights = m_highlights;
    const bool remember = m_remember;
    const double maxHeight = m_maxHeight;
    const LightSource<double>& light = m_light;
    const SampleFractions<T, double>& level = m_levels;
    SampleShadeMemo<T>& memo = m_memo;
    // The memory's key in registers for the row; the stores into dst could alias the members.
    double keySx = m_keySx, keySy = m_keySy;
    float keyHeight = m_keyHeight;
    ++above;
    ++here;
    ++below;
    for (int i = 0; i < count; ++i, src += channels, dst += channels) {
        // Half the difference across two pixels is the slope, which is then flattened by 0.4:
        // neighbours at 3 and 5 give 0.4.
        const double sx = (here[i + 1] - here[i - 1]) * 0.5 * 0.4;
        const double sy = (below[i] - above[i]) * 0.5 * 0.4;
        if (remember) {
            // Remembered samples hold for one exact set of slopes and height; any change makes
            // them useless. Flat stretches gain most, as their key stays the same.
            if (!(sx == keySx && sy == keySy && here[i] == keyHeight)) {
                keySx = sx;
                keySy = sy;
                keyHeight = here[i];
                memo.forget();
            }
            int k = 0;
            while (k < channels && memo.knows(src[k]))
                ++k;
            // One unknown channel is enough to have the whole pixel computed.
            if (k == channels) {
                for (k = 0; k < channels; ++k)
                    dst[k] = memo.shaded(src[k]);
                continue;
            }
        }
        // Low places get a factor above 1: with maxHeight 9, height 0 gives 1 + 0.1875 * 8 / 9,
        // about 1.167.
        const double ambient = 1 + 0.1875 * (1 - (here[i] + 1) / maxHeight);
        const double q = sx * sx + sy * sy;
        if (!alpha && !highlights) {
            // applyClampedShadow over a black shadow without alpha, one sample at a time.
            const double b = lightFacing(sx, sy, light);
            const bool facing = b > 0.0;
            const double first = facing ? (1.0 - ambient) * 1.0 : 1.0;
            // b over the length of the normal (sx, sy, 1) is the share of light received. Together
            // the two steps multiply the sample by ambient and by that share: 0.5 with 1.1 and 0.9
            // becomes 0.495. A face turned away has first = 1 and goes black.
            const double second =
                facing ? std::min(std::max(1.0 * (1.0 - b / std::sqrt(q + 1.0)), 0.0), 1.0) : 0.0;
            for (int k = 0; k < channels; ++k) {
                double v = level(src[k]);
                v = v + (0.0 - v) * first;
                if (facing)
                    v = v + (0.0 - v) * second;
                // Ambient above 1 can lift a sample past full scale, so it is clamped before the
                // cast, which drops the fraction.
                dst[k] = static_cast<T>(int(clampValue(v, 0.0, 1.0) * full));
            }
        } else {
            for (int k = 0; k < channels; ++k)
                m_shade[k] = level(src[k]);
            if (highlights)
                applyShadowAndHighlight(m_shade, m_highlight, m_shadow, ambient, sx, sy, &q, light, 1.0);
            else
                applyClampedShadow(m_shade, m_shadow, ambient, sx, sy, &q, light, 1.0);
            for (int k = 0; k < channels; ++k)
                dst[k] = static_cast<T>(int(clampValue(m_shade[k], 0.0, 1.0) * full));
        }
        if (remember)
            for (int k = 0; k < channels; ++k)
                memo.remember(src[k], dst[k]);
    }
    // Stored back so that the next row can go on using the samples remembered under this key.
    m_keySx = keySx;
    m_keySy = keySy;
    m_keyHeight = keyHeight;
}

template class BrickWallShading<uchar>;
template class BrickWallShading<ushort>;

} // namespace lustrane
