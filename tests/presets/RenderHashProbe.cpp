/*
 * Renders a computed picture with the defaults of four effects and with the shipped presets, and
 * writes one line per render holding its result code and hash. Each setting runs with 3 and 4
 * channels, with and without a mask, in 8 and 16 bits, which makes eight lines. hashOf builds the
 * buffers and the request, runs finalRender, then passes the output to dumpSamples and fnv. The
 * test judges no pixels itself, so two files can be compared only while the picture, the mask, the
 * bounds and the line format stay the same.
 */
#include "ShippedFactoryPresets.h"

#include "filter/FilterFactory.h"
#include "image/SampleTraits.h"
#include "image/VTImageBuffer.h"
#include "presets/PresetReader.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTextStream>

#include <cmath>
#include <cstdint>
#include <memory>

using namespace lustrane;

// A fingerprint of every rendering effect's output, written to the file that
// LUSTRANE_RENDER_HASHES names: restructuring work compares the files written
// before and after to prove the pixels did not move. Without the variable the
// test does nothing. LUSTRANE_RENDER_DUMP=FOLDER also writes each render's raw
// samples there, for counting the pixels that moved and by how much.
namespace {

using BufferPtr = std::shared_ptr<VTImageBuffer>;
// At 97 pixels a three-channel 8-bit row takes 291 bytes, which is no multiple of four, so a
// mistake about row length shows up. Another size changes the hashes.
const Rect kProbeBounds(0, 0, 97, 71);

template <class T> BufferPtr probePicture(int channels) {
    auto buffer = std::make_shared<VTImageBuffer>(kProbeBounds, static_cast<int>(sizeof(T)), channels);
    for (int y = 0; y < kProbeBounds.bottom; ++y)
        for (int x = 0; x < kProbeBounds.right; ++x)
            for (int c = 0; c < channels; ++c) {
                // A diagonal ramp that wraps at 256, shifted per channel: x 10, y 4, channel 1
                // gives 50 + 12 + 60 = 122.
                int v8 = (x * 5 + y * 3 + c * 60) % 256;
                // Alpha depends on the distance from (48, 35): fully opaque up to about 32 pixels,
                // 128 at 36 pixels, and 0 from 40 pixels outwards.
                if (c == 3) // alpha: a soft disc
                    v8 = std::clamp(
                        static_cast<int>(std::lround((40.0 - std::hypot(x - 48.0, y - 35.0)) * 32.0)), 0,
                        255);
                // Scales the 0 to 255 value to the sample type's range, so 255 lands on full in
                // both depths.
                reinterpret_cast<T*>(buffer->pixelAddress(x, y))[c] =
                    static_cast<T>(v8 * SampleTraits<T>::full / 255);
            }
    return buffer;
}

template <class T> BufferPtr ellipseMask() {
    auto mask = std::make_shared<VTImageBuffer>(kProbeBounds, static_cast<int>(sizeof(T)), 1);
    for (int y = 0; y < kProbeBounds.bottom; ++y)
        for (int x = 0; x < kProbeBounds.right; ++x) {
            const double dx = (x - 45) / 36.0, dy = (y - 37) / 24.0;
            // The mask is full up to nine tenths of the ellipse's radius and falls to 0 at its
            // rim; at 0.95 of the radius it is one half.
            const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * 10.0;
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) =
                static_cast<T>(std::clamp(edge, 0.0, 1.0) * SampleTraits<T>::full);
        }
    return mask;
}

// Each byte is xored in and the sum multiplied modulo 2 to the 64th, so the order of the bytes
// counts as well as their values. 16-bit samples go in as they lie in memory, which ties their
// hashes to the machine's byte order.
std::uint64_t fnv(const VTImageBuffer& b) {
    std::uint64_t h = 1469598103934665603ull;
    // Counts the bytes that hold samples; each row is addressed afresh, so padding after a row
    // would stay out of the hash.
    const int bytes = b.bounds.width() * b.elementSize * b.channels;
    for (int y = b.bounds.top; y < b.bounds.bottom; ++y) {
        const auto* p = reinterpret_cast<const unsigned char*>(b.pixelAddress(b.bounds.left, y));
        for (int i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

void dumpSamples(const VTImageBuffer& b, const QString& where, int bits) {
    const QString folder = qEnvironmentVariable("LUSTRANE_RENDER_DUMP");
    if (folder.isEmpty())
        return;
    QString name = QStringLiteral("%1 %2").arg(where).arg(bits);
    // A slash in a setting's name would otherwise point into a subfolder. A typical name is "Brick
    // Wall ch3 mask0 8.raw".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".raw"));
    // QFile creates no folders, so the dump folder must exist already; when the file cannot be
    // opened the dump is skipped and the hash is still written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const int bytes = b.bounds.width() * b.elementSize * b.channels;
    for (int y = b.bounds.top; y < b.bounds.bottom; ++y)
        file.write(reinterpret_cast<const char*>(b.pixelAddress(b.bounds.left, y)), bytes);
}

template <class T>
QString hashOf(const ParameterMap& parameters, int channels, bool withMask, bool threads, const QString& where) {
    const BufferPtr input = probePicture<T>(channels);
    const BufferPtr mask = withMask ? ellipseMask<T>() : nullptr;
    auto output = std::make_shared<VTImageBuffer>(kProbeBounds, static_cast<int>(sizeof(T)), channels);
    // Starts the output as a copy of the input, so pixels that a render leaves alone have a
    // defined value and the hash can be repeated.
    output->copyRectFrom(kProbeBounds, *input);
    const RenderRequest request(nullptr, nullptr, createFilter(0), 1.0, threads, parameters, false, false,
                                PixelFormat::rgb(channels == 4), kProbeBounds, kProbeBounds, kProbeBounds, 0,
                                0, input, output, mask, mask);
    const VTResult result = finalRender(request);
    dumpSamples(*output, where, int(sizeof(T)) * 8);
    // The result code goes in front of the hash, so a render that starts to fail changes its line
    // too. The hash is padded to 16 hex digits.
    return QStringLiteral("%1 %2").arg(result).arg(fnv(*output), 16, 16, QLatin1Char('0'));
}

} // namespace

TEST(RenderHashProbe, WritesTheHashesOfEveryRenderingSetting) {
    const QString target = qEnvironmentVariable("LUSTRANE_RENDER_HASHES");
    if (target.isEmpty())
        GTEST_SKIP() << "set LUSTRANE_RENDER_HASHES to a file to write";
    test::ShippedFactoryPresets presets("render-hash-probe");
    QStringList settings = {"Animal Fur", "Backlight", "Bevel", "Brick Wall"};
    settings.append(presets.names());

    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream text(&out);
    for (const QString& setting : settings) {
        ParameterMap parameters;
        ASSERT_TRUE(presets.load(setting, parameters)) << setting.toStdString();
        for (int channels : {3, 4})
            for (bool mask : {false, true}) {
                const QString where =
                    QStringLiteral("%1 ch%2 mask%3").arg(setting).arg(channels).arg(int(mask));
                text << where << " 8: " << hashOf<uchar>(parameters, channels, mask, true, where) << "\n";
                text << where << " 16: " << hashOf<ushort>(parameters, channels, mask, true, where) << "\n";
            }
        // Flushing after each setting keeps the finished lines if a later render crashes.
        text.flush();
    }
}
