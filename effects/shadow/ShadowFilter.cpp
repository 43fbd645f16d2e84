/*
 * Defines the shadow effect's settings, works out how far a shadow reaches past its input, and
 * carries older settings into the present keys. The shadow's shape is kept as text under
 * kInPreview and parsed into a ShadowValue wherever it is needed. Older settings take two steps
 * that must agree on keys and types: readSettingElement puts the legacy keys into the map for the
 * base reader to fill, and fixUpParameters combines them into kColor and kInPreview.
 */
#include "effects/shadow/ShadowFilter.h"

#include "effects/frame/EffectParameterReader.h"
#include "effects/shadow/ShadowValue.h"
#include "filter/ParameterMap.h"
#include "filter/values/ScaledValue.h"

#include <cmath>

namespace lustrane {

const EffectIdentity ShadowFilter::kIdentity = {
    kCode, QT_TRANSLATE_NOOP("QObject", "Shadow"), 13, true, "Shadow", EffectGroup::Shape};

namespace {

// Written by a default ShadowValue, so the table's default text follows that type's own format and
// values.
QString defaultInPreviewText() {
    return ShadowValue().toString();
}

} // namespace

// Opacity ends at 100: above it the shadow's alpha would pass full scale.
// clang-format off
const ParameterSpec ShadowFilter::kParameters[] = {
    // key                    kind           default                name, tooltip                       range              slider             size factor
    {kInPreview,              Kind::Text,    &defaultInPreviewText, "Shadow In-Preview"},
    {kOpacity,                Kind::Integer, 90,                    "Overall Opacity", QT_TRANSLATE_NOOP("ShadowUI", "The opacity of the shadow"),         {0, 100},          {0, 100}},
    {kOverallBlur,            Kind::Size,    "0 FSad",              "Overall Blur", QT_TRANSLATE_NOOP("ShadowUI", "Amount of uniform blurring of the shadow"),
                              {0, 100, 0, 750},  Slider{0, 100, 0, 750}.withFixedMidpoint(100, 0.8),  0.1f},
    {kPerspectiveBlur,        Kind::Size,    "33.8 FSad",           "Perspective Blur", QT_TRANSLATE_NOOP("ShadowUI", "Amount of increasing blur away from the base of the shadow"),
                              {0, 100, 0, 750},  Slider{0, 100, 0, 750}.withFixedMidpoint(100, 0.8),  0.1f},
    {kFadeOut,                Kind::Integer, 40,                    "Fade Out", QT_TRANSLATE_NOOP("ShadowUI", "Amount the opacity of the shadow decreases away from the base of the shadow"),                {0, 100},          {0, 100}},
    {kColor,                  Kind::Colour,  Rgb{0, 0, 0},          "Shadow Color", QT_TRANSLATE_NOOP("ShadowUI", "The color of the shadow")},
    {kReflectSelectionColor,  Kind::Bool,    false,                 "Reflect selection color", QT_TRANSLATE_NOOP("ShadowUI", "Render a reflection of the selection instead of a single shadow color")},
};
// clang-format on

ShadowFilter::ShadowFilter() : EffectFilterWith(kCode, kParameters) {}

// Depends on the reflection setting alone; the code passed in is ignored.
int ShadowFilter::outputLayerMode(int, const ParameterMap& parameters) const {
    return getBoolParameter(parameters, kReflectSelectionColor) ? 4 : 2;
}

QString ShadowFilter::shortName() const {
    return QStringLiteral("Shadow");
}

// The largest blur radius the settings can lead to. An overall blur of 10 and a perspective blur
// of 30 give 40, but a drop shadow gives 10, as perspective blur is left out there.
double shadowMaxBlur(const ParameterMap& parameters, const Rect& sizeBasis, double inverseScale) {
    const EffectParameterReader reader(parameters, sizeBasis, static_cast<float>(inverseScale));
    const double overall = reader.size(ShadowFilter::kOverallBlur);
    if (ShadowValue(reader.text(ShadowFilter::kInPreview)).dropShadow)
        return overall;
    return overall + static_cast<double>(reader.size(ShadowFilter::kPerspectiveBlur));
}

// Maps the input through the shadow's shape, widens the result for the blur and joins it with the
// input, so the output still covers the input when the shadow falls beside it.
Rect ShadowFilter::outputRectForInput(const Rect& input, const Rect&, double,
                                      const ParameterMap& parameters) const {
    if (input.isEmpty())
        return input;
    // Rounded up to whole pixels before use: a blur of 12.3 gives 13, which grows the basis by 13
    // and the mapped bounds by 39 on each side.
    const auto extent = static_cast<std::int32_t>(std::ceil(shadowMaxBlur(parameters, input, 1.0)));
    const Rect basis = input.inflated(extent);
    const ShadowValue value(getStringParameter(parameters, kInPreview));
    Rect quad = value.mapRectBounds(input, basis, input, 1.0);
    quad.inflate(3 * extent);
    return Rect::united(quad, input);
}

bool ShadowFilter::readSettingElement(const QString& setting, const QString& shortName,
                                      ParameterMap& parameters, QString& log) const {
    // The base reader takes only keys already in the map, typed as found there.
    parameters.insert(kLegacyColor, QString());
    // Offsets are placed as text and fractions as doubles, matching the getters that
    // fixUpParameters uses on them.
    for (std::int32_t key : kLegacyOffsets)
        parameters.insert(key, QString());
    for (std::int32_t key : kLegacyFractions)
        parameters.insert(key, 0.0);
    parameters.insert(kLegacyMode, 0);
    return EffectFilter::readSettingElement(setting, shortName, parameters, log);
}

// Needs the legacy keys that readSettingElement inserts.
void ShadowFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    parameters.insert(kColor, getStringParameter(parameters, kLegacyColor));
    ShadowValue value;
    // Any nonzero legacy mode counts as a drop shadow.
    value.dropShadow = getIntParameter(parameters, kLegacyMode) != 0;
    for (int i = 0; i < 8; ++i) {
        // Offset and fraction share the index i, so both key arrays must keep the same order.
        value.cornerOffsets[i] = parseScaledValue(getStringParameter(parameters, kLegacyOffsets[i]));
        value.cornerFractions[i] = getDoubleParameter(parameters, kLegacyFractions[i]);
    }
    // Comes last, because the text must hold the mode and all eight corner entries.
    parameters.insert(kInPreview, value.toString());
}

} // namespace lustrane
