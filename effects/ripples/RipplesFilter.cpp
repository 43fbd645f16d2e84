/*
 * Declares the Ripples filter to the effect framework: its identity, its table of parameters with
 * their defaults, and the rules that carry older settings over to the current keys. The
 * constructor hands the table and the rules to the base class. For a render the filter itself
 * answers only how far the output may reach and which layer mode it takes; the waves are computed
 * elsewhere from the values stored under these keys.
 */
#include "effects/ripples/RipplesFilter.h"

#include "effects/frame/EffectParameters.h"
#include "filter/ParameterKeys.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"

namespace lustrane {

// QT_TRANSLATE_NOOP only marks the name for the translation tools; the string stored here stays
// untranslated.
const EffectIdentity RipplesFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Ripples"), 24, true, "Ripples", EffectGroup::Texture};

namespace {

// The table below holds this function's address rather than a finished text, as it does for the
// reflection map.
QString defaultLightingText() {
    return LightingValue::whiteLightText(60.0, 60.0, 50.0, 30.0);
}

// Fills a value object and formats it, so the default has the same form as any other text from
// formatReflectionMapValue() and follows if that form changes. The display name is derived from
// the file name, which must therefore be set first.
QString defaultReflectionMapText() {
    ReflectionMapValue map;
    map.mode = ReflectionMapValue::kModeFromFile;
    map.factory = true;
    map.strength = 25.0;
    map.fileName = QStringLiteral("Nature - Beach.jpg");
    map.displayName = reflectionMapDisplayName(map.fileName);
    return formatReflectionMapValue(map);
}

// The choices offered for kGenerator. A new generator needs its entry here and its own branch in
// the height field, where any value other than the raindrops and the selection edge leaves only
// the random waves.
constexpr std::int32_t kGenerators[] = {RipplesFilter::kRaindropRipples, RipplesFilter::kSelectionEdge,
                                        RipplesFilter::kNoRipples};

} // namespace

// Wavelengths of 0 would divide the waves by zero: both stay above it. A
// negative count of drops reads as none.
// clang-format off
const ParameterSpec RipplesFilter::kParameters[] = {
    // key             kind            default                     name, tooltip
    //                 range                  slider                                               size factor, minimum, choices
    {kGenerator,       Kind::Choice,   kRaindropRipples,           "Ripple Generator", nullptr,
                       {},                    {},                                                  1.0f, 0.0f, choices(kGenerators, kNoRipples)},
    {kRaindrops,       Kind::Integer,  3,                          "Number of Raindrops", QT_TRANSLATE_NOOP("RipplesUI", "Number of ripple centers"),
                       {0, 100},              {0, 10}},
    {kWavelength,      Kind::Size,     "34 FSad",                  "Ripple Wavelength", QT_TRANSLATE_NOOP("RipplesUI", "Distance between peaks of ripples"),
                       {0.1, 1000, 1, 50000}, Slider{1, 100, 1, 600}.withFixedMidpoint(100, 0.8),  0.07f, 0.1f},
    {kTime,            Kind::Number,   1.0,                        "Time", QT_TRANSLATE_NOOP("RipplesUI", "Controls the expansion and dispersion of the concentric ripples"),
                       {-1000, 1000},         {1, 100}},
    {kWaveAmplitude,   Kind::Integer,  6,                          "Random Wave Amplitude", QT_TRANSLATE_NOOP("RipplesUI", "Height of random waves drawn over the entire surface"),
                       {0, 100},              {0, 100}},
    {kWaveWavelength,  Kind::Number,   1.5,                        "Random Wave Wavelength", QT_TRANSLATE_NOOP("RipplesUI", "Wavelength of random waves relative to concentric ripples"),
                       {0.1, 100},            {0.1, 5}},
    {kRefraction,      Kind::Integer,  100,                        "Refraction", QT_TRANSLATE_NOOP("RipplesUI", "Amount image is distorted by the water"),
                       {0, 100},              {0, 100}},
    {kDrawOutside,     Kind::Bool,     true,                       "Draw outside selection", QT_TRANSLATE_NOOP("RipplesUI", "Draws the effect over the entire image")},
    {kSeed,            Kind::Integer,  1,                          "Random Seed"},
    {kLighting,        Kind::Lighting, &defaultLightingText,       "Lighting"},
    {kReflectionMap,   Kind::Text,     &defaultReflectionMapText,  "Reflection Map"},
};
// clang-format on

namespace {
// Its keys, then what a setting without the flags had.
constexpr OlderReflectionKeys kOlderReflection{RipplesFilter::kLegacyMapUsed,
                                               RipplesFilter::kLegacyMapFile,
                                               RipplesFilter::kLegacyMapStrength,
                                               RipplesFilter::kLegacyMapBlur,
                                               RipplesFilter::kLegacyFactoryMap,
                                               true,
                                               true,
                                               0.5};
} // namespace

// The three rules differ in what they change. The first moves a seed from the shared key to this
// filter's own, the second converts a lighting value under its unchanged key, and the third folds
// the five separate map keys named in kOlderReflection into the single text under kReflectionMap.
const OlderKey RipplesFilter::kOlderKeys[] = {
    Older::rename(keys::RandomSeed, Stored::Unseeded, kSeed),
    Older::upgrade(Conversion::Lighting, kLighting),
    Older::reflectionMap(kOlderReflection, kReflectionMap),
};

// Both arrays are static members, so they outlive every filter object built from them.
RipplesFilter::RipplesFilter() : EffectFilterWith(kCode, kParameters, kOlderKeys) {}

// The base class defines the table's rows first; the blur scale of the reflection map is not a row
// of the table and is registered on top.
void RipplesFilter::defineParameters() {
    EffectFilter::defineParameters();
    registerReflectionMapBlurScale();
}

// Neither the whole picture's rectangle nor the scale matters here: the answer is either the input
// itself or practically everything.
Rect RipplesFilter::outputRectForInput(const Rect& input, const Rect&, double,
                                       const ParameterMap& parameters) const {
    // The caller clips the grown rectangle to the picture.
    constexpr int kEverywhere = 1000000;
    // The selection edge counts as drawing outside whatever the flag says, because its ripples run
    // outside the selection. This has to agree with fillRipplesCoverage(), which makes the same
    // exception; a smaller rectangle here would cut those ripples off. The margin is large, yet
    // leaves int coordinates far from overflow: an edge at 200 moves to 1000200.
    if (getBoolParameter(parameters, kDrawOutside) ||
        getIntParameter(parameters, kGenerator) == kSelectionEdge)
        return input.inflated(kEverywhere);
    // Raindrops or random waves kept inside the selection need no more than the input.
    return input;
}

// Neither argument is looked at, so every setting gets the same mode.
int RipplesFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

// A fixed text, the same in every interface language.
QString RipplesFilter::shortName() const {
    return QStringLiteral("Ripples");
}

} // namespace lustrane
