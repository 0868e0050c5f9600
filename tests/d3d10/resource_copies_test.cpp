// CopySubresourceRegion across the texture kinds (array slices, cube faces, volumes, 1D arrays,
// staging copies both ways, block-compressed blocks, buffers), read back texel by texel, and the
// copies Direct3D 10 refuses: nothing changes and the debug device says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

// Copies regions between textures and buffers filled with known values, then reads the destination
// through staging resources. The fixture creates a debug device and its message queue; the Filled
// helpers make sources whose texels encode their own position, and the At helpers fetch one texel
// back. Reports returns and empties the stored debug messages, so a test can tie a message to the
// copies made since the previous call. A valid copy must move the right texels and stay silent,
// while a refused one must leave a reason and no change.
constexpr UINT kSr = D3D10_BIND_SHADER_RESOURCE;
constexpr DXGI_FORMAT kRgba = DXGI_FORMAT_R8G8B8A8_UNORM;

// The texel (x, y, z) of subresource `sub` as it was filled: distinct everywhere.
constexpr std::uint32_t Texel(UINT sub, UINT x, UINT y, UINT z = 0) {
    // Texel(4, 1, 2) packs the bytes 41, 1, 2, 200, so a wrong value shows which subresource and
    // position it came from. The last byte is at least 200 for the small depths used here, so a
    // filled texel is never confused with a zeroed one.
    return Pack(std::uint8_t(sub * 10 + 1), std::uint8_t(x), std::uint8_t(y), std::uint8_t(200 + z));
}

class CopyRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counted before the device exists, so GL errors raised while creating it also fail the
        // comparison in TearDown.
        m_errorsBefore = d3d10::GlErrorCount();
        // The debug flag is what makes the info queue available; without it there would be no
        // messages to check.
        m_t.reset(new testing_support::TestDevice(testing_support::CreateTestDevice(16, 16, kRgba, D3D10_CREATE_DEVICE_DEBUG)));
        ASSERT_TRUE(m_t->device);
        // A borrowed pointer: m_t owns the device and must outlive each use of it.
        device = m_t->device.Get();
        ASSERT_EQ(device->QueryInterface(IID_ID3D10InfoQueue, reinterpret_cast<void**>(queue.ReleaseAndGetAddressOf())), S_OK);
        // Mutes only the debug output, so the copies refused on purpose do not flood it. Messages
        // are still stored for Reports.
        queue->SetMuteDebugOutput(TRUE);
    }
    void TearDown() override { EXPECT_EQ(m_errorsBefore, d3d10::GlErrorCount()) << "GL errors were reported (see stderr)"; }

    // The descriptions of what the debug device stored since the last call.
    std::string Reports() {
        std::string all;
        for (UINT64 i = 0; i < queue->GetNumStoredMessages(); ++i) {
            // The first call, with no buffer, returns the size needed; the second fills the
            // buffer.
            SIZE_T length = 0;
            if (queue->GetMessage(i, nullptr, &length) != S_OK) continue;
            // Eight-byte elements give the message struct suitable alignment. The division rounds
            // down and the extra element makes up for it: 50 bytes give 6 + 1 elements, or 56
            // bytes.
            std::vector<std::uint64_t> storage(length / sizeof(std::uint64_t) + 1);
            auto* m = reinterpret_cast<D3D10_MESSAGE*>(storage.data());
            // The description points to text that is stored along with the message, so it is
            // copied into the result before storage goes out of scope.
            if (queue->GetMessage(i, m, &length) == S_OK) all += m->pDescription;
        }
        // Emptying the queue is what limits the next call to newer messages.
        queue->ClearStoredMessages();
        return all;
    }

    // A 2D texture of any array size filled with Texel(sub, x, y).
    com::Ptr<ID3D10Texture2D> Filled2D(UINT w, UINT h, UINT mips, UINT array, UINT misc = 0, D3D10_USAGE usage = D3D10_USAGE_DEFAULT,
                                       DXGI_FORMAT format = kRgba) {
        // init keeps raw pointers into these vectors, so they must live until CreateTexture2D
        // returns. Growing the outer vector moves the inner ones but leaves their heap buffers
        // where they are.
        std::vector<std::vector<std::uint32_t>> texels;
        std::vector<D3D10_SUBRESOURCE_DATA> init;
        for (UINT sub = 0; sub < mips * array; ++sub) {
            // Subresources run through all mips of one slice before the next slice, so sub % mips
            // is the mip level. For a 4 x 4 texture with 2 mips, subresource 5 is mip 1 of slice 2
            // and measures 2 x 2. The lower bound keeps small mips at one texel.
            const UINT mw = std::max(1u, w >> (sub % mips)), mh = std::max(1u, h >> (sub % mips));
            auto& v = texels.emplace_back();
            for (UINT y = 0; y < mh; ++y) {
                for (UINT x = 0; x < mw; ++x) v.push_back(Texel(sub, x, y));
            }
            // Rows are tightly packed at four bytes per texel, so the format passed in must also
            // use four bytes.
            init.push_back({v.data(), mw * 4, 0});
        }
        // Staging textures may not have bind flags and need CPU access; the other usages here are
        // the reverse.
        const bool staging = usage == D3D10_USAGE_STAGING;
        D3D10_TEXTURE2D_DESC d{w, h, mips, array, format, {1, 0}, usage, staging ? 0 : kSr,
                               staging ? UINT(D3D10_CPU_ACCESS_READ | D3D10_CPU_ACCESS_WRITE) : 0, misc};
        com::Ptr<ID3D10Texture2D> t;
        EXPECT_EQ(device->CreateTexture2D(&d, init.data(), t.ReleaseAndGetAddressOf()), S_OK);
        return t;
    }

    com::Ptr<ID3D10Texture3D> Filled3D(UINT w, UINT h, UINT depth, bool zero) {
        std::vector<std::uint32_t> v;
        for (UINT z = 0; z < depth; ++z) {
            for (UINT y = 0; y < h; ++y) {
                for (UINT x = 0; x < w; ++x) v.push_back(zero ? 0 : Texel(0, x, y, z));
            }
        }
        // The second pitch is the distance between depth slices, w x h texels of four bytes.
        const D3D10_SUBRESOURCE_DATA init{v.data(), w * 4, w * h * 4};
        const D3D10_TEXTURE3D_DESC d{w, h, depth, 1, kRgba, D3D10_USAGE_DEFAULT, kSr, 0, 0};
        com::Ptr<ID3D10Texture3D> t;
        EXPECT_EQ(device->CreateTexture3D(&d, &init, t.ReleaseAndGetAddressOf()), S_OK);
        return t;
    }

    // One texel of a 2D kind's subresource, through a STAGING copy (or the texture itself).
    std::uint32_t At(ID3D10Texture2D* texture, UINT sub, UINT x, UINT y) {
        D3D10_TEXTURE2D_DESC d{};
        texture->GetDesc(&d);
        // Starts out sharing the texture itself, so one that is already staging is mapped directly
        // and its own contents are read, not those of a copy.
        com::Ptr<ID3D10Texture2D> staging(texture);
        if (d.Usage != D3D10_USAGE_STAGING) {
            // The rest of the description is kept because CopyResource needs both textures to
            // agree in size, mips, array size and format.
            d.Usage = D3D10_USAGE_STAGING, d.BindFlags = 0, d.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
            EXPECT_EQ(device->CreateTexture2D(&d, nullptr, staging.ReleaseAndGetAddressOf()), S_OK);
            device->CopyResource(staging.Get(), texture);
        }
        D3D10_MAPPED_TEXTURE2D m{};
        // A failed map returns a marker that no test expects, so it appears as a mismatch at the
        // caller.
        if (staging->Map(sub, D3D10_MAP_READ, 0, &m) != S_OK) return 0xdeadbeef;
        std::uint32_t v = 0;
        // The mapped row pitch can be larger than width x 4, so rows are located by RowPitch and
        // only the step within a row uses the texel size.
        std::memcpy(&v, static_cast<const std::uint8_t*>(m.pData) + y * m.RowPitch + x * 4, 4);
        staging->Unmap(sub);
        return v;
    }

    std::uint32_t At(ID3D10Texture3D* texture, UINT x, UINT y, UINT z) {
        D3D10_TEXTURE3D_DESC d{};
        texture->GetDesc(&d);
        d.Usage = D3D10_USAGE_STAGING, d.BindFlags = 0, d.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
        com::Ptr<ID3D10Texture3D> staging;
        EXPECT_EQ(device->CreateTexture3D(&d, nullptr, staging.ReleaseAndGetAddressOf()), S_OK);
        device->CopyResource(staging.Get(), texture);
        D3D10_MAPPED_TEXTURE3D m{};
        if (staging->Map(0, D3D10_MAP_READ, 0, &m) != S_OK) return 0xdeadbeef;
        std::uint32_t v = 0;
        // As in the 2D case, with DepthPitch stepping from one depth slice to the next.
        std::memcpy(&v, static_cast<const std::uint8_t*>(m.pData) + z * m.DepthPitch + y * m.RowPitch + x * 4, 4);
        staging->Unmap(0);
        return v;
    }

    // Members are destroyed in reverse order, so the queue lets go of its interface before the
    // device owner declared here goes away.
    std::unique_ptr<testing_support::TestDevice> m_t;
    ID3D10Device* device = nullptr;
    com::Ptr<ID3D10InfoQueue> queue;
    std::uint64_t m_errorsBefore = 0;
};

// The copies build on each other: some later checks expect texels that an earlier copy put there,
// so the order of the blocks matters.
TEST_F(CopyRegionTest, CopiesAcrossKinds) {
    auto array = Filled2D(4, 4, 2, 3);      // slices 0-2, mips 0-1: subresources 0-5
    auto cube = Filled2D(4, 4, 1, 6, D3D10_RESOURCE_MISC_TEXTURECUBE);
    auto staging = Filled2D(4, 4, 2, 3, 0, D3D10_USAGE_STAGING);
    auto srgb = Filled2D(4, 4, 1, 1, 0, D3D10_USAGE_DEFAULT, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB);
    auto volume = Filled3D(4, 4, 4, false);
    auto target = Filled3D(4, 4, 4, true);

    // Slice 2 mip 0, box (1,1)-(3,3), to cube face 5 at (0,2).
    const D3D10_BOX box{1, 1, 0, 3, 3, 1};
    // Box ends are exclusive, so 2 x 2 texels move to columns 0 and 1, rows 2 and 3. The source
    // index is 0 + 2 x 2 = 4, and its texel (2, 2) arrives at (1, 3).
    device->CopySubresourceRegion(cube.Get(), 5, 0, 2, 0, array.Get(), D3D10CalcSubresource(0, 2, 2), &box);
    EXPECT_EQ(At(cube.Get(), 5, 0, 2), Texel(4, 1, 1));
    EXPECT_EQ(At(cube.Get(), 5, 1, 3), Texel(4, 2, 2));
    EXPECT_EQ(At(cube.Get(), 5, 2, 2), Texel(5, 2, 2));  // outside the region: as it was
    EXPECT_EQ(At(cube.Get(), 4, 0, 2), Texel(4, 0, 2));  // another face: as it was

    // Slice 1 mip 1 (2 x 2, no box) to face 0 at (2,2).
    device->CopySubresourceRegion(cube.Get(), 0, 2, 2, 0, array.Get(), D3D10CalcSubresource(1, 1, 2), nullptr);
    // Mip 1 of slice 1 is subresource 1 + 1 x 2 = 3. Its last texel (1, 1), shifted by (2, 2),
    // lands at (3, 3), while (1, 1) of the face lies before the region and keeps its own value.
    EXPECT_EQ(At(cube.Get(), 0, 3, 3), Texel(3, 1, 1));
    EXPECT_EQ(At(cube.Get(), 0, 1, 1), Texel(0, 1, 1));

    // A box of a volume into another at depth 2.
    const D3D10_BOX vbox{1, 1, 1, 3, 2, 3};
    device->CopySubresourceRegion(target.Get(), 0, 0, 0, 2, volume.Get(), 0, &vbox);
    EXPECT_EQ(At(target.Get(), 0, 0, 2), Texel(0, 1, 1, 1));
    EXPECT_EQ(At(target.Get(), 1, 0, 3), Texel(0, 2, 1, 2));
    EXPECT_EQ(At(target.Get(), 0, 0, 1), 0u);

    // GPU to STAGING and STAGING to GPU, and one STAGING subresource to another of the same texture.
    const D3D10_BOX corner{0, 0, 0, 2, 2, 1};
    // The corner goes to (1, 1), so staging (2, 2) receives source (1, 1) and staging (0, 0) stays
    // as filled.
    device->CopySubresourceRegion(staging.Get(), 0, 1, 1, 0, array.Get(), D3D10CalcSubresource(0, 2, 2), &corner);
    EXPECT_EQ(At(staging.Get(), 0, 2, 2), Texel(4, 1, 1));
    EXPECT_EQ(At(staging.Get(), 0, 0, 0), Texel(0, 0, 0));
    device->CopySubresourceRegion(cube.Get(), 3, 2, 0, 0, staging.Get(), 0, &corner);
    // Face texel (3, 1) comes from staging (1, 1), which the previous copy overwrote with source
    // (0, 0). The check fails if the upload uses the staging texture's older contents.
    EXPECT_EQ(At(cube.Get(), 3, 3, 1), Texel(4, 0, 0));  // what the copy before put there
    // The destination is subresource 1 + 2 x 2 = 5, a 2 x 2 mip that the corner fills exactly.
    // Source and destination may share a texture as long as the subresources differ.
    device->CopySubresourceRegion(staging.Get(), D3D10CalcSubresource(1, 2, 2), 0, 0, 0, staging.Get(), 0, &corner);
    EXPECT_EQ(At(staging.Get(), 5, 1, 0), Texel(0, 1, 0));

    // UNORM and its sRGB twin are one family.
    device->CopySubresourceRegion(srgb.Get(), 0, 0, 0, 0, cube.Get(), 4, nullptr);
    EXPECT_EQ(At(srgb.Get(), 0, 3, 2), Texel(4, 3, 2));

    // A 1D array's slice 1 onto its slice 0.
    std::vector<std::uint32_t> row0{1, 2, 3, 4}, row1{5, 6, 7, 8};
    const D3D10_SUBRESOURCE_DATA lineData[2] = {{row0.data(), 16, 0}, {row1.data(), 16, 0}};
    const D3D10_TEXTURE1D_DESC ld{4, 1, 2, kRgba, D3D10_USAGE_DEFAULT, kSr, 0, 0};
    com::Ptr<ID3D10Texture1D> lines;
    ASSERT_EQ(device->CreateTexture1D(&ld, lineData, lines.ReleaseAndGetAddressOf()), S_OK);
    // A 1D box still needs a height and depth of one, or it would count as empty. Elements 1 and 2
    // of slice 1, the values 6 and 7, replace the first two of slice 0; 3 and 4 remain.
    const D3D10_BOX span{1, 0, 0, 3, 1, 1};
    device->CopySubresourceRegion(lines.Get(), 0, 0, 0, 0, lines.Get(), 1, &span);
    D3D10_TEXTURE1D_DESC sd = ld;
    sd.Usage = D3D10_USAGE_STAGING, sd.BindFlags = 0, sd.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    com::Ptr<ID3D10Texture1D> lineCopy;
    ASSERT_EQ(device->CreateTexture1D(&sd, nullptr, lineCopy.ReleaseAndGetAddressOf()), S_OK);
    device->CopyResource(lineCopy.Get(), lines.Get());
    void* p = nullptr;
    ASSERT_EQ(lineCopy->Map(0, D3D10_MAP_READ, 0, &p), S_OK);
    EXPECT_EQ(std::vector<std::uint32_t>(static_cast<std::uint32_t*>(p), static_cast<std::uint32_t*>(p) + 4),
              (std::vector<std::uint32_t>{6, 7, 3, 4}));
    lineCopy->Unmap(0);

    // Buffers: bytes 8-12 of one to byte 4 of another.
    std::vector<std::uint8_t> bytes(16);
    for (int i = 0; i < 16; ++i) bytes[i] = std::uint8_t(i + 1);
    const D3D10_SUBRESOURCE_DATA bufferData{bytes.data(), 0, 0};
    D3D10_BUFFER_DESC bd{16, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    com::Ptr<ID3D10Buffer> from, to, read;
    ASSERT_EQ(device->CreateBuffer(&bd, &bufferData, from.ReleaseAndGetAddressOf()), S_OK);
    const std::vector<std::uint8_t> zeros(16, 0);
    const D3D10_SUBRESOURCE_DATA zeroData{zeros.data(), 0, 0};
    ASSERT_EQ(device->CreateBuffer(&bd, &zeroData, to.ReleaseAndGetAddressOf()), S_OK);
    // For buffers the x range is in bytes, and y and z again span one. Offsets 8 to 11 hold the
    // values 9 to 12, which end up at offsets 4 to 7.
    const D3D10_BOX range{8, 0, 0, 12, 1, 1};
    device->CopySubresourceRegion(to.Get(), 0, 4, 0, 0, from.Get(), 0, &range);
    D3D10_BUFFER_DESC rd{16, D3D10_USAGE_STAGING, 0, D3D10_CPU_ACCESS_READ, 0};
    ASSERT_EQ(device->CreateBuffer(&rd, nullptr, read.ReleaseAndGetAddressOf()), S_OK);
    device->CopyResource(read.Get(), to.Get());
    ASSERT_EQ(read->Map(D3D10_MAP_READ, 0, &p), S_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(p), static_cast<std::uint8_t*>(p) + 16),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 9, 10, 11, 12, 0, 0, 0, 0, 0, 0, 0, 0}));
    read->Unmap();

    // Every copy above is legal, so even one stored message would mean that a valid copy was
    // refused or complained about.
    EXPECT_EQ(Reports(), "");
}

TEST_F(CopyRegionTest, BlockCompressedRegionsMoveWholeBlocks) {
    // An 8 x 8 BC1 texture: four blocks, each its own eight bytes.
    std::vector<std::uint8_t> blocks(32);
    for (int i = 0; i < 32; ++i) blocks[i] = std::uint8_t(i * 3 + 1);
    const D3D10_SUBRESOURCE_DATA init{blocks.data(), 16, 0};
    const D3D10_TEXTURE2D_DESC d{8, 8, 1, 1, DXGI_FORMAT_BC1_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, kSr, 0, 0};
    com::Ptr<ID3D10Texture2D> source, cube, staging;
    ASSERT_EQ(device->CreateTexture2D(&d, &init, source.ReleaseAndGetAddressOf()), S_OK);
    D3D10_TEXTURE2D_DESC cd = d;
    cd.ArraySize = 6, cd.MiscFlags = D3D10_RESOURCE_MISC_TEXTURECUBE;
    // Without initial data a texture's contents are undefined (zink leaves what memory held).
    const std::vector<std::uint8_t> zeros(32, 0);
    const D3D10_SUBRESOURCE_DATA zeroFaces[6] = {{zeros.data(), 16, 0}, {zeros.data(), 16, 0}, {zeros.data(), 16, 0},
                                                 {zeros.data(), 16, 0}, {zeros.data(), 16, 0}, {zeros.data(), 16, 0}};
    ASSERT_EQ(device->CreateTexture2D(&cd, zeroFaces, cube.ReleaseAndGetAddressOf()), S_OK);
    // The bottom-right block to the top-left of face 2; a box off the block grid is refused.
    const D3D10_BOX block{4, 4, 0, 8, 8, 1};
    device->CopySubresourceRegion(cube.Get(), 2, 0, 0, 0, source.Get(), 0, &block);
    // The box is a full block in size, but its edges at x 2 and 6 fall inside blocks. It is aimed
    // at the face's second block, whose zeros later prove that nothing was written.
    const D3D10_BOX offGrid{2, 0, 0, 6, 4, 1};
    device->CopySubresourceRegion(cube.Get(), 2, 4, 0, 0, source.Get(), 0, &offGrid);
    EXPECT_NE(Reports().find("4x4 block edges"), std::string::npos);
    // Dropping the cube flag leaves a plain array of six slices with the same size and format,
    // which CopyResource can still fill from the cube. With a single mip, face 2 is subresource 2.
    cd.Usage = D3D10_USAGE_STAGING, cd.BindFlags = 0, cd.CPUAccessFlags = D3D10_CPU_ACCESS_READ, cd.MiscFlags = 0;
    ASSERT_EQ(device->CreateTexture2D(&cd, nullptr, staging.ReleaseAndGetAddressOf()), S_OK);
    device->CopyResource(staging.Get(), cube.Get());
    D3D10_MAPPED_TEXTURE2D m{};
    ASSERT_EQ(staging->Map(2, D3D10_MAP_READ, 0, &m), S_OK);
    const auto* got = static_cast<const std::uint8_t*>(m.pData);
    // A row of blocks is mapped as one row of bytes: the first eight are the copied block, the
    // next eight the block the refused copy was aimed at.
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 8), std::vector<std::uint8_t>(blocks.begin() + 24, blocks.end()));
    EXPECT_EQ(std::vector<std::uint8_t>(got + 8, got + 16), std::vector<std::uint8_t>(8, 0));  // the refused copy's place
    staging->Unmap(2);
}

TEST_F(CopyRegionTest, RefusedCopiesChangeNothingAndSayWhy) {
    auto array = Filled2D(4, 4, 1, 2);
    auto other = Filled2D(4, 4, 1, 1);
    auto volume = Filled3D(4, 4, 2, false);
    // R16G16 takes four bytes per texel, just like the RGBA format, so a refusal can come only
    // from the format family and not from the texel size.
    D3D10_TEXTURE2D_DESC rg{4, 4, 1, 1, DXGI_FORMAT_R16G16_UNORM, {1, 0}, D3D10_USAGE_DEFAULT, kSr, 0, 0};
    com::Ptr<ID3D10Texture2D> wide, depthA, depthB;
    ASSERT_EQ(device->CreateTexture2D(&rg, nullptr, wide.ReleaseAndGetAddressOf()), S_OK);
    D3D10_TEXTURE2D_DESC dd{4, 4, 1, 1, DXGI_FORMAT_D32_FLOAT, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_DEPTH_STENCIL, 0, 0};
    ASSERT_EQ(device->CreateTexture2D(&dd, nullptr, depthA.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(device->CreateTexture2D(&dd, nullptr, depthB.ReleaseAndGetAddressOf()), S_OK);
    // An immutable texture can be filled only at creation. The sevens differ from each Texel value
    // in other, so a copy that got through would be visible.
    std::vector<std::uint32_t> texels(16, 7);
    const D3D10_SUBRESOURCE_DATA init{texels.data(), 16, 0};
    D3D10_TEXTURE2D_DESC id{4, 4, 1, 1, kRgba, {1, 0}, D3D10_USAGE_IMMUTABLE, kSr, 0, 0};
    com::Ptr<ID3D10Texture2D> immutable;
    ASSERT_EQ(device->CreateTexture2D(&id, &init, immutable.ReleaseAndGetAddressOf()), S_OK);
    // Creating the resources must be silent, and this call also empties the queue, so the messages
    // in the loop come from the copies.
    ASSERT_EQ(Reports(), "");

    // The sources are 4 texels wide, so a right edge of 5 is one too far. The 2 x 2 box is valid
    // by itself but leaves the destination when placed at x 3, since 3 + 2 = 5. The empty box has
    // equal left and right edges.
    const D3D10_BOX tooWide{0, 0, 0, 5, 1, 1}, two{0, 0, 0, 2, 2, 1}, empty{2, 0, 0, 2, 4, 1};
    struct Case {
        const char* name;
        ID3D10Resource* dst;
        UINT dstSub, x, y, z;
        ID3D10Resource* src;
        UINT srcSub;
        const D3D10_BOX* box;
        const char* reason;  // null: nothing to report
    } cases[] = {
        {"box beyond the source", other.Get(), 0, 0, 0, 0, array.Get(), 0, &tooWide, "source box leaves"},
        {"region beyond the destination", other.Get(), 0, 3, 0, 0, array.Get(), 0, &two, "leaves the destination"},
        {"destination slice out of range", array.Get(), 2, 0, 0, 0, other.Get(), 0, nullptr, "destination subresource is out of range"},
        {"source slice out of range", other.Get(), 0, 0, 0, 0, array.Get(), 2, nullptr, "source subresource is out of range"},
        {"a volume into a 2D texture", other.Get(), 0, 0, 0, 0, volume.Get(), 0, &two, "different kinds"},
        {"formats of two families", wide.Get(), 0, 0, 0, 0, other.Get(), 0, nullptr, "different families"},
        {"depth-stencil", depthA.Get(), 0, 0, 0, 0, depthB.Get(), 0, nullptr, "CopyResource"},
        {"immutable destination", immutable.Get(), 0, 0, 0, 0, other.Get(), 0, nullptr, "IMMUTABLE"},
        {"one subresource onto itself", array.Get(), 1, 0, 0, 0, array.Get(), 1, nullptr, "same subresource"},
        {"empty box", other.Get(), 0, 0, 0, 0, array.Get(), 0, &empty, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->CopySubresourceRegion(c.dst, c.dstSub, c.x, c.y, c.z, c.src, c.srcSub, c.box);
        // Reading the queue once per case empties it, so a reason cannot be satisfied by the
        // message of an earlier case.
        const std::string reports = Reports();
        // An empty box is a legal request to copy nothing, so it must pass without a message.
        if (c.reason == nullptr) {
            EXPECT_EQ(reports, "");
        } else {
            EXPECT_NE(reports.find(c.reason), std::string::npos) << reports;
        }
    }
    EXPECT_EQ(At(other.Get(), 0, 0, 0), Texel(0, 0, 0));
    // Had the region at x 3 been cut to fit instead of refused, this texel would hold source (0,
    // 1) and not its own value.
    EXPECT_EQ(At(other.Get(), 0, 3, 1), Texel(0, 3, 1));
    EXPECT_EQ(At(immutable.Get(), 0, 1, 1), 7u);
    EXPECT_EQ(At(array.Get(), 1, 2, 2), Texel(1, 2, 2));
}

}  // namespace
}  // namespace d3d10_test
