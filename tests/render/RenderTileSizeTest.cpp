/*
 * Checks how the edge of a render tile follows from memory and a speed setting, and how a
 * parameter's scale factor is looked up. The size tests go from the plain calculation, through a
 * replaceable source of the memory size, to the stored preference. That source and the settings
 * are shared by the whole process, so the tests that change them put them back.
 */
#include "render/RenderTileSize.h"
#include "render/ParameterScaleFactor.h"
#include "render/PhysicalMemory.h"

#include "filter/values/FourCC.h"
#include "filter/ParameterRegistry.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <limits>

namespace lustrane {
namespace {

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr std::uint64_t kMiB = 1024ull * 1024;

TEST(RenderTileSizeTest, WorkedValues) {
    // The figures fit this sum: the share of memory runs from 0.1 to highestShare with the speed,
    // and referenceMiB pays for 2000 × 2000 pixels. 8 GiB at speed 0 gives 819.2 MiB, or 8.192 ×
    // 4,000,000 pixels; the root, 5724.3, goes up to the next multiple of 16, 5728. 256 MiB at 450
    // would give 480 and stops at the floor of 512.
    struct Case {
        std::uint64_t memory;
        float speed;
        int referenceMiB;
        float highestShare;
        int expected;
    } cases[] = {
        {8 * kGiB, 0.0f, 100, 0.3f, 5728},   {8 * kGiB, 0.5f, 100, 0.3f, 8096},
        {8 * kGiB, 1.0f, 100, 0.3f, 9920},   {4 * kGiB, 0.0f, 100, 0.3f, 4048},
        {4 * kGiB, 0.5f, 100, 0.3f, 5728},   {4 * kGiB, 1.0f, 100, 0.3f, 7024},
        {16 * kGiB, 0.0f, 100, 0.3f, 8096},  {16 * kGiB, 0.5f, 100, 0.3f, 11456},
        {16 * kGiB, 1.0f, 100, 0.3f, 14032}, {4 * kGiB, 0.0f, 450, 0.5f, 1920},
        {1 * kGiB, 0.0f, 450, 0.5f, 960},    {256 * kMiB, 0.0f, 450, 0.5f, 512},
        {0, 0.5f, 100, 0.3f, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.memory << " bytes, speed " << c.speed);
        const int edge =
            renderTileSizeForMemory(c.memory, c.speed, 2000, c.referenceMiB, 0.1f, c.highestShare);
        EXPECT_EQ(edge, c.expected);
        EXPECT_EQ(edge % 16, 0);
    }
}

TEST(RenderTileSizeTest, SpeedOutsideZeroToOneIsClamped) {
    EXPECT_EQ(renderTileSizeForMemory(8 * kGiB, 1.7f, 2000, 100, 0.1f, 0.3f), 9920);
    EXPECT_EQ(renderTileSizeForMemory(8 * kGiB, -3.0f, 2000, 100, 0.1f, 0.3f), 5728);
    // NaN compares false with both limits, so a plain pair of comparisons would let it through; it
    // has to count as 0.
    EXPECT_EQ(
        renderTileSizeForMemory(8 * kGiB, std::numeric_limits<float>::quiet_NaN(), 2000, 100, 0.1f, 0.3f),
        5728);
}

TEST(RenderTileSizeTest, AsksTheMemoryOnEveryCall) {
    std::uint64_t memory = 8 * kGiB;
    setPhysicalMemoryProvider([&] { return memory; });
    EXPECT_EQ(renderTileSize(0.5f, 2000, 100, 0.1f, 0.3f), 8096);
    // The provider holds a reference, so changing the variable is enough; a size remembered from
    // the first call would still give 8096.
    memory = 16 * kGiB;
    EXPECT_EQ(renderTileSize(0.5f, 2000, 100, 0.1f, 0.3f), 11456);
    // Must happen before memory goes out of scope, since the provider refers to it. The system's
    // own figure then has to be back.
    setPhysicalMemoryProvider(nullptr);
    EXPECT_GT(totalPhysicalMemory(), 0u);
}

TEST(RenderTileSizeTest, PreferenceIsReadAndClamped) {
    setPhysicalMemoryProvider([] { return 8 * kGiB; });
    QSettings settings;
    struct Case {
        QVariant stored;
        int expected;
    } cases[] = {{QVariant(), 8096}, {0, 5728}, {100, 9920}, {250, 9920}, {-40, 5728}};
    for (const Case& c : cases) {
        if (c.stored.isValid())
            settings.setValue("Favor Speed Factor", c.stored);
        else
            settings.remove("Favor Speed Factor");
        settings.sync();
        EXPECT_EQ(preferredRenderTileSize(100, 0.3f), c.expected) << c.stored.toString().toStdString();
    }
    settings.remove("Favor Speed Factor");
    setPhysicalMemoryProvider(nullptr);
}

// The factor is the registration's; the effects' own factors are checked against the
// product's table where the effects are registered.
TEST(ParameterScaleFactorTest, ReadsTheRegisteredFactor) {
    const std::int32_t owner = fourCC("luTs");
    ParameterLimits limits;
    limits.scaleFactor = 0.003f;
    registerParameter(fourCC("TSsm"), QVariant::String, QString(), QStringLiteral("Size"), owner, true,
                      limits);
    registerParameter(fourCC("TSno"), QVariant::Int, 1, QStringLiteral("Count"), owner, true);
    EXPECT_EQ(parameterScaleFactor(fourCC("TSsm")), 0.003f);
    // A parameter registered without limits and a key never registered both give 1, so callers can
    // multiply without asking first.
    EXPECT_EQ(parameterScaleFactor(fourCC("TSno")), 1.0f);
    EXPECT_EQ(parameterScaleFactor(fourCC("TSxx")), 1.0f);
    EXPECT_EQ(parameterScaleFactor(0), 1.0f);
    EXPECT_EQ(parameterScaleFactor(fourCC("tssm")), 1.0f); // keys are case-sensitive

    // Registering again replaces the factor.
    limits.scaleFactor = 0.2f;
    registerParameter(fourCC("TSsm"), QVariant::String, QString(), QStringLiteral("Size"), owner, true,
                      limits);
    EXPECT_EQ(parameterScaleFactor(fourCC("TSsm")), 0.2f);
}

} // namespace
} // namespace lustrane
