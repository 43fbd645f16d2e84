#pragma once

#include "image/geometry/Rect.h"
#include "image/geometry/Vector2.h"

namespace lustrane {

// The linear map that takes the corners of one rectangle's pixel grid onto another's. An axis one
// pixel wide or less has no span to stretch and takes the factor 0.5.
class RectMapping {
public:
    RectMapping(const Rect& source, const Rect& destination)
        : m_source(source), m_destination(destination), m_scaleX(factor(source.width(), destination.width())),
          m_scaleY(factor(source.height(), destination.height())) {}

    Vector2<double> map(const Vector2<double>& p) const {
        return Vector2<double>((p.x - m_source.left) * m_scaleX + m_destination.left,
                               (p.y - m_source.top) * m_scaleY + m_destination.top);
    }

    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }

private:
    static double factor(int sourceLength, int destinationLength) {
        return sourceLength > 1 ? double(destinationLength - 1) / double(sourceLength - 1) : 0.5;
    }

    Rect m_source;
    Rect m_destination;
    double m_scaleX;
    double m_scaleY;
};

} // namespace lustrane
