#include "effects/animalfur/patterns/AnimalFurLeopardPerturber.h"

#include "renderkit/fields/NoiseRowAccumulator.h"

#include <algorithm>

namespace lustrane {

AnimalFurLeopardPerturber::AnimalFurLeopardPerturber(const AnimalFurPatternSettings& settings, double scale,
                                                     const Rect& renderRect, double size, double amount)
    : m_maxPerturbation(amount * size / scale) {
    m_field = std::make_unique<NoiseField<double>>(CellSize{size, size}, m_maxPerturbation, settings.seed,
                                                   scale, settings.tile,
                                                   TileSize{renderRect.width(), renderRect.height()}, true);
}

void AnimalFurLeopardPerturber::keepValuesIn(const Rect& rect) {
    // A band of a tile's coat, not a whole coat: its values fit in a few megabytes.
    constexpr std::int64_t kMostValues = std::int64_t(1) << 19;
    m_kept.reset();
    m_keptRect = Rect();
    m_keptWidth = m_keptHeight = 0;
    if (rect.isEmpty() || std::int64_t(rect.width()) * rect.height() > kMostValues)
        return;
    m_keptRect = rect;
    m_keptWidth = static_cast<std::uint64_t>(rect.width());
    m_keptHeight = static_cast<std::uint64_t>(rect.height());
    const std::size_t width = static_cast<std::size_t>(rect.width());
    // Marks ask for most of a band's values, so all are worked out at once, a row at a time: the
    // row walk forms each noise value with the same operations as valueAtPixel. It adds them to
    // -0, which leaves every double as it is (0 would turn a -0 into +0); each row is cleared
    // just before, while it is in the cache.
    m_kept.reset(new double[width * static_cast<std::size_t>(rect.height())]);
    const NoiseField<double>& f = *m_field;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        double* row = m_kept.get() + static_cast<std::size_t>(y - rect.top) * width;
        std::fill(row, row + width, -0.0);
        NoiseRowAccumulator::row(f, false, rect.left, rect.width(), f.inverseCellWidth, -0.0,
                                 double(y) * f.inverseCellHeight, f.periodX, f.periodY, 1.0, row);
        // clampValue, written so that the loop vectorises: NaN still gives the amplitude.
        const double high = f.amplitude, low = -f.amplitude;
        for (std::size_t i = 0; i < width; ++i) {
            const double v = row[i];
            const double belowHigh = v < high ? v : high;
            row[i] = v < low ? low : belowHigh;
        }
    }
}

} // namespace lustrane
