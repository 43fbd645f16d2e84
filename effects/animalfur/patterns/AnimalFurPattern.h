#pragma once

#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <optional>
#include <vector>

namespace lustrane {

// The marks of a Leopard coat in drawing order: each cell's outline (empty for an open cell), then
// the dots that ring it. In full-resolution layout, divided by the render's scale.
struct AnimalFurLeopardMarks {
    struct Cell {
        LustraneRasterize::Polygon outline;
        std::vector<LustraneRasterize::Point> dots;
    };
    double spacing = 0.0; // the placer's, capped when tilable
    std::vector<Cell> cells;
};

// The patches of a Giraffe coat in drawing order (an open cell's outline is empty).
struct AnimalFurGiraffePatches {
    double spacing = 0.0; // the placer's, capped when tilable
    std::vector<LustraneRasterize::Polygon> outlines;
};

// The layout of a coat worked out once for all the bands of a coat drawn in parts: where the marks
// lie depends on the render alone, not on the band, so no band works it out again. A pattern with
// nothing here lays out its marks in every band.
struct AnimalFurCoatLayout {
    std::optional<AnimalFurLeopardMarks> leopard;
    std::optional<AnimalFurGiraffePatches> giraffe;
};

// What the dispatcher hands every coat pattern: the render context and coat settings, the task's
// progress sink, the input (only its colour model and channel layout count), and
// the pattern image, whose colour channels the pattern paints and whose alpha
// (the effect's shape) it leaves alone.
template <class T> struct AnimalFurPatternCall {
    const RenderContext<T>& context;
    // The render's, read once. Patterns copy what their loops read: a write through a sample
    // pointer could otherwise be taken to change it.
    const AnimalFurCoatParameters& coat;
    ProgressUpdateSink* sink; // may be null
    const Image<T>& input;
    Image<T>& pattern;
    double progressFrom = 0.0;
    double progressTo = 1.0;
    const AnimalFurCoatLayout* layout = nullptr; // null: the pattern lays out its own marks

    // Reports progressFrom + (progressTo - progressFrom) * fraction.
    void report(double fraction) const {
        if (sink)
            sink->update(progressFrom + (progressTo - progressFrom) * fraction);
    }
    void checkAbort() const { context.checkAbort(); }
};

// The six coats, each in a file of its own; instantiated for uchar and ushort.
template <class T> void drawZebraPattern(const AnimalFurPatternCall<T>& call);
template <class T> void drawTigerPattern(const AnimalFurPatternCall<T>& call);
template <class T> void drawLeopardPattern(const AnimalFurPatternCall<T>& call);
template <class T> void drawGiraffePattern(const AnimalFurPatternCall<T>& call);
template <class T> void drawDalmatianPattern(const AnimalFurPatternCall<T>& call);
template <class T> void drawCheetahPattern(const AnimalFurPatternCall<T>& call);

// The Giraffe's patches for the coat of context's render; the scatter's progress runs from to to.
template <class T>
AnimalFurGiraffePatches layOutGiraffePatches(const RenderContext<T>& context,
                                             const AnimalFurCoatParameters& coat, ProgressUpdateSink* sink,
                                             double from, double to);
// The Leopard's marks for the coat of context's render; the scatter's progress runs from to to.
template <class T>
AnimalFurLeopardMarks layOutLeopardMarks(const RenderContext<T>& context, const AnimalFurCoatParameters& coat,
                                         ProgressUpdateSink* sink, double from, double to);

} // namespace lustrane
