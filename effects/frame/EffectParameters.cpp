/*
 * Each typed reader looks its key up in the map and converts what it finds, falling back to a
 * neutral value when nothing usable is there. The InRange readers and the size reader run on top
 * of these and clamp afterwards, so a fallback of 0 is also lifted to low where low is above it.
 */
#include "effects/frame/EffectParameters.h"

#include <cmath>

namespace lustrane {

namespace {
// The stored variant, or an invalid one for a missing key; no entry is made.
QVariant storedValue(const ParameterMap& map, std::int32_t key) {
    const auto it = map.constFind(key);
    return it == map.constEnd() ? QVariant() : it.value();
}
} // namespace

QString getStringParameter(const ParameterMap& map, std::int32_t key) {
    const QVariant v = storedValue(map, key);
    if (v.type() == QVariant::String)
        return v.toString();
    if (!v.canConvert<QString>())
        return QString();
    // canConvert only compares types, so the real conversion may still fail; it works in place,
    // hence the copy.
    QVariant c = v;
    return c.convert(QVariant::String) ? c.toString() : QString();
}

double getDoubleParameter(const ParameterMap& map, std::int32_t key) {
    const QVariant v = storedValue(map, key);
    if (v.type() == QVariant::Double)
        return v.toDouble();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

int getIntParameter(const ParameterMap& map, std::int32_t key) {
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return 0;
    // Text that is no whole number fails here: "12.5" stored as text gives 0, not 12.
    bool ok = false;
    const int value = it->toInt(&ok);
    return ok ? value : 0;
}

bool getBoolParameter(const ParameterMap& map, std::int32_t key) {
    return parameterBool(map, key, false);
}

double clampToRange(double value, double low, double high) {
    // NaN needs its own test, since both comparisons are false for it and it would otherwise be
    // returned unchanged.
    if (std::isnan(value) || value < low)
        return low;
    return value > high ? high : value;
}

int getIntParameterInRange(const ParameterMap& map, std::int32_t key, int low, int high) {
    const int v = getIntParameter(map, key);
    if (v < low)
        return low;
    return v > high ? high : v;
}

double getDoubleParameterInRange(const ParameterMap& map, std::int32_t key, double low, double high) {
    return clampToRange(getDoubleParameter(map, key), low, high);
}

ScaledValue getScaledValueParameter(const ParameterMap& map, std::int32_t key,
                                    const ScaledValueRange& range) {
    ScaledValue v = parseScaledValue(getStringParameter(map, key));
    // The unit is known only after parsing, and pixels and percent have separate limits, so the
    // clamp comes last.
    if (v.mode == ScaledValue::kFixed)
        v.value = clampToRange(v.value, range.fixedLow, range.fixedHigh);
    else
        v.value = clampToRange(v.value, range.adaptiveLow, range.adaptiveHigh);
    return v;
}

} // namespace lustrane
