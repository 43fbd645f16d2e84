#pragma once

#include "image/ProgressUpdateSink.h"
#include "image/geometry/Rect.h"

#include <vector>

namespace lustrane {

// Progress of a whole final render in thousandths, each tile weighted by its
// area. The value never decreases.
class FinalRenderingProgress : public ProgressUpdateSink {
public:
    explicit FinalRenderingProgress(const RectList& tiles);

    // x is the fraction of the current tile.
    void update(double x) override;
    // n tiles are finished.
    void setTilesDone(int n);

    int value() const { return m_value; }
    int total() const { return m_total; }
    int currentTile() const { return m_currentTile; }
    int tileCount() const { return m_tileCount; }
    const std::vector<double>& weights() const { return m_weights; }

private:
    int m_value = 0;
    int m_currentTile = 0;
    int m_tileCount = 0;
    int m_total = 1000;
    std::vector<double> m_weights;
    double m_base = 0.0;
};

} // namespace lustrane
