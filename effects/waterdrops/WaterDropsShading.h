#pragma once

#include "effects/waterdrops/WaterDropsSettings.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "renderkit/shading/LightSource.h"

namespace lustrane {

// Shades the water over the picture: refraction, lens shading, tint, the liquid layer and the
// highlight where there is water, the input pixel where there is none.
template <class T> class WaterDropsShading {
public:
    // heights: the water height in render pixels; depths: the depth below each drop's rim.
    WaterDropsShading(const WaterDropsSettings& settings, const Image<T>& input,
                      const SingleChannelImage<float>& heights, const SingleChannelImage<float>& depths,
                      float riseDepth, bool transparencyIsMask);

    void shade(Image<T>& out, const Rect& rect, const AbortTester& abort) const;

    const LightSource<float>& light() const { return m_light; }

private:
    void shadePixel(int x, int y, T* o, const PixelFormat& outFormat) const;
    void copyInput(int x, int y, T* o, const PixelFormat& outFormat) const;

    const Image<T>& m_input;
    const SingleChannelImage<float>& m_heights;
    const SingleChannelImage<float>& m_depths;
    LightSource<float> m_light;
    bool m_transparency;
    float m_I, m_refraction, m_opacity, m_tinting, m_focus, m_rimScale, m_bright, m_refrA;
    float m_liquid[Pixel<float>::kMaxSamples] = {};
    float m_highlight[Pixel<float>::kMaxSamples] = {};
};

extern template class WaterDropsShading<uchar>;
extern template class WaterDropsShading<ushort>;

} // namespace lustrane
