#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/snowdrift/SnowDriftPreparation.h"
#include "image/distance/DistanceTransform.h"
#include "render/RenderStageTask.h"

namespace lustrane {

// Rewrites the heights at most the cap height near the cap contour as a ramp
// from the cap down to 0 one ramp width away: a clean edge for the snow.
class SnowDriftDistanceTransform : public DistanceTransform<float, double> {
public:
    explicit SnowDriftDistanceTransform(SingleChannelImage<float>& target) : m_target(target) {}
    void setUp(double maxDistance, double capHeight, double rampWidth);
    void setDistance(const IntPoint& pixel, const Point& nearest, double signedDistance) override;
    void setFarInside(const IntPoint&) override {}
    void setFarOutside(const IntPoint&) override {}

private:
    SingleChannelImage<float>& m_target;
    double m_cap = 0.0;
    double m_ramp = 1.0;
};

// The set-up stage's one task: leaves the render's SnowDriftPreparation in its slots.
template <class T> class SnowDriftSetupStageTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;
    void run() override;
};

// One part: the input, the dust, then the snow of the clumps that reach it.
template <class T> class SnowDriftRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;
    void run() override;
};

extern template class SnowDriftSetupStageTask<uchar>;
extern template class SnowDriftSetupStageTask<ushort>;
extern template class SnowDriftRenderStageTask<uchar>;
extern template class SnowDriftRenderStageTask<ushort>;

} // namespace lustrane
