#pragma once

#include "effects/wood/WoodSettings.h"
#include "image/RandomGenerator.h"
#include "image/geometry/Rect.h"
#include "renderkit/fields/BrickField.h"
#include "renderkit/fields/FBMField.h"
#include "renderkit/fields/NoiseField.h"

#include <array>
#include <memory>
#include <vector>

namespace lustrane {

struct WoodVector3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// (x cos φ + y sin φ, −x sin φ + y cos φ, z).
WoodVector3 rotateAboutZ(const WoodVector3& v, double phi);

// The trunk whose growth rings the picture plane cuts, in render pixels.
struct TrunkAxis {
    WoodVector3 origin;
    WoodVector3 direction{1.0, 0.0, 0.0};
    double ringUnit = 1.0; // R

    void set(const WoodVector3& origin, const WoodVector3& direction, double ringThickness, double scale);
    // Distance of the picture point (x, y) from the axis.
    double distance(double x, double y) const;
};

// A branch's knot: its own small axis, which swells the rings around it.
struct WoodKnot {
    WoodVector3 centre;
    WoodVector3 direction{1.0, 0.0, 0.0};
    double radius = 1.0;   // r
    double strength = 0.0; // k

    struct Influence {
        double value = 0.0;
        double coreWeight = 0.0;
        double smoothingWeight = 0.0;
    };

    void set(const WoodVector3& centre, const WoodVector3& direction, double radius, double strength,
             double scale);
    Influence influence(double x, double y) const;
};

// How the rings lie across a seamless selection: the angle and ring thickness.
struct WoodFit {
    double theta = 0.0;
    double ringThickness = 1.0;
    bool swapAxes = false;
};
// Sw, Sh: the selection's size at full size.
WoodFit fitWood(const WoodSettings& s, double selectionWidth, double selectionHeight);

// Everything a Wood render derives from its settings before the first pixel: the axis, the fields,
// the knots and each board's draws. Read-only afterwards, for any number of tasks.
class WoodPattern {
public:
    // selection: at full size; area: the output area at render scale; scale: full-size pixels per
    // render pixel.
    WoodPattern(const WoodSettings& settings, const Rect& selection, const Rect& area, double scale);

    // Ring and height values of the pixels [left, right) of row y.
    void ringRow(std::int32_t y, std::int32_t left, std::int32_t right, float* ring, float* height) const;

    // The seams' darkening weight at pixel (x, y), 0 without panels.
    double seamWeight(std::int32_t x, std::int32_t y) const;

    const WoodSettings& settings() const { return m_settings; }
    const WoodFit& fit() const { return m_fit; }
    const TrunkAxis& axis() const { return m_axis; }
    const std::vector<WoodKnot>& knots() const { return m_knots; }
    double boardAcross() const { return m_boardAcross; }
    double boardAlong() const { return m_boardAlong; }

private:
    struct Board {
        double shade = 0.0;
        double shiftX = 0.0;
        double shiftY = 0.0;
    };
    void makeKnots(const Rect& selection, double scale);
    void makeBoards(const Rect& area);
    double ringValue(double x, double y, double& height) const;

    WoodSettings m_settings;
    WoodFit m_fit;
    double m_cos = 1.0, m_sin = 0.0;
    double m_centreX = 0.0, m_centreY = 0.0; // of the output area
    double m_threshold = 1.7;
    double m_grainOpacity = 0.0;
    double m_boardAcross = 1.0, m_boardAlong = 1.0;
    TrunkAxis m_axis;
    std::vector<WoodKnot> m_knots;
    std::unique_ptr<FBMField<double>> m_variation;
    std::unique_ptr<NoiseField<double>> m_grain;
    std::unique_ptr<BrickField> m_boards;
    // A board's draws depend on its id alone: made once for every id.
    std::array<Board, 256> m_boardDraws{};
};

} // namespace lustrane
