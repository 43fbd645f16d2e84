/*
 * Turns the Marble parameters into the settings, noise fields and bands that the tasks share.
 * read() first copies the plain values, then builds the fields the chosen style needs, and the
 * grain field when grain is on. Sizes are kept in full-size pixels, and inverseScale links them to
 * render pixels. A null field tells the render task to skip that part.
 */
#include "effects/marble/MarbleSettings.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/marble/MarbleFilter.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

// Halves round upwards: 45 becomes 90, while -45 becomes 0 and -46 becomes -90.
double seamlessRotation(int degrees) {
    return std::floor(degrees / 90.0 + 0.5) * 90.0;
}

namespace {

// Seeds step on with wrap-around, as a 32-bit register would.
std::int32_t seedPlus(std::int32_t seed, std::uint32_t step) {
    // Added as unsigned, since signed overflow is undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) + step);
}

void readLayered(MarbleSettings& s, const Rect& image, const TileSize& tile, double inverseScale) {
    s.rotation = s.seamless ? seamlessRotation(int(s.rotation)) : s.rotation;
    const double R = 0.5 * s.featureSize;
    const double r = s.roughness;
    // Runs from 0.2 R at roughness 0 to 3 R at 100, divided into render pixels because the render
    // task adds it to render coordinates. Feature size 100 and roughness 70 give 108 full-size
    // pixels, or 54 at inverseScale 2.
    s.displacement = (0.2 * R + (3.0 * R - 0.2 * R) * r / 100.0) / inverseScale;
    s.displacementField = std::make_shared<FBMField<double>>(
        CellSize{R, R}, s.displacement, s.seed, 0.5 + 0.4 * r / 100.0, inverseScale, s.seamless, tile, false);
    // When seamless, the bands repeat with the image's width, so the range stays the image itself.
    Rect range = image;
    if (!s.seamless) {
        // Outside a table that does not repeat, averageOver answers 0, so the range needs room for
        // the largest displacement, 3 R, and then for the rotated corners.
        range = range.inflated(static_cast<std::int32_t>(std::ceil(3.0 * R)));
        range = range.inflated(
            static_cast<std::int32_t>(std::ceil(1.7 * std::max(range.width(), range.height()))));
    }
    auto bands = std::make_shared<LayerBands>();
    bands->build(s.featureSize, range, s.seed, inverseScale, s.seamless, tile.width, tile.height);
    s.bands = bands;
}

} // namespace

MarbleSettings MarbleSettings::read(const ParameterMap& parameters, const Bounds& bounds,
                                    double inverseScale) {
    using F = MarbleFilter;
    const EffectParameterReader reader(parameters, bounds.whole, inverseScale);
    MarbleSettings s;
    s.style = parameters.value(F::kStyle).toInt();
    s.bedrock = reader.color(F::kBedrockColor);
    s.vein = reader.color(F::kVeinColor);
    s.featureSize = reader.fullSize(F::kFeatureSize);
    s.seed = reader.integer(F::kSeed);
    s.roughness = reader.integer(F::kRoughness);
    s.coverage = reader.integer(F::kCoverage);
    s.thickness = reader.integer(F::kVeinThickness);
    s.grain = reader.integer(F::kGrain);
    s.seamless = reader.flag(F::kSeamless);
    s.rotation = reader.integer(F::kLayerRotation);
    s.imageBounds = bounds.image;
    s.scaledImageBounds = bounds.scaledImage;
    s.inverseScale = inverseScale;
    // Thickness 0 gives 10 and 100 gives 1; a smaller exponent makes a wider vein.
    s.veinExponent = 10.0 - 0.09 * s.thickness;

    // An empty image renders nothing: no field, whose seamless fitting would divide by its size.
    if (bounds.image.isEmpty() || bounds.scaledImage.isEmpty())
        return s;
    const TileSize tile{std::max(1, bounds.image.width()), std::max(1, bounds.image.height())};
    const double fs = s.featureSize;
    // Fractured gets no field here, as its cracks are built by the vein stage.
    if (s.style == F::kVeiny) {
        s.veinField = std::make_shared<FBMField<double>>(
            CellSize{fs, fs}, 1.0, s.seed, 0.25 + 0.005 * s.roughness, inverseScale, s.seamless, tile, true);
        // The stepped seed keeps this noise from following the vein noise.
        s.coverageField = std::make_shared<NoiseField<double>>(CellSize{fs, fs}, 1.0, seedPlus(s.seed, 4),
                                                               inverseScale, s.seamless, tile, true);
    } else if (s.style == F::kLayered) {
        readLayered(s, bounds.image, tile, inverseScale);
    }
    // Grain cells are a fifth of the feature size: 20 pixels for 100.
    if (s.grain != 0)
        s.grainField = std::make_shared<FBMField<double>>(CellSize{0.2 * fs, 0.2 * fs}, 1.0, s.seed, 0.5,
                                                          inverseScale, s.seamless, tile, true);
    return s;
}

} // namespace lustrane
