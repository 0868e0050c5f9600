// The texture kinds' shared storage: description rules of 1D, 2D arrays, cube maps and volumes,
// types and reference counts, views checked by dimension, render-target and depth views of slices
// drawn into and read back, staging maps of every kind, and updates of slices and boxes.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Runs 1D, 2D, cube and volume textures through the same steps: create, view, write, copy to
// staging, map and compare. Desc1, Desc2 and Desc3 build default-usage descriptions, and the
// staging copies are made from those by changing usage, binds and CPU access. Tests that write to
// one slice first give the whole mip a known value and then check the neighbours as well, so a
// write that spills over shows up. ReadSlice does the copy and map for 2D kinds, while 1D and
// volume textures are mapped inside the tests.
class TextureKindTest : public DeviceTest {};

constexpr UINT kSr = D3D10_BIND_SHADER_RESOURCE, kRt = D3D10_BIND_RENDER_TARGET, kDs = D3D10_BIND_DEPTH_STENCIL;
constexpr UINT kCube = D3D10_RESOURCE_MISC_TEXTURECUBE;
constexpr DXGI_FORMAT kRgba = DXGI_FORMAT_R8G8B8A8_UNORM;

// Usage is always DEFAULT with no CPU access. Values are not checked here, so that bad ones, such
// as array size 0, reach the device.
D3D10_TEXTURE1D_DESC Desc1(UINT w, UINT mips, UINT array, DXGI_FORMAT f = kRgba, UINT bind = kSr, UINT misc = 0) {
    return {w, mips, array, f, D3D10_USAGE_DEFAULT, bind, 0, misc};
}
// The same builder serves plain textures, arrays and cubes: a cube is an array of six slices with
// kCube in misc.
D3D10_TEXTURE2D_DESC Desc2(UINT w, UINT h, UINT mips, UINT array, DXGI_FORMAT f = kRgba, UINT bind = kSr, UINT misc = 0) {
    return {w, h, mips, array, f, {1, 0}, D3D10_USAGE_DEFAULT, bind, 0, misc};
}
// A volume has no array size; d is its depth, which shrinks with each mip, unlike the slice count
// of an array.
D3D10_TEXTURE3D_DESC Desc3(UINT w, UINT h, UINT d, UINT mips, DXGI_FORMAT f = kRgba, UINT bind = kSr, UINT misc = 0) {
    return {w, h, d, mips, f, D3D10_USAGE_DEFAULT, bind, 0, misc};
}

TEST_F(TextureKindTest, DescriptionsOfEveryKindAreChecked) {
    struct Case {
        const char* name;
        int kind;  // 1, 2 or 3
        // Only the description that kind selects is read; the other two stay zeroed.
        D3D10_TEXTURE1D_DESC d1;
        D3D10_TEXTURE2D_DESC d2;
        D3D10_TEXTURE3D_DESC d3;
        HRESULT expected;
        UINT mips;  // MipLevels GetDesc gives back
    };
    // The full chain follows the largest extent, and for a volume that includes depth: 64 gives 7
    // levels, 8 x 4 gives 4, and 8 x 4 x 16 gives 5. So 4 x 4 x 16 has 5 levels at most and 6 is
    // refused. Array size adds no levels, as the 8 x 4 array of 3 shows. Refused rows carry 0,
    // which is never compared.
    const Case cases[] = {
        {"1D", 1, Desc1(64, 0, 1), {}, {}, S_OK, 7},
        {"1D array of 512", 1, Desc1(4, 1, 512), {}, {}, S_OK, 1},
        {"1D array of 513", 1, Desc1(4, 1, 513), {}, {}, E_INVALIDARG, 0},
        {"1D 8193 wide", 1, Desc1(8193, 1, 1), {}, {}, E_INVALIDARG, 0},
        {"1D block-compressed", 1, Desc1(16, 1, 1, DXGI_FORMAT_BC1_UNORM), {}, {}, E_INVALIDARG, 0},
        {"1D cube", 1, Desc1(16, 1, 6, kRgba, kSr, kCube), {}, {}, E_INVALIDARG, 0},
        {"1D array size 0", 1, Desc1(16, 1, 0), {}, {}, E_INVALIDARG, 0},
        {"1D render target", 1, Desc1(16, 1, 2, kRgba, kSr | kRt), {}, {}, S_OK, 1},
        {"1D depth", 1, Desc1(16, 1, 1, DXGI_FORMAT_D32_FLOAT, kDs), {}, {}, S_OK, 1},
        {"2D array", 2, {}, Desc2(8, 4, 0, 3), {}, S_OK, 4},
        {"cube", 2, {}, Desc2(8, 8, 0, 6, kRgba, kSr, kCube), {}, S_OK, 4},
        {"two cubes", 2, {}, Desc2(8, 8, 1, 12, kRgba, kSr, kCube), {}, S_OK, 1},
        {"cube of five faces", 2, {}, Desc2(8, 8, 1, 5, kRgba, kSr, kCube), {}, E_INVALIDARG, 0},
        {"cube of oblong faces", 2, {}, Desc2(8, 4, 1, 6, kRgba, kSr, kCube), {}, E_INVALIDARG, 0},
        {"cube of 8193", 2, {}, Desc2(8193, 8193, 1, 6, kRgba, kSr, kCube), {}, E_INVALIDARG, 0},
        {"BC1 cube", 2, {}, Desc2(8, 8, 1, 6, DXGI_FORMAT_BC1_UNORM, kSr, kCube), {}, S_OK, 1},
        {"2D array of 513", 2, {}, Desc2(4, 4, 1, 513), {}, E_INVALIDARG, 0},
        {"unknown misc flag", 2, {}, Desc2(4, 4, 1, 1, kRgba, kSr, 0x10), {}, E_INVALIDARG, 0},
        {"volume", 3, {}, {}, Desc3(8, 4, 16, 0), S_OK, 5},
        {"volume 2048 deep", 3, {}, {}, Desc3(1, 1, 2048, 1), S_OK, 1},
        {"volume 2049 deep", 3, {}, {}, Desc3(1, 1, 2049, 1), E_INVALIDARG, 0},
        {"volume 4 billion wide", 3, {}, {}, Desc3(0xffffffffu, 1, 1, 1), E_INVALIDARG, 0},
        {"volume zero deep", 3, {}, {}, Desc3(4, 4, 0, 1), E_INVALIDARG, 0},
        {"volume with too many mips", 3, {}, {}, Desc3(4, 4, 16, 6), E_INVALIDARG, 0},
        {"volume of depth format", 3, {}, {}, Desc3(4, 4, 4, 1, DXGI_FORMAT_D32_FLOAT, kDs), E_INVALIDARG, 0},
        {"volume block-compressed", 3, {}, {}, Desc3(4, 4, 4, 1, DXGI_FORMAT_BC1_UNORM), E_INVALIDARG, 0},
        {"volume cube", 3, {}, {}, Desc3(4, 4, 6, 1, kRgba, kSr, kCube), E_INVALIDARG, 0},
        {"volume render target", 3, {}, {}, Desc3(4, 4, 4, 1, kRgba, kSr | kRt), S_OK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == 1) {
            com::Ptr<ID3D10Texture1D> t;
            EXPECT_EQ(device->CreateTexture1D(&c.d1, nullptr, t.ReleaseAndGetAddressOf()), c.expected);
            // Without an output pointer the call only validates: a good description gives S_FALSE
            // instead of S_OK, and a bad one gives the same error as before.
            EXPECT_EQ(device->CreateTexture1D(&c.d1, nullptr, nullptr), c.expected == S_OK ? S_FALSE : c.expected);
            if (!t) continue;
            D3D10_TEXTURE1D_DESC back{};
            t->GetDesc(&back);
            EXPECT_EQ(back.MipLevels, c.mips);
            EXPECT_EQ(back.ArraySize, c.d1.ArraySize);
        } else if (c.kind == 2) {
            com::Ptr<ID3D10Texture2D> t;
            EXPECT_EQ(device->CreateTexture2D(&c.d2, nullptr, t.ReleaseAndGetAddressOf()), c.expected);
            if (!t) continue;
            D3D10_TEXTURE2D_DESC back{};
            t->GetDesc(&back);
            EXPECT_EQ(back.MipLevels, c.mips);
            // The cube flag has to survive, since it is what tells a cube from a plain array of
            // six slices.
            EXPECT_EQ(back.MiscFlags, c.d2.MiscFlags);
        } else {
            com::Ptr<ID3D10Texture3D> t;
            EXPECT_EQ(device->CreateTexture3D(&c.d3, nullptr, t.ReleaseAndGetAddressOf()), c.expected);
            if (!t) continue;
            D3D10_TEXTURE3D_DESC back{};
            t->GetDesc(&back);
            EXPECT_EQ(back.MipLevels, c.mips);
            EXPECT_EQ(back.Depth, c.d3.Depth);
        }
    }
    // Initial data needs every subresource, slices included.
    std::vector<std::uint32_t> texels(64, Pack(1, 2, 3, 4));
    // Three slices of one mip are three subresources. The last entry has no data pointer, so
    // creation must fail as a whole rather than leave that slice unfilled.
    const D3D10_SUBRESOURCE_DATA partial[3] = {{texels.data(), 16, 0}, {texels.data(), 16, 0}, {nullptr, 0, 0}};
    const D3D10_TEXTURE2D_DESC three = Desc2(4, 4, 1, 3);
    com::Ptr<ID3D10Texture2D> none;
    EXPECT_EQ(device->CreateTexture2D(&three, partial, none.ReleaseAndGetAddressOf()), E_INVALIDARG);
}

TEST_F(TextureKindTest, TypesInterfacesAndReferenceCounts) {
    const D3D10_TEXTURE1D_DESC d1 = Desc1(8, 1, 2);
    const D3D10_TEXTURE3D_DESC d3 = Desc3(4, 4, 4, 1);
    com::Ptr<ID3D10Texture1D> line;
    com::Ptr<ID3D10Texture3D> volume;
    ASSERT_EQ(device->CreateTexture1D(&d1, nullptr, line.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateTexture3D(&d3, nullptr, volume.ReleaseAndGetAddressOf()), S_OK);
    D3D10_RESOURCE_DIMENSION type{};
    line->GetType(&type);
    EXPECT_EQ(type, D3D10_RESOURCE_DIMENSION_TEXTURE1D);
    volume->GetType(&type);
    EXPECT_EQ(type, D3D10_RESOURCE_DIMENSION_TEXTURE3D);

    void* as = nullptr;
    // Each kind answers for its own interface and the shared resource one, so a 1D texture must
    // refuse the 2D interface and leave the pointer null.
    EXPECT_EQ(line->QueryInterface(ID3D10Texture2D::kIid, &as), E_NOINTERFACE);
    EXPECT_EQ(as, nullptr);
    ASSERT_EQ(volume->QueryInterface(ID3D10Resource::kIid, &as), S_OK);
    EXPECT_EQ(as, static_cast<ID3D10Resource*>(volume.Get()));
    // QueryInterface added a reference that as, a raw pointer, won't give back. Releasing it here
    // leaves 1, the smart pointer's own.
    EXPECT_EQ(volume->Release(), 1u);

    // A view holds its texture; GetResource adds a reference and gives the texture itself.
    com::Ptr<ID3D10ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(volume.Get(), nullptr, view.ReleaseAndGetAddressOf()), S_OK);
    // An AddRef followed by a Release reads the count without changing it. The 2 are the smart
    // pointer and the view.
    volume->AddRef();
    EXPECT_EQ(volume->Release(), 2u);
    ID3D10Resource* back = nullptr;
    view->GetResource(&back);
    EXPECT_EQ(back, static_cast<ID3D10Resource*>(volume.Get()));
    // GetResource raised the count to 3, so giving its reference back returns it to 2.
    EXPECT_EQ(back->Release(), 2u);
    // Detach gives up the smart pointer without releasing, so its reference is dropped by hand on
    // the next line.
    ID3D10Texture3D* raw = volume.Detach();
    EXPECT_EQ(raw->Release(), 1u);  // the view keeps it alive
    // This drops the last reference to the volume, so raw must not be used from here on.
    view.Reset();
}

// Defaults and checks of views, by dimension, on each kind.
TEST_F(TextureKindTest, ViewsAreCheckedByDimension) {
    com::Ptr<ID3D10Texture1D> lines;
    com::Ptr<ID3D10Texture2D> array, cube, single;
    com::Ptr<ID3D10Texture3D> volume;
    // Each texture here is 8 wide with a full chain, so each has 4 mips (8, 4, 2, 1). Each one
    // also allows both shader and render target views, so a refusal below comes from the view's
    // description and not from a missing bind flag.
    const D3D10_TEXTURE1D_DESC d1 = Desc1(8, 0, 3, kRgba, kSr | kRt);
    const D3D10_TEXTURE2D_DESC da = Desc2(8, 8, 0, 4, kRgba, kSr | kRt), dc = Desc2(8, 8, 0, 6, kRgba, kSr | kRt, kCube),
                               ds = Desc2(8, 8, 0, 1, kRgba, kSr | kRt);
    const D3D10_TEXTURE3D_DESC dv = Desc3(8, 8, 8, 0, kRgba, kSr | kRt);
    ASSERT_EQ(device->CreateTexture1D(&d1, nullptr, lines.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&da, nullptr, array.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&dc, nullptr, cube.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&ds, nullptr, single.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateTexture3D(&dv, nullptr, volume.ReleaseAndGetAddressOf()), S_OK);

    // The dimensions a view must report when it is created with a null description. A cube is
    // sampled as a cube but rendered to as an array of faces.
    struct Default {
        ID3D10Resource* resource;
        D3D10_SRV_DIMENSION srv;
        D3D10_RTV_DIMENSION rtv;
    } defaults[] = {
        {lines.Get(), D3D10_SRV_DIMENSION_TEXTURE1DARRAY, D3D10_RTV_DIMENSION_TEXTURE1DARRAY},
        {array.Get(), D3D10_SRV_DIMENSION_TEXTURE2DARRAY, D3D10_RTV_DIMENSION_TEXTURE2DARRAY},
        {cube.Get(), D3D10_SRV_DIMENSION_TEXTURECUBE, D3D10_RTV_DIMENSION_TEXTURE2DARRAY},
        {single.Get(), D3D10_SRV_DIMENSION_TEXTURE2D, D3D10_RTV_DIMENSION_TEXTURE2D},
        {volume.Get(), D3D10_SRV_DIMENSION_TEXTURE3D, D3D10_RTV_DIMENSION_TEXTURE3D},
    };
    for (const Default& d : defaults) {
        com::Ptr<ID3D10ShaderResourceView> srv;
        com::Ptr<ID3D10RenderTargetView> rtv;
        ASSERT_EQ(device->CreateShaderResourceView(d.resource, nullptr, srv.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(d.resource, nullptr, rtv.ReleaseAndGetAddressOf()), S_OK);
        D3D10_SHADER_RESOURCE_VIEW_DESC sd{};
        D3D10_RENDER_TARGET_VIEW_DESC rd{};
        srv->GetDesc(&sd);
        rtv->GetDesc(&rd);
        EXPECT_EQ(sd.ViewDimension, d.srv);
        EXPECT_EQ(rd.ViewDimension, d.rtv);
        // The union's members all start with the first mip and the level count, so this reads the
        // right field whatever the dimension is.
        EXPECT_EQ(sd.Texture2DArray.MipLevels, 4u);
    }

    // The arguments are first mip, mip count, first slice and slice count, written through the
    // union's widest member. Dimensions without slices use only the first two. An unknown format
    // means the texture's own.
    auto srv = [](D3D10_SRV_DIMENSION dim, UINT a, UINT b, UINT c = 0, UINT d = 0) {
        D3D10_SHADER_RESOURCE_VIEW_DESC v{};
        v.Format = DXGI_FORMAT_UNKNOWN, v.ViewDimension = dim;
        v.Texture2DArray = {a, b, c, d};
        return v;
    };
    // As a count, this value means everything from the starting point on: from mip 1 of 4 it
    // stands for 3 levels.
    const UINT all = static_cast<UINT>(-1);
    // The refused ranges end one past the limit: slices 3 and 4 of an array with 4, mips 1 to 4 of
    // a cube with 4, and mip 4 of a volume whose last is 3. The resource pointers are borrowed
    // from the smart pointers above, which outlive the table.
    struct SrvCase {
        const char* name;
        ID3D10Resource* resource;
        D3D10_SHADER_RESOURCE_VIEW_DESC desc;
        HRESULT expected;
    } srvs[] = {
        {"one array slice", array.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE2DARRAY, 1, all, 3, 1), S_OK},
        {"array past its end", array.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE2DARRAY, 0, all, 3, 2), E_INVALIDARG},
        {"array of no slices", array.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE2DARRAY, 0, all, 0, 0), E_INVALIDARG},
        {"2D view of an array", array.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE2D, 0, all), E_INVALIDARG},
        {"cube of an array", array.Get(), srv(D3D10_SRV_DIMENSION_TEXTURECUBE, 0, all), E_INVALIDARG},
        {"cube's faces as an array", cube.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE2DARRAY, 0, 1, 2, 3), S_OK},
        {"cube from mip 2", cube.Get(), srv(D3D10_SRV_DIMENSION_TEXTURECUBE, 2, all), S_OK},
        {"cube past its mips", cube.Get(), srv(D3D10_SRV_DIMENSION_TEXTURECUBE, 1, 4), E_INVALIDARG},
        {"array view of a 2D texture", single.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE2DARRAY, 0, all, 0, 1), S_OK},
        {"1D slice", lines.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE1DARRAY, 0, 2, 2, 1), S_OK},
        {"1D view of a 1D array", lines.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE1D, 0, all), E_INVALIDARG},
        {"3D view of a 2D texture", single.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE3D, 0, all), E_INVALIDARG},
        {"volume mip 3", volume.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE3D, 3, 1), S_OK},
        {"volume mip 4", volume.Get(), srv(D3D10_SRV_DIMENSION_TEXTURE3D, 4, 1), E_INVALIDARG},
    };
    for (const SrvCase& c : srvs) {
        SCOPED_TRACE(c.name);
        com::Ptr<ID3D10ShaderResourceView> v;
        EXPECT_EQ(device->CreateShaderResourceView(c.resource, &c.desc, v.ReleaseAndGetAddressOf()), c.expected);
    }

    // The arguments are mip, first slice and slice count. For a volume the same three fields
    // select depth slices.
    auto rtv = [](D3D10_RTV_DIMENSION dim, UINT a, UINT b = 0, UINT c = 0) {
        D3D10_RENDER_TARGET_VIEW_DESC v{};
        v.Format = DXGI_FORMAT_UNKNOWN, v.ViewDimension = dim;
        v.Texture2DArray = {a, b, c};
        return v;
    };
    // The depth of a volume halves with each mip, so mip 1 of the 8-deep volume has slices 0 to 3
    // and slice 4 is out of range. Slices 1 to 3 do exist, which is why that row expects E_NOTIMPL
    // rather than E_INVALIDARG.
    struct RtvCase {
        const char* name;
        ID3D10Resource* resource;
        D3D10_RENDER_TARGET_VIEW_DESC desc;
        HRESULT expected;
    } rtvs[] = {
        {"cube face", cube.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE2DARRAY, 1, 4, 1), S_OK},
        {"three faces", cube.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE2DARRAY, 0, 1, 3), S_OK},
        {"face 6", cube.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE2DARRAY, 0, 6, 1), E_INVALIDARG},
        {"mip 4", array.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE2DARRAY, 4, 0, 1), E_INVALIDARG},
        {"volume slice", volume.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE3D, 0, 5, 1), S_OK},
        {"volume mip 1 every slice", volume.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE3D, 1, 0, all), S_OK},
        // GL attaches one depth slice or all of them, never a range in between.
        {"volume mip 1 slices 1-3", volume.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE3D, 1, 1, all), E_NOTIMPL},
        {"volume mip 1 slice 4", volume.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE3D, 1, 4, 1), E_INVALIDARG},
        {"volume as 2D", volume.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE2D, 0), E_INVALIDARG},
        {"1D slice", lines.Get(), rtv(D3D10_RTV_DIMENSION_TEXTURE1DARRAY, 0, 2, 1), S_OK},
    };
    for (const RtvCase& c : rtvs) {
        SCOPED_TRACE(c.name);
        com::Ptr<ID3D10RenderTargetView> v;
        EXPECT_EQ(device->CreateRenderTargetView(c.resource, &c.desc, v.ReleaseAndGetAddressOf()), c.expected);
    }
}

// Slice `slice` of a 2D texture kind, mip 0, read back through a STAGING copy.
std::vector<std::uint32_t> ReadSlice(ID3D10Device* device, ID3D10Texture2D* texture, UINT sub) {
    D3D10_TEXTURE2D_DESC d{};
    texture->GetDesc(&d);
    // Mips, array size and misc flags stay as they are, so the copy has the same subresource
    // numbers as the source.
    d.Usage = D3D10_USAGE_STAGING, d.BindFlags = 0, d.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    com::Ptr<ID3D10Texture2D> staging;
    // ASSERT_EQ can't be used in a function that returns a value, so a failure is recorded here
    // and an empty vector returned. Callers check the size before they index.
    EXPECT_EQ(device->CreateTexture2D(&d, nullptr, staging.ReleaseAndGetAddressOf()), S_OK);
    if (!staging) return {};
    device->CopyResource(staging.Get(), texture);
    D3D10_MAPPED_TEXTURE2D m{};
    EXPECT_EQ(staging->Map(sub, D3D10_MAP_READ, 0, &m), S_OK);
    // Subresources run through all mips of a slice before the next slice. With 2 mips, number 7 is
    // slice 3, mip 1, and 7 % 2 gives back the 1.
    const UINT mip = sub % d.MipLevels;
    // Each mip halves the extent but never goes below 1: 8 >> 1 is 4, while 1 >> 1 would be 0.
    const UINT w = std::max(1u, d.Width >> mip), h = std::max(1u, d.Height >> mip);
    std::vector<std::uint32_t> out(std::size_t(w) * h);
    // Rows are copied one at a time because RowPitch may be wider than the texels, and the result
    // is packed tight. The 4 limits this helper to formats with 4-byte texels, which RGBA8 and
    // D32_FLOAT both are.
    for (UINT y = 0; y < h; ++y) std::memcpy(&out[std::size_t(y) * w], static_cast<const std::uint8_t*>(m.pData) + y * m.RowPitch, w * 4);
    staging->Unmap(sub);
    return out;
}

TEST_F(TextureKindTest, RenderTargetViewsOfSlicesDrawIntoThoseSlicesOnly) {
    DrawKit kit;
    kit.Init(device, ColorPS());
    const D3D10_TEXTURE2D_DESC dc = Desc2(8, 8, 2, 6, kRgba, kSr | kRt, kCube);
    com::Ptr<ID3D10Texture2D> cube;
    ASSERT_EQ(device->CreateTexture2D(&dc, nullptr, cube.ReleaseAndGetAddressOf()), S_OK);
    const float black[4] = {0, 0, 0, 0};
    com::Ptr<ID3D10RenderTargetView> all;
    ASSERT_EQ(device->CreateRenderTargetView(cube.Get(), nullptr, all.ReleaseAndGetAddressOf()), S_OK);
    // The default view covers mip 0 of all six faces. Mip 1 is outside it, so the zeros expected
    // there in the other faces are those the texture was created with.
    device->ClearRenderTargetView(all.Get(), black);

    // Face 3 at mip 1 is cleared; face 4 at mip 0 is drawn into.
    D3D10_RENDER_TARGET_VIEW_DESC face{};
    // The format stays zero, which is DXGI_FORMAT_UNKNOWN, so the view takes the texture's format.
    face.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2DARRAY;
    face.Texture2DArray = {1, 3, 1};
    com::Ptr<ID3D10RenderTargetView> face3, face4;
    ASSERT_EQ(device->CreateRenderTargetView(cube.Get(), &face, face3.ReleaseAndGetAddressOf()), S_OK);
    face.Texture2DArray = {0, 4, 1};
    ASSERT_EQ(device->CreateRenderTargetView(cube.Get(), &face, face4.ReleaseAndGetAddressOf()), S_OK);
    const float red[4] = {1, 0, 0, 1};
    // A clear acts on the view it is given, so face3 is never bound.
    device->ClearRenderTargetView(face3.Get(), red);
    ID3D10RenderTargetView* target = face4.Get();
    device->OMSetRenderTargets(1, &target, nullptr);
    // The viewport has to match the 8 x 8 face: it puts clip x = 0 at column 4, which makes the
    // quad cover columns 0 to 3.
    const D3D10_VIEWPORT vp{0, 0, 8, 8, 0, 1};
    device->RSSetViewports(1, &vp);
    kit.SetColor(0, 0, 1, 0, 1);
    kit.Draw(device, Quad(-1, -1, 0, 1));  // the left half

    const std::uint32_t r = Pack(255, 0, 0, 255), g = Pack(0, 255, 0, 255), none = 0;
    for (UINT f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        const auto mip0 = ReadSlice(device, cube.Get(), D3D10CalcSubresource(0, f, 2));
        const auto mip1 = ReadSlice(device, cube.Get(), D3D10CalcSubresource(1, f, 2));
        // These sizes (8 * 8 and 4 * 4) must hold before the indexing below, as ReadSlice returns
        // nothing when it fails.
        ASSERT_EQ(mip0.size(), 64u);
        ASSERT_EQ(mip1.size(), 16u);
        // Index 8 * 4 + 1 is row 4, column 1, inside the drawn half.
        EXPECT_EQ(mip0[8 * 4 + 1], f == 4 ? g : none);
        // Column 6 of the same row lies in the right half and must be untouched even on face 4.
        EXPECT_EQ(mip0[8 * 4 + 6], none);
        // Index 5 is texel (1, 1) of the 4 x 4 mip.
        EXPECT_EQ(mip1[5], f == 3 ? r : none);
    }

    // A volume's depth slice 2.
    const D3D10_TEXTURE3D_DESC dv = Desc3(4, 4, 4, 1, kRgba, kRt);
    com::Ptr<ID3D10Texture3D> volume;
    ASSERT_EQ(device->CreateTexture3D(&dv, nullptr, volume.ReleaseAndGetAddressOf()), S_OK);
    com::Ptr<ID3D10RenderTargetView> whole, slice2;
    ASSERT_EQ(device->CreateRenderTargetView(volume.Get(), nullptr, whole.ReleaseAndGetAddressOf()), S_OK);
    // All four slices are set to zero first, so that red found in any slice but 2 can only come
    // from the clear of slice2.
    device->ClearRenderTargetView(whole.Get(), black);
    D3D10_RENDER_TARGET_VIEW_DESC vs{};
    vs.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE3D;
    vs.Texture3D = {0, 2, 1};
    ASSERT_EQ(device->CreateRenderTargetView(volume.Get(), &vs, slice2.ReleaseAndGetAddressOf()), S_OK);
    device->ClearRenderTargetView(slice2.Get(), red);
    D3D10_TEXTURE3D_DESC sd = dv;
    sd.Usage = D3D10_USAGE_STAGING, sd.BindFlags = 0, sd.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    com::Ptr<ID3D10Texture3D> staging;
    ASSERT_EQ(device->CreateTexture3D(&sd, nullptr, staging.ReleaseAndGetAddressOf()), S_OK);
    device->CopyResource(staging.Get(), volume.Get());
    D3D10_MAPPED_TEXTURE3D m{};
    ASSERT_EQ(staging->Map(0, D3D10_MAP_READ, 0, &m), S_OK);
    // Four texels of 4 bytes make a 16-byte row, and four rows make a 64-byte slice, with no
    // padding in either.
    EXPECT_EQ(m.RowPitch, 16u);
    EXPECT_EQ(m.DepthPitch, 64u);
    for (UINT z = 0; z < 4; ++z) {
        std::uint32_t v = 0;
        // One row down and 8 bytes in is texel (2, 1) of the slice; for slice 2 that is byte 128 +
        // 16 + 8 = 152.
        std::memcpy(&v, static_cast<const std::uint8_t*>(m.pData) + z * m.DepthPitch + 1 * m.RowPitch + 8, 4);
        EXPECT_EQ(v, z == 2 ? r : none) << "slice " << z;
    }
    staging->Unmap(0);
}

TEST_F(TextureKindTest, DepthViewOfAnArraySliceClearsThatSlice) {
    const D3D10_TEXTURE2D_DESC dd = Desc2(4, 4, 1, 3, DXGI_FORMAT_D32_FLOAT, kDs);
    com::Ptr<ID3D10Texture2D> depth;
    ASSERT_EQ(device->CreateTexture2D(&dd, nullptr, depth.ReleaseAndGetAddressOf()), S_OK);
    com::Ptr<ID3D10DepthStencilView> all, one;
    ASSERT_EQ(device->CreateDepthStencilView(depth.Get(), nullptr, all.ReleaseAndGetAddressOf()), S_OK);
    D3D10_DEPTH_STENCIL_VIEW_DESC d{};
    d.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2DARRAY;
    d.Texture2DArray = {0, 1, 1};
    ASSERT_EQ(device->CreateDepthStencilView(depth.Get(), &d, one.ReleaseAndGetAddressOf()), S_OK);
    // The slice fields are still valid, so the refusal comes from the dimension: a plain 2D view
    // doesn't fit a texture with three slices.
    d.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    com::Ptr<ID3D10DepthStencilView> wrong;
    EXPECT_EQ(device->CreateDepthStencilView(depth.Get(), &d, wrong.ReleaseAndGetAddressOf()), E_INVALIDARG);
    // The whole array has to be cleared before the single slice, or this clear would overwrite the
    // 0.25.
    device->ClearDepthStencilView(all.Get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
    device->ClearDepthStencilView(one.Get(), D3D10_CLEAR_DEPTH, 0.25f, 0);
    for (UINT s = 0; s < 3; ++s) {
        const auto texels = ReadSlice(device, depth.Get(), s);
        ASSERT_EQ(texels.size(), 16u);
        float v = 0;
        // ReadSlice returns raw 32-bit words, so the bits are copied into a float. Both 0.25 and
        // 1.0 are exact in binary, which allows the plain equality check.
        std::memcpy(&v, &texels[5], 4);
        EXPECT_EQ(v, s == 1 ? 0.25f : 1.0f) << "slice " << s;
    }
}

// Initial data at pitches wider than the rows, staging maps of 1D and 3D subresources, and
// UpdateSubresource of a box of a volume and of one array slice.
TEST_F(TextureKindTest, PitchesMapsAndUpdatesOfSlices) {
    // A 3 x 2 x 2 volume from rows 16 bytes apart and slices 40 bytes apart.
    std::vector<std::uint8_t> src(80, 0);
    for (UINT z = 0; z < 2; ++z) {
        for (UINT y = 0; y < 2; ++y) {
            for (UINT x = 0; x < 3; ++x) {
                // Each texel holds its own coordinates, so a wrong pitch shows up as a texel in
                // the wrong place. Rows use 12 of 16 bytes and slices end at byte 28 of 40, and
                // the gaps stay zero.
                const std::uint32_t v = Pack(std::uint8_t(x), std::uint8_t(y), std::uint8_t(z), 9);
                std::memcpy(&src[z * 40 + y * 16 + x * 4], &v, 4);
            }
        }
    }
    D3D10_TEXTURE3D_DESC dv = Desc3(3, 2, 2, 1, kRgba, kSr);
    // The second number is the distance between rows and the third the distance between slices,
    // both in bytes.
    const D3D10_SUBRESOURCE_DATA init{src.data(), 16, 40};
    com::Ptr<ID3D10Texture3D> volume;
    ASSERT_EQ(device->CreateTexture3D(&dv, &init, volume.ReleaseAndGetAddressOf()), S_OK);
    // Texel (1, 0, 1) and (2, 1, 1) replaced by a 2 x 2 x 1 box update.
    const std::uint32_t box[4] = {Pack(70, 0, 0, 1), Pack(71, 0, 0, 1), Pack(72, 0, 0, 1), Pack(73, 0, 0, 1)};
    // The ends are exclusive: x 1 to 2, y 0 to 1 and z 1 only, which is four texels.
    const D3D10_BOX b{1, 0, 1, 3, 2, 2};
    // The source is packed: two texels make 8 bytes a row, and two rows make 16 a slice. So box[0]
    // lands at (1, 0, 1) and box[3] at (2, 1, 1).
    device->UpdateSubresource(volume.Get(), 0, &b, box, 8, 16);
    D3D10_TEXTURE3D_DESC sd = dv;
    sd.Usage = D3D10_USAGE_STAGING, sd.BindFlags = 0, sd.CPUAccessFlags = D3D10_CPU_ACCESS_READ | D3D10_CPU_ACCESS_WRITE;
    com::Ptr<ID3D10Texture3D> staging;
    ASSERT_EQ(device->CreateTexture3D(&sd, nullptr, staging.ReleaseAndGetAddressOf()), S_OK);
    device->CopyResource(staging.Get(), volume.Get());
    D3D10_MAPPED_TEXTURE3D m{};
    ASSERT_EQ(staging->Map(0, D3D10_MAP_READ, 0, &m), S_OK);
    // The refused calls get their own struct, so that m keeps describing the live mapping that at
    // reads from.
    D3D10_MAPPED_TEXTURE3D again{};
    EXPECT_EQ(staging->Map(0, D3D10_MAP_READ, 0, &again), E_INVALIDARG);  // already mapped
    EXPECT_EQ(staging->Map(1, D3D10_MAP_READ, 0, &again), E_INVALIDARG);  // no such subresource
    // Reads through the mapped pointer, so it may only be called before the Unmap below.
    auto at = [&](UINT x, UINT y, UINT z) {
        std::uint32_t v = 0;
        std::memcpy(&v, static_cast<const std::uint8_t*>(m.pData) + z * m.DepthPitch + y * m.RowPitch + x * 4, 4);
        return v;
    };
    // Two texels outside the box come first: one in the slice before it, one in the same slice but
    // to its left. Both must keep their initial values.
    EXPECT_EQ(at(2, 1, 0), Pack(2, 1, 0, 9));
    EXPECT_EQ(at(0, 1, 1), Pack(0, 1, 1, 9));
    EXPECT_EQ(at(1, 0, 1), Pack(70, 0, 0, 1));
    EXPECT_EQ(at(2, 1, 1), Pack(73, 0, 0, 1));
    staging->Unmap(0);

    // A 1D array: slice 1 written through UpdateSubresource, the staging copy mapped by slice.
    const D3D10_TEXTURE1D_DESC d1 = Desc1(4, 1, 2);
    com::Ptr<ID3D10Texture1D> lines;
    ASSERT_EQ(device->CreateTexture1D(&d1, nullptr, lines.ReleaseAndGetAddressOf()), S_OK);
    const std::uint32_t row[4] = {Pack(1, 0, 0, 0), Pack(2, 0, 0, 0), Pack(3, 0, 0, 0), Pack(4, 0, 0, 0)};
    // Slice 1 of a texture with one mip is subresource 0 + 1 * 1 = 1. A null box means the whole
    // subresource, and the pitches can be 0 because a 1D subresource is a single row.
    device->UpdateSubresource(lines.Get(), D3D10CalcSubresource(0, 1, 1), nullptr, row, 0, 0);
    D3D10_TEXTURE1D_DESC s1 = d1;
    s1.Usage = D3D10_USAGE_STAGING, s1.BindFlags = 0, s1.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    com::Ptr<ID3D10Texture1D> lineStaging;
    ASSERT_EQ(device->CreateTexture1D(&s1, nullptr, lineStaging.ReleaseAndGetAddressOf()), S_OK);
    device->CopyResource(lineStaging.Get(), lines.Get());
    void* p = nullptr;
    // A 1D map returns a bare pointer without pitches, and subresource 1 starts at slice 1, so the
    // 16 bytes compare directly.
    ASSERT_EQ(lineStaging->Map(1, D3D10_MAP_READ, 0, &p), S_OK);
    EXPECT_EQ(std::memcmp(p, row, 16), 0);
    lineStaging->Unmap(1);
    // Nothing is mapped any more, so only the missing write access can be the reason for this
    // refusal.
    EXPECT_EQ(lineStaging->Map(0, D3D10_MAP_WRITE, 0, &p), E_INVALIDARG);  // read access only
}

}  // namespace
}  // namespace d3d10_test
