/*
 * Turns the stored parameters of one render into plain values and derives the tile turn, the
 * lattice rectangle and the sampling reach from them. read() fills the struct once. The other
 * methods are const and work from its fields alone, so after read() they can be called in any
 * order.
 */
#include "effects/reptileskin/ReptileSkinSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/reptileskin/ReptileSkinFilter.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

ReptileSkinSettings ReptileSkinSettings::read(const ParameterMap& parameters, const Rect& sizeBasis,
                                              double scale) {
    using F = ReptileSkinFilter;
    const EffectParameterReader reader(parameters, sizeBasis, scale);
    ReptileSkinSettings s;
    s.lizard = reader.choice(F::kType) == F::kLizard;
    s.fill = reader.layerFill(F::kSkinColor, false);
    s.featureSize = reader.size(F::kFeatureSize);
    s.featureSizeFull = reader.fullSize(F::kFeatureSize);
    s.surfaceHeight = reader.integer(F::kSurfaceHeight);
    s.aspect = reader.number(F::kAspect);
    s.orientation = reader.integer(F::kOrientation);
    s.shrink = reader.integer(F::kShrinkBumps);
    s.flatten = reader.integer(F::kFlattenBumps);
    s.pointed = reader.integer(F::kMakePointed);
    s.edges = reader.number(F::kEdges);
    s.drawOutside = reader.flag(F::kDrawOutside);
    s.seamless = reader.flag(F::kSeamless);
    s.seed = reader.integer(F::kSeed);
    s.distortion = reader.integer(F::kDistortion);
    s.roughness = reader.integer(F::kRoughness);
    s.edgeBumps = reader.integer(F::kEdgeBumps);
    // The defaults come first; set afterwards, they would wipe out what the text gave.
    s.lighting.setDefaults();
    s.lighting.fromString(reader.text(F::kLighting));
    s.lightBoost = reader.integer(F::kLightBoost);
    return s;
}

int ReptileSkinSettings::snappedOrientation() const {
    // Rounds to the nearest quarter turn, halves upwards: 44 gives 0, 45 gives 90, -45 gives 0.
    return static_cast<int>(std::floor(orientation / 90.0 + 0.5)) * 90;
}

Rect ReptileSkinSettings::latticeRect(const Rect& r) const {
    // The test holds for negative turns too: -90 % 180 is -90, not 0, so the sides swap.
    if (seamless && snappedOrientation() % 180 != 0)
        return Rect(r.top, r.left, r.bottom, r.right);
    return r;
}

// Two sides together are never shorter than their diagonal, so 4F·(A + 1) covers every turn: F =
// 10 and A = 1 give 80 + 3 = 83.
IntSize ReptileSkinSettings::cellReach() const {
    // A footprint reaches four spacings (4F·A across, 3.5F down) each way, and a turn widens its
    // bounds to at most the diagonal of those.
    const int n = static_cast<int>(std::ceil(4.0 * featureSizeFull * (aspect + 1.0))) + 3;
    return IntSize{n, n};
}

bool ReptileSkinSettings::readsWholeScales() const {
    return fill.fillMode == LayerFillValue::kMode2 || (drawOutside && !seamless);
}

} // namespace lustrane
