#pragma once

#include "app/codecs/ImageFileInfo.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace lustrane {

// The few EXIF fields this program keeps: orientation, resolution, software.
namespace ExifBlock {

// Reads a JPEG APP1 EXIF payload ("Exif\0\0" and a TIFF structure). Fields it
// cannot find or that lie outside the block are left as they are.
void read(const std::uint8_t* data, std::size_t size, ImageFileInfo& info);

// A JPEG APP1 EXIF payload with IFD0 holding the orientation, the resolution
// (when known) and the creator tool as Software.
QByteArray build(const ImageFileInfo& info);

} // namespace ExifBlock

} // namespace lustrane
