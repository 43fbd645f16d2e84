/*
 * Defines the Swirl filter's static data: its identity, the table of parameters with their
 * defaults, ranges and choices, and the list that carries older keys over to today's. The
 * constructor hands both tables to the shared base, and SwirlSettings later reads the parameters
 * under the same codes. A range can be wider than its slider: Twist accepts -200 to 200 while its
 * slider covers 0 to 100.
 */
#include "effects/swirl/SwirlFilter.h"

#include "effects/frame/CompoundValueText.h"
#include "filter/ParameterKeys.h"
#include "renderkit/values/LayerFillValue.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation files; the text stored here is still
// the untranslated one.
const EffectIdentity SwirlFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Swirl"), 28, true, "Swirl", EffectGroup::Texture};

namespace {

// An unknown pattern keeps its value: it renders the image-features field.
constexpr ParameterChoice kPatterns[] = {
    {SwirlFilter::kRandom, QT_TRANSLATE_NOOP("QObject", "Swirl Random"),
     QT_TRANSLATE_NOOP("SwirlUI", "Swirl pattern generated at random")},
    {SwirlFilter::kImageFeatures, QT_TRANSLATE_NOOP("QObject", "Image Features"),
     QT_TRANSLATE_NOOP("SwirlUI", "Swirl pattern based on gradients in the image")},
};

// These values are LayerFillValue's fill modes, not four-character codes as in kPatterns. The mode
// that defaultColorSource sets has to be one of them.
constexpr ParameterChoice kColorSources[] = {
    {LayerFillValue::kMode0, QT_TRANSLATE_NOOP("QObject", "Add Swirl to a Solid Color"),
     QT_TRANSLATE_NOOP("SwirlUI", "Start with a solid color and add the swirl texture")},
    {LayerFillValue::kMode2, QT_TRANSLATE_NOOP("QObject", "Add Swirl to Original Image"),
     QT_TRANSLATE_NOOP("SwirlUI", "Keep the original image and add the swirl texture")},
};

// A light green solid colour.
QString defaultColorSource() {
    // The table names this function instead of holding a finished string. The text it gives has to
    // be one that layerFillFromString can parse, since SwirlSettings reads the colour source that
    // way.
    LayerFillValue fill;
    fill.fillMode = LayerFillValue::kMode0;
    fill.firstColor = VTColor::fromRgb(198, 233, 118);
    fill.hasSecondColor = 1;
    return layerFillToString(fill);
}

} // namespace

// The flow field and the streak noise divide by the feature size: at least one pixel.
// clang-format off
const ParameterSpec SwirlFilter::kParameters[] = {
    // key          kind             default             name, tooltip
    //              range                  slider                                             size factor, minimum, choices
    {kColorSource,  Kind::LayerFill, defaultColorSource, "Color Source", nullptr,
                    {},                    {},                                                1.0f, 0.0f, choices(kColorSources, LayerFillValue::kMode0)},
    {kPattern,      Kind::Choice,    kRandom,            "Swirl Pattern", QT_TRANSLATE_NOOP("SwirlUI", "Choose the source for the swirl pattern"),
                    {},                    {},                                                1.0f, 0.0f, choices(kPatterns, kRandom)},
    {kFeatureSize,  Kind::Size,      "40 FSad",          "Feature Size", QT_TRANSLATE_NOOP("SwirlUI", "Approximate distance between whirlpools in swirl pattern"),
                    {0.1, 100, 1, 5000},   Slider{1, 100, 5, 999}.withFixedMidpoint(150, 0.8),   0.2f, 1.0f},
    {kSmearLength,  Kind::Size,      "60 FSad",          "Smear Length", QT_TRANSLATE_NOOP("SwirlUI", "Length of blur along flow lines"),
                    {0, 100, 0, 5000},     Slider{1, 100, 2, 600}.withFixedMidpoint(80, 0.8),    0.05f, 0.0f},
    {kTwist,        Kind::Integer,   100,                "Twist", QT_TRANSLATE_NOOP("SwirlUI", "Amount flow lines spiral around, rather than flow out of, whirlpools"),
                    {-200, 200},           {0, 100}},
    {kStreakDetail, Kind::Integer,   75,                 "Streak Detail", QT_TRANSLATE_NOOP("SwirlUI", "Varies the brightness along flow lines"),
                    {0, 100},              {0, 100}},
    {kSeamless,     Kind::Bool,      false,              "Seamless tile", QT_TRANSLATE_NOOP("SwirlUI", "Check this box to create a smoothly repeating pattern")},
    {kSeed,         Kind::Integer,   1,                  "Random Seed"},
};
// clang-format on

const OlderKey SwirlFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::rename(kLegacyTile, Stored::Flag, kSeamless),
    Older::upgrade(Conversion::LayerFill, kColorSource),
};

// The tables are static and shared by all Swirl filters, so a new entry in either needs no change
// here.
SwirlFilter::SwirlFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The answer is the same for any code and any parameters, so the chosen colour source has no
// effect on it.
int SwirlFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// A fixed text that is not marked for translation, unlike the names in the tables above.
QString SwirlFilter::shortName() const {
    return QStringLiteral("Swirl");
}

} // namespace lustrane
