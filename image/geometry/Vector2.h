#pragma once

#include "image/math/StableMath.h"

#include <cmath>

namespace lustrane {

// A 2-D vector of floats or doubles; the element of vector-field images.
template <class T> struct Vector2 {
    T x = 0;
    T y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(T s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2& o) const { return !(*this == o); }

    constexpr T dot(const Vector2& o) const { return x * o.x + y * o.y; }
    constexpr T lengthSquared() const { return x * x + y * y; }
    // Computed in double precision for float vectors too.
    double length() const { return std::sqrt(double(x) * double(x) + double(y) * double(y)); }

    // In place: unit length; a vector shorter than 1e-10 becomes (1, 0).
    Vector2& normalize() {
        const double len = length();
        if (len < 1e-10) {
            x = 1;
            y = 0;
        } else {
            x = static_cast<T>(x / len);
            y = static_cast<T>(y / len);
        }
        return *this;
    }
    Vector2 normalized() const { return Vector2(*this).normalize(); }

    // In place: rotated by angle radians, (x cos a − y sin a, x sin a + y cos a).
    Vector2& rotate(double angle) {
        const double c = stableCos(angle);
        const double s = stableSin(angle);
        const double nx = x * c - y * s;
        const double ny = x * s + y * c;
        x = static_cast<T>(nx);
        y = static_cast<T>(ny);
        return *this;
    }
    Vector2 rotated(double angle) const { return Vector2(*this).rotate(angle); }
};

template <class T> constexpr Vector2<T> operator*(T s, const Vector2<T>& v) {
    return v * s;
}

} // namespace lustrane
