// The D3DX matrix helpers, computed in single precision as D3DX does.
#include "platform/d3dx10/d3dx10_math.h"

#include <cmath>

namespace {

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector comes back unchanged instead of being divided by zero, so a look-at whose eye
// equals its target gets zero axes, not NaNs.
D3DXVECTOR3 Normalize(const D3DXVECTOR3& v) {
    const float len = std::sqrt(Dot(v, v));
    if (len == 0.0f) return v;
    return {v.x / len, v.y / len, v.z / len};
}

void Set(D3DXMATRIX* m, float a11, float a12, float a13, float a14, float a21, float a22, float a23, float a24,
         float a31, float a32, float a33, float a34, float a41, float a42, float a43, float a44) {
    m->_11 = a11; m->_12 = a12; m->_13 = a13; m->_14 = a14;
    m->_21 = a21; m->_22 = a22; m->_23 = a23; m->_24 = a24;
    m->_31 = a31; m->_32 = a32; m->_33 = a33; m->_34 = a34;
    m->_41 = a41; m->_42 = a42; m->_43 = a43; m->_44 = a44;
}

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
    Set(pOut, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
    // The product is built in a local matrix so that pOut may be pM1 or pM2; writing straight to
    // it would overwrite elements still to be read.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = pM1->m[i][0] * pM2->m[0][j] + pM1->m[i][1] * pM2->m[1][j] + pM1->m[i][2] * pM2->m[2][j] +
                        pM1->m[i][3] * pM2->m[3][j];
        }
    }
    *pOut = r;
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
    // The local copy allows transposing a matrix in place.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = pM->m[j][i];
    *pOut = r;
    return pOut;
}

// The offset sits in row 4 because points are row vectors: v * M adds _41, _42 and _43 when w is
// 1.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
    Set(pOut, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
    Set(pOut, sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle) {
    const float c = std::cos(Angle);
    const float s = std::sin(Angle);
    Set(pOut, c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}

// The camera axes fill the columns and row 4 moves the eye to the origin. With eye (0,0,-5),
// target (0,0,0) and up (0,1,0), the axes are X, Y and Z and _43 is 5, so the target lands 5 units
// ahead.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp) {
    const D3DXVECTOR3 zaxis = Normalize(Sub(*pAt, *pEye));
    const D3DXVECTOR3 xaxis = Normalize(Cross(*pUp, zaxis));
    const D3DXVECTOR3 yaxis = Cross(zaxis, xaxis);
    Set(pOut, xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
        -Dot(xaxis, *pEye), -Dot(yaxis, *pEye), -Dot(zaxis, *pEye), 1);
    return pOut;
}

// After the divide by w (the view z, through _34), zn maps to depth 0 and zf to 1. With zn 1 and
// zf 101, q is 1.01: z 101 gives 102.01 - 1.01 = 101, and 101 / 101 is 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf) {
    const float yScale = 1.0f / std::tan(fovy / 2.0f);
    const float xScale = yScale / Aspect;
    const float q = zf / (zf - zn);
    Set(pOut, xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return pOut;
}

// Maps l..r and b..t to -1..1 and zn..zf to 0..1. With l 0 and r 800, x 800 gives 2 - 1 = 1;
// passing b larger than t makes y grow downwards.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
    Set(pOut, 2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1.0f / (zf - zn), 0, (l + r) / (l - r),
        (t + b) / (b - t), zn / (zn - zf), 1);
    return pOut;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
    // Copied first because pOut may overlap pV, and x is written before y and z are read.
    const D3DXVECTOR3 v = *pV;
    pOut->x = v.x * pM->_11 + v.y * pM->_21 + v.z * pM->_31 + pM->_41;
    pOut->y = v.x * pM->_12 + v.y * pM->_22 + v.z * pM->_32 + pM->_42;
    pOut->z = v.x * pM->_13 + v.y * pM->_23 + v.z * pM->_33 + pM->_43;
    pOut->w = v.x * pM->_14 + v.y * pM->_24 + v.z * pM->_34 + pM->_44;
    return pOut;
}
