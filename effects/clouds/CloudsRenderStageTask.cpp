/*
 * Paints one task's part of the sky and clouds, a row at a time. For each row, run finds where the
 * line of sight meets the cloud layer, derives haze and sky colour from that angle, and asks
 * CloudRow for the noise values along the row. Those values become both the opacity and the colour
 * of the cloud, which is then laid over the sky, the input or what the output already holds. The
 * settings and the field are shared and only read, while the row buffers belong to the task.
 */
#include "effects/clouds/CloudsRenderStageTask.h"

#include "effects/clouds/CloudsFilter.h"
#include "effects/clouds/CloudsSettings.h"
#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"
#include "image/Pixel.h"
#include "image/SampleTraits.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/TurbulenceField.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lustrane {

namespace {

// Angles here are measured from straight up, so this one points level at the horizon, where a ray
// no longer meets the cloud layer.
constexpr double kQuarterTurn = 1.570796327;

// The colour samples of colour in the output's layout, without alpha.
template <class T> void colourSamples(const VTColor& colour, const PixelFormat& format, double* out) {
    // Without alpha the colours start at index 0, wherever the output keeps its alpha; run adds
    // the colour start again when it writes.
    PixelFormat plain = format;
    plain.hasAlpha = false;
    Pixel<T> pixel(plain.normalized());
    colour.fillPixel(pixel);
    for (int i = 0; i < plain.colourChannels; ++i)
        out[i] = pixel.samples[i];
}

// The cloud values of one row at the positions (xs[n], y), or, on the pixel grid, of the pixels
// x0 .. x0 + count - 1: the field's value clamped to 0 .. 1.
class CloudRow {
public:
    // The buffers are sized once and reused for each row. The settings are held by reference and
    // must outlive the object.
    CloudRow(const CloudsSettings& s, std::int32_t count)
        : m_s(s), m_xs(count), m_a(count), m_b(count), m_values(count) {}

    double* xs() { return m_xs.data(); }

    // The caller fills xs() first, except for fluffy or puffy clouds on the grid, which go by x0
    // alone. The result points into this object's buffer and is overwritten by the next call.
    const double* values(bool onGrid, std::int32_t x0, double y) {
        const FBMField<double>& f = *m_s.field;
        const auto count = static_cast<std::int32_t>(m_xs.size());
        double* v = m_values.data();
        if (m_s.mode == CloudsFilter::kPuffy) {
            // The cast holds because CloudsSettings::read makes a TurbulenceField for exactly this
            // mode.
            const auto& t = static_cast<const TurbulenceField<double>&>(f);
            if (onGrid) {
                t.turbulenceRow(x0, static_cast<std::int32_t>(y), count, v);
            } else {
                // Off the grid the threshold and the clamp are applied here, after the octaves are
                // summed.
                t.octaveSumPoints<true>(m_xs.data(), y, count, v);
                for (std::int32_t n = 0; n < count; ++n)
                    v[n] = t.clampValue(v[n] - t.threshold);
            }
        } else if (m_s.mode == CloudsFilter::kFluffy) {
            if (onGrid)
                f.fbmRow(x0, static_cast<std::int32_t>(y), count, v);
            else
                f.fbmPoints(m_xs.data(), y, count, v);
            // Moves the noise from around 0 to around one half: −1 becomes 0, 0 becomes 0.5 and
            // 0.5 becomes 0.75. Puffy values skip this step.
            for (std::int32_t n = 0; n < count; ++n)
                v[n] = v[n] * 0.5 + 0.5;
        } else {
            // Takes its positions from xs() even on the grid, because the displaced points fall
            // between pixels.
            wispy(y, count, v);
        }
        for (std::int32_t n = 0; n < count; ++n)
            v[n] = std::min(std::max(v[n], 0.0), 1.0);
        return v;
    }

private:
    // The position displaced by two further lookups of the field.
    void wispy(double y, std::int32_t count, double* v) {
        const FBMField<double>& f = *m_s.field;
        const double p = m_s.p;
        // Borrows the result buffer for the shifted positions. That works because both lookups
        // write to m_a and m_b, and the result is written only after the second one has read its
        // positions.
        double* shifted = m_values.data();
        for (std::int32_t n = 0; n < count; ++n)
            shifted[n] = m_xs[n] + 0.5 * p;
        f.fbmPoints(shifted, y + 0.5 * p, count, m_a.data());
        for (std::int32_t n = 0; n < count; ++n)
            shifted[n] = m_xs[n] + p;
        f.fbmPoints(shifted, y + p, count, m_b.data());
        std::int32_t n = 0;
        // Four points at a time, then the rest singly: a row of 10 takes two groups and two single
        // points. Both loops must use the same displacement, or the last columns would differ.
        // With p = 100, a lookup of 0.5 moves the position by 15.
        for (; n + 4 <= count; n += 4) {
            double px[4], py[4];
            for (int i = 0; i < 4; ++i) {
                px[i] = m_xs[n + i] + 0.3 * p * m_a[n + i];
                py[i] = y + 0.3 * p * m_b[n + i];
            }
            f.valuesAtPoints4(px, py, v + n);
        }
        for (; n < count; ++n)
            v[n] = f.fbmAt(m_xs[n] + 0.3 * p * m_a[n], y + 0.3 * p * m_b[n]);
        for (n = 0; n < count; ++n)
            v[n] = v[n] * 0.5 + 0.5;
    }

    const CloudsSettings& m_s;
    std::vector<double> m_xs, m_a, m_b, m_values;
};

} // namespace

template <class T> void CloudsRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    const CloudsSettings& s = renderSettings<CloudsSettings>(cx);
    Image<T>& out = *this->outputView;
    const Rect part = out.bounds();
    // Without a selection's width or height there is nothing to fill: the picture stays.
    if (part.isEmpty() || !s.field)
        return;

    const double S = SampleTraits<T>::full;
    const PixelFormat& format = out.format;
    const int n = format.colourChannels;
    const int cs = format.colourStart();
    const int ai = format.alphaIndex();
    const bool alpha = format.hasAlpha;
    double base[Pixel<T>::kMaxSamples], edge[Pixel<T>::kMaxSamples];
    double zenith[Pixel<T>::kMaxSamples], horizon[Pixel<T>::kMaxSamples];
    colourSamples<T>(s.base, format, base);
    colourSamples<T>(s.edge, format, edge);
    colourSamples<T>(s.zenith, format, zenith);
    colourSamples<T>(s.horizon, format, horizon);

    const Image<T>* input = cx.input.get();
    // With the sky drawn the input would be covered anyway, so it is copied only without it.
    const bool copyInput = !s.sky && input;
    const std::int32_t width = part.width();
    CloudRow clouds(s, width);
    const Rect& b = s.bounds;
    // The field exists only when the bounds have a width and a height, so dividing by these two is
    // defined.
    const double boundsWidth = b.width();
    const double boundsHeight = b.height();
    double sky[Pixel<T>::kMaxSamples] = {};
    ProgressUpdateSink* sink = this->sinkPointer();

    for (std::int32_t y = part.top; y < part.bottom; ++y) {
        cx.checkAbort();
        double angle = 0.0;
        double cloudY = y;
        if (s.projection) {
            // Rows map to a frame 500 units high, whatever the render scale. The product is taken
            // in 64 bits, since an offset above 4294967 times 500 would overflow 32.
            const double yN = static_cast<double>(static_cast<std::int64_t>(y - b.top) * 500) / boundsHeight;
            // With the default view the frame's centre lies 63.5 degrees from straight up; the top
            // row lies at 41 degrees and the bottom edge at 86, which is 4 above the horizon.
            angle = stableAtan2(yN - 250.0, s.P) + s.A0;
            // The ray misses the cloud ceiling: the row keeps what the output held.
            if (angle > kQuarterTurn || angle < -kQuarterTurn) {
                // A skipped row still counts, so that the progress reaches 1.
                if (sink)
                    sink->update(double(y + 1 - part.top) / part.height());
                continue;
            }
            cloudY = stableTan(angle) * s.Q;
        }
        // 0 straight up and 1 at the horizon. Without projection the angle stays 0, so all rows
        // are treated as straight up.
        const double t = std::min(std::fabs(angle / kQuarterTurn), 1.0);
        double Y = 1.0;
        // The clouds fade out towards the horizon: at t = 1 the power is 1 and Y is 0, while
        // straight up at haze 55 Y is about 0.998. The test for haze above 0 also keeps hazeK from
        // being a zero divisor.
        if (s.haze > 0 && s.perspective)
            Y = 1.0 - stablePow(0.9, (1.0 - t) * 100.0 / s.hazeK);
        if (s.sky) {
            // The share of the horizon colour: 1 at the horizon, and at the default gradient still
            // about 0.41 straight up. Without gradient or perspective it is 0, which leaves the
            // plain zenith colour.
            const double a =
                s.gradient > 0 && s.perspective ? stablePow(0.94, (1.0 - t) * 100.0 / s.gradK) : 0.0;
            for (int i = 0; i < n; ++i)
                sky[i] = zenith[i] + std::trunc((horizon[i] - zenith[i]) * a);
        }

        double* xs = clouds.xs();
        if (s.projection) {
            for (std::int32_t k = 0; k < width; ++k) {
                const double xN =
                    static_cast<double>(static_cast<std::int64_t>(part.left + k - b.left) * 500) /
                    boundsWidth;
                // With the default view the left edge, xN = 0, lands at about −19 and the right
                // edge at about 519.
                xs[k] = (xN - 250.0) * s.Q / s.P + 250.0;
            }
        } else {
            for (std::int32_t k = 0; k < width; ++k)
                xs[k] = part.left + k;
        }
        const double* values = clouds.values(!s.projection, part.left, cloudY);

        T* px = out.pixelPtr(part.left, y);
        const T* in = copyInput ? input->pixelPtr(part.left, y) : nullptr;
        for (std::int32_t k = 0; k < width; ++k, px += out.pixelStride) {
            if (s.sky) {
                for (int i = 0; i < n; ++i)
                    px[cs + i] = static_cast<T>(sky[i]);
                if (alpha)
                    px[ai] = static_cast<T>(S);
            } else if (in) {
                for (int i = 0; i < format.totalChannels; ++i)
                    px[i] = in[i];
                in += input->pixelStride;
            }
            const double value = values[k];
            // Haze is applied after the clamp, so it thins even a cloud that is fully opaque.
            const double o = std::min(std::max(value * s.E + s.F, 0.0), 1.0) * Y;
            double coloured[Pixel<T>::kMaxSamples];
            // Dense cloud, value 1, takes the base colour and thin cloud the edge colour. The
            // result is already multiplied by the opacity, which the blends below rely on.
            for (int i = 0; i < n; ++i)
                coloured[i] = (base[i] * value + (1.0 - value) * edge[i]) * o;
            if (!alpha) {
                for (int i = 0; i < n; ++i) {
                    const double r = std::floor(coloured[i] + px[cs + i] * (1.0 - o) + 0.5);
                    px[cs + i] = static_cast<T>(std::min(std::max(r, 0.0), S));
                }
            } else {
                // z is what remains of the backdrop's own coverage beneath the cloud. Backdrop and
                // cloud both at one half give z = 0.25 and A = 0.75; a cloud sample of 200 over
                // 100 becomes (100 + 25) / 0.75, rounded to 167.
                const double z = px[ai] / S * (1.0 - o);
                const double A = o + z;
                // Where cloud and backdrop are both fully transparent the pixel stays as it is,
                // which avoids dividing by zero.
                if (A > 0.0) {
                    for (int i = 0; i < n; ++i) {
                        const double r = std::floor((coloured[i] + px[cs + i] * z) / A + 0.5);
                        px[cs + i] = static_cast<T>(std::min(std::max(r, 0.0), S));
                    }
                    px[ai] = static_cast<T>(std::trunc(std::min(std::max(A, 0.0), 1.0) * S));
                }
            }
        }
        if (sink)
            sink->update(double(y + 1 - part.top) / part.height());
    }
    finishTextureTask(cx, out);
}

template class CloudsRenderStageTask<uchar>;
template class CloudsRenderStageTask<ushort>;

} // namespace lustrane
