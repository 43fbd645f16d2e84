#pragma once

#include <QMap>
#include <QVariant>

#include <cstdint>

namespace lustrane {

// Parameter key (four-character code) to value, ordered by ascending key.
// QMap gives the value semantics and implicit sharing the maps rely on.
using ParameterMap = QMap<std::int32_t, QVariant>;

// A map holding only the three empty per-language maps 'SEls', 'SElc', 'SEld'.
ParameterMap newParameterMap();

void setParameterValue(ParameterMap& map, std::int32_t key, const QVariant& value);

// Typed readers: the value when it has the type, else converted; the
// fallback when the key is missing or the value does not convert.
int parameterInt(const ParameterMap& map, std::int32_t key, int fallback = 0);
bool parameterBool(const ParameterMap& map, std::int32_t key, bool fallback = false);
QString parameterText(const ParameterMap& map, std::int32_t key);

// The code under 'FiMO': 0 when missing or not convertible.
int effectCodeOf(const ParameterMap& map);

} // namespace lustrane
