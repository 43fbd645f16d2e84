#pragma once

#include "effects/frame/BiasCurve.h"
#include "effects/frame/RotationTransform.h"
#include "effects/smoke/SmokeSettings.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/edges/EdgeProfiles.h"
#include "render/RenderContext.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/TurbulenceField.h"

#include <memory>
#include <vector>

namespace lustrane {

// The smoke column of one edge run, in the smoke frame (where smoke rises towards smaller y).
struct SmokeRun {
    bool drawn = false;
    Rect reach;          // the run's bounds grown by the column
    Rect area;           // reach carried back into the image
    double width = 0.0;  // the run's width
    double weight = 0.0; // wispy: the small-run weight; billowing: width ÷ widest
    double core = 0.0;   // wispy: the core's half width across the run
    double waver = 0.0;  // sideways drift at the column's end
};

// Everything a Smoke render draws with, built once per render from the whole
// shape before any tile is drawn; tiles and tasks only read it. Every random
// draw is made here, in one fixed order.
template <class T> struct SmokePlumes {
    bool ready = false;
    RotationTransform rotation;
    EdgeProfiles edges;
    std::vector<SmokeRun> runs;
    // Of each drawn run's depth profile, to pass over pixels no layer reaches; none passes none over.
    std::vector<ProfileExtremes> depths;
    std::vector<std::unique_ptr<FBMField<double>>> fractal;
    std::vector<std::unique_ptr<NoiseField<double>>> noise;
    std::vector<std::unique_ptr<TurbulenceField<double>>> turbulence; // billowing only
    BiasCurve<double> density;
    BiasCurve<double> height[2];       // by layer; billowing uses the first
    BiasCurve<double> waverCurve;      // billowing
    BiasCurve<double> turbulenceCurve; // billowing
    double tip = 0.0;                  // depth of the fade around the source edge
    double core = 0.0;                 // billowing: the core's half width across every run
    bool clearAboveColumns = false;    // every layer's height curve gives 0 above the column's end
};

// Builds the render's smoke for settings from the context's full-size shape. Throws on abort and failure.
template <class T>
void buildSmokePlumes(SmokePlumes<T>& plumes, const RenderContext<T>& context, const SmokeSettings& settings,
                      ProgressUpdateSink* sink);

// The density and light of the smoke over the part that density covers.
template <class T>
void accumulateSmoke(const SmokePlumes<T>& plumes, const SmokeSettings& settings,
                     const RenderContext<T>& context, SingleChannelImage<float>& density,
                     SingleChannelImage<float>& light, ProgressUpdateSink* sink);

// out = its copy of the input with the smoke of density and light laid over (or behind) it.
template <class T>
void compositeSmoke(const SmokeSettings& settings, const RenderContext<T>& context,
                    const SingleChannelImage<float>& density, const SingleChannelImage<float>& light,
                    Image<T>& out, ProgressUpdateSink* sink);

} // namespace lustrane
