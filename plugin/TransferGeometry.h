#pragma once

#include "plugin/PluginHost.h"

#include <cstdint>

namespace lustrane::plugin {

// Whether rows of r's width of pixelBytes each, rowBytes apart, fit size bytes;
// r comes from the peer, so its corners may be anything.
bool fitsBuffer(const PixelRect& r, std::int64_t pixelBytes, std::int64_t rowBytes, std::int64_t size);
// The largest input reduction a request may ask for: the host takes it as a 16.16 rate.
constexpr std::int32_t kMaxInputScale = 32767;

} // namespace lustrane::plugin
