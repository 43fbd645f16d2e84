/*
 * Carries pixels between a host's packed buffer and the three-colour layer the plug-in works on.
 * One pass fills the layer and widens grey to RGB; the other merges the plug-in's result into the
 * same host buffer. The merge compares against the samples still in that buffer, so they must not
 * change between the two passes.
 */
#include "hosts/common/HostPixels.h"

#include "app/codecs/SampleScaling.h"

#include <cstring>

namespace lustrane::hosts {

namespace {

template <class T> T toPlugin(T v);
template <> std::uint8_t toPlugin(std::uint8_t v) {
    return v;
}
template <> std::uint16_t toPlugin(std::uint16_t v) {
    return fileToModel16(v);
}

template <class T> T toHost(T v);
template <> std::uint8_t toHost(std::uint8_t v) {
    return v;
}
template <> std::uint16_t toHost(std::uint16_t v) {
    return modelToFile16(v);
}

// The host's sample where the plug-in gave back what it was given, else the plug-in's on the host's scale.
template <class T> T kept(T host, T plugin);
// Both sides share the 8-bit scale, so the plug-in's sample is already exact.
template <> std::uint8_t kept(std::uint8_t, std::uint8_t plugin) {
    return plugin;
}
template <> std::uint16_t kept(std::uint16_t host, std::uint16_t plugin) {
    return keptFileSample16(host, plugin);
}

template <class T> void give(const HostPixels& pixels, HostLayer& layer) {
    const int in = pixels.planes(), out = layer.planes(), colours = pixels.colourPlanes;
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        const T* s = reinterpret_cast<const T*>(pixels.samples.data() + std::size_t(y) * pixels.rowBytes());
        T* d = reinterpret_cast<T*>(layer.at(0, y));
        for (std::int32_t x = 0; x < pixels.width; ++x, s += in, d += out) {
            // Grey has one colour sample, which is read three times.
            for (int c = 0; c < 3; ++c)
                d[c] = toPlugin(s[colours == 1 ? 0 : c]);
            // The host's alpha follows its colours, at index 1 for grey or 3 for RGB; in the layer
            // it is at index 3.
            if (pixels.alpha)
                d[3] = toPlugin(s[colours]);
        }
    }
}

template <class T> void take(const HostLayer& layer, HostPixels& pixels) {
    const int out = pixels.planes(), in = layer.planes(), colours = pixels.colourPlanes;
    for (std::int32_t y = 0; y < pixels.height; ++y) {
        T* d = reinterpret_cast<T*>(pixels.samples.data() + std::size_t(y) * pixels.rowBytes());
        const T* s = reinterpret_cast<const T*>(layer.at(0, y));
        for (std::int32_t x = 0; x < pixels.width; ++x, s += in, d += out) {
            // Here d still holds the host's original sample, which decides whether that value is
            // kept.
            if (colours == 3) {
                for (int c = 0; c < 3; ++c)
                    d[c] = kept(d[c], s[c]);
            } else {
                // The comparison is made on the plug-in's scale, because several 16-bit host
                // values can share one plug-in level. If all three samples still equal the given
                // grey, the host's value stays.
                const T given = toPlugin(d[0]);
                if (s[0] != given || s[1] != given || s[2] != given)
                    d[0] = greyOf<T>(toHost(s[0]), toHost(s[1]), toHost(s[2]));
            }
            if (pixels.alpha)
                d[colours] = kept(d[colours], s[3]);
        }
    }
}

} // namespace

HostLayer pluginLayerFrom(const HostPixels& pixels) {
    HostLayer layer;
    layer.width = pixels.width;
    layer.height = pixels.height;
    layer.colourPlanes = 3;
    layer.alpha = pixels.alpha;
    layer.elementSize = pixels.elementSize;
    // Comes after the dimensions, planes and element size are set, and before give writes into the
    // rows.
    layer.allocate();
    if (pixels.elementSize == 2)
        give<std::uint16_t>(pixels, layer);
    else
        give<std::uint8_t>(pixels, layer);
    return layer;
}

void takeBack(const HostLayer& layer, HostPixels& pixels) {
    if (pixels.elementSize == 2)
        take<std::uint16_t>(layer, pixels);
    else
        take<std::uint8_t>(layer, pixels);
}

} // namespace lustrane::hosts
