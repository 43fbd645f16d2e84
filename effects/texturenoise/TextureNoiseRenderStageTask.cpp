/*
 * Renders one task's share of the noise texture. run settles the fill colour and the part of the
 * selection that lies in the output; then, row by row, renderRow takes four field values per pixel
 * and applies them to the input or the fill, and the finish works over the row just written.
 * useFields has to come before run, since renderRow reads m_fields unchecked.
 */
#include "effects/texturenoise/TextureNoiseRenderStageTask.h"

#include "effects/frame/SettingsRenderStage.h"
#include "effects/frame/TextureFinish.h"
#include "effects/texturenoise/TextureNoisePixel.h"
#include "image/math/StableMath.h"

#include <cmath>
#include <vector>

namespace lustrane {

template <class T>
void TextureNoiseRenderStageTask<T>::renderRow(const TextureNoiseSettings& s, std::int32_t y,
                                               const Rect& area, const Pixel<T>& fill, double* values[4],
                                               double* xs, double* ys) {
    const RenderContext<T>& cx = this->renderContext();
    const int count = area.width();
    if (s.angle == 0.0) {
        // Unturned, a point is its pixel: the row forms give the same values.
        for (int f = 0; f < 4; ++f)
            m_fields->valuesInRow(f, area.left, y, count, values[f]);
    } else {
        // About the centre of the area, as the selection's own texture.
        const Rect& a = cx.scaledMaskRect;
        // right is exclusive, hence the - 1: left 0 and right 5 cover pixels 0 to 4, with the
        // centre at 2.
        const double centreX = (a.left + a.right - 1) / 2.0;
        const double centreY = (a.top + a.bottom - 1) / 2.0;
        const double c = stableCos(s.angle), sn = stableSin(s.angle);
        const double dy = y - centreY;
        for (int i = 0; i < count; ++i) {
            const double dx = area.left + i - centreX;
            // The sampling point is turned, not the output pixel, so each output pixel gets
            // exactly one value. A quarter turn sends the pixel right of the centre to the point
            // just below it.
            xs[i] = dx * c - dy * sn + centreX;
            ys[i] = dx * sn + dy * c + centreY;
        }
        for (int f = 0; f < 4; ++f)
            m_fields->valuesAtPoints(f, xs, ys, count, values[f]);
    }
    Image<T>& out = *this->outputView;
    const Image<T>* input = cx.input.get();
    const bool overInput = s.overInput && input;
    for (int i = 0; i < count; ++i) {
        const std::int32_t x = area.left + i;
        const TextureNoiseShift shift{s.sign * values[0][i], s.sign * values[1][i], s.sign * values[2][i],
                                      s.sign * values[3][i]};
        if (overInput)
            applyTextureNoise(input->pixelPtr(x, y), input->format, out.pixelPtr(x, y), out.format, shift);
        else
            applyTextureNoise(fill.samples, fill.format, out.pixelPtr(x, y), out.format, shift);
    }
}

template <class T> void TextureNoiseRenderStageTask<T>::run() {
    const RenderContext<T>& cx = this->renderContext();
    Image<T>& out = *this->outputView;
    const Image<T>* input = cx.input.get();
    if (input && input->format.mode == PixelFormat::kModeCMYK) {
        out.copyOverlapFrom(*input);
        return;
    }
    const TextureNoiseSettings& s = renderSettings<TextureNoiseSettings>(cx);
    Pixel<T> fill((input ? input->format : out.format).normalized());
    s.colorSource.color(0).fillPixel(fill);
    // Comes after fillPixel, so that the pixel ends opaque whatever alpha the colour brought.
    fill.setOpaque();

    const Rect area = Rect::intersected(cx.scaledMaskRect, out.bounds());
    const TextureFinish<T> finish(cx, out);
    if (!area.isEmpty()) {
        const std::size_t n = static_cast<std::size_t>(area.width());
        // Four rows of field values, then xs and ys: at width 100 they start at 0, 100, 200, 300,
        // 400 and 500. Every row reuses them.
        std::vector<double> buffer(6 * n);
        double* values[4] = {&buffer[0], &buffer[n], &buffer[2 * n], &buffer[3 * n]};
        for (std::int32_t y = area.top; y < area.bottom; ++y) {
            this->checkAbort();
            renderRow(s, y, area, fill, values, &buffer[4 * n], &buffer[5 * n]);
            finish.applyRow(out, y, area.left, area.right);
            this->reportProgress(double(y - area.top + 1) / area.height());
        }
    }
    // Outside the test above, so that the finish still runs when the area is empty.
    finish.applyAround(out, area);
}

template class TextureNoiseRenderStageTask<uchar>;
template class TextureNoiseRenderStageTask<ushort>;

} // namespace lustrane
