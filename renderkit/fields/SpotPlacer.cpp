#include "renderkit/fields/SpotPlacer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lustrane {

namespace {
// Keeps the margin of a plain placer inside the int range whatever spacing it
// is given.
constexpr double kMaxMargin = 1 << 24;
} // namespace

SpotPlacer::SpotPlacer(int seed, const Rect &rect, double spacing, bool tilable,
                       unsigned capacity)
    : m_tilable(tilable), m_rect(rect), m_placementRect(rect),
      m_spacing(spacing), m_neighbourRadius(0.0), m_random(seed) {
  if (tilable) {
    // Keeps 2.5 spacings within half the tile, so a neighbour's nearest wrapped
    // image is unique.
    m_spacing = std::min(spacing, std::min(rect.width(), rect.height()) / 5.0);
    m_neighbourRadius = 2.5 * m_spacing;
  } else {
    m_neighbourRadius = 2.5 * spacing;
    if (m_neighbourRadius > 0.0) {
      const auto margin = static_cast<std::int32_t>(
          std::ceil(std::min(m_neighbourRadius, kMaxMargin)));
      m_placementRect.inflate(margin);
    }
  }
  capacity = std::min(std::max(capacity, 1u), AccelerationGrid::kMaxCapacity);
  // A spacing that is not a positive number places nothing rather than building
  // an endless grid.
  if (!(m_spacing > 0.0) || !std::isfinite(m_spacing))
    return;
  if (tilable)
    m_grid = std::make_unique<AccelerationGridTilable>(m_placementRect,
                                                       m_spacing, capacity);
  else
    m_grid = std::make_unique<AccelerationGridNonTilable>(m_placementRect,
                                                          m_spacing, capacity);
}

int SpotPlacer::scatter(const AbortTester &abortTester,
                        ProgressUpdateSink *sink, double progressFrom,
                        double progressTo, unsigned growth, double density) {
  if (!m_grid)
    return 0;
  const double area = double(std::int64_t(m_placementRect.width()) *
                             std::int64_t(m_placementRect.height()));
  const double wanted = std::ceil(area / (m_spacing * m_spacing * density));
  // A density of 0 or less asks for no limit: the scatter then ends when the
  // rectangle is full.
  const std::int64_t target =
      wanted >= 0.0 && wanted < double(std::numeric_limits<int>::max())
          ? std::int64_t(wanted)
          : std::numeric_limits<int>::max();
  std::int64_t placed = 0;
  std::int64_t lastReported = 0;
  std::uint64_t tries = 0;
  int inside = 0;
  while (placed < target) {
    const std::int64_t allowed = std::int64_t(growth) * (placed + 1) + 20;
    bool added = false;
    for (std::int64_t attempt = 0; attempt < allowed; ++attempt) {
      ++tries;
      if (tries % 1000 == 0) {
        abortTester.checkAbort();
        if (placed != lastReported) {
          lastReported = placed;
          if (sink)
            sink->update(progressFrom + (progressTo - progressFrom) *
                                            double(placed) / double(target));
        }
      }
      const double x =
          m_random.uniformBetween(m_placementRect.left, m_placementRect.right);
      const double y =
          m_random.uniformBetween(m_placementRect.top, m_placementRect.bottom);
      const Vector2<double> p(x, y);
      if (m_grid->isTooClose(p))
        continue;
      m_grid->add(p);
      if (isInside(p))
        ++inside;
      ++placed;
      added = true;
      break;
    }
    if (!added)
      break;
  }
  return inside;
}

void SpotPlacer::allSpots(std::vector<Vector2<double>> &out,
                          double scale) const {
  out.clear();
  if (m_grid)
    m_grid->allPoints(out, scale);
}

void SpotPlacer::spotsInside(std::vector<Vector2<double>> &out,
                             double scale) const {
  out.clear();
  if (!m_grid)
    return;
  if (m_tilable) {
    m_grid->allPoints(out, scale);
    return;
  }
  // Filtered at full resolution, before the division by the scale.
  m_grid->allPoints(out, 1.0);
  const double inverse = 1.0 / scale;
  std::size_t kept = 0;
  for (const Vector2<double> &p : out)
    if (isInside(p))
      out[kept++] = Vector2<double>(p.x * inverse, p.y * inverse);
  out.resize(kept);
}

void SpotPlacer::voronoiCell(const Vector2<double> &spot, double gap,
                             CellPolygon &out, double scale) {
  out.clear();
  if (!m_grid)
    return;
  m_neighbours.clear();
  m_grid->pointsNear(m_neighbourRadius, spot, m_neighbours, true);

  const double inset = std::min(0.49 * m_spacing, gap);
  // The sides are made one at a time and clipped against the polygon built so
  // far.
  auto clip = [&out](CellEdge e) {
    if (out.empty()) {
      out.push_back(e);
      return;
    }
    auto before = out.end();
    auto after = out.end();
    for (auto f = out.begin(); f != out.end(); ++f) {
      double te = 0.0, tf = 0.0;
      if (e.line.intersectionParameters(f->line, te, tf) != 0)
        continue; // parallel: neither side bounds the other
      const double cross = f->line.direction.x * e.line.direction.y -
                           f->line.direction.y * e.line.direction.x;
      if (cross > 0.0) {
        e.tMin = std::max(e.tMin, te);
        if (tf < f->tMax) {
          f->tMax = tf;
          if (f->tMin <= f->tMax)
            before = f;
        }
      } else {
        e.tMax = std::min(e.tMax, te);
        if (tf > f->tMin) {
          f->tMin = tf;
          if (f->tMin <= f->tMax)
            after = f;
        }
      }
    }
    // Neither: e cuts nothing off, or everything (the emptied sides then reject
    // the cell).
    if (before == out.end() && after == out.end())
      return;
    for (auto f = out.begin(); f != out.end();) {
      if (f->tMax < f->tMin && f != after)
        f = out.erase(f);
      else
        ++f;
    }
    out.insert(after, e);
  };

  for (const Vector2<double> &q : m_neighbours) {
    const Line2D bisector =
        Line2D::perpendicularBisector(spot, q).offsetAlongNormal(inset);
    clip(CellEdge{bisector, -DBL_MAX, DBL_MAX});
  }
  if (!m_tilable && !isInside(spot)) {
    // Margin spots lack the neighbours that were never thrown beyond the
    // placement rectangle.
    const Rect &r = m_placementRect;
    const Point2D corners[4] = {{double(r.left), double(r.top)},
                                {double(r.right), double(r.top)},
                                {double(r.right), double(r.bottom)},
                                {double(r.left), double(r.bottom)}};
    for (int i = 0; i < 4; ++i)
      clip(CellEdge{Line2D::throughPoints(corners[i], corners[(i + 1) % 4]),
                    -DBL_MAX, DBL_MAX});
  }

  bool closed = out.size() >= 3;
  for (const CellEdge &e : out)
    closed =
        closed && e.tMin != -DBL_MAX && e.tMax != DBL_MAX && !(e.tMin > e.tMax);
  if (!closed) {
    out.clear();
    return;
  }
  for (CellEdge &e : out) {
    e.line.origin.x /= scale;
    e.line.origin.y /= scale;
    e.tMin /= scale;
    e.tMax /= scale;
  }
}

} // namespace lustrane
