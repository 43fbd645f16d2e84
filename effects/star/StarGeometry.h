#pragma once

#include "effects/star/StarOutline.h"
#include "image/geometry/Vector2.h"

namespace lustrane {

// Length of v and its angle atan2(−v.y, v.x) in [0, 2π): counterclockwise on screen.
void toPolar(const Vector2<double>& v, double& length, double& angle);
double lengthOf(const Vector2<double>& v);
double angleOf(const Vector2<double>& v);

// How deep p lies inside the corner, measured to its straight edges; 0 outside.
double classicCornerDistance(const StarCorner& corner, const Vector2<double>& p);
// The same with the corner's bulged edge measured along its curve; 0 outside, 1e8 when no edge
// gave a distance.
double curvyCornerDistance(const StarCorner& corner, const Vector2<double>& p);

double distanceToSegment(const Vector2<double>& p, const Vector2<double>& a, const Vector2<double>& b);
// Distance from p to the line through q along d (not divided by |d| when |d| ≤ 0.001).
double distanceToLine(const Vector2<double>& p, const Vector2<double>& q, const Vector2<double>& d);

} // namespace lustrane
