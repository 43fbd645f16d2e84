/*
 * Keeps one process-wide table of parameter definitions, together with the keys each owner
 * registered and the keys marked as not saved. registerParameter fills all three maps, and the
 * lookups answer from them with neutral values for an unknown key, so callers need no check first.
 * The free functions at the end forward to the single instance. Registration has to come before
 * any lookup that expects real limits or defaults.
 */
#include "filter/ParameterRegistry.h"

#include "filter/ParameterKeys.h"

#include <cmath>

namespace lustrane {

double ValueRange::clamp(double value) const {
    // NaN fails both comparisons below and would come out unchanged, so it is replaced first. The
    // substitute still passes through the bounds: with low unbounded and high -5, NaN becomes 0
    // and then -5.
    if (std::isnan(value))
        value = std::isinf(low) ? 0.0 : low;
    if (value < low)
        return low;
    return value > high ? high : value;
}

ParameterRegistry& ParameterRegistry::instance() {
    static ParameterRegistry registry;
    return registry;
}

void ParameterRegistry::registerParameter(std::int32_t key, int type, const QVariant& defaultValue,
                                          const QString& displayName, std::int32_t owner, bool saved,
                                          const ParameterLimits& limits) {
    // A key has one definition whoever owns it, so registering it for a second owner replaces
    // type, default, name and limits for the first owner too.
    ParameterDefinition& definition = m_definitions[key];
    definition.type = type;
    definition.defaultValue = defaultValue;
    definition.displayName = displayName;
    definition.limits = limits;

    QList<std::int32_t>& ownerKeys = m_effectKeys[owner];
    // Removing before prepending keeps a key once per owner and moves it to the front: registering
    // A, B, A leaves A, B.
    ownerKeys.removeOne(key);
    ownerKeys.prepend(key);

    // The marker hangs on the key alone, so it counts under every owner that shares the key.
    if (!saved)
        m_notSaved.insert(key, codes::NotSavedMarker);
}

int ParameterRegistry::parameterType(std::int32_t key) const {
    auto it = m_definitions.constFind(key);
    return it == m_definitions.constEnd() ? 0 : it->type;
}

QString ParameterRegistry::parameterDisplayName(std::int32_t key) const {
    auto it = m_definitions.constFind(key);
    return it == m_definitions.constEnd() ? QString() : it->displayName;
}

QVariant ParameterRegistry::parameterDefault(std::int32_t key) const {
    auto it = m_definitions.constFind(key);
    return it == m_definitions.constEnd() ? QVariant() : it->defaultValue;
}

ParameterLimits ParameterRegistry::parameterLimits(std::int32_t key) const {
    auto it = m_definitions.constFind(key);
    return it == m_definitions.constEnd() ? ParameterLimits() : it->limits;
}

bool ParameterRegistry::isSavedParameter(std::int32_t key, std::int32_t owner) const {
    auto it = m_effectKeys.constFind(owner);
    // False also covers a key this owner never registered; hasNotSavedMarker tells that case from
    // a marked key.
    if (it == m_effectKeys.constEnd() || !it->contains(key))
        return false;
    return !hasNotSavedMarker(key);
}

bool ParameterRegistry::hasNotSavedMarker(std::int32_t key) const {
    return m_notSaved.value(key, 0) == codes::NotSavedMarker;
}

QList<std::int32_t> ParameterRegistry::parameterKeysOfEffect(std::int32_t owner) const {
    // An unknown owner gives an empty list. The list is returned by value, so later registrations
    // do not change it.
    return m_effectKeys.value(owner);
}

// A key registered by two owners counts twice.
int ParameterRegistry::effectKeyCount() const {
    int count = 0;
    for (const auto& keys : m_effectKeys)
        count += keys.size();
    return count;
}

void registerParameter(std::int32_t key, int type, const QVariant& defaultValue, const QString& displayName,
                       std::int32_t owner, bool saved, const ParameterLimits& limits) {
    ParameterRegistry::instance().registerParameter(key, type, defaultValue, displayName, owner, saved,
                                                    limits);
}
int parameterType(std::int32_t key) {
    return ParameterRegistry::instance().parameterType(key);
}
QString parameterDisplayName(std::int32_t key) {
    return ParameterRegistry::instance().parameterDisplayName(key);
}
QVariant parameterDefault(std::int32_t key) {
    return ParameterRegistry::instance().parameterDefault(key);
}
ParameterLimits parameterLimits(std::int32_t key) {
    return ParameterRegistry::instance().parameterLimits(key);
}
bool isSavedParameter(std::int32_t key, std::int32_t owner) {
    return ParameterRegistry::instance().isSavedParameter(key, owner);
}
bool hasNotSavedMarker(std::int32_t key) {
    return ParameterRegistry::instance().hasNotSavedMarker(key);
}
QList<std::int32_t> parameterKeysOfEffect(std::int32_t owner) {
    return ParameterRegistry::instance().parameterKeysOfEffect(owner);
}

} // namespace lustrane
