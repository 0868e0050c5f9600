// The program as a process against broken asset sets: each of the three files missing, empty, cut
// short or replaced by random bytes, and a texture whose header claims 65535 x 65535. Every run
// must end with the create-callback failure (exit code 8) and the boxes the program owes, within
// a timeout, without a signal and without leaving references on the device. Assets that load but
// render wrongly are the render tests' business.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/framework/framework.h"
#include "tests/e2e/process.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr const char* kEffectBox =
    "The FX file cannot be located.  Please run this executable from the directory that contains the FX file.";
// An effect that is there but does not compile: the file's name, then the compiler's first line.
constexpr const char* kCompileBox = " could not be compiled: ";
constexpr const char* kCreateBox = "An error occurred in the device create callback function.";
constexpr const char* kLeakBox =
    "The Direct3D device has a non-zero reference count, meaning some objects were not released.";

enum class Damage { Missing, Empty, Truncated, RandomBytes, HugeHeader, NegativeArray };

const char* Name(Damage d) {
    switch (d) {
        case Damage::Missing: return "missing";
        case Damage::Empty: return "empty";
        case Damage::Truncated: return "truncated";
        case Damage::RandomBytes: return "random bytes";
        case Damage::HugeHeader: return "65535 x 65535 header";
        case Damage::NegativeArray: return "float4 Neg[-1]";
    }
    return "?";
}

std::string ReadAsset(const std::string& name) { return e2e::ReadAll(testing_support::SourceDirectory() / "Assets" / name); }

std::string RandomBytes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

// The real texture with the header's height and width (bytes 12..19 after the magic) rewritten.
std::string HugeDds() {
    std::string dds = ReadAsset("seafloor.dds");
    const std::uint32_t huge = 65535;
    std::memcpy(dds.data() + 12, &huge, 4);
    std::memcpy(dds.data() + 16, &huge, 4);
    return dds;
}

struct Case {
    const char* asset;
    Damage damage;
    const char* effectBox;  // the effect box owed, before the create box; or none
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.asset << " " << Name(c.damage); }

// An empty effect file is a valid, empty effect: no box, but its technique is missing, so the
// input layout made from pass 0's signature fails and the callback fails with it.
const Case kCases[] = {
    {"Corvane.hlsl", Damage::Missing, kEffectBox},       {"Corvane.hlsl", Damage::Empty, nullptr},
    {"Corvane.hlsl", Damage::Truncated, kCompileBox},    {"Corvane.hlsl", Damage::RandomBytes, kCompileBox},
    {"Blur.hlsl", Damage::Missing, kEffectBox},          {"Blur.hlsl", Damage::Empty, nullptr},
    {"Blur.hlsl", Damage::Truncated, kCompileBox},       {"Blur.hlsl", Damage::RandomBytes, kCompileBox},
    {"seafloor.dds", Damage::Missing, nullptr},          {"seafloor.dds", Damage::Empty, nullptr},
    {"seafloor.dds", Damage::Truncated, nullptr},        {"seafloor.dds", Damage::RandomBytes, nullptr},
    {"seafloor.dds", Damage::HugeHeader, nullptr},
    // The compiler would take the size as 4294967295 and the effect make a variable per element.
    {"Corvane.hlsl", Damage::NegativeArray, kCompileBox},
};

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class AssetMatrix : public ::testing::TestWithParam<Case> {};

TEST_P(AssetMatrix, EndsInExitCode8WithTheBoxesItOwesAndNoLeak) {
    const Case& c = GetParam();
    const std::filesystem::path program = std::filesystem::absolute(e2e::ProgramPath());
    testing_support::ScratchDirectory dir;
    for (const char* name : {"Corvane.hlsl", "Blur.hlsl", "seafloor.dds"}) {
        if (name != std::string(c.asset)) dir.CopyAsset(name);
    }
    const std::string original = ReadAsset(c.asset);
    ASSERT_FALSE(original.empty());
    switch (c.damage) {
        case Damage::Missing: break;
        case Damage::Empty: dir.WriteAsset(c.asset, ""); break;
        case Damage::Truncated: dir.WriteAsset(c.asset, original.substr(0, original.size() / 2)); break;
        case Damage::RandomBytes: dir.WriteAsset(c.asset, RandomBytes(4096, static_cast<unsigned>(original.size()))); break;
        case Damage::HugeHeader: dir.WriteAsset(c.asset, HugeDds()); break;
        case Damage::NegativeArray: dir.WriteAsset(c.asset, "float4 Neg[-1];\n" + original); break;
    }
    const e2e::Result r = e2e::Run({program.string(), "-width:64", "-height:64", "-quitafterframe:2"},
                                   {{"SDL_VIDEODRIVER", "offscreen"}, {"LP_NUM_THREADS", "2"}}, dir.Path(), 60);
    ASSERT_FALSE(r.timedOut) << r.err;
    EXPECT_EQ(r.exitCode, kExitDeviceCreateFailed) << "a signal or another failure:\n" << r.err;
    EXPECT_EQ(Count(r.err, kCreateBox), 1u) << r.err;
    for (const char* box : {kEffectBox, kCompileBox}) {
        EXPECT_EQ(Count(r.err, box), c.effectBox == box ? 1u : 0u) << box << "\n" << r.err;
    }
    if (c.effectBox != nullptr) {
        EXPECT_LT(r.err.find(c.effectBox), r.err.find(kCreateBox)) << r.err;
    }
    EXPECT_EQ(r.err.find(kLeakBox), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("GL error"), std::string::npos) << r.err;
    if (c.damage == Damage::NegativeArray) {
        EXPECT_NE(r.err.find("Corvane.hlsl:1: error: array size -1 must be 1..4096"), std::string::npos) << r.err;
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(info.param.asset) + "_" + Name(info.param.damage);
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachAssetEachDamage, AssetMatrix, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
