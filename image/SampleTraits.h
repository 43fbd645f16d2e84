#pragma once

#include <QtGlobal> // uchar, ushort

namespace lustrane {

using ::uchar;
using ::ushort;

// Full scale (opaque alpha, white) per sample type, and the one rounding rule
// for storing computed values: add 0.5, clamp into [0, full], truncate.
template <class T> struct SampleTraits;

template <> struct SampleTraits<uchar> {
    static constexpr uchar full = 255;
    static constexpr bool isInteger = true;
    static uchar fromDouble(double v) {
        v += 0.5;
        if (!(v > 0.0))
            return 0;
        return v >= 255.0 ? uchar(255) : static_cast<uchar>(v);
    }
};

template <> struct SampleTraits<ushort> {
    // 16-bit samples run from 0 to 32768, not 65535.
    static constexpr ushort full = 32768;
    static constexpr bool isInteger = true;
    static ushort fromDouble(double v) {
        v += 0.5;
        if (!(v > 0.0))
            return 0;
        return v >= 32768.0 ? ushort(32768) : static_cast<ushort>(v);
    }
};

template <> struct SampleTraits<float> {
    static constexpr float full = 1.0f;
    static constexpr bool isInteger = false;
    static float fromDouble(double v) { return static_cast<float>(v); }
};

template <> struct SampleTraits<double> {
    static constexpr double full = 1.0;
    static constexpr bool isInteger = false;
    static double fromDouble(double v) { return v; }
};

} // namespace lustrane
