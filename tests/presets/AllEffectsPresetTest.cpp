// A preset written for any rendering effect reads back with every parameter it
// saves: the sweep's round trip, here where the preset code links.

#include "tests/effects/sweep/EffectSweep.h"

#include "effects/frame/EffectFilter.h"
#include "filter/FilterFactory.h"
#include "filter/ParameterKeys.h"
#include "filter/ParameterRegistry.h"
#include "filter/values/ScaledValue.h"
#include "presets/PresetParameters.h"
#include "presets/PresetReader.h"
#include "presets/PresetWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace lustrane;

namespace {

// A step from value that stays inside range.
double stepInside(const ValueRange& range, double value, double step) {
    // Goes up if it can, and down only if up would pass the top and down stays above the bottom.
    // In a range of 0 to 100 a step of 1 takes 100 to 99 and 0 to 1.
    return value + step <= range.high || value - step < range.low ? value + step : value - step;
}

// Another value of the key's type than value, inside the range the effect takes.
QVariant movedValue(std::int32_t key, const QVariant& value) {
    const ParameterLimits limits = parameterLimits(key);
    const ParameterSpec* tableRow = findParameterSpec(key);
    // Steps through the list by position, since codes need not follow one another; the last wraps
    // round to the first. A list with one choice has no other value and is handled by its type
    // below.
    if (tableRow && tableRow->kind == ParameterKind::Choice && tableRow->choiceList.count > 1) {
        const ParameterChoices& list = tableRow->choiceList;
        for (int i = 0; i < list.count; ++i)
            if (list.code(i) == value.toInt())
                return list.code((i + 1) % list.count);
        // The value is not in the list, so any listed code is a change.
        return list.code(0);
    }
    if (tableRow && tableRow->kind == ParameterKind::Size) {
        // Keeps the mode and moves only the number, within the limits that belong to that mode.
        ScaledValue size = parseScaledValue(value.toString());
        size.value =
            stepInside(size.mode == ScaledValue::kFixed ? limits.fixedValue : limits.value, size.value, 1.25);
        return size.toString();
    }
    switch (parameterType(key)) {
    case QVariant::Int:
        return static_cast<int>(stepInside(limits.value, value.toInt(), 1));
    case QVariant::Double:
        // The sum is 0.30000000000000004, so starting from 0, text with only 15 digits would read
        // back as 0.3 and fail.
        return stepInside(limits.value, value.toDouble(), 0.1 + 0.2); // needs every digit to come back
    case QVariant::Bool:
        return !value.toBool();
    case QVariant::String: {
        const QString text = value.toString();
        // Raises each number in the text by one and keeps what stands between them, so a compound
        // value keeps its form. Text without numbers gets a suffix instead.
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
        // A const view, because both pointers in the list below must have the same type.
        const ParameterMap& moved = movedMap;

        for (const ParameterMap* original : {&defaults, &moved}) {
            SCOPED_TRACE(original == &defaults ? "as set" : "moved");
            // The name goes into a copy, so the original stays as it was for the comparison.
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
                // Checked separately because QVariant converts when comparing: an int 1 equals a
                // double 1.0.
                EXPECT_EQ(back.value(key).type(), original->value(key).type());
                ++saved;
            }
            // Without this, an effect whose keys were all skipped would pass with nothing
            // compared.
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
