#pragma once

// A host's own pixels and the layer the plug-in is given for them. Grey is
// handed over as RGB with the grey in all three samples, as a grey file is
// opened for the effects, and comes back as grey, as a grey file is written.
// A 16-bit host has twice the plug-in's levels (0..65535 against 0..32768):
// every sample the plug-in hands back as it was given keeps the host's own
// value, so a round trip changes nothing the effect did not change.

#include "hosts/common/HostSession.h"

#include <cstdint>
#include <vector>

namespace lustrane::hosts {

struct HostPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t colourPlanes = 3;     // 1 grey or 3 RGB
    bool alpha = false;                // the last sample of a pixel
    std::int32_t elementSize = 1;      // 1, or 2 for samples of 0..65535
    std::vector<std::uint8_t> samples; // packed rows

    std::int32_t planes() const { return colourPlanes + (alpha ? 1 : 0); }
    std::size_t rowBytes() const { return std::size_t(width) * std::size_t(planes() * elementSize); }
    void allocate() { samples.assign(rowBytes() * std::size_t(height), 0); }
};

// The layer for the plug-in, without a selection.
HostLayer pluginLayerFrom(const HostPixels& pixels);

// The plug-in's layer (as pluginLayerFrom made it, then written) back into pixels.
void takeBack(const HostLayer& layer, HostPixels& pixels);

// An RGB pixel as grey, on the host's scale: the weights a grey file is written with.
template <class T> T greyOf(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return T((299ull * r + 587ull * g + 114ull * b + 500) / 1000);
}

} // namespace lustrane::hosts
