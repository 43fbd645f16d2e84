#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <limits>

namespace lustrane {

// A closed interval of numbers, unbounded on a side that is not set.
struct ValueRange {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();

    bool isBounded() const {
        return low > -std::numeric_limits<double>::infinity() &&
               high < std::numeric_limits<double>::infinity();
    }
    bool contains(double value) const { return value >= low && value <= high; }
    // The nearest value inside; NaN gives low, or 0 brought inside when low is unbounded.
    double clamp(double value) const;
    bool operator==(const ValueRange& other) const { return low == other.low && high == other.high; }
};

// What a parameter takes beyond its type. A size has a range per scaling
// mode: value and slider hold its adaptive percentages, the fixed ones its
// full-size pixels.
struct ParameterLimits {
    // What the effect renders soundly: wider than the slider wherever stored
    // or scripted values may go further.
    ValueRange value;
    ValueRange fixedValue;
    // A size: the fraction of the size basis's diagonal that 100 % stands for.
    float scaleFactor = 1.0f;
};

// What the registry knows about one key.
struct ParameterDefinition {
    int type = 0; // QVariant type number: 1 bool, 2 int, 6 double, 8 map, 10 text
    QVariant defaultValue;
    QString displayName;
    ParameterLimits limits;
};

// Definitions of every parameter key (type, default, display name, ranges), the keys
// each owner code registered and the keys that presets do not save.
// Registering the same key again (every umbrella filter re-runs its
// definitions) replaces the definition and adds no second marker or owner
// entry, so the registry stays the same size however many filters are made.
class ParameterRegistry {
public:
    // The one registry of the process.
    static ParameterRegistry& instance();

    void registerParameter(std::int32_t key, int type, const QVariant& defaultValue,
                           const QString& displayName, std::int32_t owner, bool saved,
                           const ParameterLimits& limits = ParameterLimits());

    int parameterType(std::int32_t key) const;
    QString parameterDisplayName(std::int32_t key) const;
    QVariant parameterDefault(std::int32_t key) const;
    // Unbounded ranges and the factor 1.0 for a key not registered.
    ParameterLimits parameterLimits(std::int32_t key) const;
    bool isSavedParameter(std::int32_t key, std::int32_t owner) const;
    bool hasNotSavedMarker(std::int32_t key) const;
    // Most recently registered first.
    QList<std::int32_t> parameterKeysOfEffect(std::int32_t owner) const;

    // Ascending key order.
    const QMap<std::int32_t, ParameterDefinition>& definitions() const { return m_definitions; }
    int notSavedMarkerCount() const { return m_notSaved.size(); }
    int effectKeyCount() const;

private:
    QMap<std::int32_t, ParameterDefinition> m_definitions;
    QMap<std::int32_t, std::int32_t> m_notSaved;          // key -> 'DNSe'
    QMap<std::int32_t, QList<std::int32_t>> m_effectKeys; // owner -> keys, newest first
};

// The same operations on the process-wide registry.
void registerParameter(std::int32_t key, int type, const QVariant& defaultValue, const QString& displayName,
                       std::int32_t owner, bool saved, const ParameterLimits& limits = ParameterLimits());
int parameterType(std::int32_t key);
QString parameterDisplayName(std::int32_t key);
QVariant parameterDefault(std::int32_t key);
ParameterLimits parameterLimits(std::int32_t key);
bool isSavedParameter(std::int32_t key, std::int32_t owner);
bool hasNotSavedMarker(std::int32_t key);
QList<std::int32_t> parameterKeysOfEffect(std::int32_t owner);

} // namespace lustrane
