#pragma once

#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "image/geometry/Rect.h"

namespace lustrane {

// Copies the samples of rect (clipped to both one-channel buffers) at equal
// coordinates; an 8-bit source is widened to 16 bits as (v × 32768 + 128) ÷ 255
// and a 16-bit one narrowed as (v × 255 + 0x4000) >> 15. -1 for buffers that
// are neither the same pixel size nor one-channel 8- or 16-bit.
VTResult copyMaskSamples(const VTImageBuffer& source, VTImageBuffer& destination, const Rect& rect);

} // namespace lustrane
