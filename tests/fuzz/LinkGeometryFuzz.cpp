#include "image/geometry/Rect.h"
#include "link/ImageRecords.h"
#include "link/transport/Messages.h"
#include "plugin/TransferGeometry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace lustrane;
using namespace lustrane::link;

namespace {

// The plug-in's copy of a request's rows into a transfer block of exactly the
// checked size: a check that lets a bad request through reads or writes past it.
void copyAsTheHandlerDoes(const WireRect& wire, std::int64_t pixelBytes, std::int32_t rowBytes,
                          std::int32_t blockSize) {
    const plugin::PixelRect r{wire.left, wire.top, wire.right, wire.bottom};
    if (blockSize < 0 || blockSize > (1 << 20) || !plugin::fitsBuffer(r, pixelBytes, rowBytes, blockSize))
        return;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(blockSize));
    const std::vector<std::uint8_t> row(std::size_t(r.width()) * std::size_t(pixelBytes), 0x5a);
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        std::memcpy(block.data() + std::size_t(y - r.top) * std::size_t(rowBytes), row.data(), row.size());
}

} // namespace

// A record as it lies in a slot: the server's view (the image record, its mask
// cut into tiles) and the plug-in's (a read or write request against a block).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint8_t slot[kMaxRecordSize] = {};
    std::memcpy(slot, data, size < sizeof slot ? size : sizeof slot);

    ImageDescription d;
    if (parseImageInfo(slot, d)) {
        for (const WireRect& w : {d.imageBounds, d.maskBounds}) {
            const Rect bounds(w.left, w.top, w.right, w.bottom);
            const std::int64_t across = (std::int64_t(w.right) - w.left + 499) / 500;
            const std::int64_t down = (std::int64_t(w.bottom) - w.top + 499) / 500;
            if (across * down > 4096)
                continue; // a real image of that size has that many tiles; their count is not the point
            for (const Rect& tile : bounds.splitIntoTiles(500))
                if (!tile.isInside(bounds) || tile.isEmpty())
                    __builtin_trap();
        }
    }

    msgReadScaledInputPixels input;
    std::memcpy(&input, slot, sizeof input);
    std::int32_t blockSize = 0;
    if (size >= sizeof input + 4)
        std::memcpy(&blockSize, data + sizeof input, 4);
    copyAsTheHandlerDoes(input.rect, std::int64_t(input.bytesPerChannel) * input.channels, input.rowBytes,
                         blockSize);
    msgWriteOutputPixels output;
    std::memcpy(&output, slot, sizeof output);
    copyAsTheHandlerDoes(output.rect, std::int64_t(output.bytesPerChannel) * output.channels, output.rowBytes,
                         blockSize);
    msgReadScaledMaskPixels mask;
    std::memcpy(&mask, slot, sizeof mask);
    copyAsTheHandlerDoes(mask.rect, mask.bytesPerChannel, mask.rowBytes, blockSize);
    return 0;
}
