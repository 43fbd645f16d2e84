#pragma once

#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "image/Image.h"
#include "image/ProgressUpdateSink.h"
#include "render/RenderContext.h"

namespace lustrane {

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

} // namespace lustrane
