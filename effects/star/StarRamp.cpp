/*
 * Builds a table of 65536 colours that the star is painted from, either one colour repeated or a
 * gradient sampled from end to end. The constructor does the parameter reading and gradient
 * evaluation and works the overall opacity into the alpha sample, so a later lookup is only a
 * copy. Entries lie back to back in one vector, and filling and lookup step by the same channel
 * count.
 */
#include "effects/star/StarRamp.h"

#include "effects/frame/EffectParameters.h"
#include "effects/star/StarFilter.h"
#include "filter/values/ColorGradient.h"
#include "filter/values/ColorGradientEvaluator.h"
#include "filter/values/VTColorText.h"
#include "image/SampleTraits.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

template <class T>
StarRamp<T>::StarRamp(const ParameterMap& parameters, const PixelFormat& outputFormat)
    : m_format(outputFormat) {
    using F = StarFilter;
    // Alpha is switched on before the channel count is read, because the opacity is stored in the
    // alpha sample and each entry needs room for it.
    m_format.hasAlpha = true;
    m_format = m_format.normalized();
    const int channels = m_format.totalChannels;
    m_samples.assign(static_cast<std::size_t>(kSize) * channels, T(0));
    // Held to 0 … 100, so that the gradient's alpha cannot overflow its samples.
    const double opacity = getIntParameterInRange(parameters, F::kOpacity, 0, 100) * 0.01;
    Pixel<T> p(m_format);
    if (getBoolParameter(parameters, F::kSingleColor)) {
        VTColor c;
        colorFromString(c, getStringParameter(parameters, F::kColor));
        // The alpha is written after the fill, so the opacity alone decides it.
        c.fillPixel(p);
        *p.alphaSample() = static_cast<T>(std::min(std::max(opacity, 0.0), 1.0) * SampleTraits<T>::full);
        for (int i = 0; i < kSize; ++i)
            std::copy(p.samples, p.samples + channels, &m_samples[static_cast<std::size_t>(i) * channels]);
        return;
    }
    ColorGradientRecord record;
    record.fromString(getStringParameter(parameters, F::kGradient));
    ColorGradient gradient;
    gradient.fromRecord(record);
    ColorGradientEvaluator evaluator(m_format);
    evaluator.assignWithFadeOut(gradient);
    for (int i = 0; i < kSize; ++i) {
        // Stretches 0 … 65535 onto 0 … 65536, so the last entry lands on the gradient's end: entry
        // 32767 reads location 32767, entry 32768 reads 32769 and entry 65535 reads 65536.
        const auto location = static_cast<std::int32_t>(std::floor(i / 65535.0 * 65536 + 0.5));
        // Here the gradient's own alpha is scaled by the opacity rather than replaced, so its
        // transparent parts stay transparent.
        evaluator.pixel(location, p);
        *p.alphaSample() = static_cast<T>(*p.alphaSample() * opacity);
        std::copy(p.samples, p.samples + channels, &m_samples[static_cast<std::size_t>(i) * channels]);
    }
}

template <class T> void StarRamp<T>::colour(int index, Pixel<T>& out) const {
    // The index is not checked, and out needs room for totalChannels samples, which a pixel made
    // from format() has.
    const T* s = &m_samples[static_cast<std::size_t>(index) * m_format.totalChannels];
    std::copy(s, s + m_format.totalChannels, out.samples);
}

template class StarRamp<uchar>;
template class StarRamp<ushort>;

} // namespace lustrane
