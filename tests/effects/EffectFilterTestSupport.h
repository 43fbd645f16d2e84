#pragma once

#include "filter/ParameterKeys.h"
#include "filter/ParameterMap.h"
#include "filter/ParameterRegistry.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstddef>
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

// One parameter an effect defines: its key, value type, default and display name.
struct ParameterRow {
    std::int32_t key;
    int type;
    QVariant value;
    const char* name;
};

// Each row's parameter has its type, default (of that type too) and name, and is saved with owner's settings.
template <std::size_t N> void expectParameterRows(std::int32_t owner, const ParameterRow (&rows)[N]) {
    for (const ParameterRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parameterType(row.key), row.type);
        EXPECT_EQ(parameterDefault(row.key), row.value);
        EXPECT_EQ(parameterDefault(row.key).type(), row.value.type());
        EXPECT_EQ(parameterDisplayName(row.key), QString::fromLatin1(row.name));
        EXPECT_TRUE(isSavedParameter(row.key, owner));
    }
}

// A parameter an effect defines, by default and name; a null default is one the test checks itself.
struct NamedParameterRow {
    std::int32_t key;
    QVariant value;
    const char* name;
};

// Each row's parameter is owner's, has its default (of that type too) and name, and is saved with
// owner's settings.
template <std::size_t N>
void expectNamedParameterRows(std::int32_t owner, const NamedParameterRow (&rows)[N]) {
    const QList<std::int32_t> keys = parameterKeysOfEffect(owner);
    for (const NamedParameterRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(keys.contains(row.key));
        if (row.value.isValid()) {
            EXPECT_EQ(parameterDefault(row.key), row.value);
            EXPECT_EQ(parameterDefault(row.key).type(), row.value.type());
        }
        EXPECT_EQ(parameterDisplayName(row.key), QString::fromLatin1(row.name));
        EXPECT_TRUE(isSavedParameter(row.key, owner));
    }
}

} // namespace lustrane::test
