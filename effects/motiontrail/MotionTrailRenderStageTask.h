#pragma once

#include "effects/frame/EffectRenderStageTask.h"
#include "effects/motiontrail/MotionTrailLevels.h"
#include "effects/motiontrail/MotionTrailPath.h"
#include "effects/motiontrail/MotionTrailSettings.h"

#include <memory>
#include <vector>

namespace lustrane {

// One copy as every task draws it: its destination (before any part cuts it),
// the level pair it samples, where it samples each, its level blend R16 and
// its weight J16 (both out of 32768).
struct TrailCopyPlan {
    Rect rect;
    int level = 0;
    TrailSampleTransform current;
    TrailSampleTransform next;
    std::uint32_t blend = 0;
    std::uint32_t weight = 0;
};

// What the levels stage prepares once per render and every trail task reads:
// the settings, every level the copies need and every copy's plan.
struct MotionTrailShared {
    bool ready = false;
    MotionTrailSettings settings;
    std::vector<std::shared_ptr<Image<ushort>>> levels;
    std::vector<TrailCopyPlan> copies;
};

// Fills shared for the render of context from its input over the shape: the
// settings, the copies' plans and every level they sample (level 0 reporting
// to sink from 0 to 0.1). Throws what the levels throw.
template <class T>
void prepareMotionTrail(const RenderContext<T>& context, const Image<T>& input, TrailLevelBlur blur,
                        ProgressUpdateSink* sink, MotionTrailShared& shared);

// Builds the render's MotionTrailShared at its first tile.
template <class T> class MotionTrailLevelsRenderStageTask : public RenderStageTask<T> {
public:
    using RenderStageTask<T>::RenderStageTask;
    void run() override;
};

// Draws the trail over the task's part: every copy under the ones before it,
// row by row, into a premultiplied 16-bit accumulator, then the faded trail
// over the picture with the shape kept in front by Mask Selection.
template <class T> class MotionTrailRenderStageTask : public EffectRenderStageTask<T> {
public:
    using EffectRenderStageTask<T>::EffectRenderStageTask;
    void run() override;

private:
    void renderTrail(const MotionTrailShared& shared, Image<T>& out);
    void compositeTrail(const MotionTrailShared& shared, Image<T>& out, Image<ushort>& accumulator);
};

// The copies of one row of the accumulator, in path order; the pixels each
// leaves as they were when the accumulator is opaque there are skipped; open
// is the caller's scratch, kept between rows.
void drawTrailRow(const MotionTrailShared& shared, const std::vector<const TrailCopyPlan*>& copies, int y,
                  Image<ushort>& accumulator, std::vector<int>& open);

extern template class MotionTrailLevelsRenderStageTask<uchar>;
extern template class MotionTrailLevelsRenderStageTask<ushort>;
extern template class MotionTrailRenderStageTask<uchar>;
extern template class MotionTrailRenderStageTask<ushort>;

} // namespace lustrane
