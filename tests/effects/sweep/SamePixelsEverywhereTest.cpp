// Every rendering effect gives one picture on any processor level, part count, tile size and
// variant of the C library's maths, on a textured picture of a photograph's size: a batch gives the
// same file on a laptop, an older machine and a workstation, with any memory and core count.

#include "tests/effects/sweep/EffectSweep.h"
#include "tests/effects/sweep/SamePixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace lustrane;

namespace {

class SamePixelsEverywhere : public ::testing::TestWithParam<EffectIdentity> {
protected:
    void SetUp() override {
        m_setting = test::sweepSetting(GetParam().code);
        m_preferences = std::make_unique<test::PinnedPreferences>(m_setting.preferences);
        m_settings = test::sweepParameters(m_setting);
    }

    // The reference renders of every setting at both depths, each with every cut checked when
    // checkCuts; their hashes in order.
    std::vector<std::uint64_t> renderAll(bool checkCuts) {
        const std::vector<test::PhotoCut> none;
        const std::vector<test::PhotoCut>& cuts = checkCuts ? test::photoCuts() : none;
        // An effect that draws around a shape gets a soft one; the others render the whole picture.
        const bool masked = m_setting.drawsAroundASelection;
        std::vector<std::uint64_t> hashes;
        for (std::size_t i = 0; i < m_settings.size(); ++i) {
            SCOPED_TRACE(test::settingName(m_setting, i));
            hashes.push_back(test::referenceAcrossCuts<uchar>(m_settings[i], masked, cuts));
            hashes.push_back(test::referenceAcrossCuts<ushort>(m_settings[i], masked, cuts));
        }
        return hashes;
    }

    test::SweepSetting m_setting;
    std::unique_ptr<test::PinnedPreferences> m_preferences;
    std::vector<ParameterMap> m_settings;
};

TEST_P(SamePixelsEverywhere, ForAnyProcessorPartCountTileAndMathsVariant) {
    test::expectSamePixelsEverywhere([this](bool checkCuts) { return renderAll(checkCuts); });
}

std::string photoSweepName(const testing::TestParamInfo<EffectIdentity>& info) {
    return test::effectTestName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Rendering, SamePixelsEverywhere, ::testing::ValuesIn(test::renderingEffects()),
                         photoSweepName);

} // namespace
