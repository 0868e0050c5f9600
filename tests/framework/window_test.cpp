// The main window on the offscreen video driver: presented frames reach every pixel of a window
// wider than the size SDL would make it by default. Left out: the window messages (lifecycle tests).
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/framework/framework.h"
#include "platform/framework/framework_testing.h"

namespace {

namespace ft = framework::testing;

void ClearRed(ID3D10Device* device, double, float, void*) {
    com::Ptr<ID3D10RenderTargetView> rtv;
    device->OMGetRenderTargets(1, rtv.ReleaseAndGetAddressOf(), nullptr);
    const FLOAT red[4] = {1, 0, 0, 1};
    device->ClearRenderTargetView(rtv.Get(), red);
}

// The offscreen driver's surface keeps its creation size, so a window made at the default size
// and grown afterwards shows only part of what is presented.
TEST(MainWindow, APresentedFrameFillsAWindowWiderThanTheDefault) {
    ft::ResetFramework();
    RegisterFrameDraw(ClearRed, nullptr);
    ft::SetCommandLine({"glowapp", "-width:700", "-height:24"});
    StartFramework(true, true, nullptr, false);
    ASSERT_EQ(OpenMainWindow(L"Window", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT), S_OK);
    ASSERT_EQ(RequestDevice(true, 700, 24), S_OK);
    ASSERT_EQ(ft::RunFrames(1), 1);
    // The frame just presented is in the window's front buffer; read its far corners.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_FRONT);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{699, 23}, std::pair{650, 0}}) {
        std::uint8_t px[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_EQ(px[0], 255) << "window pixel " << x << "," << y;
        EXPECT_EQ(px[1], 0) << "window pixel " << x << "," << y;
    }
    ShutdownFramework();
    ft::ResetFramework();
}

}  // namespace
