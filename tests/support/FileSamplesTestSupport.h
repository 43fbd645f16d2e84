#pragma once

#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageFileInfo.h"
#include "app/codecs/SampleScaling.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lustrane::test {

// A TIFF's samples as the file holds them, on its own scale (0..65535 at 16 bits).
struct FileSamples : DecodeSink {
    ImageFileInfo info;
    std::vector<std::uint8_t> bytes;
    std::size_t rowBytes = 0;
    void begin(const ImageFileInfo& i) override {
        info = i;
        rowBytes = std::size_t(i.width) * std::size_t(i.storedFormat.totalChannels * i.bitsPerSample / 8);
        bytes.assign(rowBytes * std::size_t(i.height), 0);
    }
    std::uint8_t* row(std::int32_t y) override { return bytes.data() + std::size_t(y) * rowBytes; }
    void commit(std::int32_t) override {}
};

// The samples of the TIFF at path; null when it cannot be opened.
inline std::unique_ptr<FileSamples> readFileSamples(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto sink = std::make_unique<FileSamples>();
    TiffCodec::readFile(file.handle(), std::size_t(file.size()), path, *sink);
    return sink;
}

// Rows of samples held in memory, for an encoder.
struct RowsOf : EncodeSource {
    const std::vector<std::uint16_t>& samples;
    std::size_t rowSamples;
    RowsOf(const std::vector<std::uint16_t>& s, std::size_t n) : samples(s), rowSamples(n) {}
    const std::uint8_t* row(std::int32_t y) override {
        return reinterpret_cast<const std::uint8_t*>(samples.data() + std::size_t(y) * rowSamples);
    }
};

enum class Picture16 { Grey, Rgb, Rgba, RgbaShape };

// A w × h 16-bit gradient, every sample its own file value (odd ones too, which the model's
// 0..32768 cannot hold): grey, RGB, RGBA opaque (no shape to draw around), or RGBA with a shape
// (opaque in a block a quarter in from each side, clear around it).
inline QString writeSixteenBitGradient(const QString& path, Picture16 kind, int w = 120, int h = 90) {
    const int n = kind == Picture16::Grey ? 1 : kind == Picture16::Rgb ? 3 : 4;
    std::vector<std::uint16_t> samples(std::size_t(w * h * n));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= w / 4 && x < w - w / 4 && y >= h / 4 && y < h - h / 4;
            for (int c = 0; c < n; ++c)
                samples[std::size_t((y * w + x) * n + c)] =
                    std::uint16_t(c < 3                               ? (y * w + x) * 6 + 1 + c * 7919
                                  : kind == Picture16::Rgba || inside ? 65535
                                                                      : 0);
        }
    ImageFileInfo info;
    info.width = w;
    info.height = h;
    info.bitsPerSample = 16;
    info.storedFormat =
        PixelFormat::make(n == 1 ? PixelFormat::kModeGray : PixelFormat::kModeRGB, n == 1 ? 1 : 3, n == 4);
    RowsOf rows(samples, std::size_t(w * n));
    TiffCodec::write(path, info, rows);
    return path;
}

// How a render of a 16-bit file came back. A sample whose value on the model's scale is as it
// was is one the render left; it must be the file's own.
struct SampleChanges {
    int left = 0;     // samples the render left
    int changed = 0;  // samples it changed
    int moved = 0;    // samples it left that the file no longer holds as they were
    int unscaled = 0; // RGB or alpha samples it changed that are no model value on the file's scale
};

inline SampleChanges compareSixteenBit(const FileSamples& before, const FileSamples& after) {
    SampleChanges changes;
    if (before.bytes.size() != after.bytes.size() || before.info.bitsPerSample != 16) {
        changes.moved = -1;
        return changes;
    }
    const auto* a = reinterpret_cast<const std::uint16_t*>(before.bytes.data());
    const auto* b = reinterpret_cast<const std::uint16_t*>(after.bytes.data());
    const std::size_t n = before.bytes.size() / 2;
    const int channels = before.info.storedFormat.totalChannels,
              colours = before.info.storedFormat.colourChannels;
    for (std::size_t i = 0; i < n; ++i) {
        if (fileToModel16(a[i]) == fileToModel16(b[i])) {
            ++changes.left;
            changes.moved += a[i] != b[i];
        } else {
            ++changes.changed;
            // A grey from a changed RGB is weighed on the file's scale: any value.
            const bool grey = colours == 1 && int(i % std::size_t(channels)) == 0;
            changes.unscaled += !grey && modelToFile16(fileToModel16(b[i])) != b[i];
        }
    }
    return changes;
}

// A render of the 16-bit file original, in rendered, drew on part of it and left every other
// sample as the file holds it; the samples it changed are model values on the file's scale.
inline void expectDrawnOnPartAndTheRestKept(const QString& original, const QString& rendered) {
    const auto before = readFileSamples(original), after = readFileSamples(rendered);
    ASSERT_TRUE(before && after);
    const SampleChanges changes = compareSixteenBit(*before, *after);
    EXPECT_EQ(changes.moved, 0) << changes.left << " samples left by the effect";
    EXPECT_EQ(changes.unscaled, 0);
    EXPECT_GT(changes.changed, 1000) << "the effect draws on part of the picture";
    EXPECT_GT(changes.left, 4 * changes.changed) << "and leaves most of it";
}

} // namespace lustrane::test
