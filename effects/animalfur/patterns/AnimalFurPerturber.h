#pragma once

#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <memory>

namespace lustrane {

// Roughens the outline of a coat's discs: small-scale edge noise plus, above a
// variation of 30, broad bulges. Cell sizes are full-resolution pixels, amplitudes
// render pixels, so a preview shows the roughness of the final render.
class AnimalFurPerturber final : public LustraneRasterize::IPerturb {
public:
    // scale: full-resolution pixels per render pixel; renderRect: the tile of a seamless coat.
    AnimalFurPerturber(const AnimalFurPatternSettings& settings, double scale, const Rect& renderRect,
                       double spacing, double radiusRender, double radiusFull);

    double perturbationAt(int x, int y) const override {
        return m_edgeNoise->valueAtPixel(x, y) + m_broadNoise->valueAtPixel(x, y);
    }
    // A bound on |perturbationAt|, by which a mark's box grows.
    double maxPerturbation() const override { return m_maxPerturbation; }

private:
    double m_maxPerturbation = 0.0;
    std::unique_ptr<NoiseField<double>> m_edgeNoise;
    std::unique_ptr<NoiseField<double>> m_broadNoise;
};

// Moves the sample points of the Giraffe patches: two displacement components read
// from one field, the second far away from the first so they are independent.
class AnimalFurGiraffePerturber final : public LustraneRasterize::IPerturb2D {
public:
    AnimalFurGiraffePerturber(const AnimalFurPatternSettings& settings, double scale, const Rect& renderRect,
                              double cellSize, double amount);

    LustraneRasterize::Point displacementAt(int x, int y) const override {
        return {m_field->valueAtPixel(x, y), m_field->valueAtPixel(x + m_secondOffset, y + m_secondOffset)};
    }
    // A bound on each displacement component.
    double maxDisplacement() const override { return m_maxPerturbation; }

private:
    // Full-resolution pixels between the two components, so a preview wobbles as the final render.
    static constexpr double kSecondComponentOffset = 30000.0;
    double m_maxPerturbation = 0.0;
    int m_secondOffset = 30000;
    std::unique_ptr<NoiseField<double>> m_field;
};

} // namespace lustrane
