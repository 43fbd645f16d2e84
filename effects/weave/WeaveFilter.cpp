#include "effects/weave/WeaveFilter.h"

#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterKeys.h"
#include "filter/VTColorText.h"
#include "renderkit/values/LayerFillValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

namespace lustrane {

const EffectIdentity WeaveFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Weave"), 31, true, "Weave", EffectGroup::Texture};

namespace {

// An unknown pattern keeps its value: it weaves flat ribbons, the vertical ones on top.
constexpr std::int32_t kPatterns[] = {WeaveFilter::kPlain, WeaveFilter::kBasket, WeaveFilter::kTwill,
                                      WeaveFilter::kSatin};

// Pale yellow horizontal and pale green vertical ribbons.
QString defaultRibbonColor() {
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode0;
    fill.firstColor = VTColor::fromRgb(249, 253, 137);
    fill.secondColor = VTColor::fromRgb(133, 221, 152);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

// The gaps keep the original; black when they are filled.
QString defaultGapFill() {
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode2;
    fill.firstColor = VTColor::fromRgb(0, 0, 0);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

} // namespace

// The ribbon width is at least 2 full-size pixels.
// clang-format off
const ParameterSpec WeaveFilter::kParameters[] = {
    // key            kind             default             name, tooltip                    range                 slider              size factor, minimum, choices
    {kPattern,        Kind::Choice,    kPlain,             "Pattern", nullptr,              {},                   {},                 1.0f, 0.0f, choices(kPatterns, kPlain)},
    {kOrientation,    Kind::Integer,   0,                  "Texture Orientation", nullptr,  {-360, 360},          {-180, 180}},
    {kRibbonWidth,    Kind::Size,      "51 FSad",          "Ribbon Width", nullptr,         {0, 1000, 0, 5000},   {1, 200, 2, 500},   0.05f, 2.0f},
    {kRibbonColor,    Kind::LayerFill, defaultRibbonColor, "Ribbon Color"},
    {kGapWidth,       Kind::Integer,   20,                 "Gap Width", nullptr,            {0, 100},             {0, 100}},
    {kGapFill,        Kind::LayerFill, defaultGapFill,     "Gap Fill"},
    {kShadowStrength, Kind::Integer,   60,                 "Shadow Strength", nullptr,      {0, 100},             {0, 100}},
    {kSeamless,       Kind::Bool,      false,              "Seamless tile"},
    {kSeed,           Kind::Integer,   1,                  "Random Seed"},
    {kThreadDetail,   Kind::Integer,   25,                 "Thread Detail", nullptr,        {0, 100},             {0, 100}},
    {kSmearLength,    Kind::Size,      "8 FSad",           "Thread Smear Length", nullptr,  {0, 100, 0, 1000},    {0, 100, 0, 200},   0.04f, 0.0f},
    {kSmearOriginal,  Kind::Bool,      false,              "Smear original image"},
    {kDistortion,     Kind::Integer,   0,                  "Distortion Amount", nullptr,    {0, 100},             {0, 100}},
    {kRoughness,      Kind::Integer,   0,                  "Edge Roughness", nullptr,       {0, 100},             {0, 100}},
};
// clang-format on

WeaveFilter::WeaveFilter() : EffectFilterWith(kCode, kParameters) {}

int WeaveFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

QString WeaveFilter::shortName() const {
    return QStringLiteral("Weave");
}

bool WeaveFilter::readSettingElement(const QString& setting, const QString& shortName,
                                     ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyTile, false);
    parameters.insert(kLegacyOrientation, 0);
    parameters.insert(kLegacyFromOriginal, 0);
    parameters.insert(kLegacyFirstColor, QString());
    parameters.insert(kLegacySecondColor, QString());
    parameters.insert(kLegacyFillMode, 0);
    parameters.insert(kLegacyFillColor, QString());
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void WeaveFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    // A missing key reads as (and is left in the map as) an empty value.
    const QVariant seed = parameters[keys::RandomSeed];
    parameters.insert(kSeed, seed);
    const QVariant tile = parameters[kLegacyTile];
    parameters.insert(kSeamless, tile);
    const QVariant orientation = parameters[kLegacyOrientation];
    parameters.insert(kOrientation, orientation);

    LayerFillValue ribbons;
    ribbons.hasSecondColor = 1;
    ribbons.fillMode =
        parameters[kLegacyFromOriginal].toInt() == 1 ? LayerFillValue::kMode2 : LayerFillValue::kMode0;
    clampColorToSpace(ribbons.firstColor);
    clampColorToSpace(ribbons.secondColor);
    // One working colour: an empty or unreadable second text repeats the first colour.
    VTColor working;
    colorFromString(working, parameters[kLegacyFirstColor].toString());
    ribbons.firstColor = working;
    colorFromString(working, parameters[kLegacySecondColor].toString());
    ribbons.secondColor = working;
    parameters.insert(kRibbonColor, layerFillToString(ribbons));

    LayerFillValue gaps;
    gaps.hasSecondColor = 1;
    readLayerFillValue(parameters, gaps);
    parameters.insert(kGapFill, layerFillToString(gaps));
}

} // namespace lustrane
