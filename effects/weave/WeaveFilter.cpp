/*
 * Describes the Weave filter to the effect framework: its identity, its parameter table with
 * choices and defaults, and how older settings are carried over. The constructor hands the tables
 * to the base class, which does the general work. Older keys that map onto a single new one are
 * listed in kOlderKeys. The older ribbon colours were spread over three keys, so they take code
 * instead: readSettingElement puts starting values for them in the map, and fixUpParameters folds
 * them into the one ribbon fill.
 */
#include "effects/weave/WeaveFilter.h"

#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterKeys.h"
#include "filter/values/VTColorText.h"
#include "renderkit/values/LayerFillValue.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks text for translation and leaves it as it is, so a later lookup must
// use the same context and the same words. Changing either one here, or in the tables below, loses
// the existing translations.
const EffectIdentity WeaveFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Weave"), 31, true, "Weave", EffectGroup::Texture};

namespace {

// An unknown pattern keeps its value: it weaves flat ribbons, the vertical ones on top.
constexpr ParameterChoice kPatterns[] = {
    {WeaveFilter::kPlain, QT_TRANSLATE_NOOP("QObject", "Plain"),
     QT_TRANSLATE_NOOP("WeaveUI", "Single ribbon in a criss-cross pattern")},
    {WeaveFilter::kBasket, QT_TRANSLATE_NOOP("QObject", "Basket"),
     QT_TRANSLATE_NOOP("WeaveUI", "Two ribbons in a criss-cross pattern")},
    {WeaveFilter::kTwill, QT_TRANSLATE_NOOP("QObject", "Twill"),
     QT_TRANSLATE_NOOP("WeaveUI", "Ribbons form a diagonal-looking pattern")},
    {WeaveFilter::kSatin, QT_TRANSLATE_NOOP("QObject", "Satin"),
     QT_TRANSLATE_NOOP("WeaveUI", "Long vertical ribbons")},
};

// Ribbons offer no transparent mode, unlike the gaps. fixUpParameters chooses between these same
// two modes, so a change here has to be matched there.
constexpr ParameterChoice kRibbonColors[] = {
    {LayerFillValue::kMode0, QT_TRANSLATE_NOOP("QObject", "Solid Colors"),
     QT_TRANSLATE_NOOP("WeaveUI", "Choose a solid color for the horizontal and vertical ribbons")},
    {LayerFillValue::kMode2, QT_TRANSLATE_NOOP("QObject", "Colors from Original"),
     QT_TRANSLATE_NOOP("WeaveUI", "Get ribbon colors from the original image")},
};

// The transparent choice last.
constexpr ParameterChoice kGapFills[] = {
    {LayerFillValue::kMode0, QT_TRANSLATE_NOOP("QObject", "Fill with Solid Color"),
     QT_TRANSLATE_NOOP("WeaveUI", "Choose the solid fill color")},
    {LayerFillValue::kMode2, QT_TRANSLATE_NOOP("QObject", "Keep Original Image"),
     QT_TRANSLATE_NOOP("WeaveUI", "Leaves the original image under the effect")},
    {LayerFillValue::kMode1, QT_TRANSLATE_NOOP("QObject", "Make Gaps Transparent"),
     QT_TRANSLATE_NOOP("WeaveUI", "Makes the selected pixels transparent before drawing the effect")},
};

// Pale yellow horizontal and pale green vertical ribbons.
QString defaultRibbonColor() {
    // The parameter table names this function instead of a text literal, so the default passes
    // through layerFillToString and has the same form as the text fixUpParameters writes. The
    // first colour is for the horizontal ribbons and the second for the vertical ones.
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode0;
    fill.firstColor = VTColor::fromRgb(249, 253, 137);
    fill.secondColor = VTColor::fromRgb(133, 221, 152);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

// The gaps keep the original; black when they are filled.
QString defaultGapFill() {
    // Black has no effect on the default look, because the mode keeps the original image; it is
    // there for when the user switches to a solid fill. The second colour is flagged as present
    // but stays as VTColor constructs it.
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
    // key            kind             default             name, tooltip
    //                range                 slider                                             size factor, minimum, choices
    {kPattern,        Kind::Choice,    kPlain,             "Pattern", QT_TRANSLATE_NOOP("WeaveUI", "Select a weave pattern to define how the ribbons are interleaved"),
                      {},                   {},                                                1.0f, 0.0f, choices(kPatterns, kPlain)},
    {kOrientation,    Kind::Integer,   0,                  "Texture Orientation", QT_TRANSLATE_NOOP("WeaveUI", "Orientation of the weave pattern"),
                      {-360, 360},          {0, 360}},
    {kRibbonWidth,    Kind::Size,      "51 FSad",          "Ribbon Width", QT_TRANSLATE_NOOP("WeaveUI", "Width of strips"),
                      {0, 1000, 0, 5000},   Slider{1, 100, 2, 600}.withFixedMidpoint(100, 0.8),   0.05f, 2.0f},
    {kRibbonColor,    Kind::LayerFill, defaultRibbonColor, "Ribbon Color", nullptr,
                      {},                   {},                                                1.0f, 0.0f, choices(kRibbonColors, LayerFillValue::kMode0)},
    {kGapWidth,       Kind::Integer,   20,                 "Gap Width", QT_TRANSLATE_NOOP("WeaveUI", "Width of gaps between adjacent strips"),
                      {0, 100},             {0, 100}},
    {kGapFill,        Kind::LayerFill, defaultGapFill,     "Gap Fill", nullptr,
                      {},                   {},                                                1.0f, 0.0f, choices(kGapFills, LayerFillValue::kMode0)},
    {kShadowStrength, Kind::Integer,   60,                 "Shadow Strength", QT_TRANSLATE_NOOP("WeaveUI", "Controls the darkness of shading and shadows on the ribbons"),
                      {0, 100},             {0, 100}},
    {kSeamless,       Kind::Bool,      false,              "Seamless tile", QT_TRANSLATE_NOOP("WeaveUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,           Kind::Integer,   1,                  "Random Seed"},
    {kThreadDetail,   Kind::Integer,   25,                 "Thread Detail", QT_TRANSLATE_NOOP("WeaveUI", "Adds contrasting streaks to ribbons"),
                      {0, 100},             {0, 100}},
    {kSmearLength,    Kind::Size,      "8 FSad",           "Thread Smear Length", QT_TRANSLATE_NOOP("WeaveUI", "Length that thread texture is smeared"),
                      {0, 100, 0, 1000},    {1, 100, 2, 100},                                     0.04f, 0.0f},
    {kSmearOriginal,  Kind::Bool,      false,              "Smear original image", QT_TRANSLATE_NOOP("WeaveUI", "Smears color along ribbons")},
    {kDistortion,     Kind::Integer,   0,                  "Distortion Amount", QT_TRANSLATE_NOOP("WeaveUI", "Randomly distorts ribbons from side to side"),
                      {0, 100},             {0, 100}},
    {kRoughness,      Kind::Integer,   0,                  "Edge Roughness", QT_TRANSLATE_NOOP("WeaveUI", "Add a rough fringe to the edges of the ribbons"),
                      {0, 100},             {0, 100}},
};
// clang-format on

const OlderKey WeaveFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
    Older::rename(kLegacyOrientation, Stored::Integer, kOrientation),
    Older::upgrade(Conversion::LayerFill, kGapFill),
};

// A new parameter goes into kParameters and a renamed one into kOlderKeys; nothing needs adding
// here. The three older ribbon keys are in neither table, because a rename maps one key to one key
// and they become a single value.
WeaveFilter::WeaveFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The same mode for any parameters, so choosing transparent gaps doesn't change it.
int WeaveFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// Deliberately plain text with no translation mark, so it reads the same in every language.
QString WeaveFilter::shortName() const {
    return QStringLiteral("Weave");
}

// The three inserts must come before the base call. insert replaces a stored value, so running
// them afterwards would wipe out whatever the base had put under these keys.
bool WeaveFilter::readSettingElement(const QString& setting, const QString& shortName,
                                     ParameterMap& parameters, QString& log) const {
    // The older ribbon colours, kept as a source flag and two colours.
    parameters.insert(kLegacyFromOriginal, 0);
    // Empty text stands for a colour that was not given, and with the flag at 0 it leads
    // fixUpParameters to solid ribbons.
    parameters.insert(kLegacyFirstColor, QString());
    parameters.insert(kLegacySecondColor, QString());
    return EffectFilter::readSettingElement(setting, shortName, parameters, log);
}

// The base goes first, so the ribbon fill written at the end is the one that stays. That fill is
// built from the older keys alone, and those keys remain in the map afterwards.
void WeaveFilter::fixUpParameters(ParameterMap& parameters, const QString& shortName) const {
    EffectFilter::fixUpParameters(parameters, shortName);
    LayerFillValue ribbons;
    ribbons.hasSecondColor = 1;
    // Only a flag of exactly 1 takes the colours from the original. Any other number, or a missing
    // or unreadable value, which toInt turns into 0, gives solid colours.
    ribbons.fillMode =
        parameters[kLegacyFromOriginal].toInt() == 1 ? LayerFillValue::kMode2 : LayerFillValue::kMode0;
    clampColorToSpace(ribbons.firstColor);
    clampColorToSpace(ribbons.secondColor);
    // One working colour: an empty or unreadable second text repeats the first colour.
    VTColor working;
    // The order of the two reads matters. If the first text is red and the second is empty,
    // working still holds red at the second read and both ribbons become red. If both are empty,
    // both ribbons keep the colour that VTColor starts with.
    colorFromString(working, parameters[kLegacyFirstColor].toString());
    ribbons.firstColor = working;
    colorFromString(working, parameters[kLegacySecondColor].toString());
    ribbons.secondColor = working;
    // Stored as text under the current key, so whatever reads the ribbon colour needs to know only
    // this one form and not the older keys.
    parameters.insert(kRibbonColor, layerFillToString(ribbons));
}

} // namespace lustrane
