/*
 * Compares BacklightGlowRow with plain scalar arithmetic, bit for bit, at each CPU level the test
 * support lists. The first test composites random spans of light into the glow's planes and,
 * through referencePixel, into a copy of them, then compares all planes. The second lays a random
 * glow over packed 8-bit RGB and checks both the pixels the lanes finished and those they left. A
 * CpuLevelCap has to be alive during the glow's calls, and the fixed random seeds bring a failing
 * input back on the next run.
 */
#include "effects/backlight/BacklightGlowRow.h"
#include "tests/support/CpuLevelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace lustrane;

namespace {

// One pixel as the projection composites it, written out plainly with 64-bit
// weights and an exact quotient.
void referencePixel(const BacklightGlowRow::Span& s, int j, std::vector<std::vector<std::uint32_t>>& planes) {
    // Positions have 16 fraction bits: the upper bits choose the column, the lower 16 weigh the
    // next one. 98304 means column 1 with fx = 32768, halfway to column 2.
    const std::uint64_t p = s.position + std::uint64_t(j) * s.step;
    const std::uint64_t ix = p >> 16, fx = p & 0xFFFF, fy = s.fy;
    // Column ix + 1 is read even when fx is 0, so a span must end before the last column.
    const std::uint32_t p00 = s.upper[ix], p10 = s.upper[ix + 1], p01 = s.lower[ix], p11 = s.lower[ix + 1];
    std::uint32_t v = p00;
    // Each weight below is cut to whole units, so together they can fall short of 65536. With fx =
    // fy = 1 they add up to 65534, and flat light of 32768 would come out as 32767; equal samples
    // therefore skip the blend.
    if (!(p00 == p10 && p00 == p01 && p00 == p11)) {
        const std::uint64_t gx = 65536 - fx, gy = 65536 - fy;
        const std::uint32_t sum = p00 * std::uint32_t(gx * gy >> 16) + p01 * std::uint32_t(gx * fy >> 16) +
                                  p10 * std::uint32_t(fx * gy >> 16) + p11 * std::uint32_t(fx * fy >> 16);
        v = sum >> 16;
    }
    // Light samples may exceed 32768. Without the limit 65535 at full alpha would make 32768 - ta
    // wrap around in the next steps.
    const std::uint32_t ta = std::min<std::uint32_t>(32768, v * s.alpha >> 15);
    // Leaving here also avoids a division by zero, since total would be 0 over a clear pixel.
    if (ta == 0)
        return;
    const std::size_t k = static_cast<std::size_t>(s.first + j);
    std::vector<std::uint32_t>& alpha = planes.back();
    // The new light lies over what is there, and colours are averaged by their share of the total.
    // With ta = 16384 over an opaque pixel, da is 16384 and total 32768, so a colour of 0 under
    // one of 32768 becomes 16384.
    const std::uint32_t da = alpha[k] * (32768 - ta) / 32768, total = ta + da;
    for (std::size_t c = 0; c + 1 < planes.size(); ++c)
        planes[c][k] = static_cast<std::uint32_t>(
            (std::uint64_t(planes[c][k]) * da + std::uint64_t(s.colour[c]) * ta) / total);
    alpha[k] = total;
}

// The markers for random values cannot be mistaken for real ones: a row fraction ends at 65535,
// and a step of 0 would divide by zero where the reach is worked out.
struct LaneCase {
    const char* name;
    std::uint32_t step; // 0: random in 32768 … 65536
    std::uint32_t fy;   // 65536: random
    int lightMax;       // light samples drawn from 0 … lightMax
    int colours;
};

// The vector lanes and the plain loop give the same glow as the reference,
// across whole steps, flat light, full-size weights and light reaching the
// end of its row.
TEST(BacklightGlowRowTest, VectorLanesAndPlainLoopMatchAPlainReference) {
    const LaneCase cases[] = {
        {"whole pixels, whole rows", 65536, 0, 32768, 3},
        {"whole pixels, between rows", 65536, 65536, 32768, 3},
        {"magnified, whole rows", 0, 0, 32768, 4},
        {"magnified, between rows", 0, 65536, 32768, 1},
        {"flat light", 40000, 12345, 0, 3},
        {"faint light", 0, 65536, 3, 3},
        {"samples beyond full light", 0, 65536, 65535, 3},
    };
    std::mt19937 random(7);
    for (const LaneCase& c : cases)
        for (simd::CpuLevel level : test::cpuLevels()) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << simd::levelName(level));
            const simd::CpuLevelCap cap(level);
            constexpr int kWidth = 203, kColumns = 140;
            std::vector<ushort> upper(kColumns), lower(kColumns);
            for (int trial = 0; trial < 40; ++trial) {
                for (int i = 0; i < kColumns; ++i) {
                    // Runs of equal samples as well as ramps.
                    upper[i] = static_cast<ushort>(trial % 3 == 0 && i > 0 ? upper[i - 1]
                                                                           : random() % (c.lightMax + 1));
                    // In trials 0, 12, 24 and 36 both rules apply: the rows are flat and alike, so
                    // all four samples are equal at every pixel.
                    lower[i] = static_cast<ushort>(trial % 4 == 0 ? upper[i] : random() % (c.lightMax + 1));
                }
                BacklightGlowRow glow;
                glow.reset(kWidth, c.colours);
                std::vector<std::vector<std::uint32_t>> expected(static_cast<std::size_t>(c.colours + 1),
                                                                 std::vector<std::uint32_t>(kWidth));
                for (int p = 0; p <= c.colours; ++p)
                    for (int k = 0; k < kWidth; ++k) {
                        // Every fifth trial starts with clear planes, so its first light meets an
                        // alpha of 0. The remainder by 32769 lets the full value 32768 occur.
                        const std::uint32_t value = trial % 5 == 0 ? 0 : random() % 32769;
                        (p < c.colours ? glow.colourPlane(p) : glow.alphaPlane())[k] = value;
                        expected[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] = value;
                    }
                // Three spans go into the same planes, so the later ones are composited over the
                // results of the earlier ones; the first has full alpha.
                for (int slice = 0; slice < 3; ++slice) {
                    std::uint32_t colour[4];
                    for (int p = 0; p < c.colours; ++p)
                        colour[p] = trial % 7 == 0 ? 32768 : random() % 32769;
                    BacklightGlowRow::Span s;
                    s.upper = upper.data();
                    s.lower = lower.data();
                    s.readable = kColumns;
                    s.step = c.step ? c.step : 32768 + random() % 32769;
                    s.fy = c.fy == 65536 ? random() % 65536 : c.fy;
                    s.alpha = slice == 0 ? 32768 : random() % 32769;
                    s.colour = colour;
                    s.position = random() % 65536;
                    s.first = static_cast<std::int32_t>(random() % 20);
                    // As far as the light row reaches, so that the last lanes read its end.
                    const std::int64_t reach =
                        (std::int64_t(kColumns - 1) * 65536 - 1 - s.position) / s.step + 1;
                    // Positions must stay below 139 * 65536 for column ix + 1 to exist. From
                    // position 0 a step of 65536 reaches 139 pixels, so the light ends the span; a
                    // step of 32768 would reach 278, so the row's width ends it.
                    s.count = std::min<std::int32_t>(kWidth - s.first, static_cast<std::int32_t>(reach));
                    glow.composite(s);
                    for (int j = 0; j < s.count; ++j)
                        referencePixel(s, j, expected);
                }
                for (int p = 0; p <= c.colours; ++p) {
                    const std::uint32_t* plane = p < c.colours ? glow.colourPlane(p) : glow.alphaPlane();
                    for (int k = 0; k < kWidth; ++k)
                        ASSERT_EQ(plane[k],
                                  expected[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)])
                            << "trial " << trial << " plane " << p << " pixel " << k;
                }
            }
        }
}

} // namespace

namespace {

// The 8-bit glow over packed RGB gives the plain rule's bytes at every level of lanes, over widths
// that leave tails, clear and opaque glow among the partial ones.
TEST(BacklightGlowRowTest, EightBitGlowOverRgbGivesThePlainRuleAtEveryLevel) {
    std::mt19937 random(11);
    for (const int width : {1, 7, 8, 9, 16, 31, 40}) {
        BacklightGlowRow glow;
        glow.reset(width, 3);
        std::vector<uchar> pixels(std::size_t(width) * 3);
        for (int k = 0; k < width; ++k) {
            const int kind = int(random() % 4);
            glow.alphaPlane()[k] = kind == 0 ? 0 : kind == 1 ? 32768 : random() % 32769;
            for (int c = 0; c < 3; ++c) {
                glow.colourPlane(c)[k] = random() % 32769;
                pixels[std::size_t(k * 3 + c)] = static_cast<uchar>(random());
            }
        }
        std::vector<uchar> want = pixels;
        for (int k = 0; k < width; ++k) {
            // Adding 16384 rounds to the nearest 8-bit level: 32768 gives 255, and 16384, exactly
            // 127.5, gives 128.
            const int a = int((glow.alphaPlane()[k] * 255 + 16384) >> 15);
            for (int c = 0; c < 3; ++c) {
                const int g = int((glow.colourPlane(c)[k] * 255 + 16384) >> 15);
                uchar& p = want[std::size_t(k * 3 + c)];
                // The division cuts towards zero when the glow is darker than the pixel too. With
                // p = 1, g = 0 and a = 128 the change is -128 / 255 = 0 and the pixel stays 1;
                // rounding down would make it 0.
                p = static_cast<uchar>(p + (g - p) * a / 255);
            }
        }
        for (simd::CpuLevel level : test::cpuLevels()) {
            SCOPED_TRACE(testing::Message() << "width " << width << ", " << simd::levelName(level));
            const simd::CpuLevelCap cap(level);
            // Each level starts from the untouched pixels, while the glow is shared by all levels.
            std::vector<uchar> got = pixels;
            const std::int32_t done = glow.compositeOverRgb8(got.data(), 0, width);
            ASSERT_GE(done, 0);
            ASSERT_LE(done, width);
            // The call returns how many pixels it finished, counted from the left. The plain level
            // finishes none, and the lanes may decline a narrow row; only from 16 pixels on do
            // they have to take some.
            if (level == simd::CpuLevel::Plain) {
                EXPECT_EQ(done, 0);
            } else if (width >= 16) {
                EXPECT_GT(done, 0) << "the lanes took no pixel";
            }
            // What the lanes left stays as it was, for the caller's plain loop.
            for (std::size_t i = std::size_t(done) * 3; i < got.size(); ++i)
                ASSERT_EQ(got[i], pixels[i]) << i;
            for (std::size_t i = 0; i < std::size_t(done) * 3; ++i)
                ASSERT_EQ(got[i], want[i]) << "pixel " << i / 3;
        }
    }
}

} // namespace
