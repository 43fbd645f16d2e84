#pragma once

#include "filter/ParameterMap.h"
#include "image/Image.h"
#include "image/geometry/Rect.h"
#include "render/RenderContext.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// What one Squint render reads of its parameters. Every size is measured
// against the blur's own sigma (the whole picture at the render scale), so
// the input the stage asks for always covers the blur's reach, however small
// the selection.
struct SquintSettings {
    float gain = 0.0f;             // the channel's factor: the brightness divided by 10
    float sigma = 0.0f;            // the blur, in render pixels
    std::int32_t ghostGrowth = 0;  // how far the output reaches for the blur
    std::int32_t streakGrowth = 0; // and for the streaks, when they are on
    std::int32_t stageMargin = 0;  // how far beyond an output the stage reads

    static SquintSettings read(const ParameterMap& parameters, const Rect& wholeImage, double inverseScale);
    template <class T> static SquintSettings read(const RenderContext<T>& context) {
        return read(*context.parameters, context.wholeImageBounds, context.inverseScale);
    }
};

// The normalised gradient of one stage input, made once per stage input by
// the field stage and only read by the render tasks.
struct SquintField {
    Rect inputBounds;
    std::shared_ptr<const SingleChannelImage<float>> gradient;
    float divisor = 1.0f;
};

} // namespace lustrane
