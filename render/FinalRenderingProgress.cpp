/*
 * Turns the current tile's fraction into overall progress by adding its weighted share to the
 * weights of the finished tiles.
 */
#include "render/FinalRenderingProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lustrane {

FinalRenderingProgress::FinalRenderingProgress(const RectList& tiles)
    : m_tileCount(static_cast<int>(tiles.size())) {
    double sum = 0.0;
    m_weights.reserve(tiles.size());
    for (const Rect& tile : tiles) {
        const double w = static_cast<double>(static_cast<std::int64_t>(tile.width()) * tile.height());
        m_weights.push_back(w);
        sum += w;
    }
    // Tiles of zero area would make every weight NaN; they then share nothing.
    if (sum > 0.0)
        for (double& w : m_weights)
            w /= sum;
}

void FinalRenderingProgress::update(double x) {
    if (m_currentTile < 0 || m_currentTile >= m_tileCount)
        return;
    // With weights 0.25 and 0.75, one tile done and x = 0.5, this gives 1000 * (0.375 + 0.25), so
    // 625.
    const double v = std::floor(m_total * (x * m_weights[m_currentTile] + m_base) + 0.5);
    if (v > m_value)
        m_value = static_cast<int>(std::min<double>(v, m_total));
}

void FinalRenderingProgress::setTilesDone(int n) {
    // Leaves m_value as it is until the next update; once n reaches the tile count, update ignores
    // further calls.
    m_currentTile = n;
    m_base = 0.0;
    for (int i = 0; i < n && i < m_tileCount; ++i)
        m_base += m_weights[i];
}

} // namespace lustrane
