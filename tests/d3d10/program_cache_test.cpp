// The device's program cache, read back from a real context: shaders with the same GLSL share one
// GL program, a program kept after its last shader went is the one the next such shader gets and
// draws right, and idle programs beyond the limit are deleted, the oldest first, without the state
// cache drawing with a deleted name.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "platform/d3d10/program_cache.h"
#include "platform/d3d10/shader.h"
#include "tests/d3d10/d3d10_test_util.h"

namespace d3d10_test {
namespace {

class ProgramCacheTest : public DeviceTest {};

GLuint ProgramOf(ID3D10PixelShader* shader) { return static_cast<d3d10::PixelShader*>(shader)->Gl().Program(); }

// A pixel shader that writes one constant colour, a different GLSL text per value.
std::vector<std::uint8_t> ConstantPS(int red) {
    const std::string glsl = "#version 450\nlayout(location = 0) out vec4 o;\nvoid main() { o = vec4(" + std::to_string(red) +
                             ".0 / 255.0, 0.0, 1.0, 1.0); }\n";
    return Blob(d3d10::ShaderStage::Pixel, glsl);
}

TEST_F(ProgramCacheTest, TheSameGlslSharesOneProgramAndAKeptOneDrawsAgain) {
    const auto blob = ConstantPS(200);
    com::Ptr<ID3D10PixelShader> a, b;
    ASSERT_EQ(S_OK, device->CreatePixelShader(blob.data(), blob.size(), a.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, device->CreatePixelShader(blob.data(), blob.size(), b.ReleaseAndGetAddressOf()));
    const GLuint program = ProgramOf(a.Get());
    EXPECT_NE(program, 0u);
    EXPECT_EQ(ProgramOf(b.Get()), program);
    a.Reset();
    EXPECT_TRUE(glIsProgram(program)) << "deleted while a shader still used it";
    b.Reset();
    EXPECT_TRUE(glIsProgram(program)) << "not kept after its last shader went";

    DrawKit kit;
    kit.Init(device, blob);
    EXPECT_EQ(ProgramOf(kit.ps.Get()), program);
    const FLOAT black[4] = {0, 0, 0, 0};
    device->ClearRenderTargetView(t().backBufferRTV.Get(), black);
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(Rgba(Read(device, t().backBuffer.Get()), 32, 32), Pack(200, 0, 255, 255));
}

TEST_F(ProgramCacheTest, IdleProgramsBeyondTheLimitGoOldestFirst) {
    constexpr int kExtra = 3;
    constexpr int kCount = static_cast<int>(d3d10::ProgramCache::kKeptIdle) + kExtra;
    std::vector<GLuint> programs;
    DrawKit kit;
    kit.Init(device, ConstantPS(0));
    for (int i = 1; i <= kCount; ++i) {
        const auto blob = ConstantPS(i);
        com::Ptr<ID3D10PixelShader> shader;
        ASSERT_EQ(S_OK, device->CreatePixelShader(blob.data(), blob.size(), shader.ReleaseAndGetAddressOf()));
        programs.push_back(ProgramOf(shader.Get()));
        // Drawn with, so the state cache has it bound when it is released.
        device->PSSetShader(shader.Get());
        kit.Draw(device, Quad(-1, -1, 1, 1));
        device->PSSetShader(nullptr);
    }
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(glIsProgram(programs[static_cast<std::size_t>(i)]) == GL_TRUE, i >= kExtra) << "program " << i;
    }

    // New programs may take the deleted names: drawing with one must use it, not a stale binding.
    const auto fresh = ConstantPS(77);
    com::Ptr<ID3D10PixelShader> shader;
    ASSERT_EQ(S_OK, device->CreatePixelShader(fresh.data(), fresh.size(), shader.ReleaseAndGetAddressOf()));
    device->PSSetShader(shader.Get());
    kit.Draw(device, Quad(-1, -1, 1, 1));
    EXPECT_EQ(Rgba(Read(device, t().backBuffer.Get()), 32, 32), Pack(77, 0, 255, 255));
}

}  // namespace
}  // namespace d3d10_test
