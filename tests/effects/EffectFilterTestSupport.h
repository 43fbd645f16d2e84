#pragma once

#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/ParameterRegistry.h"

#include <QString>

#include <cstdint>

namespace lustrane::test {

// The effect's own keys, without the common ones the umbrella registers for every effect.
inline int ownKeyCount(std::int32_t owner) {
    int n = 0;
    for (std::int32_t key : parameterKeysOfEffect(owner))
        n += !(key == keys::FilterMode || key == keys::ScalingMode || key == keys::SettingModified ||
               key == keys::UserSetting);
    return n;
}

// One parameter element of a stored setting.
inline QString settingParam(std::int32_t key, const QString& text) {
    return QStringLiteral("<param keyid=\"%1\">%2</param>").arg(static_cast<quint32>(key)).arg(text);
}

// Every parameter of effect F at its default.
template <class F> ParameterMap ownDefaults() {
    F filter;
    filter.defineParameters();
    ParameterMap map;
    for (std::int32_t key : parameterKeysOfEffect(F::kCode))
        map.insert(key, parameterDefault(key));
    return map;
}

} // namespace lustrane::test
