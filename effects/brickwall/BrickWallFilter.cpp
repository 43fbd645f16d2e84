#include "effects/brickwall/BrickWallFilter.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ScaledValue.h"
#include "filter/VTColorText.h"

namespace lustrane {

const EffectIdentity BrickWallFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Brick Wall"), 17,
                                                   true};

namespace {
// Bonds, in the order of the panel's list.
constexpr std::int32_t kBonds[] = {BrickWallFilter::kRunning, BrickWallFilter::kOneThirdRunning,
                                   BrickWallFilter::kStack,   BrickWallFilter::kCommon,
                                   BrickWallFilter::kEnglish, BrickWallFilter::kDutch};
} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. A brick height of 0
// would leave no course to lay; the render keeps it at two pixels or more.
// clang-format off
const ParameterSpec BrickWallFilter::kParameters[] = {
    // key             kind           default             name                    range                         slider            size factor, minimum, choices
    {kBrickHeight,     Kind::Size,    "50 FSad",          "Brick Height",         {0, 1000, 0, 50000},          {1, 100, 5, 999}, 0.1f, 2.0f},
    {kAspectRatio,     Kind::Number,  2.75,               "Aspect Ratio",         {0.1, 100},                   {1, 8}},
    {kPattern,         Kind::Choice,  kRunning,           "Brick Pattern",        {},                           {},               1.0f, 0.0f, choices(kBonds, kRunning)},
    {kBrickColor,      Kind::Colour,  Rgb{200, 100, 25},  "Brick Color"},
    {kMortarThickness, Kind::Integer, 20,                 "Mortar Thickness",     {0, 100},                     {1, 100}},
    {kMortarDepth,     Kind::Integer, 20,                 "Mortar Depth",         {0, 100},                     {1, 100}},
    {kMortarColor,     Kind::Colour,  Rgb{200, 200, 200}, "Mortar Color"},
    {kFlatMortar,      Kind::Bool,    false,              "Flat mortar"},
    {kColorVariation,  Kind::Integer, 60,                 "Color Variation",      {0, 100},                     {0, 100}},
    {kSurfaceDetail,   Kind::Integer, 25,                 "Surface Detail",       {0, 100},                     {0, 100}},
    {kEdgeRoughness,   Kind::Integer, 25,                 "Edge Roughness",       {0, 100},                     {0, 100}},
    {kHighlight,       Kind::Integer, 0,                  "Highlight Brightness", {0, 100},                     {0, 100}},
    {kSeamless,        Kind::Bool,    false,              "Seamless tile"},
    {kOffsetX,         Kind::Size,    "0 FSad",           "Horizontal Offset",    {-1000, 1000, -50000, 50000}, {0, 100, 0, 999}, 0.2f},
    {kOffsetY,         Kind::Size,    "0 FSad",           "Vertical Offset",      {-1000, 1000, -50000, 50000}, {0, 100, 0, 999}, 0.2f},
    {kSeed,            Kind::Integer, 1,                  "Random Seed"},
};
// clang-format on

BrickWallFilter::BrickWallFilter() : EffectFilterWith(kCode, kParameters) {}

int BrickWallFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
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
