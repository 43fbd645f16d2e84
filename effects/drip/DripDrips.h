#pragma once

#include "effects/drip/DripSettings.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/distance/DistanceTransform.h"
#include "image/edges/EdgeProfiles.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/shading/LightSource.h"

#include <memory>
#include <utility>
#include <vector>

namespace lustrane {

// Heights outside the melted shape: 1 on and inside it, falling linearly to 0
// at the transform's maximum distance.
template <class T> class DripDistanceTransform : public DistanceTransform<T, double> {
public:
    using Point = typename DistanceTransform<T, double>::Point;
    DripDistanceTransform(const SingleChannelImage<T>& melted, SingleChannelImage<float>& heights);

    void setDistance(const IntPoint& pixel, const Point& nearest, double signedDistance) override;
    void setFarInside(const IntPoint& pixel) override;
    void setFarOutside(const IntPoint& pixel) override;

private:
    const SingleChannelImage<T>& m_melted;
    SingleChannelImage<float>& m_heights;
};

// One drip: half width, length, start (on the shape's lower edge) and the edge run it hangs from.
struct Drip {
    double halfWidth = 0.0;
    double length = 0.0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t run = 0;
};

// What every drip of a render is drawn with.
template <class T> struct DripLook {
    DripLook(const DripSettings& settings, const PixelFormat& layout);

    LightSource<double> light;
    Pixel<double> highlight;
    Pixel<double> shadow;
    double dribbleOffset = 0.0;
    double taper = 0.0;
    double strength = 0.0;
    double coverage = 0.0;
};

// Draws drips into the working image: a tapering streak filled with the
// shape's colour just above the edge, shaded as a glossy cylinder.
template <class T> class DripPainter {
public:
    DripPainter(Image<T>& working, const SingleChannelImage<T>& melted,
                const SingleChannelImage<float>& heights, const NoiseField<double>& noise,
                const EdgeProfiles& runs, const DripLook<T>& look);

    void draw(const Drip& drip);

private:
    bool outside(std::int32_t x, std::int32_t y) const;
    bool inside(std::int32_t x, std::int32_t y) const;
    void findBand(const Drip& drip);
    void buildField(const Drip& drip, const Rect& rect);

    Image<T>& m_working;
    const SingleChannelImage<T>& m_melted;
    const SingleChannelImage<float>& m_heights;
    const NoiseField<double>& m_noise;
    const EdgeProfiles& m_runs;
    const DripLook<T>& m_look;

    // Per column of the drip: the last row of the shape above the edge, and where that band begins.
    std::vector<std::int32_t> m_edge;
    std::vector<std::int32_t> m_top;
    std::int32_t m_limit = 0;
    std::unique_ptr<SingleChannelImage<double>> m_field;
    std::unique_ptr<SingleChannelImage<double>> m_cylinder;
    std::vector<std::pair<double, double>> m_crossings;
};

extern template class DripDistanceTransform<uchar>;
extern template class DripDistanceTransform<ushort>;

} // namespace lustrane
