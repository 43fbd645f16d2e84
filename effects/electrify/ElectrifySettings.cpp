/*
 * Turns the stored parameters into the numbers the arc placement and drawing work with, resolving
 * sizes at scale 1.0 so that previews and full renders share the same values.
 */
#include "effects/electrify/ElectrifySettings.h"

#include "effects/electrify/ElectrifyFilter.h"
#include "effects/frame/EffectParameterReader.h"

#include <algorithm>

namespace lustrane {

ElectrifySettings ElectrifySettings::read(const ParameterMap& parameters, const Rect& wholeImageBounds) {
    const EffectParameterReader read(parameters, wholeImageBounds, 1.0);
    ElectrifySettings s;
    // The spacing becomes the side of a grid cell, which must not fall below one pixel.
    s.spacing = std::max(1.0f, read.size(ElectrifyFilter::kSpacing));
    s.length = read.size(ElectrifyFilter::kLength);
    s.thickness = arcThicknessPixels(parameters, wholeImageBounds);
    // Follows the glow term of ElectrifyFilter::outputRectForInput, so change both together. A
    // width of 25 and a thickness of 20 give 50 pixels.
    s.glowRadius = read.integer(ElectrifyFilter::kGlowWidth) * 0.1 * s.thickness;
    s.glowOpacity = read.integer(ElectrifyFilter::kGlowOpacity) * 0.01;
    s.branching = read.integer(ElectrifyFilter::kBranching);
    s.branchSpread = read.integer(ElectrifyFilter::kBranchSpread);
    s.jaggedness = read.integer(ElectrifyFilter::kJaggedness);
    s.radiate = read.flag(ElectrifyFilter::kRadiate);
    s.seed = read.integer(ElectrifyFilter::kSeed);
    s.innerColor = read.color(ElectrifyFilter::kInnerColor);
    s.outerColor = read.color(ElectrifyFilter::kOuterColor);
    return s;
}

} // namespace lustrane
