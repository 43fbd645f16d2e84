#pragma once

// How the sweep proves one picture on any processor level, part count, tile size and variant of the
// C library's maths: a reference render (plain lanes, one part, one tile) of a textured picture,
// ways a machine may cut the render checked against it, and the same references rendered again in
// a child process whose C library takes its maths without fused multiply-adds.

#include "tests/effects/EffectRenderTestSupport.h"
#include "tests/effects/sweep/SweepRender.h"
#include "tests/support/BufferTestSupport.h"

#include "image/simd/CpuLevel.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace lustrane::test {

// By default a picture small enough for the sanitizer build, cut into tiles small enough to show
// what the product's smallest tiles of 512 (a machine with little memory, or a low "Favor Speed
// Factor") show on a photograph; "LUSTRANE_SWEEP_PHOTO=1" renders a photograph's 1600 × 1000 with
// those tiles instead. Every cut is checked against one tile for all of it.
struct PhotoScale {
    Rect bounds;
    int smallTile;
};
inline const PhotoScale& photoScale() {
    static const PhotoScale scale = qEnvironmentVariableIntValue("LUSTRANE_SWEEP_PHOTO") > 0
                                        ? PhotoScale{Rect(0, 0, 1600, 1000), 512}
                                        : PhotoScale{Rect(0, 0, 256, 160), 40};
    return scale;
}
constexpr int kSmallTile = -1; // the scale's small tile
constexpr int kOneTile = 100000;

// Set in the child that renders with the C library's other maths: where its hashes go.
constexpr const char* kSweepHashesOut = "LUSTRANE_SWEEP_HASHES_OUT";

inline std::uint32_t sweepMixed(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    return v ^ (v >> 16);
}

// Value noise of cells of edge cell, 0 … 255, from integer sums alone.
inline int sweepValueNoise(int x, int y, int cell, std::uint32_t salt) {
    const int cx = x / cell, cy = y / cell, fx = x % cell, fy = y % cell;
    const auto at = [&](int i, int j) {
        return int(sweepMixed(std::uint32_t(i) * 73856093U ^ std::uint32_t(j) * 19349663U ^ salt) & 255U);
    };
    const int top = at(cx, cy) * (cell - fx) + at(cx + 1, cy) * fx;
    const int bottom = at(cx, cy + 1) * (cell - fx) + at(cx + 1, cy + 1) * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// A picture with detail at several scales, flat areas and hard edges, as a photograph has, in
// every channel its own.
template <class T> BufferPtr texturedPicture(const Rect& bounds, int channels) {
    auto buffer = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), channels);
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        T* row = reinterpret_cast<T*>(buffer->pixelAddress(bounds.left, y));
        for (int x = bounds.left; x < bounds.right; ++x)
            for (int c = 0; c < channels; ++c) {
                const std::uint32_t salt = std::uint32_t(c) * 0x9e3779b9U;
                int v = (sweepValueNoise(x, y, 160, salt) * 4 + sweepValueNoise(x, y, 23, salt) * 3 +
                         sweepValueNoise(x, y, 4, salt)) / 8;
                if (sweepValueNoise(x, y, 97, salt ^ 1U) > 170)
                    v = 255 - v / 3; // bright patches with hard borders
                const int v16 = (v * 32768 + 127) / 255 + int(sweepMixed(std::uint32_t(x * 4099 + y)) & 63U);
                row[(x - bounds.left) * channels + c] =
                    static_cast<T>(sizeof(T) == 1 ? v : std::min(v16, 32768));
            }
    }
    return buffer;
}

inline std::uint64_t sweepPixelHash(const VTImageBuffer& b) {
    std::uint64_t h = 1469598103934665603ULL;
    const std::size_t bytes = std::size_t(b.pixelBytes) * std::size_t(b.bounds.width());
    for (int y = b.bounds.top; y < b.bounds.bottom; ++y) {
        const auto* p = static_cast<const unsigned char*>(b.pixelAddress(b.bounds.left, y));
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ULL;
    }
    return h;
}

// Where a and b first differ, row by row, as "x, y".
inline std::string firstDifference(const VTImageBuffer& a, const VTImageBuffer& b) {
    for (int y = a.bounds.top; y < a.bounds.bottom; ++y)
        for (int x = a.bounds.left; x < a.bounds.right; ++x)
            if (std::memcmp(a.pixelAddress(x, y), b.pixelAddress(x, y), std::size_t(a.pixelBytes)) != 0)
                return std::to_string(x) + ", " + std::to_string(y);
    return "none";
}

// One way a machine may cut the render. Each way differs from the reference (plain lanes, one
// part, one tile) in its part count, its tile and its processor level, so that every part count
// meets both tile sizes and every level.
struct PhotoCut {
    int parts;
    int tileEdge;
    simd::CpuLevel level;
};
inline const std::vector<PhotoCut>& photoCuts() {
    using simd::CpuLevel;
    static const std::vector<PhotoCut> cuts = {
        {1, kSmallTile, CpuLevel::Avx512}, {2, kOneTile, CpuLevel::Avx2},    {3, kSmallTile, CpuLevel::Plain},
        {8, kOneTile, CpuLevel::Avx512},   {16, kSmallTile, CpuLevel::Avx2},
    };
    return cuts;
}

// The reference render of parameters over the textured picture of scale, under a soft selection
// when masked, with each of cuts checked against it: its hash.
template <class T>
std::uint64_t referenceAcrossCuts(const ParameterMap& parameters, bool masked, const std::vector<PhotoCut>& cuts,
                                  const PhotoScale& scale = photoScale()) {
    SCOPED_TRACE(sizeof(T) * 8);
    const Rect& bounds = scale.bounds;
    const BufferPtr input = texturedPicture<T>(bounds, 3);
    const BufferPtr mask = masked ? softEllipse<T>(bounds) : nullptr;
    BufferPtr reference;
    {
        const simd::CpuLevelCap plain(simd::CpuLevel::Plain);
        reference = allEffectsRender<T>(umbrella(), input, parameters, mask, kOneTile, 1);
    }
    if (!cuts.empty()) {
        EXPECT_FALSE(sameSamples(*reference, *input)) << "the render left the picture as it was";
    }
    for (const PhotoCut& cut : cuts) {
        const simd::CpuLevelCap level(cut.level);
        const int tile = cut.tileEdge == kSmallTile ? scale.smallTile : cut.tileEdge;
        const BufferPtr out = allEffectsRender<T>(umbrella(), input, parameters, mask, tile, cut.parts);
        EXPECT_EQ(changedPixelsIn(*reference, *out, bounds), 0)
            << cut.parts << " parts, tiles of " << tile << ", lanes up to " << simd::levelName(simd::level())
            << "; first at " << firstDifference(*reference, *out);
    }
    return sweepPixelHash(*reference);
}

// The running test alone, in a child process whose C library takes its maths without fused
// multiply-adds, as on a processor without them: the hashes of its reference renders.
inline std::vector<std::uint64_t> hashesWithoutFma() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const QString testName = QString::fromLatin1(info->test_suite_name()) + '.' + info->name();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("hashes"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.cpu.hwcaps=-FMA,-FMA4"));
    env.insert(QString::fromLatin1(kSweepHashesOut), out);
    // The child runs this test alone, whatever shard this process is.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--gtest_filter=") + testName});
    EXPECT_TRUE(child.waitForFinished(600000));
    EXPECT_EQ(child.exitCode(), 0);
    QFile file(out);
    std::vector<std::uint64_t> hashes;
    if (!file.open(QIODevice::ReadOnly))
        return hashes;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            hashes.push_back(line.toULongLong());
    return hashes;
}

// A sweep test's body. render(true) renders every reference with its cuts checked and hands back
// the references' hashes, which must equal those of render(false) in the child without fused
// multiply-adds; in that child, this writes them for the parent.
inline void expectSamePixelsEverywhere(const std::function<std::vector<std::uint64_t>(bool checkCuts)>& render) {
    if (const char* out = std::getenv(kSweepHashesOut)) {
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (std::uint64_t h : render(false))
            file.write(QByteArray::number(qulonglong(h)) + '\n');
        return;
    }
    const std::vector<std::uint64_t> here = render(true);
    EXPECT_EQ(here, hashesWithoutFma()) << "the C library's maths without fused multiply-adds moved pixels";
}

} // namespace lustrane::test
