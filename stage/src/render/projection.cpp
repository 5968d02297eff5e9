/*
 * Builds the renderer's two views as column-major matrices, with column c, row r at element c * 4
 * + r, and carries points through matrices. screenProjection multiplies a perspective by a camera;
 * projectToViewport takes a point through a projection's x, y and w rows and on to pixels. It
 * works out no depth, so a point nearer than the near plane still gets a position.
 */
#include "render/projection.h"

#include "stage/utils.h"

#include <algorithm>
#include <cmath>

namespace stage::detail {

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r{};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[c * 4 + k];
            }
            r[c * 4 + row] = sum;
        }
    }
    return r;
}

Vec3f transformAffine(const Matrix4& m, const Vec3f& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Compared exactly, with no tolerance: a last row that is off by rounding makes the matrix count
// as not affine.
bool isAffine(const Matrix4& m) {
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

Matrix4 screenProjection(int width, int height) {
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    const double halfFov = 30.0 * pi / 180.0;
    const double f = 1.0 / std::tan(halfFov);
    // With f about 1.732, a height of 600 puts the eye about 519.6 from z = 0, where y = 0 then
    // lands on the top edge and y = 600 on the bottom.
    const double distance = (h / 2.0) * f;
    const double nearPlane = distance / 10.0;
    const double farPlane = distance * 10.0;
    const double aspect = w / h;

    Matrix4 perspective{};
    perspective[0] = static_cast<float>(f / aspect);
    perspective[5] = static_cast<float>(f);
    perspective[10] = static_cast<float>((farPlane + nearPlane) / (nearPlane - farPlane));
    // Makes w minus the eye-space z, so it is positive in front of the eye.
    perspective[11] = -1.0f;
    perspective[14] = static_cast<float>(2.0 * farPlane * nearPlane / (nearPlane - farPlane));

    // Eye space: x' = x - w/2, y' = h/2 - y, z' = z - distance.
    Matrix4 camera = identityMatrix;
    camera[5] = -1.0f;
    camera[12] = static_cast<float>(-w / 2.0);
    camera[13] = static_cast<float>(h / 2.0);
    camera[14] = static_cast<float>(-distance);
    return multiply(perspective, camera);
}

Matrix4 pixelProjection(int width, int height) {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    Matrix4 ortho = identityMatrix;
    ortho[0] = 2.0f / w;
    ortho[5] = -2.0f / h;
    ortho[10] = -1.0f;
    ortho[12] = -1.0f;
    ortho[13] = 1.0f;
    return ortho;
}

bool projectToViewport(const Matrix4& p, int width, int height, const Vec3f& eye, float& x,
                       float& y) {
    if (width <= 0 || height <= 0) {
        return false;
    }
    const float cx = p[0] * eye.x + p[4] * eye.y + p[8] * eye.z + p[12];
    const float cy = p[1] * eye.x + p[5] * eye.y + p[9] * eye.z + p[13];
    const float cw = p[3] * eye.x + p[7] * eye.y + p[11] * eye.z + p[15];
    // Negated so that a NaN w fails too, which cw <= 0 would let through.
    if (!(cw > 0.0f)) {
        return false;
    }
    x = (cx / cw + 1.0f) * 0.5f * static_cast<float>(width);
    y = (1.0f - cy / cw) * 0.5f * static_cast<float>(height);
    // x and y are already written when this is false.
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace stage::detail
