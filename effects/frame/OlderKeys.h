#pragma once

#include "filter/ParameterMap.h"

#include <cstddef>
#include <cstdint>

namespace lustrane {

struct ParameterTable;

// How an older setting stored a key. The setting reader takes only keys already in
// the map, typed as found there, so each older key is seeded with its type first;
// Unseeded keys are read only when the map already holds them.
enum class OlderStored { Unseeded, Flag, Integer, Number, Text };

enum class OlderConversion {
    Rename,            // the value as it is; a missing key leaves (and gives) an empty value
    RenameWhenPresent, // the value as it is, only when the map holds the older key
    Scale,             // an integer times the row's factor, truncated
    IndexToChoice,     // an index into the new key's choice list; outside it, the list's fallback
    Lighting,          // 'Drct', 'INcl', 'Brgh', 'Shrp', 'Clr ' → a lighting text
    Bevel,             // 'BEcc', 'BEct', 'BEbt' → a bevel curve text
    Gradient,          // 'GRcs', 'GRos', 'GRsm' → a gradient text
    LayerFill,         // 'Fl  ', 'FlCl' → a layer fill text
    DistanceDirection, // 'EXdr', 'EXdk' → a distance and direction text
    ReflectionMap,     // the row's own five keys → a reflection map text
};

// An effect's own keys of an older reflection map, and what a setting that lacks a
// flag had.
struct OlderReflectionKeys {
    std::int32_t enabled, file, strength, blur, factory;
    bool enabledSeed = false;
    bool factorySeed = false;
    double strengthFactor = 1.0;
};

// One row of an effect's older keys: what the older setting kept, how, and what it
// becomes today.
struct OlderKey {
    std::int32_t oldKey; // 0 for the upgrades whose older keys are fixed
    OlderStored stored;
    std::int32_t newKey;
    OlderConversion conversion = OlderConversion::Rename;
    double seed = 0.0;   // the seeded flag, integer or number
    double factor = 1.0; // Scale
    const OlderReflectionKeys* reflection = nullptr;

    static constexpr OlderKey rename(std::int32_t from, OlderStored stored, std::int32_t to,
                                     double seed = 0.0) {
        return OlderKey{from, stored, to, OlderConversion::Rename, seed};
    }
    static constexpr OlderKey scale(std::int32_t key, double factor) {
        return OlderKey{key, OlderStored::Unseeded, key, OlderConversion::Scale, 0.0, factor};
    }
    static constexpr OlderKey indexToChoice(std::int32_t key) {
        return OlderKey{key, OlderStored::Unseeded, key, OlderConversion::IndexToChoice};
    }
    static constexpr OlderKey upgrade(OlderConversion conversion, std::int32_t to) {
        return OlderKey{0, OlderStored::Unseeded, to, conversion};
    }
    static constexpr OlderKey reflectionMap(const OlderReflectionKeys& keys, std::int32_t to) {
        return OlderKey{0, OlderStored::Unseeded, to, OlderConversion::ReflectionMap, 0.0, 1.0, &keys};
    }
};

struct OlderKeyTable {
    const OlderKey* rows = nullptr;
    std::size_t count = 0;

    const OlderKey* begin() const { return rows; }
    const OlderKey* end() const { return rows + count; }
};

// Seeds every older key of the rows for the setting reader.
void seedOlderKeys(const OlderKeyTable& table, ParameterMap& map);
// Converts a just-read map in place, row by row; parameters gives the choice lists.
void applyOlderKeys(const OlderKeyTable& table, const ParameterTable& parameters, ParameterMap& map);

// The five older light keys, seeded empty: a key the setting lacks stays empty and the
// lighting keeps its default there, not 0 (which would be an unlit, edge-on light).
void seedOlderLightKeys(ParameterMap& map);
// The light of those keys (the defaults where one is missing or empty), as text under lightingKey.
void upgradeOlderLighting(ParameterMap& map, std::int32_t lightingKey);
// Whether the setting reader left the key empty or the map lacks it.
bool olderKeyMissing(const ParameterMap& map, std::int32_t key);

} // namespace lustrane
