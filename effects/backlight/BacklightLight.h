#pragma once

#include "effects/backlight/BacklightSettings.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/SpareImage.h"
#include "image/VTResult.h"
#include "render/RenderContext.h"

#include <memory>
#include <vector>

namespace lustrane {

// The shape's light for one render: the shape or its outline, weakened by
// the opacity, broken into streaks and blurred, in one channel (32768 = full
// light). It depends on the shape and the parameters alone, not on the tile,
// so it is built once, before the first tile's projection, and then only read.
class BacklightLight {
public:
    using BlurFunction = VTResult (*)(SingleChannelImage<ushort>&, double, const AbortTester&, bool,
                                      ProgressUpdateSink*, double, double, int);

    // A run of columns [left, right) whose light is not 0 in a row or in the row below.
    struct Run {
        std::int32_t left;
        std::int32_t right;
    };

    // Where a light leaves its image for the next one.
    using Spare = SpareImage<ushort>;

    explicit BacklightLight(BlurFunction blur, std::shared_ptr<Spare> spare = nullptr);
    ~BacklightLight();
    BacklightLight(const BacklightLight&) = delete;
    BacklightLight& operator=(const BacklightLight&) = delete;

    // Builds the light for the context unless it is already built for the
    // same shape; a failed blur throws (RenderException, RenderAbortException,
    // std::bad_alloc) and leaves nothing built.
    template <class T> void build(const RenderContext<T>& context, ProgressUpdateSink* sink);

    bool isBuilt() const { return m_built; }
    // The settings of the render it was last built for, in that render's slots.
    const BacklightSettings& settings() const { return *m_render; }
    // Over the light rectangle grown by one pixel of zeros, so that bilinear
    // samples next to the rectangle need no bounds test.
    const SingleChannelImage<ushort>& padded() const { return *m_padded; }
    // The light rectangle itself, a view of padded(); reads 0 outside.
    const SingleChannelImage<ushort>& image() const { return *m_image; }
    // The runs of row pair (y, y + 1) for y from lightRect.top − 1 to lightRect.bottom − 1,
    // left to right, at least one zero column apart; empty outside.
    const Run* runs(std::int32_t y, std::int32_t& count) const;

private:
    template <class T> void draw(const RenderContext<T>& context, ProgressUpdateSink& sink);
    template <class T>
    void addStreaks(const RenderContext<T>& context, const Rect& area, const AbortTester& abort);
    void findRuns(const AbortTester& abort);

    BlurFunction m_blur;
    std::shared_ptr<Spare> m_spare;
    bool m_built = false;
    Rect m_builtShape;
    Rect m_builtBasis;
    double m_builtScale = 0.0;
    const void* m_builtMask = nullptr;
    const BacklightSettings* m_render = nullptr;
    std::unique_ptr<SingleChannelImage<ushort>> m_padded;
    std::unique_ptr<SingleChannelImage<ushort>> m_image;
    std::vector<std::int32_t> m_runStart; // per row pair, index into m_runs; one more entry at the end
    std::vector<Run> m_runs;
};

// Where the light stage leaves the render's light for the projection tasks.
struct BacklightRenderLight {
    std::unique_ptr<BacklightLight> light;
};

} // namespace lustrane
