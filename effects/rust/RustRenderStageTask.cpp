#include "effects/rust/RustRenderStageTask.h"

#include "effects/frame/PixelHelpers.h"
#include "effects/rust/RustLayers.h"
#include "image/SampleTraits.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

template <class T> void RustSetupRenderStageTask<T>::run() {
    // Later tiles find the layers built.
    this->template renderSlot<RustLayers<T>>().build(*this->context, this->sink.get());
}

namespace {

// Rust over mid grey keeps its colour; over black it moves this share of the way to its dark
// tone, over white as far to its light one.
constexpr double kShade = 0.6;

// How light the picture is under a pixel, 0 … 1; a half where it carries no picture (alpha 0)
// or its colours are not lightness alone (Lab, CMYK's inks are taken as paper's share).
template <class T> double lightness(const Pixel<T>& pixel) {
    constexpr double full = SampleTraits<T>::full;
    const PixelFormat& f = pixel.format;
    if (f.hasAlpha && *pixel.alphaSample() == 0)
        return 0.5;
    const T* c = pixel.colorSamples();
    if (f.mode == PixelFormat::kModeRGB && f.colourChannels >= 3)
        return (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / full;
    if (f.mode == PixelFormat::kModeGray)
        return c[0] / full;
    if (f.mode == PixelFormat::kModeCMYK && f.colourChannels >= 4)
        return std::clamp(1.0 - (0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2] + c[3]) / full, 0.0, 1.0);
    return 0.5;
}

// Puts layer's pixels over out's (which holds the picture) in rect. The rust takes the
// picture's own light and shade: corrosion grows on the surface rather than lying on it.
template <class T>
void layOver(Image<T>& out, const Image<T>& layer, const Rect& rect, const RustLayers<T>& tones) {
    constexpr double full = SampleTraits<T>::full;
    Pixel<T> top(layer.format);
    Pixel<T> shaded(layer.format);
    Pixel<T> bottom(out.format);
    const int n = layer.format.colourChannels;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            top.attach(const_cast<T*>(layer.pixelPtr(x, y)));
            if (*top.alphaSample() == 0)
                continue;
            bottom.attach(out.pixelPtr(x, y));
            const double m = kShade * (2.0 * lightness(bottom) - 1.0);
            const std::vector<double>& towards = m > 0.0 ? tones.toLight : tones.toDark;
            copySamples(shaded, top);
            for (int j = 0; j < n; ++j) {
                const T s = std::min(top.colorSamples()[j], static_cast<T>(full));
                const double v = s / full + towards[s] * std::fabs(m);
                shaded.colorSamples()[j] = static_cast<T>(std::clamp(v, 0.0, 1.0) * full);
            }
            compositeOver(bottom, shaded, bottom);
        }
    }
}

} // namespace

template <class T> void RustRenderStageTask<T>::run() {
    const RustLayers<T>* layers = this->template findRenderSlot<RustLayers<T>>();
    Image<T>& out = *this->outputView;
    if (!layers)
        return;
    // The picture is already in the output: the stage reads its input under the tile.
    const Image<T>* parts[] = {layers->streaks.get(), layers->rust.get()};
    int done = 0;
    for (const Image<T>* layer : parts) {
        this->checkAbort();
        if (layer)
            layOver(out, *layer, Rect::intersected(out.bounds(), layer->bounds()), *layers);
        this->reportProgress(++done / 2.0);
    }
}

template class RustSetupRenderStageTask<uchar>;
template class RustSetupRenderStageTask<ushort>;
template class RustRenderStageTask<uchar>;
template class RustRenderStageTask<ushort>;

} // namespace lustrane
