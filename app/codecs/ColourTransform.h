#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace lustrane {

// A LittleCMS transform between a file's embedded CMYK profile and sRGB, over
// rows of 8-bit or 16-bit (0..65535) samples with an optional alpha sample
// copied through.
class ColourTransform {
public:
    enum class Direction { CmykToRgb, RgbToCmyk };

    // None when the profile is missing, damaged or not a CMYK profile.
    static std::unique_ptr<ColourTransform> create(const QByteArray& cmykProfile, Direction direction,
                                                   int bitsPerSample, bool alpha);
    // True when the data parse as an ICC profile of the given colour model
    // (PixelFormat mode: RGB, CMYK or grey).
    static bool isProfileOf(const QByteArray& profile, int mode);

    ~ColourTransform();
    ColourTransform(const ColourTransform&) = delete;
    ColourTransform& operator=(const ColourTransform&) = delete;

    void apply(const void* in, void* out, std::int32_t pixels) const;

private:
    explicit ColourTransform(void* handle) : m_handle(handle) {}
    void* m_handle;
};

} // namespace lustrane
