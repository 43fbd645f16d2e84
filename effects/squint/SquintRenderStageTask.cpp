/*
 * Draws the edges of one blurred colour channel as a gray picture. The field task runs over the
 * whole input: it extracts the channel, blurs it, takes gradient magnitudes and leaves them in a
 * render slot with the divisor that normalises them. The render tasks then read that slot and
 * write their own parts, so the field must be complete before they start.
 */
#include "effects/squint/SquintRenderStageTask.h"

#include "effects/frame/SettingsRenderStage.h"
#include "effects/squint/SquintSettings.h"
#include "image/ParallelParts.h"
#include "image/SampleTraits.h"
#include "image/blur/ResamplingGaussian.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lustrane {

namespace {

// The sample the channel is taken from: the second colour channel (the second ink in CMYK), or
// the only one of a grayscale picture.
int channelIndex(const PixelFormat& format) {
    return format.colourStart() + (format.colourChannels > 1 ? 1 : 0);
}

// Both images are addressed by the same coordinates, so the channel must cover the input's bounds.
// Samples become 0 to 1 before cover and gain apply.
template <class T>
void fillChannel(const Image<T>& input, float gain, const RenderContext<T>& context,
                 SingleChannelImage<float>& channel) {
    const int index = channelIndex(input.format);
    const int stride = input.format.totalChannels;
    const float full = static_cast<float>(SampleTraits<T>::full);
    // A transparent pixel carries no picture: the channel is taken premultiplied, so the
    // colour hidden under alpha 0 never shows and the shape's own edge is drawn instead.
    const bool straight = input.format.hasAlpha && input.format.straightAlpha;
    // Relative to the chosen channel, since the row pointer already sits on it; negative when
    // alpha comes first, e.g. alpha 0 and channel 2 give -2.
    const int alpha = input.format.alphaIndex() - index;
    const Rect& b = input.bounds();
    ParallelParts::forEachPart(b, [&](const Rect& part) {
        for (std::int32_t y = part.top; y < part.bottom; ++y) {
            context.checkAbort();
            const T* s = input.pixelPtr(part.left, y) + index;
            float* d = channel.pixelPtr(part.left, y);
            for (std::int32_t x = part.left; x < part.right; ++x, s += stride) {
                const float cover = straight ? static_cast<float>(s[alpha]) / full : 1.0f;
                *d++ = static_cast<float>(*s) / full * cover * gain;
            }
        }
    });
}

// Central differences inside the one-pixel ring, which stays 0; the largest magnitude, -1 when
// there is no inner pixel.
float fillGradient(const SingleChannelImage<float>& blurred, SingleChannelImage<float>& gradient) {
    // The loop below writes inner pixels only, so the ring gets its zeros here.
    gradient.fill(0.0f);
    Rect inner = blurred.bounds();
    inner.inflate(-1);
    float largest = -1.0f;
    if (inner.isEmpty())
        return largest;
    // Guards the shared maximum. Each part collects its own and locks once at the end, not per
    // pixel.
    std::mutex guard;
    ParallelParts::forEachPart(inner, [&](const Rect& part) {
        float partLargest = -1.0f;
        for (std::int32_t y = part.top; y < part.bottom; ++y) {
            const float* above = blurred.pixelPtr(part.left, y - 1);
            const float* row = blurred.pixelPtr(part.left, y);
            const float* below = blurred.pixelPtr(part.left, y + 1);
            float* d = gradient.pixelPtr(part.left, y);
            for (std::int32_t i = 0; i < part.width(); ++i) {
                // The one-pixel inset keeps these neighbour reads inside the image. A gx of 0.3
                // and a gy of 0.4 give a magnitude of 0.5.
                const float gx = (row[i + 1] - row[i - 1]) * 0.5f;
                const float gy = (below[i] - above[i]) * 0.5f;
                d[i] = std::sqrt(gx * gx + gy * gy);
                partLargest = std::max(partLargest, d[i]);
            }
        }
        std::lock_guard<std::mutex> lock(guard);
        largest = std::max(largest, partLargest);
    });
    return largest;
}

} // namespace

template <class T> void SquintFieldTask<T>::run() {
    const RenderContext<T>& context = *this->context;
    SquintField& field = this->template renderSlot<SquintField>();
    // Cleared first, so that an early return leaves no gradient and the render tasks write 0.
    field = SquintField();
    if (!context.input || context.input->bounds().isEmpty())
        return;
    const SquintSettings& s = renderSettings<SquintSettings>(context);
    const Image<T>& input = *context.input;

    auto channel = std::make_shared<SingleChannelImage<float>>(input.bounds());
    fillChannel(input, s.gain, context, *channel);
    // Below this sigma the channel goes to the gradient unblurred.
    if (static_cast<double>(s.sigma) >= 0.01) {
        ResamplingGaussian blur;
        blur.setUp(s.sigma, s.sigma, channel->bounds(), 1);
        resamplingGaussianBlur(blur, *channel, abortTesterOrNever(context.abortTester), this->sink.get(), 0.0,
                               1.0);
    }
    auto gradient = std::make_shared<SingleChannelImage<float>>(input.bounds());
    const float largest = fillGradient(*channel, *gradient);
    // Only the gradient is needed from here on, so the blurred plane is released.
    channel.reset();

    field.inputBounds = input.bounds();
    // The floor of one sample step keeps the divisor above 0 for a flat picture (largest 0) or one
    // without inner pixels (-1). It also limits the stretch: with full at 255, a largest gradient
    // of 0.001 is drawn as 65, not 255.
    field.divisor = std::max(1.0f / static_cast<float>(SampleTraits<T>::full), largest);
    field.gradient = std::move(gradient);
}

template <class T> void SquintRenderStageTask<T>::run() {
    Image<T>& out = *this->outputView;
    const SquintField* field = this->template findRenderSlot<SquintField>();
    const PixelFormat& format = out.format;
    const int stride = format.totalChannels;
    const int start = format.colourStart();
    const float full = static_cast<float>(SampleTraits<T>::full);
    // Covers both a slot that was not found and one left without a gradient.
    const bool drawn = field && field->gradient;
    const float divisor = drawn ? field->divisor : 1.0f;
    const Rect& b = out.bounds();
    for (std::int32_t y = b.top; y < b.bottom; ++y) {
        T* p = out.pixelPtr(b.left, y);
        for (std::int32_t x = b.left; x < b.right; ++x, p += stride) {
            float magnitude = 0.0f;
            // The output can reach beyond the input, where the gradient has no pixels; those stay
            // 0.
            if (drawn && field->inputBounds.contains(IntPoint{x, y}))
                magnitude = field->gradient->at(x, y);
            // Rounds to nearest: magnitude 0.1 over divisor 0.4 at full 255 is 63.75, stored as
            // 64.
            const int v = static_cast<int>(std::floor(magnitude * full / divisor + 0.5f));
            const T value = static_cast<T>(std::clamp(v, 0, static_cast<int>(full)));
            for (int c = 0; c < format.colourChannels; ++c)
                p[start + c] = value;
            // Opaque everywhere, including the margin outside the input.
            if (format.hasAlpha)
                p[format.alphaIndex()] = static_cast<T>(full);
        }
    }
}

// The run() bodies are defined in this source, so both sample types are instantiated here for
// other sources to link against.
template class SquintFieldTask<uchar>;
template class SquintFieldTask<ushort>;
template class SquintRenderStageTask<uchar>;
template class SquintRenderStageTask<ushort>;

} // namespace lustrane
