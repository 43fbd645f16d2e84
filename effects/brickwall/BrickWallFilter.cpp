/*
 * Describes the brick wall effect as data for the effect framework and draws nothing itself. One
 * table gives each setting its key, kind, default, ranges and panel texts, and the bond list
 * supplies the choices of its pattern entry. A second table tells how values stored under older
 * keys become today's: a bond index turns into a bond code, surface detail is halved, and other
 * entries are renamed. The constructor hands the code and both tables to EffectFilterWith, whose
 * template argument in the header names the pipeline that renders the wall. A new setting
 * therefore needs a key in the header and a row here, and a changed key needs an older-key entry
 * if saved settings are to keep their value.
 */
#include "effects/brickwall/BrickWallFilter.h"

#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "filter/values/VTColorText.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation files and leaves the English literal
// in place, so the lookup has to happen where the name is shown, in the context "QObject". The
// panel's tooltips below use the context "BrickWallUI" instead; a text moved from one context to
// the other loses its translations.
const EffectIdentity BrickWallFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Brick Wall"), 17, true, "BrickWall", EffectGroup::Texture};

namespace {
// Bonds, in the order of the panel's list.
constexpr ParameterChoice kBonds[] = {
    {BrickWallFilter::kRunning, QT_TRANSLATE_NOOP("QObject", "Running")},
    {BrickWallFilter::kOneThirdRunning, QT_TRANSLATE_NOOP("QObject", "One-Third Running")},
    {BrickWallFilter::kStack, QT_TRANSLATE_NOOP("QObject", "Stack")},
    {BrickWallFilter::kCommon, QT_TRANSLATE_NOOP("QObject", "Common")},
    {BrickWallFilter::kEnglish, QT_TRANSLATE_NOOP("QObject", "English")},
    {BrickWallFilter::kDutch, QT_TRANSLATE_NOOP("QObject", "Dutch")},
};
} // namespace

// Sizes: adaptive percent, then fixed full-size pixels. A brick height of 0
// would leave no course to lay; the render keeps it at two pixels or more.
// clang-format off
const ParameterSpec BrickWallFilter::kParameters[] = {
    // key             kind           default             name, tooltip
    //                 range                         slider                                              size factor, minimum, choices
    {kBrickHeight,     Kind::Size,    "50 FSad",          "Brick Height", QT_TRANSLATE_NOOP("BrickWallUI", "Vertical spacing of brick pattern"),
                       {0, 1000, 0, 50000},          Slider{3, 100, 4, 600}.withFixedMidpoint(100, 0.8), 0.1f, 2.0f},
    {kAspectRatio,     Kind::Number,  2.75,               "Aspect Ratio", QT_TRANSLATE_NOOP("BrickWallUI", "Length of bricks relative to height"),
                       {0.1, 100},                   Slider{1, 8}.withStep(0.01)},
    {kPattern,         Kind::Choice,  kRunning,           "Brick Pattern", QT_TRANSLATE_NOOP("BrickWallUI", "Pattern for laying out the bricks"),
                       {},                           {},                                                 1.0f, 0.0f, choices(kBonds, kRunning)},
    {kBrickColor,      Kind::Colour,  Rgb{200, 100, 25},  "Brick Color", QT_TRANSLATE_NOOP("BrickWallUI", "Main color for the brick faces")},
    {kMortarThickness, Kind::Integer, 20,                 "Mortar Thickness", QT_TRANSLATE_NOOP("BrickWallUI", "Width of mortar grooves relative to brick size"),
                       {0, 100},                     {1, 100}},
    {kMortarDepth,     Kind::Integer, 20,                 "Mortar Depth", QT_TRANSLATE_NOOP("BrickWallUI", "Depth of the mortar grooves"),
                       {0, 100},                     {1, 100}},
    {kMortarColor,     Kind::Colour,  Rgb{200, 200, 200}, "Mortar Color", QT_TRANSLATE_NOOP("BrickWallUI", "Color for the gaps between bricks")},
    {kFlatMortar,      Kind::Bool,    false,              "Flat mortar", QT_TRANSLATE_NOOP("BrickWallUI", "Make the mortar flat instead of curved")},
    {kColorVariation,  Kind::Integer, 60,                 "Color Variation", QT_TRANSLATE_NOOP("BrickWallUI", "Amount to vary the color between bricks"),
                       {0, 100},                     {0, 100}},
    {kSurfaceDetail,   Kind::Integer, 25,                 "Surface Detail", QT_TRANSLATE_NOOP("BrickWallUI", "Add texture relief detail to the brick face and mortar"),
                       {0, 100},                     {0, 100}},
    {kEdgeRoughness,   Kind::Integer, 25,                 "Edge Roughness", QT_TRANSLATE_NOOP("BrickWallUI", "Roughness of the brick edges"),
                       {0, 100},                     {0, 100}},
    {kHighlight,       Kind::Integer, 0,                  "Highlight Brightness", QT_TRANSLATE_NOOP("BrickWallUI", "Add shiny highlights"),
                       {0, 100},                     {0, 100}},
    {kSeamless,        Kind::Bool,    false,              "Seamless tile", QT_TRANSLATE_NOOP("BrickWallUI", "Check this box to create a smoothly repeating pattern")},
    {kOffsetX,         Kind::Size,    "0 FSad",           "Horizontal Offset", QT_TRANSLATE_NOOP("BrickWallUI", "Offset the bricks horizontally from the left side of the selection"),
                       {-1000, 1000, -50000, 50000}, {-100, 100, -100, 100},                             0.2f},
    {kOffsetY,         Kind::Size,    "0 FSad",           "Vertical Offset", QT_TRANSLATE_NOOP("BrickWallUI", "Offset the bricks vertically from the bottom of the selection"),
                       {-1000, 1000, -50000, 50000}, {-100, 100, -100, 100},                             0.2f},
    {kSeed,            Kind::Integer, 1,                  "Random Seed"},
};
// clang-format on

const OlderKey BrickWallFilter::kOlderKeys[] = {
    Older::indexToChoice(kPattern),
    Older::rename(kLegacyFillColor, Stored::Text, kBrickColor),
    Older::scale(kSurfaceDetail, 0.5),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
};

// Both tables are static, so they outlive each filter built from them. Their bounds are known only
// in this source file, since the header declares them with empty brackets; the constructor has to
// stay here, below the definitions, for the base to receive arrays of known length.
BrickWallFilter::BrickWallFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for each code and each set of parameters, so both arguments are left
// unnamed and no setting can change it.
int BrickWallFilter::outputLayerMode(int, const ParameterMap&) const {
    return 1;
}

// Not marked for translation, unlike the display name, so it reads the same in each language. It
// has the same spelling as the untranslated name in kIdentity; keep the two alike when either
// changes.
QString BrickWallFilter::shortName() const {
    return QStringLiteral("BrickWall");
}

} // namespace lustrane
