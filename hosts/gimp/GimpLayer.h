#pragma once

// A GIMP drawable and the image's selection as the host's layer, and the
// filter's result written back as one undo step.

#include "hosts/common/HostPixels.h"

#include <cstdint>
#include <string>

namespace lustrane::hosts::gimp {

// Why the filter cannot work on the drawable of image; empty when it can.
std::string refusalOf(std::int32_t image, std::int32_t drawable);

// The drawable's pixels in their own format: grey or RGB, with or without
// alpha, 8 or 16 bits.
HostPixels readPixels(std::int32_t image, std::int32_t drawable);

// The image's selection over the layer, partial values kept; nothing when
// nothing is selected.
void readSelection(std::int32_t image, std::int32_t drawable, HostLayer& layer);

// Writes pixels over the drawable through its shadow buffer, merged as one
// undo step; the selection stays as it was.
void writePixels(std::int32_t image, std::int32_t drawable, const HostPixels& pixels);

} // namespace lustrane::hosts::gimp
