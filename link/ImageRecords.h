#pragma once

#include "image/geometry/Rect.h"
#include "link/transport/Messages.h"

#include <QString>

#include <cstdint>

namespace lustrane::link {

// What msgImageInfo said about one image; rectangles as they travelled.
struct ImageDescription {
    std::int32_t imageId = 0;
    std::uint8_t bytesPerChannel = 0;
    bool hasMask = false;
    bool hasSelection = false;
    QString documentName;
    WireRect imageBounds{};
    WireRect wholeImageBounds{};
    WireRect maskBounds{};
    std::uint8_t colourMode = 0;
    std::uint8_t colourChannels = 0;
    bool hasAlpha = false;
};

// Checks a msgImageInfo from the peer and reads it; false (and why) for one
// the application refuses. The record is read from a full slot of bytes.
bool parseImageInfo(const std::uint8_t* record, ImageDescription& description, QString* why = nullptr);

Rect toRect(const WireRect& r);
WireRect toWire(const Rect& r);

} // namespace lustrane::link
