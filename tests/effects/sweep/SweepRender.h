#pragma once

// How the sweep renders one effect: a whole final render under chosen tiles and part counts, over a
// picture that may carry a soft selection.

#include "filter/Filter.h"
#include "filter/ParameterMap.h"
#include "image/PixelFormat.h"
#include "image/VTImageBuffer.h"
#include "image/VTResult.h"
#include "render/RenderTuning.h"
#include "render/final/FinalRender.h"
#include "render/final/RenderRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lustrane::test {

using BufferPtr = std::shared_ptr<VTImageBuffer>;

// A soft-edged ellipse a little smaller than bounds, as a selection would be. Its
// 16-bit samples are the 8-bit ones widened, so that both depths see one shape.
template <class T> BufferPtr softEllipse(const Rect& bounds) {
    auto mask = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), 1);
    const double cx = (bounds.left + bounds.right) / 2.0, cy = (bounds.top + bounds.bottom) / 2.0;
    const double rx = bounds.width() * 0.4, ry = bounds.height() * 0.4;
    for (int y = bounds.top; y < bounds.bottom; ++y)
        for (int x = bounds.left; x < bounds.right; ++x) {
            const double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
            const int v8 = static_cast<int>(std::clamp((1.0 - d) * 8.0, 0.0, 1.0) * 255.0 + 0.5);
            *reinterpret_cast<T*>(mask->pixelAddress(x, y)) =
                static_cast<T>(sizeof(T) == 1 ? v8 : (v8 * 32768 + 127) / 255);
        }
    return mask;
}

// A render with tiles of tileEdge and threads tasks per stage (0: the machine's count, 1:
// single-threaded). The output starts as the input; the selection's rectangle is the mask's
// bounds, or the whole picture without a mask. With result, the render's answer goes there
// instead of being expected done.
template <class T>
BufferPtr allEffectsRender(const std::shared_ptr<Filter>& filter, const BufferPtr& input,
                           const ParameterMap& parameters, const BufferPtr& mask, int tileEdge, int threads,
                           VTResult* result = nullptr) {
    const RenderTuningScope tuning(tileEdge, threads > 1 ? threads : 0);
    const Rect& bounds = input->bounds;
    auto output = std::make_shared<VTImageBuffer>(bounds, static_cast<int>(sizeof(T)), input->channels);
    output->copyRectFrom(bounds, *input);
    const RenderRequest request(nullptr, nullptr, filter, 1.0, threads != 1, parameters, false, false,
                                PixelFormat::rgb(input->channels == 4), bounds, mask ? mask->bounds : bounds,
                                bounds, 0, 0, input, output, mask, mask);
    const VTResult r = finalRender(request);
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, kResultDone);
    return output;
}

} // namespace lustrane::test
