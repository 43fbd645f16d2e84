#pragma once

#include "effects/frame/OptionalNoise.h"
#include "effects/snowdrift/SnowDriftSettings.h"
#include "image/ProgressUpdateSink.h"
#include "image/edges/EdgeProfiles.h"
#include "render/RenderContext.h"
#include "renderkit/fields/NoiseField.h"

#include <memory>
#include <vector>

namespace lustrane {

// One clump of snow on its run, as drawn before any part clips it.
struct SnowClump {
    std::size_t run = 0;
    Rect rect;
    double centre = 0.0; // cx
    double width = 0.0;  // cW
    double height = 0.0; // ch
    double droop = 0.0;  // dr
    bool single = false; // the run's only clump
};

// Everything of a Snow Drift render that no part changes: settings, the whole
// shape's edge runs, the heights, every clump with its random draws and the
// noise fields. Built once per render by the set-up stage; parts only read it.
struct SnowDriftPreparation {
    bool ready = false;
    SnowDriftSettings settings;
    EdgeProfiles edges;
    // W, the widest run; Hp and Hf, the drift height in render and full-size pixels; o, the opacity height.
    std::int32_t widest = 0;
    double heightPixels = 1.0;
    double heightFull = 1.0;
    double opacityHeight = 0.0;
    std::vector<SnowClump> clumps;
    OptionalNoise driftShape, lump, roughness, speckleMask, speckleValue;
    OptionalNoise grain, patch;
    // The blurred surface speckles over every pixel that snow can reach. They
    // read no input, so the render makes them once: a recursive blur per part
    // would differ in its last bits from part to part.
    std::shared_ptr<SingleChannelImage<float>> speckles;
};

// The speckle blur's σ for a roughness and a drift height in render pixels.
double snowSpeckleSigma(int roughness, double heightPixels);

// Fills clumps from edges, widest and the heights, drawing from the seed.
void placeSnowClumps(SnowDriftPreparation& p, const AbortTester& abort);

template <class T>
void prepareSnowDrift(SnowDriftPreparation& p, const RenderContext<T>& context, ProgressUpdateSink* sink);

} // namespace lustrane
