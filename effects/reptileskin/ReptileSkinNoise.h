#pragma once

#include "effects/reptileskin/ReptileSkinLattice.h"
#include "effects/reptileskin/ReptileSkinTemplate.h"
#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "renderkit/fields/NoiseField.h"

#include <memory>

namespace lustrane {

// The noise a render's scales sample: the height added to every scale, the
// lattice's distortion and the rough bumps between Lizard scales, over the
// whole area the render samples. Read 0 outside it. Beside it, the one bump
// every scale is drawn from.
struct ReptileSkinNoise {
    std::unique_ptr<SingleChannelImage<float>> surface;
    std::unique_ptr<SingleChannelImage<float>> displacementX;
    std::unique_ptr<SingleChannelImage<float>> displacementY;
    std::unique_ptr<SingleChannelImage<float>> edgeBumps; // null where none can show
    ReptileSkinScaleTemplate scale;
};

// Fills the three images made beside it (equal bounds) and, where its bumps can show, makes and
// fills edgeBumps, on all cores; progress 0 to 1 to sink (may be null).
void fillReptileSkinNoise(ReptileSkinNoise& noise, const ReptileSkinSettings& settings, double inverseScale,
                          const ReptileSkinLattice& lattice, const TileSize& tileSize,
                          const AbortTester& abortTester, ProgressUpdateSink* sink);

// The rectangle the noise covers for a render: the selection at render scale
// with every margin a cell may sample, within the picture, grown by a pixel;
// where scales are painted part by part, only the selection grown by a pixel.
Rect reptileSkinNoiseRect(const ReptileSkinSettings& settings, const Rect& scaledMaskRect,
                          const Rect& scaledImageBounds);

} // namespace lustrane
