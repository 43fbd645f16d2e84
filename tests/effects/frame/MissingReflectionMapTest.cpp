// An effect whose chosen reflection map cannot be read (missing, or not a picture) shades with
// the loader's stand-in, a 100 x 100 map of zeros: as a black map of that size would.
#include "../EffectRenderTestSupport.h"
#include "../ReflectionMapTestSupport.h"
#include "effects/chrome/ChromeFilter.h"
#include "effects/diamondplate/DiamondPlateFilter.h"
#include "effects/glass/GlassFilter.h"
#include "effects/ripples/RipplesFilter.h"
#include "filter/ParameterRegistry.h"
#include "render/ParameterScaleFactor.h"
#include "renderkit/reflection/ReflectionMapValue.h"
#include "tests/support/BufferTestSupport.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace lustrane;

namespace {

const Rect kMissingReflectionMapBounds(0, 0, 61, 47);

QString missingReflectionMapMapText(int mode, const QString& file) {
    ReflectionMapValue v;
    v.mode = mode;
    v.factory = false;
    v.strength = 90;
    v.blur = 0;
    v.fileName = file;
    return formatReflectionMapValue(v);
}

class MissingReflectionMap : public test::CountedReflectionMapFolder {
protected:
    void SetUp() override {
        test::CountedReflectionMapFolder::SetUp();
        const QString folder = m_root.path() + QStringLiteral("/user/ReflectionMaps/");
        QImage black(100, 100, QImage::Format_RGB888);
        black.fill(Qt::black);
        ASSERT_TRUE(black.save(folder + QStringLiteral("black.png")));
        QFile broken(folder + QStringLiteral("broken.jpg"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
    }
};

template <class F> void expectZeroMap(std::int32_t mapKey) {
    SCOPED_TRACE(F::kIdentity.displayName);
    const std::shared_ptr<Filter> filter = test::umbrella();
    const auto input = test::rampPicture<uchar>(kMissingReflectionMapBounds, 3);
    const auto mask = test::leftColumnsMask<uchar>(kMissingReflectionMapBounds, 40);
    ParameterMap p = test::effectDefaults<F>();
    const auto render = [&](const QString& file) {
        p.insert(mapKey, missingReflectionMapMapText(ReflectionMapValue::kModeFromFile, file));
        return test::renderEffect<uchar>(filter, input, true, p, mask);
    };
    const auto black = render(QStringLiteral("black.png"));
    EXPECT_TRUE(test::sameSamples(*black, *render(QStringLiteral("deleted.jpg"))));
    EXPECT_TRUE(test::sameSamples(*black, *render(QStringLiteral("broken.jpg"))));
    EXPECT_TRUE(test::sameSamples(*black, *render(QString()))); // a file mode that names no file
    EXPECT_FALSE(test::sameSamples(*black, *render(QStringLiteral("sky.png"))));
    p.insert(mapKey, missingReflectionMapMapText(ReflectionMapValue::kModeNone, QString()));
    const auto none = test::renderEffect<uchar>(filter, input, true, p, mask);
    EXPECT_FALSE(test::sameSamples(*black, *none));
}

} // namespace

TEST_F(MissingReflectionMap, ShadesWithTheStandInOfZeros) {
    expectZeroMap<ChromeFilter>(ChromeFilter::kReflectionMap);
    expectZeroMap<DiamondPlateFilter>(DiamondPlateFilter::kReflectionMap);
    expectZeroMap<GlassFilter>(GlassFilter::kReflectionMap);
    expectZeroMap<RipplesFilter>(RipplesFilter::kReflectionMap);
}

// The map blur's size factor is one fact: the registry answers for 'CHrb' what the set-up uses,
// and 'CHrb' stays no parameter of its own that a preset could carry.
TEST(ReflectionMapBlurScale, TheRegistryGivesTheSetUpsFactor) {
    test::umbrella();
    EXPECT_FLOAT_EQ(0.05f, kReflectionMapBlurSizeFactor);
    EXPECT_FLOAT_EQ(kReflectionMapBlurSizeFactor, parameterScaleFactor(kReflectionMapBlurKey));
    EXPECT_EQ(kReflectionMapBlurKey, ChromeFilter::kLegacyReflectionBlur);
    EXPECT_EQ(kReflectionMapBlurKey, GlassFilter::kLegacyReflectionBlur);
    EXPECT_EQ(0, parameterType(kReflectionMapBlurKey));
    EXPECT_FALSE(isSavedParameter(kReflectionMapBlurKey, ChromeFilter::kCode));
}
