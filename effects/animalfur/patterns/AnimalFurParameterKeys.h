/*
 * Names the effect's settings by four-character codes packed into 32-bit integers. Being
 * constexpr, the pattern choices can serve as case labels when the dispatcher picks a coat.
 */
#pragma once

#include "filter/values/FourCC.h"

namespace lustrane {

// The Animal Fur parameters, the pattern choices of "Pattern Type" and the keys that
// settings of the previous version used.
namespace animalfur {
// These codes identify stored values, so changing one cuts it off from settings already written
// with it.
constexpr std::int32_t PatternType = fourCC("FUpa");
constexpr std::int32_t BaseColor = fourCC("FUpb");
constexpr std::int32_t SpotColor = fourCC("FUpf");
constexpr std::int32_t Speckle = fourCC("FUsp");
constexpr std::int32_t PatternSpacing = fourCC("FUps");
constexpr std::int32_t SpotSize = fourCC("FUss");
constexpr std::int32_t PatternVariation = fourCC("FUsd");
constexpr std::int32_t DrawsOutsideSelection = fourCC("FUdo");
// Differs from Stiffness, "FUst", by letter case alone, so codes must be compared exactly.
constexpr std::int32_t SeamlessTile = fourCC("FUST");
constexpr std::int32_t RandomSeed = fourCC("FUrs");
constexpr std::int32_t MainHairDirection = fourCC("FUdi");
constexpr std::int32_t HairLength = fourCC("FUhl");
constexpr std::int32_t WaveStrength = fourCC("FUwi");
constexpr std::int32_t WaveSpacing = fourCC("FUws");
constexpr std::int32_t Stiffness = fourCC("FUst");
constexpr std::int32_t EdgeCover = fourCC("FUec");
constexpr std::int32_t Lighting = fourCC("FULi");
constexpr std::int32_t ShadowStrength = fourCC("FUsh");

// The dispatcher has no case for this choice and paints no marks for it. The choices share the
// "FUp" beginning with several parameters above, so a new one needs an unused last letter.
constexpr std::int32_t OriginalImage = fourCC("FUpo");
constexpr std::int32_t Cheetah = fourCC("FUpc");
constexpr std::int32_t Dalmatian = fourCC("FUpd");
constexpr std::int32_t Giraffe = fourCC("FUpg");
constexpr std::int32_t Leopard = fourCC("FUpl");
constexpr std::int32_t Tiger = fourCC("FUpt");
constexpr std::int32_t Zebra = fourCC("FUpz");

constexpr std::int32_t OldLength = fourCC("Lngt");
constexpr std::int32_t OldTile = fourCC("TIle");
constexpr std::int32_t OldDirection = fourCC("Drct");
constexpr std::int32_t OldInclination = fourCC("INcl");
constexpr std::int32_t OldBrightness = fourCC("Brgh");
constexpr std::int32_t OldSharpness = fourCC("Shrp");
// The trailing blank is part of the code and fills it up to four characters.
constexpr std::int32_t OldColor = fourCC("Clr ");

// The seed given to an older setting that brought none.
constexpr int SeedOfOlderSettings = 1;
} // namespace animalfur

} // namespace lustrane
