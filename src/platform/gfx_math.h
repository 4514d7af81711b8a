// 4x4 matrices as the graphics device takes them: row vectors (v' = v x M),
// m[row][col], translation in the fourth row. Left-handed view and projection
// helpers with depth mapped to 0..1.
#pragma once

#include <cmath>

namespace plat {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Any x, y, z vector of the game's as the device's.
template <class V>
constexpr Vec3 ToVec3(const V& v) {
    return {v.x, v.y, v.z};
}

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct Matrix {
    float m[4][4] = {};

    static constexpr Matrix Identity() {
        Matrix r;
        for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
        return r;
    }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// a then b: v x (a x b) = (v x a) x b.
constexpr Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

constexpr Vec4 Transform(const Vec4& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

inline Vec3 Normalize(const Vec3& v) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len == 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}

constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Left-handed look-at: the eye looks along +z of the view space.
inline Matrix LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    const Vec3 z = Normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    const Vec3 x = Normalize(Cross(up, z));
    const Vec3 y = Cross(z, x);
    Matrix r = Matrix::Identity();
    r.m[0][0] = x.x;
    r.m[1][0] = x.y;
    r.m[2][0] = x.z;
    r.m[0][1] = y.x;
    r.m[1][1] = y.y;
    r.m[2][1] = y.z;
    r.m[0][2] = z.x;
    r.m[1][2] = z.y;
    r.m[2][2] = z.z;
    r.m[3][0] = -Dot(x, eye);
    r.m[3][1] = -Dot(y, eye);
    r.m[3][2] = -Dot(z, eye);
    return r;
}

// Transforms: v x M with the row-vector convention (translation in row 3).
constexpr Matrix Translation(float x, float y, float z) {
    Matrix r = Matrix::Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

constexpr Matrix Scaling(float x, float y, float z) {
    Matrix r = Matrix::Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// Rotations by the left-handed rule: looking down the axis towards the
// origin, positive angles turn clockwise.
inline Matrix RotationX(float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix r = Matrix::Identity();
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

inline Matrix RotationY(float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix r = Matrix::Identity();
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

inline Matrix RotationZ(float a) {
    const float c = std::cos(a), s = std::sin(a);
    Matrix r = Matrix::Identity();
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// A point through world x view x projection onto a viewport: x and y in
// target pixels, z the depth between the viewport's minZ and maxZ (0..1 for
// points between the near and far planes). A point in the eye's own plane
// (w = 0) has no projection: its depth comes back as -1.
inline Vec3 Project(const Vec3& p, const Matrix& worldViewProj, float vpX, float vpY, float vpW,
                    float vpH, float minZ = 0.0f, float maxZ = 1.0f) {
    const Vec4 c = Transform({p.x, p.y, p.z, 1.0f}, worldViewProj);
    if (c.w == 0.0f) return {vpX, vpY, -1.0f};
    const float x = c.x / c.w, y = c.y / c.w, z = c.z / c.w;
    return {vpX + (1.0f + x) * vpW * 0.5f, vpY + (1.0f - y) * vpH * 0.5f,
            minZ + z * (maxZ - minZ)};
}

// Left-handed perspective: view z from zn..zf becomes depth 0..1.
inline Matrix PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    Matrix r;
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    r.m[2][2] = zf / (zf - zn);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zn * zf / (zf - zn);
    return r;
}

}  // namespace plat
