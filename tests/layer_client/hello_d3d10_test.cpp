// The program in hello_d3d10.cpp, run as its own process without SDL_VIDEODRIVER (a device
// without a swap chain finds a video driver itself): it prints the orange it cleared to on stdout
// and exits with 0 only when its device had no reference left.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(LayerClient, HelloD3D10PrintsItsClearColourAndLeavesNoReference) {
    const std::string command = std::string("env -u SDL_VIDEODRIVER '") + GLOWAPP_HELLO_D3D10 + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    const int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(0, WEXITSTATUS(status)) << output;
    EXPECT_EQ("255 128 0 255\n", output);
}

}  // namespace
