#pragma once

#include "effects/corona/CoronaSettings.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/fields/TurbulenceField.h"

#include <memory>
#include <mutex>
#include <vector>

namespace lustrane {

// The corona's colours by intensity: entry k holds the gradient at 1 − k / (n − 1),
// in the output's layout with alpha, its opacity scaled by the overall opacity.
template <class T> struct CoronaColorTable {
    PixelFormat format;
    std::vector<T> samples;
    int entries = 0;

    void build(const CoronaSettings& settings, const PixelFormat& outputFormat);
    const T* entry(float intensity) const;
};

// The noise the flares are cut from.
struct CoronaNoise {
    std::unique_ptr<FBMField<double>> fractal;
    std::unique_ptr<TurbulenceField<double>> turbulence;
    std::unique_ptr<NoiseField<double>> waver;

    CoronaNoise(const CoronaSettings& settings, double inverseScale);
};

// One part of the selection with its intensity field, over its working rectangle.
struct CoronaComponentField {
    std::shared_ptr<SingleChannelImage<float>> intensity;
};

// What every task of a render shares, built once per render by the set-up stage
// (SharedDataSetupStage), with the pool to itself.
template <class T> struct CoronaShared {
    using Settings = CoronaSettings;
    // The build reads the selection only, never the picture.
    static Rect inputRect(const RenderContext<T>&, const CoronaSettings&) { return Rect(); }
    // Builds it at the first call of the render; later calls return at once.
    void build(const RenderContext<T>& context, const CoronaSettings& settings, ProgressUpdateSink* sink);
    bool isReady() const {
        std::lock_guard<std::mutex> guard(mutex);
        return ready;
    }

    mutable std::mutex mutex;
    bool ready = false;
    CoronaColorTable<T> table;
    std::unique_ptr<CoronaNoise> noise;
    // Radiating from the selection: the parts' fields in compositing order.
    std::vector<CoronaComponentField> components;
    bool behind = false;
    // The selection at render scale (all selected without one), over the picture.
    std::shared_ptr<SingleChannelImage<T>> selection;
};

// What the render shares; built here only when no set-up stage ran (a task a test builds by hand).
template <class T>
CoronaShared<T>& coronaShared(const RenderContext<T>& context, const CoronaSettings& settings,
                              ProgressUpdateSink* sink);

// Radiating from the centre: the field under a whole tile, made once for all its parts. Radiating
// from the selection, the parts' fields cover the picture and this one stays empty.
struct CoronaCentreField {
    using Field = CoronaCentreField;
    std::shared_ptr<const SingleChannelImage<float>> intensity;

    template <class T>
    static void make(const RenderContext<T>& context, const Rect& tile, CoronaCentreField& made,
                     ProgressUpdateSink* sink);
};

// Builds the fields of every part of the selection (radiating from it).
template <class T>
void buildSelectionFields(CoronaShared<T>& shared, const RenderContext<T>& context,
                          const CoronaSettings& settings, ProgressUpdateSink* sink);

// The field over rect (grown by the blur's reach) radiating from the selection's centre.
template <class T>
std::shared_ptr<SingleChannelImage<float>>
buildCenterField(const CoronaShared<T>& shared, const RenderContext<T>& context,
                 const CoronaSettings& settings, const Rect& rect, ProgressUpdateSink* sink);

// Lays the corona of field over out within rect (intensity 0 outside the field).
template <class T>
void compositeCorona(const CoronaShared<T>& shared, const RenderContext<T>& context,
                     const CoronaSettings& settings, const SingleChannelImage<float>& field, bool behind,
                     Image<T>& out, const Rect& rect, ProgressUpdateSink* sink, double from, double to);

} // namespace lustrane
