#pragma once

#include "image/AbortTester.h"
#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/ProgressUpdateSink.h"
#include "renderkit/reflection/ReflectionMapValue.h"

#include <QString>

#include <memory>
#include <vector>

namespace lustrane {

// The prepared reflection map a Chrome, Diamond Plate, Glass or Ripples pipeline keeps
// between renders: the map wrapped onto a half-sphere and blurred (level 0) and its
// halvings. Rebuilt only when the value, the pixel format or the extension flag change.
// Written by the set-up task of a render, then only read by the shading tasks.
struct ReflectionMapCache {
    std::vector<std::shared_ptr<Image<uchar>>> levels;
    // Valid levels; 0 while nothing is prepared (also after a rebuild that failed).
    int levelCount = 0;
    ReflectionMapValue value;
    PixelFormat format;
    bool extended = false;
    // Why the last rebuild used an all-zero map instead of the named file; empty when it did not.
    QString loadError;
};

// Brings cache up to date for value and the pixel format of target. Progress: 0 .. 0.1
// load, 0.1 .. 0.6 wrap, 0.6 .. 0.8 blur, 0.8 .. 1 pyramid. Throws RenderAbortException
// on abort, std::bad_alloc or RenderException when a step fails; the cache is then empty.
void setupReflectionMap(ReflectionMapCache& cache, const ReflectionMapValue& value, const PixelFormat& target,
                        bool extend, const AbortTester& abortTester, ProgressUpdateSink* sink);

// The map as seen on a half-sphere from above: a point at distance d <= r from the centre
// shows the map at distance r × (1 - elevation ÷ (π/2)) in the same direction; outside the
// circle the map's edge circle. Same format and bounds as map. Rows poll abortTester.
std::shared_ptr<Image<uchar>> wrapMapOntoSphere(const Image<uchar>& map, ProgressUpdateSink* sink,
                                                const AbortTester& abortTester);

// The blur percentage a map's blur value stands for: 0 .. 100 on a rising curve.
float reflectionBlurPercent(double blur);

// Pyramid depth for a level 0 whose shorter side is minSide: floor(log2(minSide)) - 1, at least 1.
int reflectionLevelCount(std::int32_t minSide);

// Level k + 1 from level k: bounds halved inward (an odd width or height loses its last
// column or row), each pixel the mean (sum >> 2) of its 2 × 2 block.
std::shared_ptr<Image<uchar>> halveReflectionLevel(const Image<uchar>& level);

} // namespace lustrane
