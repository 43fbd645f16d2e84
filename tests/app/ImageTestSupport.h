#pragma once

#include "image/VTImageBuffer.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace lustrane::test {

// A buffer of w × h pixels of `channels` samples, each drawn from 0..maxValue.
inline std::shared_ptr<VTImageBuffer> randomBuffer(int w, int h, int channels, int elementSize, unsigned seed,
                                                   unsigned maxValue) {
    auto b = std::make_shared<VTImageBuffer>(Rect(0, 0, w, h), elementSize, channels);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned> d(0, maxValue);
    for (int y = 0; y < h; ++y) {
        uchar* row = b->pixelAddress(0, y);
        for (int i = 0; i < w * channels; ++i) {
            if (elementSize == 1)
                row[i] = uchar(d(rng));
            else
                reinterpret_cast<std::uint16_t*>(row)[i] = std::uint16_t(d(rng));
        }
    }
    return b;
}

// A smooth picture (gradients), which JPEG keeps close.
inline std::shared_ptr<VTImageBuffer> smoothBuffer(int w, int h, int channels) {
    auto b = std::make_shared<VTImageBuffer>(Rect(0, 0, w, h), 1, channels);
    for (int y = 0; y < h; ++y) {
        uchar* row = b->pixelAddress(0, y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] = uchar(std::min(255, 30 + (x * 64) / std::max(1, w) + (y * 64) / std::max(1, h) + c * 30));
    }
    return b;
}

// Largest sample difference between two buffers of the same geometry; -1 when
// the geometry differs.
inline long maxDifference(const VTImageBuffer& a, const VTImageBuffer& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.channels != b.channels ||
        a.elementSize != b.elementSize)
        return -1;
    long worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.pixelAddress(a.bounds.left, a.bounds.top + y);
        const uchar* rb = b.pixelAddress(b.bounds.left, b.bounds.top + y);
        for (int i = 0; i < a.width() * a.channels; ++i) {
            const long va = a.elementSize == 1 ? ra[i] : reinterpret_cast<const std::uint16_t*>(ra)[i];
            const long vb = b.elementSize == 1 ? rb[i] : reinterpret_cast<const std::uint16_t*>(rb)[i];
            worst = std::max(worst, std::labs(va - vb));
        }
    }
    return worst;
}

// A minimal little-endian TIFF: one IFD with the given entries (tag, type,
// count, value) and `pixelBytes` bytes of image data after it; the strip offset
// entry (tag 273) is pointed at the data.
struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;
};

inline QByteArray minimalTiff(std::vector<TiffEntry> entries, int pixelBytes) {
    QByteArray b("II*\0\x08\0\0\0", 8);
    const std::uint32_t dataOffset = 8 + 2 + std::uint32_t(entries.size()) * 12 + 4;
    auto put16 = [&](std::uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(std::uint16_t(v & 0xFFFF));
        put16(std::uint16_t(v >> 16));
    };
    put16(std::uint16_t(entries.size()));
    for (TiffEntry e : entries) {
        if (e.tag == 273)
            e.value = dataOffset;
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        put32(e.value);
    }
    put32(0);
    b.append(QByteArray(pixelBytes, char(0x55)));
    return b;
}

} // namespace lustrane::test
