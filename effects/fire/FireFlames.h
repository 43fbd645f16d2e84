#pragma once

#include "effects/fire/FireSettings.h"
#include "effects/frame/BiasCurve.h"
#include "effects/frame/RotationTransform.h"
#include "image/Image.h"
#include "image/PixelFormat.h"
#include "image/edges/EdgeProfiles.h"
#include "render/RenderContext.h"
#include "renderkit/fields/NoiseField.h"

#include <memory>
#include <vector>

namespace lustrane {

// The flames of one edge run, in flame space (where they rise towards smaller y).
struct FireRun {
    bool drawn = false;
    Rect reach;             // the run's bounds grown by the flames
    Rect area;              // reach carried back into the image
    double height = 0.0;    // flame height, halved for narrow runs
    double base = 0.0;      // height of the base band
    double grow = 0.0;      // how far the base reaches below the edge
    double soft = 0.0;      // the core's half width, across the run
    double waver = 0.0;     // sideways drift at the flame's top
    double side = 0.0;      // how far the flames widen on each side, drift included
    double intensity = 0.0; // strength, weakened for narrow runs
};

// The flames of a run with bounds, widest being the widest run's width and
// waverAmplitude the drift already limited by it. Not drawn when empty.
FireRun fireRun(const Rect& bounds, double widest, double waverAmplitude, const FireSettings& settings);

// How strong a flame is at the height dy above its run's edge: a soft band
// around the base, then falling off to the top along curve; always in 0 … 1.
double fireVerticalFalloff(double dy, const FireRun& run, const BiasCurve<double>& curve);

// Everything a Fire render draws with, built once per render from the whole
// shape before any tile is drawn; tiles and tasks only read it.
template <class T> struct FireFlames {
    bool ready = false;
    RotationTransform rotation;
    EdgeProfiles edges;
    std::vector<FireRun> runs;
    std::vector<std::unique_ptr<NoiseField<double>>> waver;
    std::vector<std::unique_ptr<NoiseField<double>>> brightness;
    BiasCurve<double> brightnessCurve[2];
    BiasCurve<double> heightCurve[2];
    // Colour table: entry i holds the flame colour for values near i ÷ (entries − 1).
    PixelFormat tableFormat;
    int tableEntries = 0;
    std::vector<T> table;

    const T* entry(int i) const {
        return table.data() + static_cast<std::size_t>(i) * tableFormat.totalChannels;
    }
};

// The shape the flames rise from: the render's mask, or without one the whole image fully selected.
template <class T> std::shared_ptr<SingleChannelImage<T>> fireShape(const RenderContext<T>& context);

// Builds flames for the render of settings over the context's shape. Throws on abort and failure.
template <class T>
void buildFireFlames(FireFlames<T>& flames, const RenderContext<T>& context, const FireSettings& settings,
                     ProgressUpdateSink* sink);

// The flame value image of out's part: every run's flames screened together, each value in 0 … 1.
template <class T>
void accumulateFlames(const FireFlames<T>& flames, const FireSettings& settings,
                      const RenderContext<T>& context, SingleChannelImage<float>& values,
                      ProgressUpdateSink* sink);

// out = its copy of the input with the flames of values laid over (or behind) it.
template <class T>
void compositeFlames(const FireFlames<T>& flames, const FireSettings& settings,
                     const RenderContext<T>& context, const SingleChannelImage<float>& values, Image<T>& out,
                     ProgressUpdateSink* sink);

} // namespace lustrane
