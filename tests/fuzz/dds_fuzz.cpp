// libFuzzer target for the DDS parser: any byte string must end in an image or a reason, within
// the input's bounds. No device is involved; the texel pointers are walked to prove they are valid.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3dx10/dds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    d3dx10::DdsImage image;
    std::string reason;
    if (!d3dx10::ParseDds(data, size, &image, &reason)) return 0;
    unsigned sum = 0;
    for (const d3dx10::DdsMip& mip : image.mips) {
        const std::size_t bytes = std::size_t(mip.rowPitch) * mip.rowCount;
        if (bytes != 0) sum += mip.data[0] + mip.data[bytes - 1];
    }
    return sum == 0xffffffffu ? 1 : 0;
}
