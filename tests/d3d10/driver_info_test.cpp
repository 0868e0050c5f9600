// Driver types from what a context says it is, and the software-driver pin: what it sets, that it
// leaves a driver the user chose alone, and that it puts back exactly what the user had.
#include "platform/d3d10/driver_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace d3d10_test {
namespace {

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void SetEnv(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

// Keeps the test process's own driver variables (the zink pass sets them) across a test.
class DriverEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) m_saved[i] = Env(kNames[i]);
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) SetEnv(kNames[i], m_saved[i]);
    }
    static constexpr const char* kNames[3] = {"GALLIUM_DRIVER", "LIBGL_ALWAYS_SOFTWARE", "MESA_LOADER_DRIVER_OVERRIDE"};
    std::optional<std::string> m_saved[3];
};

TEST(DriverTypeOfRenderer, SoftwareRasterisersAreWarpWhateverRunsThem) {
    const struct {
        const char* renderer;
        D3D10_DRIVER_TYPE type;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", D3D10_DRIVER_TYPE_WARP},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", D3D10_DRIVER_TYPE_WARP},
        {"zink Vulkan 1.3(llvmpipe (LLVM 17.0.6, 256 bits) (MESA_LLVMPIPE))", D3D10_DRIVER_TYPE_WARP},
        {"zink (AMD Radeon RX 6600 (RADV NAVI23))", D3D10_DRIVER_TYPE_HARDWARE},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", D3D10_DRIVER_TYPE_HARDWARE},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", D3D10_DRIVER_TYPE_HARDWARE},
        {"softpipe", D3D10_DRIVER_TYPE_REFERENCE},
        {"Software Rasterizer (swrast)", D3D10_DRIVER_TYPE_NULL},
        {nullptr, D3D10_DRIVER_TYPE_NULL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type, d3d10::DriverTypeOfRenderer(c.renderer)) << (c.renderer ? c.renderer : "(null)");
    }
}

TEST_F(DriverEnvironment, ThePinSetsOnlyUnchosenSoftwareTypesAndRestoresExactly) {
    using Vars = std::optional<std::string>;
    const struct {
        D3D10_DRIVER_TYPE type;
        Vars gallium, software, loader;  // the user's
        Vars galliumInside, softwareInside;
    } cases[] = {
        {D3D10_DRIVER_TYPE_WARP, {}, {}, {}, "llvmpipe", "1"},
        {D3D10_DRIVER_TYPE_REFERENCE, {}, "0", {}, "softpipe", "1"},
        {D3D10_DRIVER_TYPE_WARP, "", "true", {}, "llvmpipe", "1"},  // an empty name chooses nothing
        // A driver the user chose stays, whatever type is asked for.
        {D3D10_DRIVER_TYPE_WARP, "zink", "1", {}, "zink", "1"},
        {D3D10_DRIVER_TYPE_REFERENCE, "zink", {}, {}, "zink", {}},
        {D3D10_DRIVER_TYPE_WARP, {}, {}, "zink", {}, {}},
        // HARDWARE has nothing to point at.
        {D3D10_DRIVER_TYPE_HARDWARE, {}, "1", {}, {}, "1"},
    };
    for (const auto& c : cases) {
        SetEnv("GALLIUM_DRIVER", c.gallium);
        SetEnv("LIBGL_ALWAYS_SOFTWARE", c.software);
        SetEnv("MESA_LOADER_DRIVER_OVERRIDE", c.loader);
        const std::string label = "type " + std::to_string(c.type) + " GALLIUM_DRIVER=" + c.gallium.value_or("(unset)") +
                                  " LIBGL_ALWAYS_SOFTWARE=" + c.software.value_or("(unset)");
        {
            const d3d10::SoftwareDriverPin pin(c.type);
            EXPECT_EQ(c.galliumInside, Env("GALLIUM_DRIVER")) << label;
            EXPECT_EQ(c.softwareInside, Env("LIBGL_ALWAYS_SOFTWARE")) << label;
        }
        EXPECT_EQ(c.gallium, Env("GALLIUM_DRIVER")) << label;
        EXPECT_EQ(c.software, Env("LIBGL_ALWAYS_SOFTWARE")) << label;
        EXPECT_EQ(c.loader, Env("MESA_LOADER_DRIVER_OVERRIDE")) << label;
    }
}

TEST_F(DriverEnvironment, TheChoiceIsNamedWithItsVariable) {
    SetEnv("MESA_LOADER_DRIVER_OVERRIDE", std::nullopt);
    SetEnv("GALLIUM_DRIVER", std::nullopt);
    EXPECT_EQ("", d3d10::DriverChosenByEnvironment());
    SetEnv("GALLIUM_DRIVER", "zink");
    EXPECT_EQ("GALLIUM_DRIVER=zink", d3d10::DriverChosenByEnvironment());
}

}  // namespace
}  // namespace d3d10_test
