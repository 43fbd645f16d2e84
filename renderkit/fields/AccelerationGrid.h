#pragma once

#include "image/Image.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

#include <memory>
#include <vector>

namespace lustrane {

// A uniform grid of bins over a rectangle holding points at least a spacing apart. Answers
// "is any stored point closer than the spacing" and "which stored points lie within a radius"
// by visiting only the bins around the query. Filled once (clear, then add each point that
// passed isTooClose), then only queried; the queries share one scratch list, so a grid
// belongs to one thread.
class AccelerationGrid {
public:
    static constexpr unsigned kMaxCapacity = 8;

    struct Bin {
        int count;
        Vector2<double> points[kMaxCapacity];
    };
    using BinImage = SingleChannelImage<Bin>;

    virtual ~AccelerationGrid();
    AccelerationGrid(const AccelerationGrid&) = delete;
    AccelerationGrid& operator=(const AccelerationGrid&) = delete;

    // Squared distance of a and b (wrapped on a torus grid).
    virtual double distanceSquared(const Vector2<double>& a, const Vector2<double>& b) const = 0;
    // a - b (the shortest wrapped difference on a torus grid).
    virtual Vector2<double> offset(const Vector2<double>& a, const Vector2<double>& b) const = 0;
    // Column and row of the bin a point falls into, unwrapped (may lie outside the bins).
    virtual IntPoint binOf(const Vector2<double>& p) const = 0;
    // Appends the bins covering the box [minimum, maximum]; out is not cleared.
    virtual void binsCovering(const Vector2<double>& minimum, const Vector2<double>& maximum,
                              std::vector<Bin*>& out) = 0;

    // Bin side in spacings for a bin capacity: no more than that many points pairwise at least
    // one spacing apart fit into a bin of this side.
    static double binSideFactor(unsigned capacity);

    // Empties every bin.
    void clear();
    // The bins from binOf(a) to binOf(b), both included.
    Rect binRectFor(const Vector2<double>& a, const Vector2<double>& b) const;
    // Stores p; it must have passed isTooClose, which keeps its bin from overflowing.
    void add(const Vector2<double>& p);
    // True when a stored point lies strictly closer than the spacing.
    bool isTooClose(const Vector2<double>& p);
    // Appends the stored points strictly within radius of p, as seen from p (on a torus grid the
    // wrapped image nearest p, which may lie outside the area). skipSelf drops points equal to p.
    void pointsNear(double radius, const Vector2<double>& p, std::vector<Vector2<double>>& out,
                    bool skipSelf);
    // Appends every stored point × (1 / scale), bins row by row.
    void allPoints(std::vector<Vector2<double>>& out, double scale) const;

    const Rect& area() const { return m_area; }
    double radius() const { return m_radius; }
    unsigned capacity() const { return m_capacity; }
    const BinImage& bins() const { return *m_bins; }

protected:
    AccelerationGrid(const Rect& area, double radius, unsigned capacity);
    // Allocates the bins over binBounds (throws BadAllocation) and clears them.
    void allocateBins(const Rect& binBounds);
    // Appends the bins of r, which lies inside the bins image, row by row.
    void appendBins(const Rect& r, std::vector<Bin*>& out);

    std::unique_ptr<BinImage> m_bins;
    std::vector<Bin*> m_scratch;
    Rect m_area;
    double m_radius;
    double m_radiusSquared;
    unsigned m_capacity;
};

// The area wraps around in both directions like a torus, for seamless patterns.
class AccelerationGridTilable final : public AccelerationGrid {
public:
    // Throws BadAllocation when the bins cannot be had (or would not fit an int count).
    AccelerationGridTilable(const Rect& area, double radius, unsigned capacity);

    double distanceSquared(const Vector2<double>& a, const Vector2<double>& b) const override;
    Vector2<double> offset(const Vector2<double>& a, const Vector2<double>& b) const override;
    IntPoint binOf(const Vector2<double>& p) const override;
    void binsCovering(const Vector2<double>& minimum, const Vector2<double>& maximum,
                      std::vector<Bin*>& out) override;

    double binWidth() const { return m_binWidth; }
    double binHeight() const { return m_binHeight; }

private:
    double m_binWidth;
    double m_binHeight;
};

// A plain plane: square bins, queries clipped to the bins.
class AccelerationGridNonTilable final : public AccelerationGrid {
public:
    // Throws BadAllocation when the bins cannot be had (or would not fit an int count).
    AccelerationGridNonTilable(const Rect& area, double radius, unsigned capacity);

    double distanceSquared(const Vector2<double>& a, const Vector2<double>& b) const override;
    Vector2<double> offset(const Vector2<double>& a, const Vector2<double>& b) const override;
    IntPoint binOf(const Vector2<double>& p) const override;
    void binsCovering(const Vector2<double>& minimum, const Vector2<double>& maximum,
                      std::vector<Bin*>& out) override;

    double binSide() const { return m_binSide; }

private:
    double m_binSide;
};

} // namespace lustrane
