/*
 * Checks how the processor level used for vector code is parsed, capped and read from the
 * LUSTRANE_CPU environment variable. The first two tests work within this process, the second with
 * caps that last as long as their scope. The level at start can only be seen in a fresh process,
 * so the last test runs its own binary again with the variable set.
 */
#include "image/simd/CpuLevel.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace lustrane;
using simd::CpuLevel;

namespace {

TEST(CpuLevel, KnobWordsParseAndOthersAreRefused) {
    // The refused words show that matching is exact: capitals, an empty word, a trailing space and
    // a mere beginning of a word all fail.
    const struct {
        const char* text;
        bool known;
        CpuLevel level;
    } cases[] = {
        {"plain", true, CpuLevel::Plain},   {"sse4", true, CpuLevel::Sse4}, {"avx2", true, CpuLevel::Avx2},
        {"avx512", true, CpuLevel::Avx512}, {"AVX2", false, {}},           {"", false, {}},
        {"avx512 ", false, {}},             {"avx", false, {}},
    };
    for (const auto& c : cases) {
        CpuLevel level = CpuLevel::Sse4;
        EXPECT_EQ(simd::parseLevel(c.text, level), c.known) << c.text;
        // After a refusal the level is not looked at, so the test sets no rule for what parseLevel
        // leaves there.
        if (c.known) {
            EXPECT_EQ(level, c.level) << c.text;
            EXPECT_STREQ(simd::levelName(level), c.text);
        }
    }
}

TEST(CpuLevel, CapLowersNeverRaisesAndComesBack) {
    const CpuLevel start = simd::level();
    EXPECT_LE(int(start), int(simd::machineLevel()));
    {
        const simd::CpuLevelCap plain(CpuLevel::Plain);
        EXPECT_EQ(simd::level(), CpuLevel::Plain);
        EXPECT_FALSE(simd::allows(CpuLevel::Avx2));
        EXPECT_TRUE(simd::allows(CpuLevel::Plain));
        // This cap is nested in the first and asks for more, yet Plain must hold; both end with
        // the block.
        const simd::CpuLevelCap higher(CpuLevel::Avx512);
        EXPECT_EQ(simd::level(), CpuLevel::Plain);
    }
    EXPECT_EQ(simd::level(), start);
}

// Run in a child with the knob set: the level it starts at.
constexpr const char* kExpect = "LUSTRANE_CPU_EXPECTED";

TEST(CpuLevel, KnobCapsTheLevelAtStart) {
    // Only the child has this variable. It checks its level and returns here, before the loop that
    // would otherwise start further children.
    if (const char* expected = std::getenv(kExpect)) {
        EXPECT_STREQ(simd::levelName(simd::level()), expected);
        return;
    }
    const CpuLevel machine = simd::machineLevel();
    const struct {
        const char* knob;
        CpuLevel cap;
    } cases[] = {{"plain", CpuLevel::Plain},
                 {"sse4", CpuLevel::Sse4},
                 {"avx2", CpuLevel::Avx2},
                 {"avx512", CpuLevel::Avx512},
                 {"fastest", CpuLevel::Avx512}}; // a wrong word leaves the machine's level, and says so
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knob);
        // The cap cannot lift the level above the machine's: with avx2 asked for on an Sse4
        // machine, the child must report sse4.
        const CpuLevel want = std::min(c.cap, machine);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LUSTRANE_CPU"), QString::fromLatin1(c.knob));
        env.insert(QString::fromLatin1(kExpect), QString::fromLatin1(simd::levelName(want)));
        child.setProcessEnvironment(env);
        // On Linux this path is the running binary, and the filter keeps the child to this one
        // test.
        child.start(QStringLiteral("/proc/self/exe"),
                    {QStringLiteral("--gtest_filter=CpuLevel.KnobCapsTheLevelAtStart")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        // The complaint must appear for the wrong word and for no other.
        const QByteArray err = child.readAllStandardError();
        EXPECT_EQ(err.contains("LUSTRANE_CPU=fastest"), std::strcmp(c.knob, "fastest") == 0) << err.toStdString();
    }
}

} // namespace
