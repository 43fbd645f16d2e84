#pragma once

#include "effects/animalfur/patterns/AnimalFurCoatSettings.h"
#include "effects/frame/EffectParameterReader.h"
#include "effects/frame/SettingsRenderStage.h"
#include "filter/values/VTColor.h"
#include "render/RenderContext.h"
#include "renderkit/shading/LightingValue.h"

#include <cstdint>

namespace lustrane {

// What one Animal Fur render reads of its parameters, read once into the render's slots
// (renderSettings) before its first task and then shared by every stage and task. Values are taken as stored:
// the render has always accepted settings outside the panel's ranges, and its pixels must not move for them.
struct AnimalFurSettings {
    double scale = 1.0;           // full-size pixels per rendered pixel
    double hairLength = 0.0;      // rendered pixels
    double fullHairLength = 0.0;  // the same at full size, for the input a tile reads
    double strandWidth = 0.0;     // rendered pixels
    double fullStrandWidth = 0.0; // the same at full size
    double edgeSoftness = 0.0;    // rendered pixels
    double rootProbability = 0.0; // share of selected pixels that grow a strand
    AnimalFurCoatParameters coat;
    bool patterned = false; // a coat is drawn under the fur
    bool seamless = false;
    bool drawsOutside = false;
    int seed = 0;
    double speckle = 0.0;       // deviation of a root's colour jitter
    double waveSpacing = 1.0;   // full-size pixels, at least one
    double waveAmplitude = 0.0; // radians
    double rootShade = 0.0;     // 0..1
    double mainAngle = 0.0;     // radians
    double stiffness = 0.0;     // "Stiffness" / 100
    double edgeCover = 0.0;     // "Edge Cover" / 100
    LightingValue lighting;     // its highlight broadened by the light's inclination
    VTColor baseColor;

    // maskRect: the selection's rectangle at full size.
    static AnimalFurSettings read(const EffectParameterReader& reader, const Rect& maskRect);
    template <class T> static AnimalFurSettings read(const RenderContext<T>& context) {
        return read(EffectParameterReader(context), context.maskRect);
    }
};

} // namespace lustrane
