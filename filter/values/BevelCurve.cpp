/*
 * Turns a position across a bevel into a height, either by a fixed formula or by cubic splines
 * through the curve's own points. Changing a point only marks the fitted pieces as stale; the next
 * valueAt on a custom curve refits them, so reading a height can modify the object. Fitting cuts
 * the points into runs at the sharp ones and solves one linear system per run. BevelCurveRecord is
 * the fixed-capacity form that carries a curve to and from text.
 */
#include "filter/values/BevelCurve.h"

#include "filter/values/DynamicEquationSystem.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace lustrane {

namespace {
// Positions no further apart than this count as the same point. Because setPoint merges them, a
// fit does not meet two points at nearly equal x, which would make its equations almost dependent.
constexpr float kNear = 0.01f;

bool isNear(float x, float px) { return x >= px - kNear && x <= px + kNear; }

// A field that is not a finite number reads as 0 (NaN would break the point order).
float fieldAsFloat(const QString& field) {
    const float v = field.toFloat();
    return std::isfinite(v) ? v : 0.0f;
}

// Fits one smooth run of n >= 2 points: natural ends, or a flat end where the
// run starts at 0 or ends at 1 on a point that is not sharp.
BevelCurvePiece fitBevelCurvePiece(const std::vector<std::pair<float, BevelPointValue>>& run) {
    const int n = static_cast<int>(run.size());
    // Four coefficients per segment, matched by as many rows: two per segment for its end points,
    // two per inner point for the joins, and two end conditions. Three points give 4 + 2 + 2 = 8
    // rows for 8 unknowns.
    const int unknowns = 4 * (n - 1);
    DynamicEquationSystem<float> system(unknowns);
    int rowIndex = 0;

    // Makes the segment's cubic pass through the point: c0 + c1 x + c2 x² + c3 x³ = y.
    auto through = [&](int segment, int point) {
        DynamicEquation<float>& r = system.row(rowIndex++);
        const float x = run[static_cast<size_t>(point)].first;
        float* c = &r.coefficients[static_cast<size_t>(4 * segment)];
        c[0] = 1.0f;
        c[1] = x;
        c[2] = x * x;
        c[3] = x * x * x;
        r.rhs = run[static_cast<size_t>(point)].second.y;
    };
    // Fills in the first derivative, c1 + 2 c2 x + 3 c3 x². The sign lets two segments be
    // subtracted within one row.
    auto slope = [](float* c, float x, float sign) {
        c[1] = sign;
        c[2] = sign * 2.0f * x;
        c[3] = sign * 3.0f * x * x;
    };
    // Fills in the second derivative, 2 c2 + 6 c3 x, with the sign used in the same way.
    auto curvature = [](float* c, float x, float sign) {
        c[2] = sign * 2.0f;
        c[3] = sign * 6.0f * x;
    };
    auto endCondition = [&](int segment, int point, float flatAt) {
        DynamicEquation<float>& r = system.row(rowIndex++);
        const auto& p = run[static_cast<size_t>(point)];
        float* c = &r.coefficients[static_cast<size_t>(4 * segment)];
        if (p.first == flatAt && !p.second.sharp)
            slope(c, p.first, 1.0f);
        else
            curvature(c, p.first, 1.0f);
    };

    through(0, 0);
    through(0, 1);
    endCondition(0, 0, 0.0f);
    for (int k = 1; k <= n - 2; ++k) {
        through(k, k);
        through(k, k + 1);
        const float x = run[static_cast<size_t>(k)].first;
        {
            // Next segment's slope minus the previous one's equals zero, so no kink appears at an
            // inner point. The row after it does the same for curvature.
            DynamicEquation<float>& r = system.row(rowIndex++);
            slope(&r.coefficients[static_cast<size_t>(4 * (k - 1))], x, -1.0f);
            slope(&r.coefficients[static_cast<size_t>(4 * k)], x, 1.0f);
        }
        {
            DynamicEquation<float>& r = system.row(rowIndex++);
            curvature(&r.coefficients[static_cast<size_t>(4 * (k - 1))], x, -1.0f);
            curvature(&r.coefficients[static_cast<size_t>(4 * k)], x, 1.0f);
        }
    }
    endCondition(n - 2, n - 1, 1.0f);

    system.solve();

    BevelCurvePiece piece;
    piece.xStart = run.front().first;
    piece.xEnd = run.back().first;
    for (int k = 0; k <= n - 2; ++k) {
        BevelCurveSegment s;
        s.xStart = run[static_cast<size_t>(k)].first;
        s.xEnd = run[static_cast<size_t>(k + 1)].first;
        // After solving, the right-hand sides hold the unknowns in column order, so segment k
        // starts at row 4k.
        s.c0 = system.row(4 * k).rhs;
        s.c1 = system.row(4 * k + 1).rhs;
        s.c2 = system.row(4 * k + 2).rhs;
        s.c3 = system.row(4 * k + 3).rhs;
        piece.segments.push_back(s);
    }
    return piece;
}
} // namespace

BevelCurve::BevelCurve() : curveKind(bevel::BuiltIn), builtInProfile(bevel::Button) {
    // Starting points for a custom curve; they have no effect on valueAt while curveKind is
    // BuiltIn.
    m_points[0.0f] = {1.0f, false};
    m_points[0.5f] = {0.66f, false};
    m_points[1.0f] = {0.0f, false};
}

// A point already near x keeps its own position and takes only the new value: setting 0.505 when
// 0.5 exists changes the height at 0.5. Use the returned iterator to learn which point was
// changed.
BevelCurve::Point BevelCurve::setPoint(float x, const BevelPointValue& value) {
    m_piecesValid = false;
    Point near = pointNear(x);
    if (near != m_points.end()) {
        near->second = value;
        return near;
    }
    return m_points.insert_or_assign(x, value).first;
}

// The iterator must refer to an existing point, not end(), and is invalid afterwards.
BevelPointValue BevelCurve::removePoint(Point point) {
    BevelPointValue value = point->second;
    m_points.erase(point);
    m_piecesValid = false;
    return value;
}

BevelCurve::Point BevelCurve::pointNear(float x) {
    for (Point it = m_points.begin(); it != m_points.end(); ++it)
        if (isNear(x, it->first))
            return it;
    return m_points.end();
}

// Leaves the given point out of the search, so a new position for it can be checked against its
// neighbours without finding the point itself.
BevelCurve::Point BevelCurve::otherPointNear(float x, Point point) {
    for (Point it = m_points.begin(); it != m_points.end(); ++it)
        if (it != point && isNear(x, it->first))
            return it;
    return m_points.end();
}

// The first point has no predecessor and gives end(), as does end() itself.
BevelCurve::Point BevelCurve::pointBefore(Point point) {
    if (point == m_points.end() || point == m_points.begin())
        return m_points.end();
    for (Point it = m_points.begin(); it != m_points.end(); ++it)
        if (it == point)
            return std::prev(it);
    return m_points.end();
}

void BevelCurve::toRecord(BevelCurveRecord& record) const {
    record.reset();
    int n = 0;
    for (const auto& p : m_points) {
        // Points are visited in ascending x, so those beyond the capacity are lost from the
        // right-hand end.
        if (n == BevelCurveRecord::kCapacity)
            break;
        record.points[n++] = {p.first, p.second.y, p.second.sharp};
    }
    record.count = n;
    record.curveKind = curveKind;
    record.builtInProfile = builtInProfile;
}

void BevelCurve::fromRecord(const BevelCurveRecord& record) {
    m_points.clear();
    m_pieces.clear();
    m_piecesValid = false;
    // The count comes from outside the class, so it is limited to the array before being used as
    // an index bound.
    const int n = std::clamp(record.count, 0, BevelCurveRecord::kCapacity);
    // Going through setPoint sorts the points and merges near ones, so the curve may end up with
    // fewer points than the record.
    for (int i = 0; i < n; ++i)
        setPoint(record.points[i].x, {record.points[i].y, record.points[i].sharp});
    curveKind = record.curveKind;
    builtInProfile = record.builtInProfile;
}

// Expects r within 0..1, which valueAt ensures; beyond 1 the square roots would be taken of a
// negative number. An unknown profile uses the Flat formula.
float BevelCurve::builtInHeight(std::int32_t profile, float r) {
    switch (profile) {
    case bevel::Button: return std::sqrt(1.0f - r * r);
    case bevel::Concave: return (1.0f - r) * (1.0f - r);
    case bevel::FlatCarve: return r;
    case bevel::RoundedCarve: return 1.0f - std::sqrt(1.0f - r * r);
    case bevel::RoundedPeak: return 1.0f - (2.0f * r - 1.0f) * (2.0f * r - 1.0f);
    case bevel::RoundedGroove: return (2.0f * r - 1.0f) * (2.0f * r - 1.0f);
    case bevel::SharpPeak: return r < 0.5f ? 2.0f * r : 2.0f - 2.0f * r;
    case bevel::SharpGroove: return r < 0.5f ? 1.0f - 2.0f * r : 2.0f * r - 1.0f;
    // Both halves meet at 0.5: 1 - 2 * 0.25 and 0.5 - 0 are equal.
    case bevel::DoubleRounded: return r < 0.5f ? 1.0f - 2.0f * r * r : 0.5f - 2.0f * (r - 0.5f) * (r - 0.5f);
    case bevel::RollingSlope: {
        const float third = 0.33333334f;
        const float twoThirds = 0.6666667f;
        if (r < third)
            return 1.0f - 3.0f * r * r;
        // The three parabolas join without a step: at 1/3 both sides give 2/3, at 2/3 both give
        // 1/3, and at 1 the height reaches 0.
        const float c = 3.0f * (r - twoThirds) * (r - twoThirds);
        return r < twoThirds ? third + c : third - c;
    }
    case bevel::Flat:
    default: return 1.0f - r;
    }
}

float BevelCurve::valueAt(float position) {
    const float r = position < 0.0f ? 0.0f : std::min(position, 1.0f);
    if (curveKind != bevel::Custom)
        return builtInHeight(builtInProfile, r);
    if (!m_piecesValid)
        fitPieces();
    for (const BevelCurvePiece& piece : m_pieces) {
        if (!(piece.xStart <= r && r <= piece.xEnd))
            continue;
        for (const BevelCurveSegment& s : piece.segments) {
            if (s.xStart <= r && r <= s.xEnd) {
                // The cubic may overshoot between its points, so the height is clamped even when
                // all point heights lie within 0..1.
                const float h = ((s.c3 * r + s.c2) * r + s.c1) * r + s.c0;
                return std::clamp(h, 0.0f, 1.0f);
            }
        }
    }
    // Reached when no piece covers r: fewer than two points, or a position outside the first and
    // last point.
    return 0.0f;
}

// A sharp point ends one run and starts the next, so the two sides share its height but not its
// slope. Points at 0, 0.3 (sharp) and 1 give the pieces 0 to 0.3 and 0.3 to 1.
void BevelCurve::fitPieces() {
    m_pieces.clear();
    std::vector<std::pair<float, BevelPointValue>> run;
    for (const auto& p : m_points) {
        run.emplace_back(p.first, p.second);
        // The size test keeps a sharp first point from closing a run of one, which cannot be
        // fitted.
        if (p.second.sharp && run.size() > 1) {
            m_pieces.push_back(fitBevelCurvePiece(run));
            run.clear();
            run.emplace_back(p.first, p.second);
        }
    }
    // If the last point is sharp, the run holds just that point by now and is dropped.
    if (run.size() >= 2)
        m_pieces.push_back(fitBevelCurvePiece(run));
    m_piecesValid = true;
}

BevelCurveRecord::BevelCurveRecord() { reset(); }

void BevelCurveRecord::reset() {
    for (auto& p : points)
        p = PointEntry();
    count = 0;
    curveKind = bevel::BuiltIn;
    builtInProfile = bevel::Button;
}

QString BevelCurveRecord::toString() const {
    QString text = QStringLiteral("CustomCurve: ") + QString::number(count);
    const int n = std::clamp(count, 0, kCapacity);
    for (int i = 0; i < n; ++i) {
        text += QLatin1Char(' ') + QString::number(static_cast<double>(points[i].x), 'g', 6);
        text += QLatin1Char(' ') + QString::number(static_cast<double>(points[i].y), 'g', 6);
        text += points[i].sharp ? QStringLiteral(" 1") : QStringLiteral(" 0");
    }
    text += QLatin1Char(' ') + QString::number(curveKind) + QLatin1Char(' ') + QString::number(builtInProfile);
    return text;
}

void BevelCurveRecord::fromString(const QString& text) {
    reset();
    const QStringList fields = text.split(QLatin1Char(' '));
    // Text with another prefix leaves the record at its reset defaults. Splitting an empty text
    // still yields one empty field, so at(0) is valid.
    if (fields.at(0) != QLatin1String("CustomCurve:"))
        return;
    bool ok = false;
    int declared = fields.value(1).toInt(&ok);
    if (!ok || declared < 0)
        declared = 0;
    // The text may declare more points than the record holds; the rest are dropped.
    count = std::min(declared, kCapacity);
    for (int i = 0; i < count; ++i) {
        // Point i occupies fields 3i + 2 to 3i + 4. value() gives an empty string past the end, so
        // missing fields read as 0 and not sharp.
        points[i].x = fieldAsFloat(fields.value(3 * i + 2));
        points[i].y = fieldAsFloat(fields.value(3 * i + 3));
        points[i].sharp = fields.value(3 * i + 4).toInt() != 0;
    }
    // Uses the declared count, not the limited one, because dropped points still take up fields.
    // With 3 points the kind is field 11 and 13 fields are needed. The 64-bit type keeps a huge
    // declared count from overflowing.
    const qint64 kindField = 3 * static_cast<qint64>(declared) + 2;
    if (fields.size() >= kindField + 2) {
        curveKind = fields.at(static_cast<int>(kindField)).toInt();
        builtInProfile = fields.at(static_cast<int>(kindField) + 1).toInt();
    }
}

// Begins "CustomCurve: 3 0 1 0 0.5 0.66 0 1 0 0", followed by the kind and the profile.
QString defaultBevelCurveText() {
    BevelCurveRecord profile;
    BevelCurve().toRecord(profile);
    return profile.toString();
}

} // namespace lustrane
