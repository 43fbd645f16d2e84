// A preset written for any rendering effect reads back with every parameter it
// saves: the sweep's round trip, here where the preset code links.

#include "tests/effects/sweep/EffectSweep.h"

#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "presets/PresetParameters.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace lustrane;

namespace {

// Another value of the key's type than value, that a control could show.
QVariant movedValue(std::int32_t key, const QVariant& value) {
    switch (parameterType(key)) {
    case QVariant::Int:
        return value.toInt() + 1;
    case QVariant::Double:
        return value.toDouble() + 0.1 + 0.2; // needs every digit to come back
    case QVariant::Bool:
        return !value.toBool();
    case QVariant::String: {
        const QString text = value.toString();
        const QString moved = test::withNumbers(text, [](int, const QString& number) {
            return QString::number(number.toDouble() + 1.0, 'g', 12);
        });
        return moved == text ? text + QStringLiteral(" x") : moved;
    }
    default:
        return value;
    }
}

class AllEffectsPresets : public ::testing::TestWithParam<EffectIdentity> {};

TEST_P(AllEffectsPresets, RoundTripKeepsEveryParameter) {
    const std::int32_t code = GetParam().code;
    createFilter(0); // every effect's parameters registered
    for (const ParameterMap& defaults : test::sweepParameters(test::sweepSetting(code))) {
        ParameterMap movedMap = defaults;
        for (std::int32_t key : test::effectKeys(code))
            movedMap.insert(key, movedValue(key, defaults.value(key)));
        const ParameterMap& moved = movedMap;

        for (const ParameterMap* original : {&defaults, &moved}) {
            SCOPED_TRACE(original == &defaults ? "as set" : "moved");
            ParameterMap written = *original;
            written.insert(keys::LanguageNames,
                           QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Sweep")}});
            const QString xml = writePresetXml(written);
            ParameterMap back = newParameterMap();
            bool changed = false;
            ASSERT_TRUE(readPresetXml(xml, back, changed));
            EXPECT_EQ(back.value(keys::FilterMode).toInt(), code);
            int saved = 0;
            for (std::int32_t key : test::effectKeys(code)) {
                if (!isSavedParameter(key, code))
                    continue;
                SCOPED_TRACE(parameterDisplayName(key).toStdString());
                EXPECT_EQ(back.value(key), original->value(key));
                EXPECT_EQ(back.value(key).type(), original->value(key).type());
                ++saved;
            }
            EXPECT_GT(saved, 0);
        }
    }
}

std::string effectName(const testing::TestParamInfo<EffectIdentity>& info) {
    return test::effectTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Rendering, AllEffectsPresets, ::testing::ValuesIn(test::renderingEffects()),
                         effectName);

} // namespace
