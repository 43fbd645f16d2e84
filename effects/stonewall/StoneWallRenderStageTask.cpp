/*
 * Renders one task's share of the stone wall. StoneWallSurface supplies heights and unlit colours,
 * a local lighting helper shades them into the output, and TextureFinish completes each row.
 * Lighting a row needs the heights of the rows above and below it, so the loop computes one row
 * ahead of the one it shades. Heights cover the area plus a one-pixel margin, while colours and
 * output cover the area alone. The lighting helper reuses its scratch pixels for each pixel it
 * shades, so one instance cannot serve two threads.
 */
#include "effects/stonewall/StoneWallRenderStageTask.h"

#include "effects/frame/PixelHelpers.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"
#include "effects/stonewall/StoneRecord.h"
#include "effects/stonewall/StoneWallSurface.h"
#include "image/SampleTraits.h"
#include "renderkit/shading/LightSource.h"
#include "renderkit/shading/ShadingHelpers.h"

namespace lustrane {

namespace {

// The wall's one light, and the layers it lays over a colour.
template <class T> class StoneWallLighting {
public:
    // m_shadow takes its format from m_highlight, so m_highlight has to stay declared before it.
    StoneWallLighting(const StoneWallSettings& settings, const PixelFormat& format, double heightUnit)
        : m_light(settings.lighting, format),
          m_highlight(PixelFormat::make(format.mode, format.colourChannels, true)),
          m_shadow(m_highlight.format), m_colour(format), m_lit(format), m_boost(settings.boost()),
          m_unit(heightUnit) {
        m_highlight.fill(0.0);
        copyColorSamples(m_highlight, m_light.color);
        m_shadow.fill(0.0);
    }

    // Row y of the area: heights from the grown area's left (one pixel before the area's).
    void shadeRow(const float* above, const float* here, const float* below, const T* colours, int count,
                  T* out, int channels, int stride) {
        const double full = SampleTraits<T>::full;
        for (int i = 0; i < count; ++i) {
            // The heights begin one pixel left of the colours, so pixel i is entry i + 1 and has
            // both its neighbours even at the ends of the row.
            const int g = i + 1;
            // Differences in single precision, then widened.
            const double sx = double(here[g + 1] - here[g - 1]) * 0.5 * 0.4;
            const double sy = double(below[g] - above[g]) * 0.5 * 0.4;
            const double q2 = sx * sx + sy * sy;
            const T* c = colours + static_cast<std::size_t>(i) * channels;
            for (int k = 0; k < channels; ++k)
                m_colour.samples[k] = c[k] / full;
            // Above the height unit the wall darkens, below it brightens.
            const double ambient = 1 - 0.75 * m_boost * (here[g] / m_unit - 1);
            // At lightBoost 100 m_boost is 0.5: a height of 0 gives an ambient of 1.375, one
            // height unit gives 1, and two units give 0.625.
            applyShadowAndHighlight(m_colour, m_highlight, m_shadow, ambient, sx, sy, &q2, m_light, 1.0);
            toSamplePixel(m_colour, m_lit);
            copySamples(m_lit.samples, out + static_cast<std::size_t>(i) * stride, channels);
        }
    }

private:
    LightSource<double> m_light;
    Pixel<double> m_highlight;
    Pixel<double> m_shadow;
    Pixel<double> m_colour;
    Pixel<T> m_lit;
    double m_boost;
    double m_unit;
};

} // namespace

template <class T> void StoneWallRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const Rect area = Rect::intersected(cx.scaledMaskRect, out.bounds());
    const TextureFinish<T> finish(cx, out);
    if (!area.isEmpty()) {
        const StoneWallSettings& settings = renderSettings<StoneWallSettings>(cx);
        StoneWallSurface<T> surface(settings, cx, out.format, area);
        StoneWallLighting<T> lighting(settings, out.format, surface.heightUnit());
        const Rect& grown = surface.grown();
        const int channels = out.format.totalChannels;
        // Each row is lit, and finished, as soon as the heights below it are known.
        for (int y = grown.top; y < grown.bottom; ++y) {
            this->checkAbort();
            surface.computeRow(y);
            const int lit = y - 1;
            // The first two passes light nothing: with area.top 10 they compute rows 9 and 10, and
            // the third computes row 11 and lights row 10. The last pass computes row area.bottom
            // and lights the one above it.
            if (lit >= area.top && lit < area.bottom) {
                lighting.shadeRow(surface.heights(lit - 1), surface.heights(lit), surface.heights(lit + 1),
                                  surface.colours(lit), area.width(), out.pixelPtr(area.left, lit), channels,
                                  out.pixelStride);
                finish.applyRow(out, lit, area.left, area.right);
            }
            this->reportProgress(double(y - grown.top + 1) / grown.height());
        }
    }
    // Stands outside the test, so it runs for an empty area as well.
    finish.applyAround(out, area);
}

template class StoneWallRenderStageTask<uchar>;
template class StoneWallRenderStageTask<ushort>;

} // namespace lustrane
