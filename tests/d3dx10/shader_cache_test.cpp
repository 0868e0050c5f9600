// The compiled-shader cache: a stored shader comes back identical and an effect built from the
// cache renders the same; keys tell sources, entry points, profiles, slots and flags apart; broken,
// foreign and hostile entries are ignored and rewritten; a directory that is not the user's own is
// not used; an unusable cache directory or the switch-off leaves effects working. Each test gets its own XDG_CACHE_HOME.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/d3dx10/d3dx10.h"
#include "platform/d3dx10/effect/compile/shader_cache.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/win/environment.h"
#include "tests/support/effect_quad.h"
#include "tests/support/test_device.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CreateTestDevice;
using testing_support::Image;
using testing_support::ReadBack;
using testing_support::TestDevice;

using Bytes = std::vector<std::uint8_t>;

// Colour from a constant and green from the interpolated texture coordinate, so both the constant
// buffer layout and the varying locations the cached GLSL was written with show in the pixels.
constexpr const char* kHlsl = R"(
float4 Colour;
struct V { float3 Pos : POSITION; float2 Tex : TEXCOORD0; };
struct P { float4 Pos : SV_POSITION; float2 Tex : TEXCOORD0; };
P VS(V v) { P p; p.Pos = float4(v.Pos, 1.0); p.Tex = v.Tex; return p; }
float4 PS(P p) : SV_Target { return float4(Colour.r, p.Tex.x, Colour.b, 1); }
)";
const std::string kEffect = std::string(kHlsl) + R"(
technique10 T { pass P0 {
    SetVertexShader(CompileShader(vs_4_0, VS()));
    SetGeometryShader(NULL);
    SetPixelShader(CompileShader(ps_4_0, PS()));
} }
)";

Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The key an entry was stored under: magic, version, then the length-prefixed key.
std::string KeyOf(const Bytes& entry) {
    if (entry.size() < 16) return {};
    std::uint64_t n = 0;
    for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(entry[8 + i]) << (8 * i);
    if (n > entry.size() - 16) return {};
    return std::string(entry.begin() + 16, entry.begin() + 16 + static_cast<std::ptrdiff_t>(n));
}

std::uint64_t Fnv1a(const Bytes& b, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    return h;
}

// The entry with the newline that ends its code (the GLSL, or the preprocessed text) turned into
// a space: still well-formed and still compiling, so only the checksum can tell.
Bytes EditAfterTheKey(const Bytes& entry) {
    Bytes c = entry;
    const std::size_t keyEnd = 16 + KeyOf(entry).size();
    const char end[] = "}\n";
    const auto at = std::find_end(c.begin() + static_cast<std::ptrdiff_t>(keyEnd), c.end() - 8, end, end + 2);
    if (at == c.end() - 8) {
        ADD_FAILURE() << "no code after the key";
        return c;
    }
    at[1] = ' ';
    return c;
}

// Re-signs an edited entry, as someone who knows the format would.
Bytes Resign(Bytes entry) {
    const std::uint64_t h = Fnv1a(entry, entry.size() - 8);
    for (int i = 0; i < 8; ++i) entry[entry.size() - 8 + i] = static_cast<std::uint8_t>(h >> (8 * i));
    return entry;
}

class ShaderCache : public testing::Test {
protected:
    void SetUp() override {
        for (auto& [name, value] : m_saved) {
            if (const char* v = std::getenv(name)) value = v;
        }
        char tmpl[] = "/tmp/glowapp-shader-cache-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_root = tmpl;
        setenv("XDG_CACHE_HOME", m_root.c_str(), 1);
        unsetenv("GLOWAPP_SHADER_CACHE");
        win::ReadEnvironment();
        m_dir = m_root / "glowapp" / "shaders";
        t = CreateTestDevice(64, 64);
        ASSERT_TRUE(t.device);
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
        win::ReadEnvironment();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    com::Ptr<ID3D10Effect> Make(const std::string& src = kEffect, UINT hlslFlags = 0) {
        com::Ptr<ID3D10Effect> fx;
        com::Ptr<ID3D10Blob> errors;
        const HRESULT hr = D3DX10CreateEffectFromMemory(src.data(), src.size(), "cache.fx", nullptr, nullptr, "fx_4_0",
                                                        hlslFlags, 0, t.device.Get(), nullptr, nullptr,
                                                        fx.ReleaseAndGetAddressOf(), errors.ReleaseAndGetAddressOf(), nullptr);
        EXPECT_EQ(hr, S_OK) << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        return fx;
    }

    // Clears to black, draws the full target with Colour = (1, -, 0.5) and reads it back.
    Image Render(ID3D10Effect* fx) {
        const float black[4] = {0, 0, 0, 0};
        t.device->ClearRenderTargetView(t.backBufferRTV.Get(), black);
        const float colour[4] = {1.0f, 0.0f, 0.5f, 1.0f};
        EXPECT_EQ(fx->GetVariableByName("Colour")->AsVector()->SetFloatVector(colour), S_OK);
        testing_support::DrawEffectRect(t.device.Get(), fx->GetTechniqueByIndex(0)->GetPassByIndex(0), -1, -1, 1, 1);
        return ReadBack(t.device.Get(), t.backBuffer.Get());
    }

    // Left edge: green near 0; right edge: green near 255; red and blue from Colour throughout.
    static void ExpectTheEffectsPicture(const Image& img) {
        for (UINT x : {1u, 62u}) {
            const std::uint8_t* p = img.At(x, 32);
            EXPECT_NEAR(p[0], 255, 2) << "x " << x;
            EXPECT_NEAR(p[1], x < 32 ? 4 : 251, 4) << "x " << x;
            EXPECT_NEAR(p[2], 128, 2) << "x " << x;
        }
    }

    // The entry of the shader of `stage` among the cache's files, and its key.
    fs::path EntryOf(d3d10::ShaderStage stage, std::string& key) {
        for (const fs::path& p : Entries(m_dir)) {
            const Bytes b = ReadFile(p);
            d3dx10::CompiledShader s;
            key = KeyOf(b);
            if (d3dx10::DecodeShaderCacheEntry(b.data(), b.size(), key, s) && s.bytecode.stage == stage) return p;
        }
        ADD_FAILURE() << "no entry for the stage";
        return {};
    }

    std::pair<const char*, std::optional<std::string>> m_saved[3] = {
        {"XDG_CACHE_HOME", {}}, {"GLOWAPP_SHADER_CACHE", {}}, {"HOME", {}}};
    fs::path m_root, m_dir;
    TestDevice t;
};

TEST_F(ShaderCache, StoredShaderComesBackIdentical) {
    const d3dx10::ResourceSlots slots{{"$Global"}, {}, {}};
    d3dx10::CompiledShader compiled;
    std::string errors;
    ASSERT_TRUE(d3dx10::CompileShader(kHlsl, "cache.fx", "VS", "vs_4_0", slots, compiled, errors)) << errors;
    // The cache never looks inside the key.
    const std::string key = d3dx10::ShaderCacheKey("source", "VS", "vs_4_0", slots, 0, 0);
    ASSERT_TRUE(fs::create_directories(m_dir));
    d3dx10::StoreCachedShader(m_dir, key, compiled);

    d3dx10::CompiledShader loaded;
    ASSERT_TRUE(d3dx10::LoadCachedShader(m_dir, key, loaded));
    EXPECT_EQ(loaded.blob, compiled.blob);
    EXPECT_EQ(loaded.bytecode.glsl, compiled.bytecode.glsl);
    ASSERT_EQ(loaded.bytecode.inputs.size(), compiled.bytecode.inputs.size());
    ASSERT_EQ(loaded.bytecode.outputs.size(), compiled.bytecode.outputs.size());
    for (std::size_t i = 0; i < compiled.bytecode.outputs.size(); ++i) {
        EXPECT_EQ(loaded.bytecode.outputs[i].semanticName, compiled.bytecode.outputs[i].semanticName);
        EXPECT_EQ(loaded.bytecode.outputs[i].location, compiled.bytecode.outputs[i].location);
    }
    ASSERT_EQ(loaded.blocks.size(), compiled.blocks.size());
    for (std::size_t i = 0; i < compiled.blocks.size(); ++i) {
        ASSERT_EQ(loaded.blocks[i].members.size(), compiled.blocks[i].members.size());
        for (std::size_t m = 0; m < compiled.blocks[i].members.size(); ++m) {
            EXPECT_EQ(loaded.blocks[i].members[m].name, compiled.blocks[i].members[m].name);
            EXPECT_EQ(loaded.blocks[i].members[m].offset, compiled.blocks[i].members[m].offset);
        }
    }

    EXPECT_EQ(Entries(m_dir).size(), 1u) << "no temporary file is left behind";
}

TEST_F(ShaderCache, EffectRendersTheSameColdAndWarmAndUsesWhatIsStored) {
    setenv("GLOWAPP_SHADER_CACHE", "0", 1);
    win::ReadEnvironment();
    ExpectTheEffectsPicture(Render(Make().Get()));
    EXPECT_FALSE(fs::exists(m_root / "glowapp")) << "switched off, the cache makes no directory";
    unsetenv("GLOWAPP_SHADER_CACHE");
    win::ReadEnvironment();

    ExpectTheEffectsPicture(Render(Make().Get()));  // cold: compiles and stores
    ASSERT_EQ(Entries(m_dir).size(), 3u) << "two shaders and the preprocessed text";
    EXPECT_EQ(fs::status(m_dir).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(m_root / "glowapp").permissions() & fs::perms::all, fs::perms::owner_all);
    ExpectTheEffectsPicture(Render(Make().Get()));  // warm
    EXPECT_EQ(Entries(m_dir).size(), 3u);

    // A valid entry is taken as stored: a pixel shader that writes green in place of the cached one.
    std::string key;
    const fs::path ps = EntryOf(d3d10::ShaderStage::Pixel, key);
    d3dx10::CompiledShader green;
    std::string errors;
    ASSERT_TRUE(d3dx10::CompileShader("float4 Colour; float4 PS() : SV_Target { return float4(0, 1, 0, Colour.a); }", "green.fx", "PS",
                                      "ps_4_0", {{"$Global"}, {}, {}}, green, errors))
        << errors;
    WriteFile(ps, d3dx10::EncodeShaderCacheEntry(key, green));
    const Image img = Render(Make().Get());
    const std::uint8_t* p = img.At(32, 32);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
}

TEST_F(ShaderCache, KeysDifferInEveryInput) {
    const d3dx10::ResourceSlots slots{{"$Global"}, {"Tex"}, {"Samp"}};
    const std::string base = d3dx10::ShaderCacheKey("float4 x;", "VS", "vs_4_0", slots, 0, 0);
    const std::vector<std::string> variants = {
        d3dx10::ShaderCacheKey("float4 y;", "VS", "vs_4_0", slots, 0, 0),
        d3dx10::ShaderCacheKey("float4 x;", "VS2", "vs_4_0", slots, 0, 0),
        d3dx10::ShaderCacheKey("float4 x;", "VS", "vs_4_1", slots, 0, 0),
        d3dx10::ShaderCacheKey("float4 x;", "VS", "vs_4_0", {{"$Global"}, {"Tex"}, {"Other"}}, 0, 0),
        d3dx10::ShaderCacheKey("float4 x;", "VS", "vs_4_0", {{"$Global", "Tex"}, {}, {"Samp"}}, 0, 0),
        d3dx10::ShaderCacheKey("float4 x;", "VS", "vs_4_0", slots, D3D10_SHADER_ENABLE_STRICTNESS, 0),
        d3dx10::ShaderCacheKey("float4 x;", "VS", "vs_4_0", slots, 0, 1),
        // Length prefixes keep a name's end from passing for the next field's start.
        d3dx10::ShaderCacheKey("float4 x;", "VSv", "s_4_0", slots, 0, 0),
    };
    EXPECT_EQ(base, d3dx10::ShaderCacheKey("float4 x;", "VS", "vs_4_0", slots, 0, 0));
    for (std::size_t i = 0; i < variants.size(); ++i) {
        EXPECT_NE(variants[i], base) << "variant " << i;
        EXPECT_NE(d3dx10::ShaderCacheFile("/c", variants[i]), d3dx10::ShaderCacheFile("/c", base)) << "variant " << i;
    }

    // Through the effect: another flag compiles the shaders anew (the preprocessed text is the
    // same); another source is preprocessed anew, and only the shader whose own source changed
    // (the pixel shader) is compiled anew.
    Make();
    ASSERT_EQ(Entries(m_dir).size(), 3u);
    Make(kEffect, D3D10_SHADER_ENABLE_STRICTNESS);
    EXPECT_EQ(Entries(m_dir).size(), 5u);
    std::string changed = kEffect;
    changed.replace(changed.find("Colour.b"), 8, "Colour.g");
    Make(changed);
    EXPECT_EQ(Entries(m_dir).size(), 7u);
}

TEST_F(ShaderCache, PreprocessedTextIsRedoneWhenAnIncludedFileChanges) {
    const fs::path main = m_root / "main.fx", include = m_root / "blue.fxh";
    std::string src = kEffect;
    src.replace(src.find("Colour.b"), 8, "BLUE");
    src = "#include \"blue.fxh\"\n" + src;
    auto render = [&](const std::string& blue) {
        WriteFile(include, Bytes(blue.begin(), blue.end()));
        com::Ptr<ID3D10Effect> fx;
        const HRESULT hr = D3DX10CreateEffectFromMemory(src.data(), src.size(), main.c_str(), nullptr, nullptr, "fx_4_0", 0,
                                                        0, t.device.Get(), nullptr, nullptr, fx.ReleaseAndGetAddressOf(),
                                                        nullptr, nullptr);
        EXPECT_EQ(hr, S_OK);
        return fx ? static_cast<int>(Render(fx.Get()).At(32, 32)[2]) : -1;
    };
    EXPECT_NEAR(render("#define BLUE 0.25\n"), 64, 2);
    EXPECT_NEAR(render("#define BLUE 0.25\n"), 64, 2);
    EXPECT_NEAR(render("#define BLUE 0.75\n"), 191, 2);  // same size, other contents
    EXPECT_NEAR(render("#define BLUE 1.0\n"), 255, 2);
    EXPECT_NEAR(render("#define BLUE 0.75\n"), 191, 2);  // back to an entry stored before
}

TEST_F(ShaderCache, BadEntriesAreIgnoredAndRewritten) {
    Make();
    const std::vector<fs::path> files = Entries(m_dir);
    ASSERT_EQ(files.size(), 3u);
    std::vector<Bytes> good;
    for (const fs::path& f : files) good.push_back(ReadFile(f));

    struct Case {
        const char* name;
        Bytes (*damage)(const Bytes&);
    };
    const Case cases[] = {
        {"zero length", [](const Bytes&) { return Bytes{}; }},
        {"truncated", [](const Bytes& b) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2)); }},
        {"last byte missing", [](const Bytes& b) { return Bytes(b.begin(), b.end() - 1); }},
        {"one bit flipped in the key", [](const Bytes& b) { Bytes c = b; c[c.size() / 2] ^= 0x10; return c; }},
        {"code edited harmlessly, not re-signed", [](const Bytes& b) { return EditAfterTheKey(b); }},
        {"foreign file", [](const Bytes&) { const std::string s = "\x89PNG\r\n\x1a\n not a shader"; return Bytes(s.begin(), s.end()); }},
        {"another version, re-signed", [](const Bytes& b) { Bytes c = b; c[4] ^= 0x7f; return Resign(c); }},
        {"key length beyond the file, re-signed", [](const Bytes& b) { Bytes c = b; c[15] = 0x7f; return Resign(c); }},
        {"trailing bytes, re-signed", [](const Bytes& b) { Bytes c = b; c.insert(c.end() - 8, 3, 0); return Resign(c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < files.size(); ++i) WriteFile(files[i], c.damage(good[i]));
        auto fx = Make();
        ASSERT_TRUE(fx);
        ExpectTheEffectsPicture(Render(fx.Get()));
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadFile(files[i]), good[i]) << files[i];
    }
}

// Every prefix of an entry, signed as if it were whole, is rejected without reading past its end
// (the sanitizer build checks the reads): no field's length prefix is trusted.
TEST_F(ShaderCache, EverySignedPrefixOfAnEntryIsRejected) {
    Make();
    std::string key;
    const Bytes entry = ReadFile(EntryOf(d3d10::ShaderStage::Vertex, key));
    ASSERT_GT(entry.size(), 64u);
    d3dx10::CompiledShader s;
    ASSERT_TRUE(d3dx10::DecodeShaderCacheEntry(entry.data(), entry.size(), key, s));
    for (std::size_t n = 12; n < entry.size(); ++n) {
        Bytes prefix(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(n - 8));
        prefix.resize(n);
        const Bytes signed_ = Resign(prefix);
        // Exact-size copies, so reading one byte too far is a heap overflow.
        const std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n]);
        std::memcpy(copy.get(), signed_.data(), n);
        EXPECT_FALSE(d3dx10::DecodeShaderCacheEntry(copy.get(), n, key, s)) << "prefix of " << n << " bytes";
    }
}

TEST_F(ShaderCache, HostileEntriesWithValidChecksumsAreNotTrusted) {
    Make();
    std::string vsKey, psKey;
    const fs::path vs = EntryOf(d3d10::ShaderStage::Vertex, vsKey);
    const fs::path ps = EntryOf(d3d10::ShaderStage::Pixel, psKey);
    const Bytes goodPs = ReadFile(ps), goodVs = ReadFile(vs);
    d3dx10::CompiledShader shader;
    ASSERT_TRUE(d3dx10::DecodeShaderCacheEntry(goodPs.data(), goodPs.size(), psKey, shader));

    struct Case {
        const char* name;
        fs::path file;
        std::string key;
        d3dx10::CompiledShader shader;
    };
    std::vector<Case> cases;
    {
        d3dx10::CompiledShader s = shader;  // the driver rejects it: compiled from source instead
        s.bytecode.glsl = "#version 450\nthis is not GLSL\n";
        s.blob = d3d10::SerializeShaderBytecode(s.bytecode);
        cases.push_back({"GLSL that does not compile", ps, psKey, s});
    }
    {
        d3dx10::CompiledShader s = shader;  // would write past the constant buffer's CPU copy
        ASSERT_FALSE(s.blocks.empty());
        ASSERT_FALSE(s.blocks[0].members.empty());
        s.blocks[0].members[0].offset = s.blocks[0].size;
        cases.push_back({"member outside its block", ps, psKey, s});
    }
    {
        d3dx10::CompiledShader s = shader;  // a texture slot the effect does not have
        s.bytecode.samplers.push_back({d3d10::TextureUnit(d3d10::ShaderStage::Pixel, 0), 5, d3d10::kNoSamplerSlot});
        s.blob = d3d10::SerializeShaderBytecode(s.bytecode);
        cases.push_back({"texture slot beyond the effect's", ps, psKey, s});
    }
    cases.push_back({"a pixel shader where the vertex shader belongs", vs, vsKey, shader});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file, d3dx10::EncodeShaderCacheEntry(c.key, c.shader));
        auto fx = Make();
        ASSERT_TRUE(fx);
        ExpectTheEffectsPicture(Render(fx.Get()));
        EXPECT_EQ(ReadFile(ps), goodPs);
        EXPECT_EQ(ReadFile(vs), goodVs);
    }
}

TEST_F(ShaderCache, UnusableCacheDirectoryLeavesEffectsWorking) {
    // A regular file where the cache directory would go: nothing can be created under it.
    const fs::path blocked = m_root / "file";
    WriteFile(blocked, Bytes{1, 2, 3});
    setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
    ExpectTheEffectsPicture(Render(Make().Get()));
    ExpectTheEffectsPicture(Render(Make().Get()));
    EXPECT_EQ(ReadFile(blocked), (Bytes{1, 2, 3}));

    // A relative XDG_CACHE_HOME is ignored in favour of ~/.cache; HOME points into the scratch root.
    setenv("XDG_CACHE_HOME", "relative", 1);
    setenv("HOME", m_root.c_str(), 1);
    ExpectTheEffectsPicture(Render(Make().Get()));
    EXPECT_EQ(Entries(m_root / ".cache" / "glowapp" / "shaders").size(), 3u);
    EXPECT_FALSE(fs::exists("relative"));
}

// Whoever may write into the cache picks the shaders that run: an entry planted under the real
// key renders red where the effect draws its own picture. The cache is used only while it and its
// folders up to XDG_CACHE_HOME are the user's own; otherwise the effect compiles from source and
// one line says why. A FIFO in place of an entry is skipped without blocking.
TEST_F(ShaderCache, PlantedEntriesAreUsedOnlyFromADirectoryThatIsTheUsersOwn) {
    Make();
    std::string psKey;
    const fs::path ps = EntryOf(d3d10::ShaderStage::Pixel, psKey);
    d3dx10::CompiledShader real, red;
    const Bytes good = ReadFile(ps);
    ASSERT_TRUE(d3dx10::DecodeShaderCacheEntry(good.data(), good.size(), psKey, real));
    d3dx10::ResourceSlots slots;
    slots.cbuffers = {"$Global"};
    std::string errors;
    const std::string redHlsl = std::string(kHlsl) + "float4 Red(P p) : SV_Target { return float4(1, 0, Colour.b, 1) * float4(1, 1, 0, 1); }\n";
    ASSERT_TRUE(d3dx10::CompileShader(redHlsl, "red.fx", "Red", "ps_4_0", slots, red, errors)) << errors;
    WriteFile(ps, d3dx10::EncodeShaderCacheEntry(psKey, red));
    const auto isRed = [](const Image& img) {
        const std::uint8_t* p = img.At(62, 32);
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    ASSERT_TRUE(isRed(Render(Make().Get()))) << "the planted entry is not even used from a safe directory";

    struct Case {
        const char* name;
        fs::path dir;
        unsigned mode;
        uid_t owner;
        const char* line;
    };
    const Case cases[] = {
        {"shaders folder anyone may write", m_dir, 0777, 0, "may be written by others (mode 0777)"},
        {"glowapp folder the group may write", m_root / "glowapp", 0770, 0, "may be written by others (mode 0770)"},
        {"XDG_CACHE_HOME of another user", m_root, 0700, 12345, "belongs to another user (uid 12345)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat before {};
        ASSERT_EQ(stat(c.dir.c_str(), &before), 0);
        ASSERT_EQ(chmod(c.dir.c_str(), c.mode), 0);
        const bool chowned = c.owner != 0 && geteuid() == 0;
        if (c.owner != 0 && !chowned) continue;  // only root can give a folder away
        if (chowned) {
            ASSERT_EQ(chown(c.dir.c_str(), c.owner, c.owner), 0);
        }
        testing::internal::CaptureStderr();
        auto fx = Make();
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(fx);
        ExpectTheEffectsPicture(Render(fx.Get()));
        EXPECT_EQ(err, "shader cache not used: " + c.dir.string() + " " + std::string(c.line) + "\n");
        EXPECT_EQ(ReadFile(ps), d3dx10::EncodeShaderCacheEntry(psKey, red)) << "a refused cache is not written either";
        if (chowned) {
            ASSERT_EQ(chown(c.dir.c_str(), before.st_uid, before.st_gid), 0);
        }
        ASSERT_EQ(chmod(c.dir.c_str(), before.st_mode & 07777), 0);
    }

    fs::remove(ps);
    ASSERT_EQ(mkfifo(ps.c_str(), 0600), 0);
    ExpectTheEffectsPicture(Render(Make().Get()));
    EXPECT_TRUE(fs::is_fifo(ps)) << "a FIFO is not replaced either";
}

}  // namespace
