#pragma once

#include "app/codecs/ImageFileInfo.h"

#include <QByteArray>

namespace lustrane {

// The XMP properties this program reads and writes: tiff:Orientation,
// xmp:CreatorTool, tiff:XResolution / YResolution / ResolutionUnit.
namespace XmpMetadata {

// Takes what the packet says into info, leaving fields it does not mention.
// A packet that does not parse changes nothing.
void read(const QByteArray& packet, ImageFileInfo& info);

// info.xmpPacket (or an empty packet) with the properties set from info.
// Empty when the toolkit cannot serialise.
QByteArray build(const ImageFileInfo& info);

} // namespace XmpMetadata

} // namespace lustrane
