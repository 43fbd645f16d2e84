#pragma once

#include "filter/ParameterMap.h"
#include "image/Rect.h"
#include "image/Vector2.h"
#include "renderkit/NoiseField.h"

#include <memory>

namespace lustrane {

// Roughens the outline of a coat's discs: small-scale edge noise plus, above a
// variation of 30, broad bulges. Cell sizes are full-resolution pixels, amplitudes
// render pixels, so a preview shows the roughness of the final render.
class AnimalFurPerturber {
public:
    // scale: full-resolution pixels per render pixel; renderRect: the tile of a seamless coat.
    AnimalFurPerturber(const ParameterMap& parameters, double scale, const Rect& renderRect, double spacing,
                       double radiusRender, double radiusFull);

    double perturbationAt(IntPoint p) const {
        return m_edgeNoise->valueAtPixel(p.x, p.y) + m_broadNoise->valueAtPixel(p.x, p.y);
    }
    // A bound on |perturbationAt|, by which a mark's box grows.
    double maxPerturbation() const { return m_maxPerturbation; }

private:
    double m_maxPerturbation = 0.0;
    std::unique_ptr<NoiseField<double>> m_edgeNoise;
    std::unique_ptr<NoiseField<double>> m_broadNoise;
};

// Moves the sample points of the Giraffe patches: two displacement components read
// from one field, the second far away from the first so they are independent.
class AnimalFurGiraffePerturber {
public:
    AnimalFurGiraffePerturber(const ParameterMap& parameters, double scale, const Rect& renderRect,
                              double cellSize, double amount);

    Vector2<double> displacementAt(IntPoint p) const {
        return {m_field->valueAtPixel(p.x, p.y), m_field->valueAtPixel(p.x + 30000, p.y + 30000)};
    }
    // A bound on each displacement component.
    double maxPerturbation() const { return m_maxPerturbation; }

private:
    double m_maxPerturbation = 0.0;
    std::unique_ptr<NoiseField<double>> m_field;
};

} // namespace lustrane
