// Dear ImGui's Direct3D 10 backend, as Debian ships it, on the layer against ImGui's own OpenGL 3
// backend on a plain GL context of the same driver: the same frame (imgui_frame.h) must come out
// the same, to within what two shader paths may round differently, and the backend must leave no
// reference to the device behind. A backend call the layer gets wrong (a Get that returns the
// wrong thing, a scissor, a base vertex, a discarded map, the compiled shaders' slots or matrix
// layout) shows as pixels.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_dx10.h>
#include <imgui_impl_opengl3.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/imgui/imgui_frame.h"
#include "tests/support/test_device.h"

namespace {

using imgui_test::kHeight;
using imgui_test::kTextureSize;
using imgui_test::kWidth;
using testing_support::Image;

// Both backends draw over this colour, so blending starts from the same pixels. The test repeats
// it as bytes (26, 51, 77, 255) to tell drawn pixels from background; change the two together.
constexpr float kClear[4] = {0.1f, 0.2f, 0.3f, 1.0f};

// What each backend's run hands to the comparison: RGBA pixels, top row first, and a summary of
// the draw data behind them. A run that fails early returns an empty image, which the test's size
// checks stop on.
struct Rendered {
    Image image;
    imgui_test::DrawDataShape shape;
};

// ImGui's OpenGL 3 backend into an RGBA8 framebuffer of a 3.3 core context, read back top row first.
Rendered DrawWithOpenGl3() {
    Rendered out;
    // Initialises video only if nothing in the process has done so yet. Failures here use
    // ADD_FAILURE and a return, because ASSERT cannot be used in a function that returns a value.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << "SDL_InitSubSystem: " << SDL_GetError();
        return out;
    }
    // SDL reads these attributes when it creates the window and context, so they come first. They
    // are process-wide, and setting the flags and reset notification too keeps earlier values from
    // carrying over.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    // The window stays hidden and only provides the context. Drawing goes to a framebuffer object,
    // so the result does not depend on the window's own pixel format.
    SDL_Window* window = SDL_CreateWindow("imgui gl3", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        ADD_FAILURE() << "no OpenGL 3.3 core context: " << SDL_GetError();
        if (window) SDL_DestroyWindow(window);
        return out;
    }
    testing_support::ExpectTestRenderer();

    GLuint target = 0, framebuffer = 0, user = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    // Eight bits a channel, like the Direct3D target, so both results are quantised the same way.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    // The Direct3D backend samples user textures with its own sampler (linear, wrap); the OpenGL
    // one with the texture's parameters, so they say the same.
    const std::vector<std::uint8_t> texels = imgui_test::UserTexels();
    glGenTextures(1, &user);
    glBindTexture(GL_TEXTURE_2D, user);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // The default minifying filter expects mipmaps, and with only level 0 uploaded the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(kClear[0], kClear[1], kClear[2], kClear[3]);
    glClear(GL_COLOR_BUFFER_BIT);

    // The order matters: the ImGui context has to exist before the backend's Init, and Init has to
    // run before the frames that call its NewFrame.
    ImGuiContext* imgui = imgui_test::CreateTestContext();
    EXPECT_TRUE(ImGui_ImplOpenGL3_Init("#version 330 core"));
    ImDrawData* data = imgui_test::RunFrames([] { ImGui_ImplOpenGL3_NewFrame(); },
                                             reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(user)));
    // The draw data belongs to the ImGui context, so it is summarised and rendered before that
    // context is destroyed.
    out.shape = imgui_test::ShapeOf(data);
    ImGui_ImplOpenGL3_RenderDrawData(data);

    out.image.width = kWidth;
    out.image.height = kHeight;
    out.image.bytesPerTexel = 4;
    out.image.data.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    std::vector<std::uint8_t> rows(out.image.data.size());
    // Bound again so the pixels are read from this framebuffer whatever binding the backend left
    // behind.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    const std::size_t row = static_cast<std::size_t>(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y) {
        // OpenGL returns the bottom row first, so output row 0 takes row kHeight - 1 and the image
        // ends up in the same order as the Direct3D one.
        std::copy_n(rows.data() + static_cast<std::size_t>(kHeight - 1 - y) * row, row, out.image.data.data() + y * row);
    }
    // OpenGL keeps an error flag until it is read, so this late check can catch an error from the
    // setup, the backend or the readback.
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    // The backend frees its OpenGL objects through the current GL context and its state through
    // the ImGui context, so both must outlive this call.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(imgui);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &user);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return out;
}

// ImGui's Direct3D 10 backend on a device without a swap chain, into an RGBA8 render target.
Rendered DrawWithDirect3D10() {
    Rendered out;
    // A raw pointer, because the count returned by the final Release is itself part of the test.
    ID3D10Device* device = nullptr;
    const HRESULT created = D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_WARP, nullptr, 0, D3D10_SDK_VERSION, &device);
    if (FAILED(created)) {
        ADD_FAILURE() << "D3D10CreateDevice: 0x" << std::hex << static_cast<std::uint32_t>(created);
        return out;
    }
    testing_support::ExpectTestRenderer();
    // The lambda serves two ends. A failed ASSERT leaves only the lambda, so the device is still
    // released below, and the com::Ptr locals are gone before the reference count is read.
    [&] {
        D3D10_TEXTURE2D_DESC desc{};
        desc.Width = kWidth;
        desc.Height = kHeight;
        desc.MipLevels = 1;
        desc.ArraySize = 1;
        desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BindFlags = D3D10_BIND_RENDER_TARGET;
        com::Ptr<ID3D10Texture2D> target;
        com::Ptr<ID3D10RenderTargetView> view;
        ASSERT_EQ(S_OK, device->CreateTexture2D(&desc, nullptr, target.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, device->CreateRenderTargetView(target.Get(), nullptr, view.ReleaseAndGetAddressOf()));

        const std::vector<std::uint8_t> texels = imgui_test::UserTexels();
        // The description is reused: format, single mip, single slice and sample count carry over
        // from the target, and only size, binding and usage change. An immutable texture must get
        // its texels at creation.
        desc.Width = desc.Height = kTextureSize;
        desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
        desc.Usage = D3D10_USAGE_IMMUTABLE;
        const D3D10_SUBRESOURCE_DATA initial{texels.data(), kTextureSize * 4, 0};
        com::Ptr<ID3D10Texture2D> user;
        com::Ptr<ID3D10ShaderResourceView> userView;
        ASSERT_EQ(S_OK, device->CreateTexture2D(&desc, &initial, user.ReleaseAndGetAddressOf()));
        ASSERT_EQ(S_OK, device->CreateShaderResourceView(user.Get(), nullptr, userView.ReleaseAndGetAddressOf()));

        ID3D10RenderTargetView* views[] = {view.Get()};
        // The backend draws into whatever target is bound, so the target is bound and cleared
        // before the frame is rendered.
        device->OMSetRenderTargets(1, views, nullptr);
        device->ClearRenderTargetView(view.Get(), kClear);

        ImGuiContext* imgui = imgui_test::CreateTestContext();
        EXPECT_TRUE(ImGui_ImplDX10_Init(device));
        // The texture ID is the view's bare pointer. userView has to stay alive until the draw
        // data has been rendered.
        ImDrawData* data = imgui_test::RunFrames([] { ImGui_ImplDX10_NewFrame(); }, static_cast<ImTextureID>(userView.Get()));
        out.shape = imgui_test::ShapeOf(data);
        ImGui_ImplDX10_RenderDrawData(data);
        out.image = testing_support::ReadBack(device, target.Get());
        ImGui_ImplDX10_Shutdown();
        ImGui::DestroyContext(imgui);
        // Unbinds the target's view, so the pipeline holds nothing of the test's when the local
        // pointers let go.
        device->ClearState();
    }();
    // Release returns the references that remain; anything above 0 means some object or the
    // backend still holds the device.
    EXPECT_EQ(0u, device->Release()) << "the backend or the test left a reference to the device";
    return out;
}

// Writes under the build directory of GLOWAPP_SOURCE_DIR, or of the current directory if that is
// unset.
void WritePngs(const Rendered& gl, const Rendered& d3d) {
    const char* dir = std::getenv("GLOWAPP_SOURCE_DIR");
    const std::string base = std::string(dir ? dir : ".") + "/build/imgui_equivalence_";
    testing_support::WritePng(gl.image, base + "gl3.png");
    testing_support::WritePng(d3d.image, base + "dx10.png");
}

TEST(ImGuiEquivalence, Direct3D10BackendOnTheLayerDrawsWhatTheOpenGl3BackendDraws) {
    const Rendered gl = DrawWithOpenGl3();
    const Rendered d3d = DrawWithDirect3D10();
    // These are fatal because the loop below indexes both images by the first one's size. They
    // also end the test when either run returned early.
    ASSERT_EQ(gl.image.data.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(d3d.image.data.size(), gl.image.data.size());

    // Both ran the same frame, and it is one that needs base vertices with 16-bit indices.
    EXPECT_EQ(gl.shape.totalVertices, d3d.shape.totalVertices);
    EXPECT_EQ(gl.shape.lists, d3d.shape.lists);
    // A 16-bit index reaches vertices 0 to 65535 only, so a list larger than 65536 cannot be drawn
    // without an offset.
    EXPECT_GT(d3d.shape.largestListVertices, 65536);
    EXPECT_TRUE(d3d.shape.usesVertexOffset);
    EXPECT_GE(d3d.shape.lists, 3);

    std::size_t differing = 0, drawn = 0;
    int worst = 0;
    const std::uint8_t clear[4] = {26, 51, 77, 255};
    for (std::size_t p = 0; p < gl.image.data.size(); p += 4) {
        int most = 0;
        bool background = true;
        for (int c = 0; c < 4; ++c) {
            const int d = std::abs(int{gl.image.data[p + c]} - int{d3d.image.data[p + c]});
            most = std::max(most, d);
            // Judged on the OpenGL image alone. One level of slack is needed because 0.1 * 255 =
            // 25.5 and 0.3 * 255 = 76.5 may round either way.
            background &= std::abs(int{gl.image.data[p + c]} - int{clear[c]}) <= 1;
        }
        worst = std::max(worst, most);
        // A pixel counts once, by its worst channel: 100, 103, 100, 255 against 100, 100, 100, 255
        // gives 3 and is counted, while a difference of 2 is not.
        if (most > 2) ++differing;
        if (!background) ++drawn;
    }
    const std::size_t pixels = gl.image.data.size() / 4;
    // A frame both backends left empty would match too.
    EXPECT_GT(drawn, pixels / 2) << "the OpenGL 3 backend drew little of the frame";
    // At most one pixel in a thousand may differ, kept in integers: 100000 pixels allow 100. The
    // worst difference is only reported and does not fail the test by itself.
    EXPECT_LE(differing * 1000, pixels) << differing << " of " << pixels << " pixels differ by more than 2 levels (at most "
                                        << worst << "); the images are in build/imgui_equivalence_*.png";
    // HasFailure also covers failures recorded inside the two draw functions, so an OpenGL error
    // or a leaked device reference writes the images too.
    if (HasFailure()) WritePngs(gl, d3d);
}

}  // namespace
