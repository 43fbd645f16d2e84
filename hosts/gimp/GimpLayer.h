#pragma once

// A GIMP drawable and the image's selection as the host's layer, and the
// filter's result written back as one undo step.

#include "hosts/common/HostSession.h"

#include <cstdint>
#include <string>

namespace lustrane::hosts::gimp {

// The text of the refusal of an image the filter cannot work on.
extern const char* const kUnsupportedImage;

// Whether the image's precision and mode are ones the filter takes.
bool isSupportedImage(std::int32_t image);

// The drawable's pixels in their own format (16-bit samples scaled to the
// plug-in's 0..32768) and the selection over it, partial values kept.
HostLayer readLayer(std::int32_t image, std::int32_t drawable);

// Writes layer over the drawable through its shadow buffer, merged as one undo
// step; the selection stays as it was.
void writeLayer(std::int32_t image, std::int32_t drawable, const HostLayer& layer);

} // namespace lustrane::hosts::gimp
