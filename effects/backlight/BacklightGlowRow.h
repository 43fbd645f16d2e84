#pragma once

#include "image/Pixel.h"

#include <cstdint>
#include <vector>

namespace lustrane {

// One row of the glow, 16-bit colour and alpha held as 32-bit samples, one
// plane per sample, so that a slice composites over a run of pixels in
// vector lanes. Colours and alphas never exceed 32768.
class BacklightGlowRow {
public:
    // One slice over a run of the row: bilinear samples of the light rows
    // upper and lower (16.16 positions relative to their first column,
    // growing by step per pixel), weighted by the slice's alpha and
    // composited over the glow.
    struct Span {
        const ushort* upper = nullptr;
        const ushort* lower = nullptr;
        std::int32_t readable = 0;  // columns of upper and lower that may be read
        std::uint32_t position = 0; // of the first pixel; every pixel's stays below 2^31
        std::uint32_t step = 0;     // at most 65536
        std::uint32_t fy = 0;       // the rows' fraction, 0 … 65535
        std::uint32_t alpha = 0;    // the slice's, at most 32768
        const std::uint32_t* colour = nullptr;
        std::int32_t first = 0; // the run's first glow pixel
        std::int32_t count = 0;
    };

    // Makes room for width pixels of colours colour samples; no allocation afterwards.
    void reset(std::int32_t width, int colours);
    // Pixels [from, to) get the colour; alphas are left for the caller.
    void fillColour(const std::uint32_t* colour, std::int32_t from, std::int32_t to);
    void composite(const Span& span);

    std::int32_t width() const { return m_width; }
    int colours() const { return m_colours; }
    std::uint32_t* colourPlane(int c) { return m_planes.data() + static_cast<std::size_t>(c) * m_width; }
    const std::uint32_t* colourPlane(int c) const {
        return m_planes.data() + static_cast<std::size_t>(c) * m_width;
    }
    std::uint32_t* alphaPlane() { return colourPlane(m_colours); }
    const std::uint32_t* alphaPlane() const { return colourPlane(m_colours); }

    // Composites pixels [from, to) over packed 8-bit RGB without alpha (the
    // glow rounded to 8 bits, then c + (g − c) × a / 255, truncated) as far
    // as vector lanes allow; returns the first pixel left to the caller.
    std::int32_t compositeOverRgb8(uchar* pixels, std::int32_t from, std::int32_t to) const;

private:
    std::int32_t m_width = 0;
    int m_colours = 0;
    std::vector<std::uint32_t> m_planes;
};

} // namespace lustrane
