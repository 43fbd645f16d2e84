#pragma once

#include "effects/frame/OptionalNoise.h"
#include "effects/icicles/IciclesSettings.h"
#include "image/ProgressUpdateSink.h"
#include "image/SpareImage.h"
#include "image/edges/EdgeProfiles.h"
#include "render/RenderContext.h"
#include "renderkit/fields/NoiseField.h"

#include <memory>
#include <mutex>
#include <vector>

namespace lustrane {

// One icicle as placed on its run, before any strip clips it.
struct IcicleShape {
    std::size_t run = 0;
    Rect rect;
    double lengthCap = 0.0; // Lc
    double tipShare = 0.0;  // t
    double taper = 1.0;     // T
    double rootHeight = 0.0;
};

// Everything of an Icicles render that does not depend on the strip: the
// settings, the whole shape's lower edge runs, the icicles with all their
// random draws and the five noise fields. Built once per render by the set-up
// stage; the strips only read it.
struct IciclesPreparation {
    bool ready = false;
    IciclesSettings settings;
    EdgeProfiles edges;
    // The largest run width (0 without runs).
    std::int32_t widest = 0;
    std::vector<IcicleShape> icicles;
    // Each reads 0 when not made (a Width under a pixel).
    OptionalNoise wobbleA, wobbleB, texture, border, coat; // N1 .. N5
    // The refraction's blurred copy of the whole picture (an Image<uchar> or Image<ushort>), made by the
    // set-up (or the first strip that shades) and read by every strip.
    mutable std::mutex refractionMutex;
    mutable std::shared_ptr<const void> refraction;
};

// The refraction copy a finished render leaves for the next.
template <class T> using IciclesRefractionSpare = SpareImage<T, Image<T>>;

// Sorts the runs by bottom (lowest first), then left, then top, then right,
// so that equal bottoms take the same turn on every build.
void sortIcicleRuns(std::vector<EdgeRun>& runs);

// Places the icicles of p.edges into p.icicles, drawing from the seed.
void placeIcicles(IciclesPreparation& p, const AbortTester& abort);

// Fills p from the context: settings, runs, icicles and noise.
template <class T>
void prepareIcicles(IciclesPreparation& p, const RenderContext<T>& context, ProgressUpdateSink* sink);

} // namespace lustrane
