#include "effects/EffectFilters.h"
#include "effects/frame/EffectFilter.h"
#include "filter/FilterFactory.h"
#include "filter/LustraneFilter.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "render/ParameterScaleFactor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace lustrane;

namespace {

// The product's fixed table of size factors: the fraction of the size basis's diagonal that
// 100 % of each adaptive size stands for. The effects' parameter tables carry the factors now;
// this is what they must say.
const std::map<std::string, float> kFactors = {
    {"FUhl", 0.1f},  {"FUps", 0.3f},  {"FUws", 0.3f},   {"BLbl", 0.01f}, {"BLds", 0.05f}, {"EXdk", 1.0f},
    {"Wdth", 0.1f},  {"Spcn", 0.1f},  {"BKys", 0.1f},   {"BKox", 0.2f},  {"BKoy", 0.2f},  {"BMsm", 0.1f},
    {"BMbs", 0.3f},  {"CHrb", 0.05f}, {"COgr", 0.5f},   {"COls", 0.02f}, {"COho", 0.4f},  {"COvo", 0.4f},
    {"MEds", 0.2f},  {"MErb", 0.05f}, {"DRdl", 0.4f},   {"DRdw", 0.1f},  {"DRml", 0.3f},  {"DRmw", 0.15f},
    {"ELas", 0.3f},  {"ELal", 0.8f},  {"EXsm", 0.003f}, {"FIsl", 0.7f},  {"GSsf", 0.1f},  {"GLgr", 0.4f},
    {"ICil", 0.8f},  {"ICiw", 0.1f},  {"ICri", 0.3f},   {"LIip", 1.0f},  {"MAfs", 0.15f}, {"MTds", 1.0f},
    {"PSob", 0.1f},  {"PSpb", 0.1f},  {"SHpa", 1.0f},   {"SHpb", 1.0f},  {"SHpc", 1.0f},  {"SHpd", 1.0f},
    {"SHpe", 1.0f},  {"SHpf", 1.0f},  {"SHpg", 1.0f},   {"SHph", 1.0f},  {"Sppa", 1.0f},  {"Sppb", 1.0f},
    {"Sppc", 1.0f},  {"Sppd", 1.0f},  {"Sppe", 1.0f},   {"Sppf", 1.0f},  {"Sppg", 1.0f},  {"Spph", 1.0f},
    {"RScs", 0.05f}, {"RIfs", 0.07f}, {"RIrb", 0.05f},  {"RUss", 0.2f},  {"RUsl", 0.2f},  {"SMsl", 0.8f},
    {"SMps", 0.05f}, {"SMpu", 0.05f}, {"SDsh", 0.1f},   {"SQbr", 0.05f}, {"SQsl", 0.2f},  {"STds", 1.0f},
    {"STrk", 1.0f},  {"SWsi", 0.1f},  {"SWws", 0.2f},   {"SWsl", 0.05f}, {"TNlw", 0.1f},  {"TNlh", 0.1f},
    {"WDsi", 0.2f},  {"WErw", 0.05f}, {"WEtl", 0.04f},  {"WOrt", 0.05f}, {"WOks", 0.1f},  {"WObl", 0.4f},
    {"WObw", 0.2f},
};

std::int32_t keyOf(const std::string& text) {
    const char chars[5] = {text[0], text[1], text[2], text[3], 0};
    return fourCC(chars);
}

std::string textOf(std::int32_t key) {
    return {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
}

TEST(ParameterScaleFactorTable, EveryRegisteredFactorIsTheTables) {
    ASSERT_EQ(kFactors.size(), 79u);
    registerEffectFilters(); // undoes any test's variant of an effect
    auto umbrella = std::static_pointer_cast<LustraneFilter>(createFilter(0));
    ASSERT_TRUE(umbrella);

    // Keys registered so far say what the table says; the rest wait for their effect's
    // parameters and read 1.0 until then.
    // 'SMps' is also Fire's Flame Width, an integer: its factor is that of Smoke's older puff
    // size, which is read from settings but never registered.
    for (const auto& [text, factor] : kFactors) {
        const std::int32_t key = keyOf(text);
        SCOPED_TRACE(text);
        // 'CHrb' is registered for its factor alone: the map blur of all four reflecting effects.
        const bool size =
            (parameterType(key) != 0 && parameterType(key) != QMetaType::Int) || text == "CHrb";
        EXPECT_EQ(parameterScaleFactor(key), size ? factor : 1.0f);
    }
    // Animal Fur's three sizes, Backlight's two, Bevel's two and Brick Wall's three.
    for (const char* key : {"FUhl", "FUps", "FUws", "BLbl", "BLds", "Wdth", "Spcn", "BKys", "BKox", "BKoy"}) {
        EXPECT_NE(parameterType(keyOf(key)), 0) << key;
        EXPECT_EQ(parameterScaleFactor(keyOf(key)), kFactors.at(key)) << key;
    }

    // And every size of every effect's table is in the fixed table with the same factor.
    for (const auto& effect : umbrella->effects()) {
        const auto* filter = dynamic_cast<const EffectFilter*>(effect.get());
        ASSERT_TRUE(filter);
        for (const ParameterSpec& row : filter->parameterTable()) {
            if (row.kind != ParameterKind::Size && row.sizeFactor == 1.0f)
                continue;
            const auto it = kFactors.find(textOf(row.key));
            ASSERT_NE(it, kFactors.end()) << textOf(row.key);
            EXPECT_EQ(row.sizeFactor, it->second) << textOf(row.key);
        }
    }
    EXPECT_EQ(parameterScaleFactor(keys::FilterMode), 1.0f);
    EXPECT_EQ(parameterScaleFactor(0), 1.0f);
}

} // namespace
