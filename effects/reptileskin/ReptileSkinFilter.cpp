#include "effects/reptileskin/ReptileSkinFilter.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectParameters.h"
#include "effects/reptileskin/ReptileSkinSettings.h"
#include "filter/ParameterKeys.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity ReptileSkinFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Reptile Skin"), 23, true, "ReptileSkin", EffectGroup::Texture};

namespace {

QString defaultSkinText() {
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode0;
    fill.firstColor = VTColor::fromRgb(141, 227, 71);
    fill.secondColor = VTColor::fromRgb(192, 192, 192);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

QString defaultLightingText() {
    return LightingValue::whiteLightText(86.0, 67.0, 50.0, 10.0);
}

constexpr std::int32_t kTypes[] = {ReptileSkinFilter::kLizard, ReptileSkinFilter::kSnake};

} // namespace

// A feature size or aspect of 0 would leave the lattice without spacing: both stay above it.
// clang-format off
const ParameterSpec ReptileSkinFilter::kParameters[] = {
    // key           kind             default               name, tooltip                    range                    slider             size factor, minimum, choices
    {kType,          Kind::Choice,    kSnake,               "Reptile Type", nullptr,         {},                      {},                1.0f, 0.0f, choices(kTypes, kSnake)},
    {kSkinColor,     Kind::LayerFill, &defaultSkinText,     "Skin Color"},
    {kFeatureSize,   Kind::Size,      "80 FSad",            "Feature Size", nullptr,         {0.5, 1000, 2, 50000},   {1, 100, 2, 999},  0.05f, 2.0f},
    {kSurfaceHeight, Kind::Integer,   15,                   "Surface Height", nullptr,       {0, 100},                {0, 100}},
    {kAspect,        Kind::Number,    1.0,                  "Aspect Ratio", nullptr,         {0.1, 10},               {0.2, 5}},
    {kOrientation,   Kind::Integer,   0,                    "Orientation", nullptr,          {-360, 360},             {0, 360}},
    {kShrinkBumps,   Kind::Integer,   0,                    "Shrink Bumps", nullptr,         {0, 100},                {0, 100}},
    {kFlattenBumps,  Kind::Integer,   100,                  "Flatten Bumps", nullptr,        {0, 100},                {0, 100}},
    {kMakePointed,   Kind::Integer,   30,                   "Make Pointed", nullptr,         {0, 100},                {0, 100}},
    {kEdges,         Kind::Number,    7.0,                  "Lighten/Darken Edges", nullptr, {-10, 10},               {-10, 10}},
    {kDrawOutside,   Kind::Bool,      false,                "Draw outside selection"},
    {kSeamless,      Kind::Bool,      false,                "Seamless tile"},
    {kSeed,          Kind::Integer,   1,                    "Random Seed"},
    {kDistortion,    Kind::Integer,   70,                   "Distortion", nullptr,           {0, 100},                {0, 100}},
    {kRoughness,     Kind::Integer,   80,                   "Surface Roughness", nullptr,    {0, 100},                {0, 100}},
    {kEdgeBumps,     Kind::Integer,   0,                    "Edge Bumps", nullptr,           {0, 100},                {0, 100}},
    {kLighting,      Kind::Lighting,  &defaultLightingText, "Lighting"},
    {kLightBoost,    Kind::Integer,   22,                   "Light Boost", nullptr,          {0, 100},                {0, 100}},
};
// clang-format on

ReptileSkinFilter::ReptileSkinFilter() : EffectFilterWith(kCode, kParameters) {}

Rect ReptileSkinFilter::outputRectForInput(const Rect& input, const Rect& wholeImageBounds, double,
                                           const ParameterMap& parameters) const {
    const ReptileSkinSettings s = ReptileSkinSettings::read(parameters, wholeImageBounds, 1.0);
    if (s.seamless || !s.drawOutside)
        return input;
    // The aspect as stored: the render keeps it at a tenth or more, and the engine cuts what lies beyond.
    const double stored = getDoubleParameter(parameters, kAspect);
    const double aspect = std::isfinite(stored) && stored > 0.0 ? std::min(stored, 10.0) : 0.0;
    return input.inflatedXY(static_cast<int>(std::ceil(2.0 * s.featureSizeFull * aspect)) + 1,
                            static_cast<int>(std::ceil(2.0 * s.featureSizeFull)) + 1);
}

int ReptileSkinFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString ReptileSkinFilter::shortName() const {
    return QStringLiteral("ReptileSkin");
}

bool ReptileSkinFilter::readSettingElement(const QString& setting, const QString& shortName,
                                           ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyTile, false);
    parameters.insert(kLegacyFill, 0);
    parameters.insert(kLegacyFillColor, QString());
    seedLegacyLightingKeys(parameters);
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void ReptileSkinFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // Missing keys read as (and are left in the map as) empty values.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
    const QVariant tile = parameters[kLegacyTile];
    parameters.insert(kSeamless, tile);

    LayerFillValue fill;
    fill.fillMode = 0;
    fill.firstColor = VTColor::fromRgb(192, 192, 192);
    fill.secondColor = VTColor::fromRgb(192, 192, 192);
    fill.hasSecondColor = 1;
    readLayerFillValue(parameters, fill);
    parameters.insert(kSkinColor, layerFillToString(fill));

    upgradeLegacyLighting(parameters, kLighting);
}

} // namespace lustrane
