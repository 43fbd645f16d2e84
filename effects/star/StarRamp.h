#pragma once

#include "filter/ParameterMap.h"
#include "image/Pixel.h"
#include "image/PixelFormat.h"

#include <vector>

namespace lustrane {

// The fill by ramp position: 65536 colours with alpha, the overall opacity applied, in the
// output's colour mode. Made once per render.
template <class T> class StarRamp {
public:
    static constexpr int kSize = 65536;

    StarRamp(const ParameterMap& parameters, const PixelFormat& outputFormat);

    const PixelFormat& format() const { return m_format; }
    // A copy of entry index (0 … 65535).
    void colour(int index, Pixel<T>& out) const;

private:
    PixelFormat m_format;
    std::vector<T> m_samples;
};

extern template class StarRamp<uchar>;
extern template class StarRamp<ushort>;

} // namespace lustrane
