/*
 * Turns the effect's raw parameters into the numbers the ripple tasks work with. The order of the
 * reads matters, as the amplitudes are worked out from sizes read just before them.
 */
#include "effects/ripples/RipplesSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/ripples/RipplesFilter.h"
#include "effects/ripples/RipplesHeightField.h"

#include <cmath>

namespace lustrane {

RipplesSettings RipplesSettings::read(const ParameterMap& parameters, const Rect& sizeBasis, double scale) {
    using F = RipplesFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    RipplesSettings s;
    s.generator = reader.choice(F::kGenerator);
    s.raindrops = reader.integer(F::kRaindrops);
    s.H = reader.size(F::kWavelength);
    s.L = reader.fullSize(F::kWavelength);
    s.I = 0.6 * s.H;
    s.waveWavelength = reader.number(F::kWaveWavelength);
    s.waveAmplitude = reader.integer(F::kWaveAmplitude);
    s.J = s.waveWavelength * s.I * s.waveAmplitude / 100.0;
    s.time = reader.number(F::kTime);
    // Halves round up: a scale of 2.5 gives 3.
    s.N = static_cast<int>(std::floor(scale + 0.5));
    s.g = ripplesSurfaceConstant(sizeBasis);
    s.refraction = reader.integer(F::kRefraction) * 0.01;
    s.drawOutside = reader.flag(F::kDrawOutside);
    s.seed = reader.integer(F::kSeed);
    s.lighting.setDefaults();
    s.lighting.fromString(reader.text(F::kLighting));
    s.map = ReflectionMapValue(reader.text(F::kReflectionMap));
    return s;
}

bool RipplesSettings::coversEverything() const {
    return drawOutside || generator == RipplesFilter::kSelectionEdge;
}

} // namespace lustrane
