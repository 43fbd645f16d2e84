#pragma once

#include "filter/ParameterMap.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/geometry/Rect.h"
#include "render/RenderSlots.h"

#include <memory>

namespace lustrane {

// Everything the stages and tasks of one render read. The driver fills it and
// updates the tile and stage fields as it goes; tasks only read it, except
// for the render's slots, where set-up stages leave data for later stages.
template <class T> struct RenderContext {
    Rect imageBounds;       // image being filtered, full size
    Rect maskRect;          // mask (selection), full size
    Rect wholeImageBounds;  // whole document, full size
    Rect scaledImageBounds; // imageBounds at the render scale
    Rect outputRect;        // {0, 0, output width, output height} in the final render
    Rect scaledMaskRect;    // maskRect at the render scale

    std::shared_ptr<Image<T>> input;  // input read for the current stage; empty when none was asked for
    std::shared_ptr<Image<T>> output; // the current output tile

    const SingleChannelImage<T>* scaledMask = nullptr; // mask at the render scale; null without a mask
    const SingleChannelImage<T>* mask = nullptr;       // mask at full size over maskRect; null without one

    const ParameterMap* parameters = nullptr;
    const AbortTester* abortTester = nullptr;

    double inverseScale = 1.0;
    bool transparencyIsMask = false;
    bool nonFinal = false;
    int renderMode = 0; // 0 final, 1 or 2 preview, 3 preset thumbnails
    int imageTag = 0;
    int tileIndex = 0;
    int tileCount = 0;
    bool laminor = false;

    // Set-up data of this render alone (see RenderSlots for who may write when). Every context
    // starts with an empty set; a driver makes a new context, or new slots, for every render or
    // preview pass, never reusing one across passes.
    std::shared_ptr<RenderSlots> renderSlots = std::make_shared<RenderSlots>();

    IntSize scaledSize() const { return scaledImageBounds.size(); }
    void checkAbort() const {
        if (abortTester)
            abortTester->checkAbort();
    }
};

} // namespace lustrane
