#pragma once

#include "filter/ParameterMap.h"
#include "image/Rect.h"
#include "renderkit/NoiseField.h"
#include "renderkit/PatternRasterizer.h"

#include <memory>
#include <vector>

namespace lustrane {

// Roughens the Leopard's cell outlines and rosette dots with one noise field. The cell size is
// full-resolution pixels and the amplitude follows it in render pixels, so a preview shows the
// roughness of the final render scaled down.
class AnimalFurLeopardPerturber final : public LustraneRasterize::IPerturb {
public:
    // size: noise cell in full-resolution pixels; amount: amplitude as a fraction of size.
    // scale: full-resolution pixels per render pixel; renderRect: the tile of a seamless coat.
    AnimalFurLeopardPerturber(const ParameterMap& parameters, double scale, const Rect& renderRect,
                              double size, double amount);

    // Overlapping marks ask for the same pixels again; inside rect (when it is small enough) every
    // value is worked out here, once, and then only looked up.
    void keepValuesIn(const Rect& rect);

    double perturbationAt(int x, int y) const override {
        if (m_keptRect.contains(IntPoint{x, y}))
            return m_kept[static_cast<std::size_t>(y - m_keptRect.top) *
                              static_cast<std::size_t>(m_keptRect.width()) +
                          static_cast<std::size_t>(x - m_keptRect.left)];
        return m_field->valueAtPixel(x, y);
    }
    double maxPerturbation() const override { return m_maxPerturbation; }

private:
    double m_maxPerturbation = 0.0;
    std::unique_ptr<NoiseField<double>> m_field;
    Rect m_keptRect;
    std::vector<double> m_kept;
};

} // namespace lustrane
