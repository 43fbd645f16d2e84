#include "link/ImageRecords.h"

#include <cstring>
#include <limits>

namespace lustrane::link {

namespace {

constexpr std::int64_t kMaxPixelBytes = std::int64_t(1) << 40;

std::int64_t packedRowBytes(std::int64_t width, std::int64_t elementSize, std::int64_t channels) {
    return (width * elementSize * channels + 3) / 4 * 4;
}

} // namespace

Rect toRect(const WireRect& r) {
    return Rect(r.left, r.top, r.right, r.bottom);
}

WireRect toWire(const Rect& r) {
    return WireRect{r.left, r.right, r.top, r.bottom};
}

bool parseImageInfo(const std::uint8_t* record, ImageDescription& d, QString* why) {
    msgImageInfo m;
    std::memcpy(&m, record, sizeof m);
    auto refuse = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return false;
    };
    if (m.bytesPerChannel != 1 && m.bytesPerChannel != 2)
        return refuse("depth other than 1 or 2 bytes per channel");
    const int total = m.colourChannels + (m.hasAlpha ? 1 : 0);
    if (m.colourChannels < 1 || total > 5)
        return refuse("channel count out of range");
    for (const WireRect* r : {&m.imageBounds, &m.documentBounds, &m.maskBounds}) {
        const std::int64_t w = std::int64_t(r->right) - r->left;
        const std::int64_t h = std::int64_t(r->bottom) - r->top;
        if (w < 0 || h < 0 || w > std::numeric_limits<std::int32_t>::max() ||
            h > std::numeric_limits<std::int32_t>::max())
            return refuse("bounds out of range");
        // Width × height × bytes per pixel must not overflow, nor be absurd.
        const std::int64_t rowBytes = packedRowBytes(w, m.bytesPerChannel, total);
        if (h != 0 && rowBytes > kMaxPixelBytes / h)
            return refuse("bounds out of range");
    }
    d.imageId = m.imageID;
    d.bytesPerChannel = m.bytesPerChannel;
    d.hasMask = m.hasMask != 0;
    d.hasSelection = m.hasSelection != 0;
    // UTF-16 at an odd offset: assembled bytewise, never past its field.
    QString name;
    for (std::size_t i = 0; i + 1 < sizeof m.documentName; i += 2) {
        const char16_t unit = char16_t(m.documentName[i] | (m.documentName[i + 1] << 8));
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    d.documentName = name;
    d.imageBounds = m.imageBounds;
    d.wholeImageBounds = m.documentBounds;
    d.maskBounds = m.maskBounds;
    d.colourMode = m.mode;
    d.colourChannels = m.colourChannels;
    d.hasAlpha = m.hasAlpha != 0;
    return true;
}

} // namespace lustrane::link
