#include "effects/animalfur/AnimalFurFilter.h"

#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/ScaledValue.h"
#include "filter/VTColor.h"
#include "filter/VTColorText.h"
#include "render/ParameterScaleFactor.h"

#include <algorithm>
#include <cmath>

namespace lustrane {

const EffectIdentity AnimalFurFilter::kIdentity = {kCode, QT_TRANSLATE_NOOP("QObject", "Animal Fur"), 16,
                                                   true};

namespace {

using namespace animalfur;

// "direction inclination brightness highlightSize colour", the text of a "Lighting" parameter.
QString lightingText(double direction, double inclination, double brightness, double highlightSize,
                     const VTColor& color) {
    return QStringLiteral("%1 %2 %3 %4 ")
               .arg(direction, 0, 'f', 6)
               .arg(inclination, 0, 'f', 6)
               .arg(brightness, 0, 'f', 6)
               .arg(highlightSize, 0, 'f', 6) +
           colorToString(color);
}

double legacyNumber(const ParameterMap& map, std::int32_t key, double fallback) {
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return fallback;
    bool ok = false;
    const double value = it->toDouble(&ok);
    return ok ? value : 0.0;
}

// The light of an older setting: its separate keys over the lighting defaults.
QString legacyLightingText(const ParameterMap& map) {
    const double direction = legacyNumber(map, OldDirection, 135.0);
    const double inclination = legacyNumber(map, OldInclination, 45.0);
    const double brightness = std::clamp(legacyNumber(map, OldBrightness, 80.0), 0.0, 100.0);
    const double highlightSize = std::clamp(legacyNumber(map, OldSharpness, 50.0), 0.0, 100.0);
    VTColor color = VTColor::fromRgb(255, 255, 255);
    const auto it = map.constFind(OldColor);
    if (it != map.constEnd()) {
        color = VTColor();
        colorFromString(color, it->toString());
    }
    return lightingText(direction, inclination, brightness, highlightSize, color);
}

std::int32_t patternOfOlderIndex(int index) {
    static constexpr std::int32_t patterns[] = {OriginalImage, Cheetah, Dalmatian, Giraffe,
                                                Leopard,       Tiger,   Zebra};
    if (index < 0 || index >= static_cast<int>(sizeof(patterns) / sizeof(patterns[0])))
        return Leopard;
    return patterns[index];
}

QString scaledText(double value) {
    return ScaledValue(ScaledValue::kAdaptive, value).toString();
}

QString colorText(int r, int g, int b) {
    return colorToString(VTColor::fromRgb(r, g, b));
}

} // namespace

AnimalFurFilter::AnimalFurFilter() : m_pipeline8(this), m_pipeline16(this) {}

int AnimalFurFilter::outputLayerMode(int, const ParameterMap&) const {
    return 4;
}

void AnimalFurFilter::defineParameters() {
    const auto add = [](std::int32_t key, int type, const QVariant& value, const char* name) {
        registerParameter(key, type, value, QString::fromLatin1(name), kCode, true);
    };
    add(PatternType, QVariant::Int, Leopard, "Pattern Type");
    add(BaseColor, QVariant::String, colorText(252, 208, 88), "Base Color");
    add(SpotColor, QVariant::String, colorText(33, 1, 1), "Spot Color");
    add(Speckle, QVariant::Int, 25, "Speckle");
    add(PatternSpacing, QVariant::String, scaledText(28), "Pattern Spacing");
    add(SpotSize, QVariant::Int, 70, "Spot Size");
    add(PatternVariation, QVariant::Int, 50, "Pattern Variation");
    add(DrawsOutsideSelection, QVariant::Bool, true, "Draws outside selection");
    add(SeamlessTile, QVariant::Bool, false, "Seamless tile");
    add(RandomSeed, QVariant::Int, 1, "Random Seed");
    add(MainHairDirection, QVariant::Int, 283, "Main Hair Direction");
    add(HairLength, QVariant::String, scaledText(17), "Hair Length");
    add(WaveStrength, QVariant::Int, 50, "Wave Strength");
    add(WaveSpacing, QVariant::String, scaledText(47), "Wave Spacing");
    add(Stiffness, QVariant::Int, 50, "Stiffness");
    add(EdgeCover, QVariant::Int, 85, "Edge Cover");
    add(Lighting, QVariant::String, lightingText(20, 45, 27, 3, VTColor::fromRgb(255, 255, 255)), "Lighting");
    add(ShadowStrength, QVariant::Int, 70, "Shadow Strength");
}

QString AnimalFurFilter::shortName() const {
    return QStringLiteral("Fur");
}

bool AnimalFurFilter::readSettingElement(const QString& setting, const QString& shortName,
                                         ParameterMap& parameters, QString& log) const {
    // The base reader only fills keys already present, converted to their entry's type.
    parameters.insert(OldLength, QString());
    parameters.insert(OldTile, false);
    parameters.insert(OldBrightness, 0.0);
    parameters.insert(OldSharpness, 0.0);
    parameters.insert(OldDirection, 0.0);
    parameters.insert(OldInclination, 0.0);
    parameters.insert(OldColor, QString());
    return Filter::readSettingElement(setting, shortName, parameters, log);
}

void AnimalFurFilter::fixUpParameters(ParameterMap& parameters, const QString&) const {
    parameters.insert(Lighting, legacyLightingText(parameters));
    parameters.insert(HairLength, parameters[OldLength]);
    parameters.insert(PatternType, patternOfOlderIndex(parameterInt(parameters, PatternType, 0)));
    parameters.insert(SeamlessTile, parameters[OldTile]);

    // A setting without a usable seed still renders the same coat every time.
    const auto seed = parameters.constFind(keys::RandomSeed);
    bool ok = false;
    if (seed != parameters.constEnd())
        seed->toInt(&ok);
    parameters.insert(RandomSeed, ok ? *seed : QVariant(SeedOfOlderSettings));
}

double animalFurSizePixels(const QString& text, const Rect& bounds, double scale, float factor) {
    const ScaledValue value = parseScaledValue(text);
    const float s = static_cast<float>(scale);
    if (value.mode != ScaledValue::kAdaptive)
        return static_cast<float>(value.value / static_cast<double>(s));
    const float w = static_cast<float>(bounds.right - bounds.left);
    const float h = static_cast<float>(bounds.bottom - bounds.top);
    return static_cast<float>(value.value) * 0.01f * factor * std::sqrt(w * w + h * h) / s;
}

double hairLengthPixels(const ParameterMap& parameters, const Rect& bounds, double scale) {
    const double length = animalFurSizePixels(parameterText(parameters, HairLength), bounds, scale,
                                              parameterScaleFactor(HairLength));
    // A stored length that is not a number, negative or absurdly long would overflow the
    // rectangles grown by it and trace strands without end.
    double result =
        std::isfinite(length) || length > 0.0 ? std::min(std::max(length, 0.0), kMaxHairLength) : 0.0;
    if (parameterBool(parameters, SeamlessTile))
        result = std::max(6.0, result);
    return result;
}

Rect AnimalFurFilter::outputRectForInput(const Rect& input, const Rect& bounds, double scale,
                                         const ParameterMap& parameters) const {
    Rect result = input;
    if (parameterBool(parameters, SeamlessTile))
        return result;
    const double length = hairLengthPixels(parameters, bounds, scale);
    result.inflate(static_cast<std::int32_t>(std::ceil(length)) + 1);
    return result;
}

} // namespace lustrane
