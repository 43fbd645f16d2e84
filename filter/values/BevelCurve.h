#pragma once

#include "filter/values/FourCC.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace lustrane {

class BevelCurveRecord;

namespace bevel {
constexpr std::int32_t BuiltIn = fourCC("bcT0");
constexpr std::int32_t Custom = fourCC("bcT1");
constexpr std::int32_t Button = fourCC("bbU0");
constexpr std::int32_t Flat = fourCC("bbU1");
constexpr std::int32_t Concave = fourCC("bbU2");
constexpr std::int32_t FlatCarve = fourCC("bbU3");
constexpr std::int32_t RoundedCarve = fourCC("bbU4");
constexpr std::int32_t RoundedPeak = fourCC("bbU5");
constexpr std::int32_t RoundedGroove = fourCC("bbU6");
constexpr std::int32_t SharpPeak = fourCC("bbU7");
constexpr std::int32_t SharpGroove = fourCC("bbU8");
constexpr std::int32_t DoubleRounded = fourCC("bbU9");
constexpr std::int32_t RollingSlope = fourCC("bbUA");
} // namespace bevel

struct BevelPointValue {
    float y = 0.0f;
    bool sharp = false;
};

// c0 + c1 x + c2 x^2 + c3 x^3 in the absolute position x.
struct BevelCurveSegment {
    float xStart = 0.0f;
    float xEnd = 0.0f;
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f;
};

// A smooth run of segments between two sharp points (or the ends).
struct BevelCurvePiece {
    float xStart = 0.0f;
    float xEnd = 0.0f;
    std::vector<BevelCurveSegment> segments;
};

// The profile of a bevel: height 0..1 over position 0..1, either a built-in
// profile or a cubic spline through control points.
class BevelCurve {
public:
    using PointMap = std::map<float, BevelPointValue>;
    using Point = PointMap::iterator;

    BevelCurve();

    // Moves a point within 0.01 of x to the new value (keeping its x), else adds one.
    Point setPoint(float x, const BevelPointValue& value);
    BevelPointValue removePoint(Point point);
    Point pointNear(float x);
    Point otherPointNear(float x, Point point);
    Point pointBefore(Point point);
    Point noPoint() { return m_points.end(); }

    const PointMap& points() const { return m_points; }

    void toRecord(BevelCurveRecord& record) const;
    void fromRecord(const BevelCurveRecord& record);

    // Fits the pieces first when the points changed, so not thread-safe then.
    float valueAt(float position);
    void fitPieces();

    const std::vector<BevelCurvePiece>& pieces() const { return m_pieces; }
    bool piecesValid() const { return m_piecesValid; }

    static float builtInHeight(std::int32_t profile, float r);

    std::int32_t curveKind;
    std::int32_t builtInProfile;

private:
    PointMap m_points;
    std::vector<BevelCurvePiece> m_pieces;
    bool m_piecesValid = false;
};

// Fixed-capacity form of a bevel curve with its "CustomCurve:" text.
class BevelCurveRecord {
public:
    static constexpr int kCapacity = 25;

    struct PointEntry {
        float x = 0.0f;
        float y = 0.0f;
        bool sharp = false;
    };

    BevelCurveRecord();
    void reset();

    QString toString() const;
    // Never fails: a wrong prefix leaves the reset record; at most 25 points are read.
    void fromString(const QString& text);

    PointEntry points[kCapacity];
    std::int32_t count = 0;
    std::int32_t curveKind;
    std::int32_t builtInProfile;
};

// The text of the default curve's record: a bevelled effect's default profile.
QString defaultBevelCurveText();

} // namespace lustrane
