/*
 * Carries settings saved under older keys over to the keys in use now, driven by a table of rows.
 * It works in two passes around the setting reader: seedOlderKeys puts typed placeholders into the
 * map, the reader fills them in, and applyOlderKeys then turns each row's old values into its new
 * key. Both passes switch on the row's conversion, so a new kind of conversion needs a look at
 * both. The light keys are seeded as null numbers, which lets their upgrade tell a missing value
 * from a stored 0.
 */
#include "effects/frame/OlderKeys.h"

#include "effects/frame/CompoundValueText.h"
#include "effects/frame/EffectFilter.h"
#include "filter/values/FourCC.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "renderkit/shading/LightingValue.h"
#include "renderkit/values/DistanceDirectionValue.h"
#include "renderkit/values/LayerFillValue.h"
#include "renderkit/values/LegacyParameterReaders.h"

namespace lustrane {

namespace {

constexpr std::int32_t kLightKeys[] = {fourCC("Drct"), fourCC("INcl"), fourCC("Brgh"), fourCC("Shrp")};

// The C++ type handed to insert fixes the type of the stored QVariant, so the seed is converted
// first: 2.0 goes in as true, 2 or 2.0. Text ignores the number.
void seed(ParameterMap& map, std::int32_t key, OlderStored stored, double value) {
    switch (stored) {
    case OlderStored::Unseeded:
        break;
    case OlderStored::Flag:
        map.insert(key, value != 0.0);
        break;
    case OlderStored::Integer:
        map.insert(key, static_cast<int>(value));
        break;
    case OlderStored::Number:
        map.insert(key, value);
        break;
    case OlderStored::Text:
        map.insert(key, QString());
        break;
    }
}

void seedRow(const OlderKey& row, ParameterMap& map) {
    switch (row.conversion) {
    case OlderConversion::Lighting:
        seedOlderLightKeys(map);
        break;
    case OlderConversion::Bevel:
        seedLegacyBevelKeys(map);
        break;
    case OlderConversion::Gradient:
        seedLegacyGradientKeys(map);
        break;
    case OlderConversion::LayerFill:
        map.insert(fourCC("Fl  "), 0);
        map.insert(fourCC("FlCl"), QString());
        break;
    case OlderConversion::DistanceDirection:
        // Seeded as a flag the direction would read back as 0 or 1.
        map.insert(fourCC("EXdr"), 0.0);
        map.insert(fourCC("EXdk"), QString());
        break;
    case OlderConversion::ReflectionMap: {
        // Rows of this kind must carry a reflection pointer, which is dereferenced here and in
        // applyRow. OlderKey::reflectionMap keeps only the address, so the keys must outlive the
        // table.
        const OlderReflectionKeys& r = *row.reflection;
        map.insert(r.enabled, r.enabledSeed);
        map.insert(r.file, QString());
        map.insert(r.strength, 0);
        map.insert(r.blur, 0);
        map.insert(r.factory, r.factorySeed);
        break;
    }
    // The plain conversions land here; rows built by scale or indexToChoice are Unseeded, so
    // nothing is inserted for them.
    default:
        seed(map, row.oldKey, row.stored, row.seed);
        break;
    }
}

std::int32_t choiceOfIndex(int index, const ParameterSpec* row) {
    if (!row || row->choiceList.count == 0)
        return index;
    const ParameterChoices& list = row->choiceList;
    // With three choices, index 2 gives the third code, while 3 or -1 gives the fallback.
    return index >= 0 && index < list.count ? list.code(index) : list.fallback;
}

void applyRow(const OlderKey& row, const ParameterTable& parameters, ParameterMap& map) {
    switch (row.conversion) {
    case OlderConversion::Rename: {
        const QVariant value = map[row.oldKey];
        map.insert(row.newKey, value);
        break;
    }
    case OlderConversion::RenameWhenPresent:
        if (map.contains(row.oldKey)) {
            const QVariant value = map.value(row.oldKey);
            map.insert(row.newKey, value);
        }
        break;
    case OlderConversion::Scale: {
        // Rows made by OlderKey::scale write back to the key they read, so a second pass would
        // scale again. A stored 7 with factor 0.5 gives 3.
        const int value = map[row.oldKey].toInt();
        map.insert(row.newKey, static_cast<int>(value * row.factor));
        break;
    }
    case OlderConversion::IndexToChoice: {
        // A missing key reads as 0 and so selects the first choice.
        const int index = map[row.oldKey].toInt();
        map.insert(row.newKey, choiceOfIndex(index, parameters.find(row.newKey)));
        break;
    }
    case OlderConversion::Lighting:
        upgradeOlderLighting(map, row.newKey);
        break;
    case OlderConversion::Bevel:
        upgradeLegacyBevel(map, row.newKey);
        break;
    case OlderConversion::Gradient:
        upgradeLegacyGradient(map, row.newKey);
        break;
    case OlderConversion::LayerFill: {
        LayerFillValue fill;
        readLayerFillValue(map, fill);
        map.insert(row.newKey, layerFillToString(fill));
        break;
    }
    case OlderConversion::DistanceDirection: {
        DistanceDirectionValue towards;
        readDistanceDirectionValue(map, towards);
        map.insert(row.newKey, distanceDirectionToString(towards));
        break;
    }
    case OlderConversion::ReflectionMap: {
        const OlderReflectionKeys& r = *row.reflection;
        ReflectionMapValue value;
        readReflectionMapKeys(map, r.enabled, r.file, r.strength, r.blur, r.factory, value);
        value.strength *= r.strengthFactor;
        map.insert(row.newKey, formatReflectionMapValue(value));
        break;
    }
    }
}

} // namespace

void seedOlderKeys(const OlderKeyTable& table, ParameterMap& map) {
    for (const OlderKey& row : table)
        seedRow(row, map);
}

// Rows run in table order on the same map, so a later row sees what earlier ones wrote.
void applyOlderKeys(const OlderKeyTable& table, const ParameterTable& parameters, ParameterMap& map) {
    for (const OlderKey& row : table)
        applyRow(row, parameters, map);
}

void seedOlderLightKeys(ParameterMap& map) {
    // A QVariant made from a type alone is null yet typed as double, which olderKeyMissing can
    // still detect after reading.
    for (const std::int32_t key : kLightKeys)
        map.insert(key, QVariant(QVariant::Double));
    map.insert(fourCC("Clr "), QString());
}

bool olderKeyMissing(const ParameterMap& map, std::int32_t key) {
    const auto it = map.constFind(key);
    return it == map.constEnd() || it->isNull();
}

void upgradeOlderLighting(ParameterMap& map, std::int32_t lightingKey) {
    // The reader keeps the default of a key it cannot find.
    ParameterMap light;
    for (const std::int32_t key : kLightKeys)
        if (!olderKeyMissing(map, key))
            light.insert(key, map.value(key));
    light.insert(fourCC("Clr "), map.value(fourCC("Clr ")));
    upgradeLegacyLighting(light, lightingKey);
    // Only the finished text returns from the scratch map; whatever else the upgrade changes there
    // stays out of the caller's map.
    map.insert(lightingKey, light.value(lightingKey));
}

} // namespace lustrane
