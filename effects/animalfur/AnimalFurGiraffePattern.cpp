/*
 * Fills the pattern image with a single pixel, the base colour expressed in the input's pixel
 * format.
 */
#include "effects/animalfur/AnimalFurPattern.h"

#include "effects/animalfur/AnimalFurParameterKeys.h"
#include "effects/animalfur/AnimalFurPatternSettings.h"

namespace lustrane {

// Not drawn yet: the coat's base colour only.
template <class T> void drawGiraffePattern(const AnimalFurPatternCall<T>& call) {
    call.pattern.fillWithPixel(
        animalFurPatternColor<T>(*call.context.parameters, animalfur::BaseColor, call.input.format));
}

// The template's body is visible only here, so both sample types are instantiated for callers
// elsewhere.
template void drawGiraffePattern<uchar>(const AnimalFurPatternCall<uchar>&);
template void drawGiraffePattern<ushort>(const AnimalFurPatternCall<ushort>&);

} // namespace lustrane
