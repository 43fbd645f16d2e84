/*
 * Turns the stored parameters of one render into the numbers its stages work with: percentages
 * become fractions, degrees become radians and sizes become pixels. Hair length and strand width
 * are computed twice by the same helpers, at the render's scale and at scale 1. The root
 * probability is built from the same size helpers, so a change to them moves it too.
 */
#include "effects/animalfur/AnimalFurSettings.h"

#include "effects/animalfur/AnimalFurFilter.h"
#include "effects/animalfur/AnimalFurTaskHelpers.h"
#include "effects/animalfur/patterns/AnimalFurParameterKeys.h"
#include "effects/frame/EffectMath.h"

#include <algorithm>
#include <limits>

namespace lustrane {

namespace {

constexpr int kAnyInt = std::numeric_limits<int>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr ScaledValueRange kAnySize{-kInf, kInf, -kInf, kInf};

// The bounds span the whole int range, so they hold back no stored value; the lower one is written
// as -max - 1 to avoid overflow.
int storedInt(const EffectParameterReader& r, std::int32_t key) {
    return r.integer(key, -kAnyInt - 1, kAnyInt);
}

} // namespace

AnimalFurSettings AnimalFurSettings::read(const EffectParameterReader& r, const Rect& maskRect) {
    using namespace animalfur;
    const ParameterMap& p = r.map();
    const Rect& basis = r.sizeBasis();
    AnimalFurSettings s;
    s.scale = r.scale();
    s.hairLength = hairLengthPixels(p, basis, s.scale);
    s.fullHairLength = hairLengthPixels(p, basis, 1.0);
    // The base never falls below 32, so a strand is at least 3.2 rendered pixels wide; by the same
    // rule the softness is at least 1.4.
    s.strandWidth = 0.1 * strandWidthBase(p, basis, s.scale);
    s.fullStrandWidth = 0.1 * strandWidthBase(p, basis, 1.0);
    s.edgeSoftness = 0.1 * strandSoftnessBase(p, basis, s.scale);
    s.rootProbability = strandRootProbability(p, basis, s.scale);
    s.coat = AnimalFurCoatParameters::read(r, maskRect);
    s.patterned = s.coat.type != OriginalImage;
    s.seamless = r.flag(SeamlessTile);
    s.drawsOutside = r.flag(DrawsOutsideSelection);
    s.seed = storedInt(r, RandomSeed);
    s.speckle = storedInt(r, Speckle) * 0.01 * 0.4;
    // A cell under one pixel gives the noise nothing to interpolate.
    s.waveSpacing = std::max(1.0, double(r.fullSize(WaveSpacing, kAnySize, 1.0f)));
    s.waveAmplitude = storedInt(r, WaveStrength) * 0.01 * 180.0 * kDegreesToRadians;
    s.rootShade = r.integer(ShadowStrength, 0, 100) * 0.01;
    s.mainAngle = storedInt(r, MainHairDirection) * kDegreesToRadians;
    s.stiffness = storedInt(r, Stiffness) * 0.01;
    s.edgeCover = storedInt(r, EdgeCover) * 0.01;
    s.lighting = LightingValue(r.text(Lighting));
    // Averages the inclination, as a percentage of 90 degrees, with the stored highlight size:
    // inclination 45 and size 20 give (50 + 20) × 0.5 = 35.
    s.lighting.setHighlightSize((s.lighting.inclination / 90.0 * 100.0 + s.lighting.highlightSize) * 0.5);
    s.baseColor = r.color(BaseColor);
    return s;
}

} // namespace lustrane
