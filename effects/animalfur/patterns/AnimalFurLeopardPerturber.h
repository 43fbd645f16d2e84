#pragma once

#include "effects/animalfur/patterns/AnimalFurPatternSettings.h"
#include "image/geometry/Rect.h"
#include "renderkit/fields/NoiseField.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <cstdint>
#include <memory>

namespace lustrane {

// Roughens the Leopard's cell outlines and rosette dots with one noise field. The cell size is
// full-resolution pixels and the amplitude follows it in render pixels, so a preview shows the
// roughness of the final render scaled down.
class AnimalFurLeopardPerturber final : public LustraneRasterize::IPerturb {
public:
    // size: noise cell in full-resolution pixels; amount: amplitude as a fraction of size.
    // scale: full-resolution pixels per render pixel; renderRect: the tile of a seamless coat.
    AnimalFurLeopardPerturber(const AnimalFurPatternSettings& settings, double scale, const Rect& renderRect,
                              double size, double amount);

    // Overlapping marks ask for the same pixels again; inside rect (when it is small enough) every
    // value is worked out here, once, and then only looked up.
    void keepValuesIn(const Rect& rect);

    double perturbationAt(int x, int y) const override {
        // One unsigned compare per axis: a column left of the rectangle wraps to a huge offset.
        const std::uint64_t column = static_cast<std::uint64_t>(std::int64_t(x) - m_keptRect.left);
        const std::uint64_t row = static_cast<std::uint64_t>(std::int64_t(y) - m_keptRect.top);
        if (column < m_keptWidth && row < m_keptHeight)
            return m_kept[row * m_keptWidth + column];
        // The field is a plain NoiseField, so its own valueAtPixel needs no virtual call.
        return m_field->NoiseField<double>::valueAtPixel(x, y);
    }
    double maxPerturbation() const override { return m_maxPerturbation; }

private:
    double m_maxPerturbation = 0.0;
    std::unique_ptr<NoiseField<double>> m_field;
    Rect m_keptRect;
    std::uint64_t m_keptWidth = 0, m_keptHeight = 0; // 0 when nothing is kept
    std::unique_ptr<double[]> m_kept;
};

} // namespace lustrane
