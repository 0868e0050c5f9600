// The framework's torus: ring-major vertices with positions and unit normals computed in single
// precision, two clockwise-from-outside triangles per quad, one attribute range, committed.
// Left out: texture coordinates and tangents (the program derives its mapping from the normal).
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/framework/framework.h"

// Builds a closed torus around the z axis as a grid of nRings by nSides vertices, filling both
// arrays on the CPU before handing them to the mesh. fInnerRadius is the radius of the tube and
// fOuterRadius the distance from the axis to the tube's centre. *ppMesh stays null on every
// failure after the pointer check, and on success the caller owns the reference.
HRESULT CreateTorusMesh(ID3D10Device* pDevice, float fInnerRadius, float fOuterRadius, UINT nSides, UINT nRings,
                        ID3DX10Mesh** ppMesh) {
    if (ppMesh == nullptr) return E_POINTER;
    *ppMesh = nullptr;
    if (pDevice == nullptr || nSides < 3 || nRings < 3) return E_INVALIDARG;
    // Multiplied in 64 bits so that huge counts cannot wrap past the limit: 65536 x 65536 would be
    // 0 in 32 bits. 256 x 256 still fits, its highest index being 65535.
    const std::uint64_t vertexCount = std::uint64_t(nSides) * nRings;
    if (vertexCount > 0x10000u) return E_INVALIDARG;  // the indices are 16-bit
    const UINT faceCount = static_cast<UINT>(vertexCount * 2);

    // Must match the six floats written per vertex: position at byte 0, normal at byte 12, 24
    // bytes in all.
    static const D3D10_INPUT_ELEMENT_DESC kDecl[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    com::Ptr<ID3DX10Mesh> mesh;
    HRESULT hr = D3DX10CreateMesh(pDevice, kDecl, 2, "POSITION", static_cast<UINT>(vertexCount), faceCount, 0,
                                  mesh.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;

    // Single-precision pi and float arithmetic throughout, so the vertices are bit-for-bit
    // reproducible against the formulas evaluated the same way.
    const float pi = 3.14159274f;
    const float r = fInnerRadius;
    const float R = fOuterRadius;
    std::vector<float> vertices;
    vertices.reserve(vertexCount * 6);
    for (UINT i = 0; i < nRings; ++i) {
        const float theta = 2.0f * pi * static_cast<float>(i) / static_cast<float>(nRings);
        const float cosTheta = std::cos(theta);
        const float sinTheta = std::sin(theta);
        for (UINT j = 0; j < nSides; ++j) {
            const float phi = 2.0f * pi * static_cast<float>(j) / static_cast<float>(nSides);
            const float cosPhi = std::cos(phi);
            const float sinPhi = std::sin(phi);
            const float ring = r * cosPhi + R;
            // y is negated in position and normal alike; the index order below relies on that
            // direction, so changing the sign alone would turn the faces inside out.
            vertices.insert(vertices.end(), {ring * cosTheta, -(ring * sinTheta), r * sinPhi, cosTheta * cosPhi,
                                             -(sinTheta * cosPhi), sinPhi});
        }
    }

    std::vector<std::uint16_t> indices;
    indices.reserve(std::size_t(faceCount) * 3);
    for (UINT i = 0; i < nRings; ++i) {
        // The modulo joins the last ring to the first without duplicate seam vertices.
        const UINT i1 = (i + 1) % nRings;
        for (UINT j = 0; j < nSides; ++j) {
            const UINT j1 = (j + 1) % nSides;
            const auto at = [nSides](UINT ring, UINT side) { return static_cast<std::uint16_t>(ring * nSides + side); };
            // With 4 sides and 3 rings, the last quad (2, 3) gives 11, 8, 3 and 3, 8, 0.
            indices.insert(indices.end(), {at(i, j), at(i, j1), at(i1, j), at(i1, j), at(i, j1), at(i1, j1)});
        }
    }

    const std::vector<UINT> attributes(faceCount, 0);
    const D3DX10_ATTRIBUTE_RANGE range{0, 0, faceCount, 0, static_cast<UINT>(vertexCount)};
    if (FAILED(hr = mesh->SetVertexData(0, vertices.data()))) return hr;
    if (FAILED(hr = mesh->SetIndexData(indices.data(), static_cast<UINT>(indices.size())))) return hr;
    if (FAILED(hr = mesh->SetAttributeData(attributes.data()))) return hr;
    if (FAILED(hr = mesh->SetAttributeTable(&range, 1))) return hr;
    // Comes last because it creates the device buffers from the data set above.
    if (FAILED(hr = mesh->CommitToDevice())) return hr;
    *ppMesh = mesh.Detach();
    return S_OK;
}
