#pragma once

#include "effects/frame/BiasCurve.h"
#include "filter/ParameterMap.h"
#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"
#include "renderkit/values/DistanceDirectionValue.h"

#include <cstdint>
#include <vector>

namespace lustrane {

// The places and sizes at which a shape's copies are drawn along its trail: a
// parabola P(t) = S + U·t + V·t² through the shape's centre S (t = 0), the bend M
// (t = ½) and the end E (t = 1), sampled so that neighbouring copies lie about
// 5.5 pixels apart in centre movement plus size change. Built per call.
class MotionTrailPath {
public:
    // The blur of the trail levels, in level pixels, and the border of zeros it needs.
    static constexpr double kLevelSigma = 3.025;
    static constexpr int kLevelBorder = 8;

    // The path of value over shape with the given end scale and compress curve.
    MotionTrailPath(const MotionTrailValue& value, const Rect& sizeBasis, const Rect& shape, double scale,
                    float endScale, const BiasCurve<float>& compress);

    // The scale of a copy at path parameter t.
    float scaleAt(float t) const { return 1.0f + (m_endScale - 1.0f) * m_compress.apply(t); }
    Vector2<float> pointAt(float t) const { return m_start + m_first * t + m_second * (t * t); }

    // Makes copy i current: its position, scale and inverse scale.
    void setCurrentCopy(int i);
    // The destination of r under the current copy: the pixels whose source falls inside r.
    Rect copyRect(const Rect& r) const;

    int copyCount() const { return static_cast<int>(m_parameters.size()); }
    const std::vector<Vector2<float>>& positions() const { return m_positions; }
    const std::vector<float>& parameters() const { return m_parameters; }
    const Vector2<float>& start() const { return m_start; }
    const Vector2<float>& bend() const { return m_bend; }
    const Vector2<float>& end() const { return m_end; }
    float endScale() const { return m_endScale; }
    float length() const { return m_length; }
    const BiasCurve<float>& compress() const { return m_compress; }
    const Rect& shape() const { return m_shape; }
    // The shape grown by the levels' border: the bounds of level 0.
    Rect shapeLevelRect() const { return m_shape.inflated(kLevelBorder); }

    int currentIndex() const { return m_index; }
    const Vector2<float>& currentPosition() const { return m_position; }
    float currentScale() const { return m_scale; }
    float currentInverseScale() const { return m_inverseScale; }

private:
    void sample(float step);

    Rect m_shape;
    float m_length = 0.0f;
    Vector2<float> m_start, m_bend, m_end;
    float m_endScale = 1.0f;
    BiasCurve<float> m_compress;
    Vector2<float> m_first, m_second;
    std::vector<Vector2<float>> m_positions;
    std::vector<float> m_parameters;

    int m_index = -1;
    Vector2<float> m_position;
    float m_scale = 1.0f;
    float m_inverseScale = 1.0f;
};

// The trail of 'MTip' with 'MTta' and 'MTco' over shape (render pixels),
// adaptive lengths of sizeBasis's diagonal, scale full-size pixels per render
// pixel. The fields are kept to what renders soundly: lengths and bends to the
// ranges a converted setting can hold, Taper and Compress Sides to their rows.
MotionTrailPath buildMotionTrailPath(const ParameterMap& parameters, const Rect& sizeBasis, const Rect& shape,
                                     double scale);

// One copy of the trail with the level it is sampled from: which copies switch
// to a coarser level is the same question for the output rectangle and the render.
struct TrailCopyStep {
    int index = 0;
    float t = 0.0f;
    float scale = 1.0f;
    // The destination of the shape grown by the blur's reach at the level in use
    // before this copy (7·factor + margin).
    Rect rect;
    // The level factor in use for this copy (1, 2, 4 …) and the scale at which it was taken.
    int factor = 1;
    float referenceScale = 1.0f;
};

// Every copy in path order; a copy that has shrunk below half the reference
// scale moves to the next level, up to a factor of kMaximumTrailFactor.
std::vector<TrailCopyStep> trailCopySteps(MotionTrailPath& path, int margin);
constexpr int kMaximumTrailFactor = 1 << 20;

// Where one copy samples one level: the copy's centre, the shape's centre in
// level pixels, and the level pixels per destination pixel.
struct TrailSampleTransform {
    Vector2<float> position;
    Vector2<float> centre;
    float stepX = 1.0f;
    float stepY = 1.0f;
};

} // namespace lustrane
