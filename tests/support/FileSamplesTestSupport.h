#pragma once

#include "app/codecs/ImageCodec.h"
#include "app/codecs/ImageFileInfo.h"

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

} // namespace lustrane::test
