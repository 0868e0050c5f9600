// A Direct3D 10 program as one is written for Windows, built only against platform/include and
// glowapp::layer (the README's "using the layer in another program"): it clears a texture and
// prints the texel it reads back (hello_d3d10_test.cpp runs it).
#include <d3d10.h>
#include <stdio.h>

int main() {
    ID3D10Device* device = NULL;
    if (FAILED(D3D10CreateDevice(NULL, D3D10_DRIVER_TYPE_WARP, NULL, 0, D3D10_SDK_VERSION, &device))) return 1;
    D3D10_TEXTURE2D_DESC desc = {1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET, 0, 0};
    ID3D10Texture2D *target, *staging;
    ID3D10RenderTargetView* view;
    device->CreateTexture2D(&desc, NULL, &target);
    device->CreateRenderTargetView(target, NULL, &view);
    desc.Usage = D3D10_USAGE_STAGING, desc.BindFlags = 0, desc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    device->CreateTexture2D(&desc, NULL, &staging);
    const FLOAT orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    device->ClearRenderTargetView(view, orange);
    device->CopyResource(staging, target);
    D3D10_MAPPED_TEXTURE2D texel;
    staging->Map(0, D3D10_MAP_READ, 0, &texel);
    const BYTE* rgba = (const BYTE*)texel.pData;
    printf("%u %u %u %u\n", rgba[0], rgba[1], rgba[2], rgba[3]);
    staging->Unmap(0);
    staging->Release(), view->Release(), target->Release();
    return device->Release() == 0 ? 0 : 2;
}
