#pragma once

#include "effects/glow/GlowSettings.h"
#include "image/Image.h"
#include "image/PixelFormat.h"
#include "render/RenderContext.h"

#include <memory>
#include <vector>

namespace lustrane {

// The glow's colours by normalised distance: entry i holds the gradient (its
// opacity faded out towards the radius) at location i / 65535, in the output's
// layout with alpha, its opacity scaled by the overall opacity.
template <class T> struct GlowTable {
    static constexpr int kEntries = 65536;

    PixelFormat format;
    std::vector<T> samples;

    void build(const QString& gradientText, double opacityFactor, const PixelFormat& outputFormat);
    const T* entry(int i) const {
        return samples.data() + std::size_t(i) * std::size_t(format.totalChannels);
    }
};

// What every task of one render reads: the settings, the colour table and
// the shape's mask at the render scale. Made once, on the thread that drives
// the render, before its first tasks run.
template <class T> struct GlowRenderData {
    bool ready = false;
    GlowSettings settings;
    GlowTable<T> table;
    std::shared_ptr<SingleChannelImage<T>> mask;
};

// The render's data, made at the first call (the stages' first createTasks)
// and only read afterwards. The context must have an output.
template <class T> const GlowRenderData<T>& glowRenderData(const RenderContext<T>& context);

// The normalised distances from the shape's edge, softened, over everything
// the render's parts read: made once per render by the set-up stage, so that
// neither tiles nor threads change a distance.
struct GlowField {
    bool ready = false;
    // Null when the render has nothing to glow (an empty shape, or an area beyond its reach).
    std::shared_ptr<SingleChannelImage<float>> distance;
    // Where an inward glow's own distance damps its distortion: the field but its 5-pixel rim.
    Rect damped;
};

// The rectangles of the field for a render over area: where the distances are
// computed (the shape's reach as far as the area's parts can see) and where
// they are kept (that, grown by the blur's reach, as far as the parts can see).
struct GlowFieldRects {
    Rect transform;
    Rect field;

    static GlowFieldRects of(const Rect& area, const Rect& shape, const GlowLengths& lengths);
};

// Fills the render's field for context (once; later calls return at once).
// Passes RenderAbortException and BadAllocation through.
template <class T>
void buildGlowField(const RenderContext<T>& context, GlowField& field, ProgressUpdateSink* sink);

extern template struct GlowTable<uchar>;
extern template struct GlowTable<ushort>;

} // namespace lustrane
