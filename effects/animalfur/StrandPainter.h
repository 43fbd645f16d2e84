#pragma once

#include "effects/animalfur/SheenLevel.h"
#include "image/Image.h"
#include "image/Pixel.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "renderkit/raster/PatternRasterizer.h"

#include <vector>

namespace lustrane {

// Grows one hair at a time on the fur layer: a polyline bending a little toward the main
// direction at every step, turned into a ribbon that is darker and fainter at the root, has
// a light-dependent sheen along its length and fades out at the tip. One per render task;
// the scratch lists are reused by every strand.
template <class T> class StrandPainter {
public:
    using Vertex = LustraneRasterize::RibbonSection<T>;

    Image<T>* target = nullptr;
    bool wrap = false; // painted pixels wrap into tileRect
    Rect tileRect;
    // With wrap, the copies of a strand that wraps (shifted by the tile's width and height) are
    // drawn only when they land on this shape (a sample above 0): on a shaped layer a copy wrapped
    // onto bare background lies far from any shape. Null: every copy is drawn.
    const SingleChannelImage<T>* wrapShape = nullptr;
    Pixel<T> lightColour;                     // samples of the target's depth, colour channels only
    Vector2<double> lightDirection{1.0, 0.0}; // unit
    double lightExponent = 1.0;
    double lightIntensity = 0.0;
    double step = 1.0;
    double width = 3.2;
    double edgeSoftness = 1.4;
    double rootFadeLength = 0.0;
    double shadeLength = 0.0;
    double rootShade = 0.0; // darkening at the root, 0..1
    double tipFadeLength = 0.0;
    double length = 0.0;
    Vector2<double> drift; // added to the direction after every step

    // One hair: colour in the target's colour model with alpha (its alpha is the strand's
    // opacity); direction: unit.
    struct Strand {
        const Pixel<T>* colour = nullptr;
        Vector2<double> root;
        Vector2<double> direction;
    };
    // The most strands traced side by side.
    static constexpr std::size_t kBatch = 8;

    // Works out what every strand of these settings shares (the ramps along a strand and the sheen's
    // table) now, so that copies of this painter start with it; painting does it when the settings
    // have changed since.
    void prepare() { prepareRamps(pointCount()); }

    void paintStrand(const Pixel<T>& colour, const Vector2<double>& root, const Vector2<double>& direction);
    // The same as one paintStrand after the other, in order. A step of a polyline waits for the
    // step before, so the polylines of up to kBatch strands are traced together.
    void paintStrands(const Strand* strands, std::size_t count);

    // The ribbon of the last strand, one vertex per point. Without wrapping, a vertex whose quads
    // both miss the target keeps the strand's plain colour: it is never drawn; a strand that
    // misses the target altogether has no vertices.
    const std::vector<Vertex>& vertices() const {
        static const std::vector<Vertex> none;
        return m_missed ? none : m_vertices;
    }
    const std::vector<Vector2<double>>& points() const { return m_points; }

private:
    // How many points a strand's polyline has.
    std::size_t pointCount() const;
    // The polylines of strands (at most kBatch) into m_traced.
    void trace(const Strand* strands, std::size_t count);
    // The ribbon of the polyline in m_points.
    void shade(const Pixel<T>& colour);
    // The colours of the vertices, C colour channels (0: as many as channels says).
    template <int C>
    void shadeVertices(const Pixel<T>& colour, bool allReach, int channels, int levelChannels);
    void draw();
    // How the copy of the last ribbon shifted by (dx, dy) lands on the tile: not at all, beside
    // wrapShape or on it.
    enum class Landing { Off, Beside, On };
    // Whether a corner of the last ribbon lies outside tileRect (or is not a number).
    bool leavesTile() const;
    Landing copyLanding(double dx, double dy) const;
    // The ribbon where it lies, then the copies that land on wrapShape, within the tile.
    void drawCopiesOnShape(double softness);
    // The ramps along a polyline of n points and the sheen's floor, the same for every strand of
    // the same settings.
    void prepareRamps(std::size_t n);
    // Whether quad k (vertices k − 1 and k, 0 < k < the vertex count) can touch a pixel of an
    // unwrapped target with these bounds.
    bool quadReachesTarget(std::size_t k, const Rect& bounds) const;

    std::vector<Vector2<double>> m_points;
    std::vector<Vertex> m_vertices; // kept at their size from strand to strand
    std::vector<Vertex> m_shifted;  // a wrapped copy of m_vertices
    bool m_missed = false;          // the last strand misses the target: nothing to draw
    std::vector<Vector2<double>> m_normals;
    std::vector<Vector2<double>> m_traced[kBatch];

    // Per point: the sheen's ramp B, the root's darkening factor and the root and tip fades.
    struct Ramp {
        double shade, factor, rootFade, tipFade;
        int level;      // factor in samples, as scaleIntensity rounds it
        int opaqueFade; // a full alpha after both fades
    };
    std::vector<Ramp> m_ramps;
    // Per point: B times the light's intensity, then zeros up to a multiple of four points, so
    // that the sheen's lanes take every point.
    std::vector<double> m_sheenStrengths;
    // Per point of the strand being shaded: |cos| of normal and light, and the sheen's level.
    std::vector<double> m_cosines;
    std::vector<int> m_sheenLevels;
    // Below this |cos| of normal and light no sheen shows.
    double m_sheenFloor = 0.0;
    SheenLevel m_sheen;
    // The settings m_ramps and m_sheenFloor were made for.
    double m_rampKey[8] = {};
};

extern template class StrandPainter<uchar>;
extern template class StrandPainter<ushort>;

} // namespace lustrane
