#pragma once

#include "effects/drip/DripSettings.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "image/SampleTraits.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <memory>
#include <mutex>

namespace lustrane {

template <class T> struct DripShape;

// The area the shape and its drips occupy: the shape's bounds with the
// margins below, inside the picture.
template <class T> Rect dripShapeArea(const RenderContext<T>& context, const DripSettings& settings);

// The melted shape and its drips, built once per render from the whole shape
// so that every tile and every part sees the same drips (SharedDataSetupStage).
template <class T> struct DripShape {
    using Settings = DripSettings;
    static Rect inputRect(const RenderContext<T>& context, const DripSettings& settings) {
        return dripShapeArea(context, settings);
    }
    // Builds it from the context's input at the first call of the render; later calls return at once.
    void build(const RenderContext<T>& context, const DripSettings& settings, ProgressUpdateSink* sink);
    bool isReady() const {
        std::lock_guard<std::mutex> guard(mutex);
        return ready;
    }

    mutable std::mutex mutex;
    bool ready = false;
    // False when there was nothing to melt or no lower edge: the picture stays as it is.
    bool drawn = false;
    bool melting = false;
    // The shape, melted and with its drips, always with alpha (last).
    std::shared_ptr<Image<T>> working;
    // The selection over the working area (all selected without a selection).
    std::shared_ptr<SingleChannelImage<T>> mask;
};

// The full scale of a sample type (255 or 32768).
template <class T> constexpr int dripFullScale() {
    return SampleTraits<T>::full;
}

// Builds shape over area (inside the context's input).
template <class T>
void buildDripShape(DripShape<T>& shape, const RenderContext<T>& context, const DripSettings& settings,
                    const Rect& area, ProgressUpdateSink* sink);

// Writes the shape over out (which already holds the input).
template <class T>
void writeDripOutput(const DripShape<T>& shape, const RenderContext<T>& context, Image<T>& out,
                     ProgressUpdateSink* sink);

// The drip pass over the melted mask and the working image; false when the
// shape has no lower edge.
template <class T>
bool runDripPass(const RenderContext<T>& context, const DripSettings& settings,
                 const SingleChannelImage<T>& melted, const Rect& maskRect, Image<T>& working,
                 ProgressUpdateSink* sink, double from, double share);

} // namespace lustrane
