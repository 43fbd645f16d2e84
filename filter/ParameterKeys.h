/*
 * Names the four-character codes that the parameter maps, the registry and the effects use as
 * keys, values and owners, so that a code is spelled in one place.
 */
#pragma once

#include "filter/values/FourCC.h"

namespace lustrane {

// Keys shared by every effect, and the codes with a role of their own.
namespace keys {
// effectCodeOf reads the chosen effect's code from this key.
constexpr std::int32_t FilterMode = fourCC("FiMO");
constexpr std::int32_t ScalingMode = fourCC("FSmo");
constexpr std::int32_t SettingName = fourCC("SEna");
constexpr std::int32_t SettingCategory = fourCC("SEca");
constexpr std::int32_t SettingDescription = fourCC("SEde");
constexpr std::int32_t SettingModified = fourCC("SEmo");
constexpr std::int32_t UserSetting = fourCC("SEus");
constexpr std::int32_t LanguageNames = fourCC("SEls");
constexpr std::int32_t LanguageCategories = fourCC("SElc");
constexpr std::int32_t LanguageDescriptions = fourCC("SEld");
constexpr std::int32_t ReflectionMap = fourCC("RfMp");
constexpr std::int32_t CreateNewLayer = fourCC("NLnl");
constexpr std::int32_t SuppressFinalRender = fourCC("VTsf");
constexpr std::int32_t RandomSeed = fourCC("RndS");
} // namespace keys

namespace codes {
// The registry stores this as the value beside a key that is not saved, and tests for exactly this
// value.
constexpr std::int32_t NotSavedMarker = fourCC("DNSe");
constexpr std::int32_t Umbrella = fourCC("luun");
constexpr std::int32_t ReflectionMapOwner = fourCC("luRf");
// Zero is also what effectCodeOf returns when a map names no effect.
constexpr std::int32_t CommonOwner = 0;
// Both scaling codes must keep the spelling of ScaledValue::kFixed and kAdaptive.
constexpr std::int32_t FixedScaling = fourCC("FSfx");
constexpr std::int32_t AdaptiveScaling = fourCC("FSad");
constexpr std::int32_t BrickWall = fourCC("lubW");
} // namespace codes

} // namespace lustrane
