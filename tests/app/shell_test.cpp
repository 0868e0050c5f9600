// The shell's callbacks: the torus angle from the frame time, bit for bit, and its direction; the
// device-settings hook.
#include "app/shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/scene_resources.h"

namespace {

// The rotation D3DX builds for angle a, element by element.
void ExpectRotationY(const D3DXMATRIX& m, float a) {
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float expected[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<const float*>(m)[i], expected[i]) << "element " << i << " angle " << a;
}

TEST(OnFrameAdvance, AngleFromTimeIsBitExact) {
    const struct {
        double time;
        double angle;  // as a double holding the single-precision result
    } cases[] = {
        {0.0, 0.0},                  // the identity (-sin 0 is -0.0, which equals 0)
        {1.0, 1.0471975803375244},
        {1.5, 1.5707963705062866},
        {6.0, 6.2831854820251465},   // one full turn, not reduced to 0
        {100.0, 104.71975708007812}, // the angle keeps growing
    };
    for (const auto& c : cases) {
        std::memset(&g_WorldMatrix, 0x7f, sizeof g_WorldMatrix);  // every element is overwritten
        OnFrameAdvance(c.time, 0.016f, nullptr);
        ExpectRotationY(g_WorldMatrix, static_cast<float>(c.angle));
    }
}

TEST(OnFrameAdvance, QuarterTurnMapsPlusXToMinusZ) {
    OnFrameAdvance(1.5, 0.0f, nullptr);
    const D3DXVECTOR3 x{1.0f, 0.0f, 0.0f};
    D3DXVECTOR4 out{};
    D3DXVec3Transform(&out, &x, &g_WorldMatrix);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(out.z, -1.0f);
}

TEST(OnFrameAdvance, ElapsedTimeHasNoInfluence) {
    OnFrameAdvance(2.345, 0.0f, nullptr);
    const D3DXMATRIX first = g_WorldMatrix;
    for (float elapsed : {0.001f, 0.5f, 1000.0f, -1.0f}) {
        OnFrameAdvance(2.345, elapsed, nullptr);
        EXPECT_EQ(std::memcmp(&g_WorldMatrix, &first, sizeof first), 0) << elapsed;
    }
}

TEST(OnModifyDeviceSettings, SetsOnlyTheSyncIntervalToZeroAndAccepts) {
    for (UINT ver : {9u, 10u}) {
        DeviceConfig before;
        std::memset(&before, 0xA5, sizeof before);
        before.ver = ver;
        before.d3d10.SyncInterval = 1;
        DeviceConfig after = before;
        EXPECT_TRUE(OnModifyDeviceSettings(&after, nullptr));
        EXPECT_EQ(after.d3d10.SyncInterval, 0u);
        after.d3d10.SyncInterval = before.d3d10.SyncInterval;
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "something besides the sync interval changed";
    }
}

}  // namespace
