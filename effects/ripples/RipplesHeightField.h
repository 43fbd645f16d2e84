#pragma once

#include "effects/ripples/RipplesSettings.h"
#include "effects/ripples/RipplesWaveRow.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/distance/DistanceTransform.h"
#include "image/math/StableMath.h"
#include "renderkit/fields/NoiseField.h"

#include <cmath>
#include <memory>
#include <vector>

namespace lustrane {

// How fast surface waves travel on a picture: 5 pixels of a 500 × 500 picture,
// brought to the whole picture's size.
double ripplesSurfaceConstant(const Rect& wholeImageBounds);

// One source's wave at distance r, in -1 .. 1: a ring of ripples of
// wavelength lambda and spread a that moves outward as time (plus the
// source's delay) grows, fading with distance. g: ripplesSurfaceConstant.
double rippleWaveAtDistance(double r, double a, double time, double lambda, double delay, double g);
// The same for a full-size pixel p and a source centred at (cx, cy).
double rippleWave(int px, int py, double cx, double cy, double a, double time, double lambda, double delay,
                  const Rect& wholeImageBounds);

// The water's height for a wave value: around the rest level I / 2.
inline double rippleHeight(double wave, double I) {
    return (stableAtan(wave) * 0.66 + 1.0) * 0.5 * I;
}

struct RippleDrop {
    double cx = 0.0, cy = 0.0; // full-size centre
    double lambda = 1.0;       // wavelength
    double delay = 0.0;        // added to the time
};

// The raindrops of a render: one centred drop for a count of 1, else count
// drops placed by the seed inside the mask rectangle.
std::vector<RippleDrop> placeRaindrops(int count, int seed, const Rect& maskRect, double L);

// Heights from the distance to the selection's edge: ripples run outside
// it, parallel to the edge; inside it the water rests.
template <class T> class RipplesDistanceTransform : public DistanceTransform<T, double> {
public:
    using Point = typename DistanceTransform<T, double>::Point;

    RipplesDistanceTransform(SingleChannelImage<double>& heights, const RipplesSettings& settings)
        : m_heights(heights), m_s(settings) {}

    void setDistance(const IntPoint& pixel, const Point& nearest, double signedDistance) override;
    void setFarInside(const IntPoint& pixel) override { rest(pixel); }
    void setFarOutside(const IntPoint& pixel) override { rest(pixel); }

private:
    void rest(const IntPoint& pixel);

    SingleChannelImage<double>& m_heights;
    const RipplesSettings& m_s;
};

// How strongly the water covers each pixel of coverage's bounds, from the
// selection mask.
template <class T>
void fillRipplesCoverage(const RipplesSettings& s, const SingleChannelImage<T>& mask,
                         SingleChannelImage<T>& coverage);

// The raindrops' and the random waves' heights, set up once for a task and then made for
// any rectangle. Every height is its own point's alone, so heights made in parts equal
// heights made at once. The settings must outlive it.
class RippleHeights {
public:
    RippleHeights(const RipplesSettings& s, const Rect& maskRect);
    ~RippleHeights();

    // The raindrops' rings (still water for any other generator) and the random waves over
    // heights' bounds, with progress 0 to 0.4 to sink (may be null).
    void fill(SingleChannelImage<double>& heights, const AbortTester& abortTester,
              ProgressUpdateSink* sink) const;
    // Adds the random waves to heights.
    void addRandomWaves(SingleChannelImage<double>& heights, const AbortTester& abortTester) const;

private:
    const RipplesSettings& m_s;
    std::vector<RippleWaveTerms> m_waves;
    std::unique_ptr<NoiseField<double>> m_noise;
};

// Fills heights (over the render region grown by 2) from the selection mask
// and the render's drops, with progress 0 to 0.4 to sink (may be null).
template <class T>
void buildRipplesHeights(const RipplesSettings& s, const Rect& maskRect, const SingleChannelImage<T>& mask,
                         SingleChannelImage<double>& heights, const AbortTester& abortTester,
                         ProgressUpdateSink* sink);

// The farthest, in pixels along x or y, that the water shifts the picture's
// sample point of any pixel of R.
double ripplesLargestShift(const SingleChannelImage<double>& heights, const Rect& R, double refraction);

extern template class RipplesDistanceTransform<uchar>;
extern template class RipplesDistanceTransform<ushort>;

} // namespace lustrane
