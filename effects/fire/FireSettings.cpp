/*
 * Turns the stored parameters into the numbers the flame code works with, so the drawing loops
 * need no parameter lookups. Lengths in render pixels size the flames, while the noise cells
 * derive from the full-size length.
 */
#include "effects/fire/FireSettings.h"

#include "effects/fire/FireFilter.h"
#include "effects/frame/EffectParameterReader.h"

#include <algorithm>

namespace lustrane {

FireSettings FireSettings::read(const ParameterMap& parameters, const Rect& sizeBasis, double scale) {
    using F = FireFilter;
    const EffectParameterReader read(parameters, sizeBasis, scale);
    FireSettings s;
    s.direction = read.integer(F::kDirection);
    s.seed = read.integer(F::kSeed);
    s.flameWidth = read.integer(F::kFlameWidth);
    s.turbulence = read.integer(F::kTurbulence);
    s.soften = read.integer(F::kSoftenEdges);
    s.expansion = read.integer(F::kExpansion);
    s.startFromBottom = read.flag(F::kStartFromBottom);
    s.maskSelection = read.flag(F::kMaskSelection);
    s.naturalColors = read.flag(F::kNaturalColors);
    s.gradient = read.text(F::kGradient);

    s.lengthFull = read.fullSize(F::kColumnLength);
    s.length = read.size(F::kColumnLength);
    // Negative expansion does not narrow the column here; it acts through taperGain in flameRow.
    s.side = std::max(0.0, 0.5 * s.length * 0.01 * s.expansion);
    s.waverAmplitude = F::waverAmplitude(parameters, sizeBasis, scale);
    s.flameCell = (s.flameWidth * 0.001 + 0.03) * s.lengthFull;
    // More turbulence means smaller cells and quicker changes: 20 flame cells at 0, 8 at 100.
    s.waverCell = (10 - s.turbulence * 6 * 0.01) * s.flameCell * 2;
    const int intensity = read.integer(F::kIntensity);
    s.intensityFactor = intensity * 0.01 * 0.30000000000000004 + 0.7;
    s.intensityBias = static_cast<float>(intensity * 0.01 * 0.3 + 0.3);
    // Softening 25 gives a core factor of 0.6, a base of 0.15 of the height and a growth of 0.3 of
    // the base.
    s.softFactor = (1 - 0.01 * s.soften) * 0.8;
    s.baseFraction = (5 + s.soften) / 100.0 * 0.5;
    s.growFraction = 0.6 - s.soften * 0.6 * 0.02;
    s.taperGain = 0.15 * s.expansion;
    return s;
}

} // namespace lustrane
