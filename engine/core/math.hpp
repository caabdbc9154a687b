#pragma once
// Small value types shared by every module: points, colours and the stepping helpers.
#include <cmath>

namespace nl {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float lengthSquared() const { return x * x + y * y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
};

// Moves `value` towards `goal` by at most `maxStep`; lands exactly on the goal when it is
// within reach. A maximum of 0 leaves the value where it is.
inline float moveToward(float value, float goal, float maxStep) {
    float diff = goal - value;
    if (std::fabs(diff) <= maxStep) return goal;
    return value + std::copysign(maxStep, diff);
}

// The same for points: the step lies on the straight line to the goal.
inline Vec3 moveToward(Vec3 value, Vec3 goal, float maxStep) {
    Vec3 diff = goal - value;
    float dist = diff.length();
    if (dist <= maxStep || dist == 0.0f) return goal;
    return value + diff * (maxStep / dist);
}

inline Vec2 moveToward(Vec2 value, Vec2 goal, float maxStep) {
    return moveToward(Vec3(value), Vec3(goal), maxStep).xy();
}

// Positions count as the same place when they are closer than about 1e-5 units.
inline bool approxEqual(Vec3 a, Vec3 b) { return (a - b).lengthSquared() < 9.99999944e-11f; }

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

// Turns an angle towards a goal angle (degrees) by the shorter way round, at most maxStep.
inline float moveTowardAngle(float angle, float goal, float maxStep) {
    float delta = std::remainder(goal - angle, 360.0f);
    if (std::fabs(delta) <= maxStep) return angle + delta;
    return angle + std::copysign(maxStep, delta);
}

}  // namespace nl
