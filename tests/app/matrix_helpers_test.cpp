// The D3DX matrix helpers the program relies on, against values worked out by hand: row-vector,
// left-handed, row-major.
#include "platform/d3dx10/d3dx10_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares the 16 floats in memory order, row by row, and labels a mismatch with the member name:
// i = 7 gives 7 / 4 + 1 = 2 and 7 % 4 + 1 = 4, so "_24". EXPECT lets one run report all the wrong
// elements.
void ExpectMatrix(const D3DXMATRIX& m, const float (&e)[16], float tolerance = 1e-6f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(static_cast<const float*>(m)[i], e[i], tolerance) << "element _" << (i / 4 + 1) << (i % 4 + 1);
}

// The point is taken with w = 1, so the translation row applies. The result is not divided by w;
// projection tests do that themselves.
D3DXVECTOR4 Transform(float x, float y, float z, const D3DXMATRIX& m) {
    const D3DXVECTOR3 v{x, y, z};
    D3DXVECTOR4 out{};
    D3DXVec3Transform(&out, &v, &m);
    return out;
}

// The camera looks along +z, so the axes stay as they are. The last row holds the negated dot
// product of the view axis and the eye, -(-10) = 10: the origin lies 10 units ahead.
TEST(MatrixHelpers, LookAtFromStraightBehind) {
    D3DXMATRIX m;
    const D3DXVECTOR3 eye{0, 0, -10}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1});
}

TEST(MatrixHelpers, LookAtOfTheSceneCamera) {
    // eye (0, 3, -50), at (0, 0.5, 0): z = (0, -2.5, 50) / sqrt(2506.25), x = (1, 0, 0), y = z cross x.
    D3DXMATRIX m;
    const D3DXVECTOR3 eye{0, 3, -50}, at{0, 0.5f, 0}, up{0, 1, 0};
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    // 2.5 squared plus 50 squared is 6.25 + 2500, so the length is about 50.062, zy about -0.0499
    // and zz about 0.9988.
    const float len = std::sqrt(2506.25f);
    const float zy = -2.5f / len;
    const float zz = 50.0f / len;
    // The columns hold the camera's axes, and the last row the negated dot products of those axes
    // with the eye: about -0.499 for y and 50.087 for z.
    ExpectMatrix(m, {1, 0, 0, 0,            //
                     0, zz, zy, 0,          //
                     0, -zy, zz, 0,         //
                     0, -(3 * zz - 50 * -zy) + 0.0f, -(3 * zy - 50 * zz), 1},
                 1e-5f);
    // The point looked at lies on the view axis.
    const D3DXVECTOR4 p = Transform(0, 0.5f, 0, m);
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    // The looser tolerance leaves room for float rounding at a magnitude of 50.
    EXPECT_NEAR(p.z, len, 1e-3f);
}

TEST(MatrixHelpers, PerspectiveFovMapsNearToZeroAndFarToOne) {
    D3DXMATRIX m;
    const float fovy = 3.14159265f / 4.0f;
    D3DXMatrixPerspectiveFovLH(&m, fovy, 800.0f / 600.0f, 0.1f, 100.0f);
    const float yScale = 1.0f / std::tan(fovy / 2.0f);  // 2.4142135
    // 0.75 is 600 / 800, the inverse aspect, and 100 / 99.9 is far / (far - near). The 1 at the
    // end of the third row copies the view depth into w.
    ExpectMatrix(m, {yScale * 0.75f, 0, 0, 0, 0, yScale, 0, 0, 0, 0, 100.0f / 99.9f, 1, 0, 0, -0.1f * 100.0f / 99.9f, 0}, 1e-5f);
    // Near: 0.1 * 1.001001 - 0.1001001 = 0, with w = 0.1. Far: 100.1001 - 0.1001 = 100, with w =
    // 100, so the quotient is 1.
    const D3DXVECTOR4 nearPoint = Transform(0, 0, 0.1f, m);
    const D3DXVECTOR4 farPoint = Transform(0, 0, 100.0f, m);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST(MatrixHelpers, OrthoOffCenterPutsPixelOriginAtTopLeft) {
    // As the text helper builds it: left 0, right 800, bottom 600, top 0, near 0.1, far 10.
    D3DXMATRIX m;
    // Passing 600 as bottom and 0 as top turns y over, so pixel rows count downwards: the y scale
    // is 2 / (0 - 600) = -1/300.
    D3DXMatrixOrthoOffCenterLH(&m, 0, 800, 600, 0, 0.1f, 10.0f);
    ExpectMatrix(m, {0.0025f, 0, 0, 0, 0, -1.0f / 300.0f, 0, 0, 0, 0, 1.0f / 9.9f, 0, -1, 1, -0.1f / 9.9f, 1});
    // An orthographic matrix leaves w at 1, so the results are compared undivided: x = 800 gives
    // 800 * 0.0025 - 1 = 1, and y = 600 gives -2 + 1 = -1.
    const D3DXVECTOR4 topLeft = Transform(0, 0, 0.1f, m);
    const D3DXVECTOR4 bottomRight = Transform(800, 600, 10.0f, m);
    EXPECT_NEAR(topLeft.x, -1.0f, 1e-6f);
    EXPECT_NEAR(topLeft.y, 1.0f, 1e-6f);
    EXPECT_NEAR(topLeft.z, 0.0f, 1e-6f);
    EXPECT_NEAR(bottomRight.x, 1.0f, 1e-6f);
    EXPECT_NEAR(bottomRight.y, -1.0f, 1e-6f);
    EXPECT_NEAR(bottomRight.z, 1.0f, 1e-6f);
}

TEST(MatrixHelpers, MultiplyAppliesTheLeftMatrixFirst) {
    D3DXMATRIX rotate, translate, both;
    D3DXMatrixRotationY(&rotate, 3.14159265f / 2.0f);
    D3DXMatrixTranslation(&translate, 5, 0, 0);
    // In the opposite order the point would first move to (6, 0, 0) and then turn to (0, 0, -6),
    // so the checks below tell the two orders apart.
    D3DXMatrixMultiply(&both, &rotate, &translate);
    // (1, 0, 0) turns to (0, 0, -1), then moves to (5, 0, -1).
    const D3DXVECTOR4 p = Transform(1, 0, 0, both);
    EXPECT_NEAR(p.x, 5.0f, 1e-6f);
    EXPECT_NEAR(p.z, -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    D3DXMATRIX t;
    // Transposing moves the x offset from the last row (_41) to the last column (_14).
    D3DXMatrixTranspose(&t, &translate);
    EXPECT_EQ(t._14, 5.0f);
    EXPECT_EQ(t._41, 0.0f);
}

TEST(MatrixHelpers, ScalingAndIdentity) {
    D3DXMATRIX s;
    D3DXMatrixScaling(&s, 2, 3, 4);
    const D3DXVECTOR4 p = Transform(1, 1, 1, s);
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(p.y, 3.0f);
    EXPECT_EQ(p.z, 4.0f);
    D3DXMATRIX i;
    D3DXMatrixIdentity(&i);
    // Tolerance 0 demands exact values, as the identity involves no rounding.
    ExpectMatrix(i, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f);
}

}  // namespace
