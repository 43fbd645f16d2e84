/*
 * Creates parameter maps and reads typed values out of them without trusting the stored type. Each
 * reader looks the key up once, returns a value of the right type directly, and otherwise converts
 * it or falls back.
 */
#include "filter/ParameterMap.h"

#include "filter/ParameterKeys.h"

namespace lustrane {

ParameterMap newParameterMap() {
    ParameterMap map;
    map.insert(keys::LanguageNames, QVariantMap());
    map.insert(keys::LanguageCategories, QVariantMap());
    map.insert(keys::LanguageDescriptions, QVariantMap());
    return map;
}

// An existing value under the key is replaced.
void setParameterValue(ParameterMap& map, std::int32_t key, const QVariant& value) { map.insert(key, value); }

int parameterInt(const ParameterMap& map, std::int32_t key, int fallback) {
    auto it = map.constFind(key);
    if (it == map.constEnd())
        return fallback;
    if (it->type() == QVariant::Int)
        return it->toInt();
    // The conversion itself reports failure here: the text "12" reads 12, while "abc" gives the
    // fallback.
    bool ok = false;
    int value = it->toInt(&ok);
    return ok ? value : fallback;
}

bool parameterBool(const ParameterMap& map, std::int32_t key, bool fallback) {
    auto it = map.constFind(key);
    if (it == map.constEnd())
        return fallback;
    if (it->type() == QVariant::Bool)
        return it->toBool();
    // canConvert looks at the type and not the content, so the text "abc" reads true, not the
    // fallback.
    if (!it->canConvert<bool>())
        return fallback;
    return it->toBool();
}

QString parameterText(const ParameterMap& map, std::int32_t key) {
    auto it = map.constFind(key);
    if (it == map.constEnd())
        return QString();
    if (it->type() == QVariant::String)
        return it->toString();
    if (!it->canConvert<QString>())
        return QString();
    return it->toString();
}

int effectCodeOf(const ParameterMap& map) { return parameterInt(map, keys::FilterMode, 0); }

} // namespace lustrane
