#include "effects/brickwall/BrickWallFilter.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ScaledValue.h"
#include "filter/VTColorText.h"

namespace lustrane {

const EffectIdentity BrickWallFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Brick Wall"), 17,
                                                   true};

BrickWallFilter::BrickWallFilter() : m_pipeline8(this), m_pipeline16(this) {}

int BrickWallFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

void BrickWallFilter::defineParameters() {
    const auto define = [](std::int32_t key, int type, const QVariant& value, const char* name) {
        registerParameter(key, type, value, QString::fromLatin1(name), kCode, true);
    };
    const auto size = [](double value) { return ScaledValue(ScaledValue::kAdaptive, value).toString(); };
    const auto color = [](int r, int g, int b) { return colorToString(VTColor::fromRgb(r, g, b)); };

    define(kBrickHeight, QVariant::String, size(50), "Brick Height");
    define(kAspectRatio, QVariant::Double, 2.75, "Aspect Ratio");
    define(kPattern, QVariant::Int, kRunning, "Brick Pattern");
    define(kBrickColor, QVariant::String, color(200, 100, 25), "Brick Color");
    define(kMortarThickness, QVariant::Int, 20, "Mortar Thickness");
    define(kMortarDepth, QVariant::Int, 20, "Mortar Depth");
    define(kMortarColor, QVariant::String, color(200, 200, 200), "Mortar Color");
    define(kFlatMortar, QVariant::Bool, false, "Flat mortar");
    define(kColorVariation, QVariant::Int, 60, "Color Variation");
    define(kSurfaceDetail, QVariant::Int, 25, "Surface Detail");
    define(kEdgeRoughness, QVariant::Int, 25, "Edge Roughness");
    define(kHighlight, QVariant::Int, 0, "Highlight Brightness");
    define(kSeamless, QVariant::Bool, false, "Seamless tile");
    define(kOffsetX, QVariant::String, size(0), "Horizontal Offset");
    define(kOffsetY, QVariant::String, size(0), "Vertical Offset");
    define(kSeed, QVariant::Int, 1, "Random Seed");
}

QString BrickWallFilter::shortName() const {
    return QStringLiteral("BrickWall");
}

bool BrickWallFilter::readSettingElement(const QString& setting, const QString& shortName,
                                         ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyFillColor, QString());
    parameters.insert(kLegacyTile, false);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void BrickWallFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // A missing key reads as (and is left in the map as) an empty value.
    static const std::int32_t kBonds[] = {kRunning, kOneThirdRunning, kStack, kCommon, kEnglish, kDutch};
    const int index = parameters[kPattern].toInt();
    parameters.insert(kPattern, index >= 0 && index <= 5 ? kBonds[index] : kRunning);
    const QVariant fillColor = parameters[kLegacyFillColor];
    parameters.insert(kBrickColor, fillColor);
    const int detail = parameters[kSurfaceDetail].toInt();
    parameters.insert(kSurfaceDetail, detail / 2);
    const QVariant tile = parameters[kLegacyTile];
    parameters.insert(kSeamless, tile);
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
}

} // namespace lustrane
