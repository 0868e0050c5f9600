// libFuzzer target for the DDS parser: any byte string must end in an image or a reason, within
// the input's bounds. No device is involved; the texel pointers of every subresource (every face,
// slice and depth slice) are walked to prove they are valid, and the subresource count is checked
// against the shape the image claims.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx10/dds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d3dx10::DdsImage image;
    std::string reason;
    if (!d3dx10::ParseDds(data, size, &image, &reason)) return 0;
    if (image.mips.size() != std::size_t(image.mipLevels) * image.arraySize) __builtin_trap();
    unsigned sum = 0;
    for (const d3dx10::DdsMip& mip : image.mips) {
        const std::size_t bytes = std::size_t(mip.SlicePitch()) * mip.depth;
        if (bytes != 0) sum += mip.data[0] + mip.data[bytes - 1];
    }
    return sum == 0xffffffffu ? 1 : 0;
}
