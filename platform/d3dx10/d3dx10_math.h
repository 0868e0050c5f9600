// D3DX matrix and vector types and the matrix helpers: row-major storage, row vectors (v * M),
// left-handed. Only the helpers the program, the sprite and the tests use.
#pragma once

#include "platform/win/win32.h"

struct D3DXVECTOR2 {
    FLOAT x, y;
};

struct D3DXVECTOR3 {
    FLOAT x, y, z;
};

struct D3DXVECTOR4 {
    FLOAT x, y, z, w;
};

struct D3DXCOLOR {
    FLOAT r, g, b, a;
};

struct D3DXMATRIX {
    union {
        struct {
            FLOAT _11, _12, _13, _14;
            FLOAT _21, _22, _23, _24;
            FLOAT _31, _32, _33, _34;
            FLOAT _41, _42, _43, _44;
        };
        FLOAT m[4][4];
    };
    operator FLOAT*() { return &_11; }
    operator const FLOAT*() const { return &_11; }
};

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
// Rotation about Y: row 1 = (cos, 0, -sin, 0), row 3 = (sin, 0, cos, 0).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt, const D3DXVECTOR3* pUp);
// yScale = cot(fovy/2), xScale = yScale/aspect, _33 = zf/(zf-zn), _34 = 1, _43 = -zn*zf/(zf-zn).
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf);
// v * M for a point (w = 1), the result divided by nothing: (x, y, z, w).
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
