#pragma once

#include <cstdint>

namespace lustrane {

// 16-bit files use 0..65535, the image model 0..32768. Both directions round to
// nearest, so model -> file -> model is exact and file -> model -> file moves a
// sample by at most one level.
// round(v × 32768 / 65535) is exactly (v + 1) / 2, and round(m × 65535 /
// 32768) is 2m, less one above 16384: plain integer steps that vectorise.
inline std::uint16_t fileToModel16(std::uint16_t v) { return static_cast<std::uint16_t>((std::uint32_t(v) + 1u) >> 1); }

inline std::uint16_t modelToFile16(std::uint16_t m) {
    if (m >= 32768)
        return 65535;
    return static_cast<std::uint16_t>(2u * m - (m > 16384 ? 1u : 0u));
}

// Whether a model sample still holds what a 16-bit file's sample gave it.
inline bool holdsFileSample16(std::uint16_t model, std::uint16_t file) {
    return model == fileToModel16(file);
}

// A 16-bit sample written back over the file's own: the file's where the model still holds what
// it gave (so file -> model -> file is exact for what was not changed), else the model's scaled.
inline std::uint16_t keptFileSample16(std::uint16_t file, std::uint16_t model) {
    return holdsFileSample16(model, file) ? file : modelToFile16(model);
}

// Model 16-bit to 8-bit and back, rounded.
inline std::uint8_t model16To8(std::uint16_t m) {
    if (m >= 32768)
        return 255;
    return static_cast<std::uint8_t>((std::uint32_t(m) * 255u + 16384u) / 32768u);
}

} // namespace lustrane
