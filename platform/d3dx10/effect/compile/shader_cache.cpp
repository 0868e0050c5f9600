// The compiled-shader disk cache: key building, the entry format (little-endian, length-prefixed,
// FNV-1a checksummed), a bounds-checked reader that validates what the effect code relies on
// (member extents inside their block, slots in range, a blob the device format accepts), atomic
// replacement through a temporary file, and the environment switches. Left out: locking (two
// processes writing one entry both rename a complete file; the last one wins) and eviction.
#include "platform/d3dx10/effect/compile/shader_cache.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3dx10/asset_record.h"
#include "platform/win/environment.h"
#include "platform/win/file.h"

namespace d3dx10 {
namespace {

constexpr char kMagic[4] = {'G', 'L', 'S', 'C'};
// Bump whenever the entry layout, the reflection we store or the compiler's output changes meaning.
constexpr std::uint32_t kFormatVersion = 5;
constexpr std::size_t kMaxEntryBytes = 16u << 20;  // a real entry is a few kilobytes
constexpr std::uint32_t kMaxBlockBytes = 65536;    // 4096 float4 constants, Direct3D 10's limit
constexpr std::uint32_t kMaxListCount = 4096;

std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t h = 0xcbf29ce484222325ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

class Writer {
public:
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) m_out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Bytes(const void* data, std::size_t size) {
        U64(size);
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + size);
    }
    void Str(const std::string& s) { Bytes(s.data(), s.size()); }
    std::vector<std::uint8_t>& Out() { return m_out; }

private:
    std::vector<std::uint8_t> m_out;
};

// Every read checks the remaining length first; after one failure all reads fail.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : m_p(data), m_left(size) {}
    bool U32(std::uint32_t& v) {
        if (!Take(4)) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_at[i]) << (8 * i);
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (!Take(8)) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(m_at[i]) << (8 * i);
        return true;
    }
    bool Bytes(const std::uint8_t*& data, std::size_t& size) {
        std::uint64_t n = 0;
        if (!U64(n) || n > m_left || !Take(static_cast<std::size_t>(n))) return false;
        data = m_at;
        size = static_cast<std::size_t>(n);
        return true;
    }
    bool Str(std::string& s) {
        const std::uint8_t* d = nullptr;
        std::size_t n = 0;
        if (!Bytes(d, n)) return false;
        s.assign(reinterpret_cast<const char*>(d), n);
        return true;
    }
    bool Count(std::uint32_t& n) { return U32(n) && n <= kMaxListCount; }
    std::size_t Left() const { return m_left; }

private:
    bool Take(std::size_t n) {
        if (n > m_left) {
            m_left = 0;
            return false;
        }
        m_at = m_p;
        m_p += n;
        m_left -= n;
        return true;
    }
    const std::uint8_t* m_p;
    const std::uint8_t* m_at = nullptr;
    std::size_t m_left;
};

bool ReadMember(Reader& r, std::uint32_t blockSize, UniformMember& m) {
    std::uint32_t matrix = 0, rowMajor = 0, type = 0;
    if (!r.Str(m.name) || !r.U32(m.offset) || !r.U32(m.size) || !r.U32(m.elements) || !r.U32(m.arrayStride) ||
        !r.U32(m.rows) || !r.U32(m.cols) || !r.U32(matrix) || !r.U32(rowMajor) || !r.U32(m.matrixStride) || !r.U32(type)) {
        return false;
    }
    if (matrix > 1 || rowMajor > 1 || type > static_cast<std::uint32_t>(ScalarType::Other)) return false;
    if (m.rows < 1 || m.rows > 4 || m.cols < 1 || m.cols > 4 || m.matrixStride > 64 || m.elements > kMaxBlockBytes / 4) {
        return false;
    }
    // The variables write m.size bytes at m.offset into a copy of the block.
    if (static_cast<std::uint64_t>(m.offset) + m.size > blockSize || m.arrayStride > blockSize) return false;
    m.matrix = matrix != 0;
    m.rowMajor = rowMajor != 0;
    m.type = static_cast<ScalarType>(type);
    return true;
}

bool ReadBlocks(Reader& r, const d3d10::ShaderBytecode& bytecode, std::vector<UniformBlock>& blocks) {
    std::uint32_t count = 0;
    if (!r.Count(count) || count != bytecode.constantBuffers.size()) return false;
    blocks.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        UniformBlock& b = blocks[i];
        std::uint32_t members = 0;
        if (!r.U32(b.slot) || !r.U32(b.size) || !r.Count(members)) return false;
        if (b.slot != bytecode.constantBuffers[i].slot || b.size != bytecode.constantBuffers[i].size ||
            b.size > kMaxBlockBytes || b.size % 16 != 0) {
            return false;
        }
        b.members.resize(members);
        for (UniformMember& m : b.members) {
            if (!ReadMember(r, b.size, m)) return false;
        }
    }
    return true;
}

bool MakeDirectory(const std::filesystem::path& p) {
    if (::mkdir(p.c_str(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
    std::string bytes;
    if (!win::ReadRegularFile(path, kMaxEntryBytes, bytes) || bytes.empty()) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Whether a directory of the cache may be trusted with code: someone who may write into it (or
// rename entries in it) chooses the shaders we run. The rule is SSH's for its keys: owned by us
// or by root, writable by no one else. The reason comes back for the one line the user sees.
bool Trusted(const std::filesystem::path& dir, bool followLink, std::string& reason) {
    struct stat st {};
    if ((followLink ? ::stat(dir.c_str(), &st) : ::lstat(dir.c_str(), &st)) != 0) {
        reason = dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = dir.string() + " is not a directory";
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        reason = dir.string() + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
        return false;
    }
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        reason = dir.string() + " may be written by others (mode " + mode + ")";
        return false;
    }
    return true;
}

constexpr char kPreprocessMagic[4] = {'G', 'L', 'S', 'P'};

void WriteEntry(const std::filesystem::path& target, const std::vector<std::uint8_t>& entry);

// Checks magic, checksum, version and key; the reader is left at the first field after the key,
// with the checksum outside its range.
std::optional<Reader> OpenEntry(const char (&magic)[4], const std::uint8_t* bytes, std::size_t size, const std::string& key) {
    if (bytes == nullptr || size < sizeof magic + 4 + 8 || size > kMaxEntryBytes ||
        std::memcmp(bytes, magic, sizeof magic) != 0) {
        return std::nullopt;
    }
    std::uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= static_cast<std::uint64_t>(bytes[size - 8 + i]) << (8 * i);
    if (Fnv1a(bytes, size - 8) != stored) return std::nullopt;
    Reader r(bytes + sizeof magic, size - sizeof magic - 8);
    std::uint32_t version = 0;
    const std::uint8_t* p = nullptr;
    std::size_t n = 0;
    if (!r.U32(version) || version != kFormatVersion) return std::nullopt;
    if (!r.Bytes(p, n) || n != key.size() || std::memcmp(p, key.data(), n) != 0) return std::nullopt;
    return r;
}

}  // namespace

std::string ShaderCacheKey(const std::string& hlsl, const std::string& entry, const std::string& profile,
                           const ResourceSlots& slots, std::uint32_t hlslFlags, std::uint32_t fxFlags) {
    Writer w;
    w.Str("shader");
    w.U32(kFormatVersion);
    w.Str(ShaderCompilerIdentity());
    w.Str(entry);
    w.Str(profile);
    w.U32(hlslFlags);
    w.U32(fxFlags);
    for (const std::vector<std::string>* list : {&slots.cbuffers, &slots.textures, &slots.samplers}) {
        w.U32(static_cast<std::uint32_t>(list->size()));
        for (const std::string& name : *list) w.Str(name);
    }
    w.Str(hlsl);
    return std::string(w.Out().begin(), w.Out().end());
}

std::optional<std::filesystem::path> ShaderCacheDirectory() { return ShaderCacheDirectory(nullptr, nullptr); }

std::optional<std::filesystem::path> ShaderCacheDirectory(std::filesystem::path* folder, std::string* whyNot) {
    if (!win::GetEnvironment().shaderCache) {
        if (whyNot != nullptr) *whyNot = "GLOWAPP_SHADER_CACHE turns it off";
        return std::nullopt;
    }
    std::filesystem::path base;
    // XDG says a relative XDG_CACHE_HOME is invalid and to be ignored.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::filesystem::path(home) / ".cache";
    } else {
        if (whyNot != nullptr) *whyNot = "neither XDG_CACHE_HOME nor HOME is an absolute path";
        return std::nullopt;
    }
    MakeDirectory(base);
    MakeDirectory(base / "glowapp");
    std::filesystem::path dir = base / "glowapp" / "shaders";
    MakeDirectory(dir);
    if (folder != nullptr) *folder = dir;
    // XDG_CACHE_HOME itself may be a link (to a larger disk, say); the folders below it are ours.
    std::string reason;
    if (!Trusted(base, true, reason) || !Trusted(base / "glowapp", false, reason) || !Trusted(dir, false, reason)) {
        // Effects create the directory once each; the user needs to read the line only once.
        static std::string reported;
        if (reason != reported) {
            std::fprintf(stderr, "shader cache not used: %s\n", reason.c_str());
            std::fflush(stderr);
            reported = reason;
        }
        if (whyNot != nullptr) *whyNot = reason;
        return std::nullopt;
    }
    return dir;
}

std::filesystem::path ShaderCacheFile(const std::filesystem::path& directory, const std::string& key) {
    // Two seeds give 128 bits of name; the name only spreads entries, the stored key decides a hit.
    const std::uint64_t a = Fnv1a(key.data(), key.size());
    const std::uint64_t b = Fnv1a(key.data(), key.size(), 0x84222325cbf29ce4ull);
    char name[40];
    std::snprintf(name, sizeof name, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return directory / (std::string(name) + ".glsc");
}

std::vector<std::uint8_t> EncodeShaderCacheEntry(const std::string& key, const CompiledShader& shader) {
    Writer w;
    for (char c : kMagic) w.Out().push_back(static_cast<std::uint8_t>(c));
    w.U32(kFormatVersion);
    w.Str(key);
    w.Bytes(shader.blob.data(), shader.blob.size());
    w.U32(static_cast<std::uint32_t>(shader.blocks.size()));
    for (const UniformBlock& b : shader.blocks) {
        w.U32(b.slot);
        w.U32(b.size);
        w.U32(static_cast<std::uint32_t>(b.members.size()));
        for (const UniformMember& m : b.members) {
            w.Str(m.name);
            for (std::uint32_t v : {m.offset, m.size, m.elements, m.arrayStride, m.rows, m.cols}) w.U32(v);
            w.U32(m.matrix ? 1 : 0);
            w.U32(m.rowMajor ? 1 : 0);
            w.U32(m.matrixStride);
            w.U32(static_cast<std::uint32_t>(m.type));
        }
    }
    std::vector<std::uint8_t>& out = w.Out();
    w.U64(Fnv1a(out.data(), out.size()));
    return std::move(out);
}

bool DecodeShaderCacheEntry(const void* data, std::size_t size, const std::string& key, CompiledShader& out) {
    std::optional<Reader> opened = OpenEntry(kMagic, static_cast<const std::uint8_t*>(data), size, key);
    if (!opened) return false;
    Reader& r = *opened;
    const std::uint8_t* p = nullptr;
    std::size_t n = 0;
    if (!r.Bytes(p, n)) return false;
    CompiledShader s;
    std::optional<d3d10::ShaderBytecode> bytecode = d3d10::ParseShaderBytecode(p, n);
    if (!bytecode) return false;
    s.blob.assign(p, p + n);
    s.bytecode = std::move(*bytecode);
    if (!ReadBlocks(r, s.bytecode, s.blocks)) return false;
    if (r.Left() != 0) return false;
    out = std::move(s);
    return true;
}

bool LoadCachedShader(const std::filesystem::path& directory, const std::string& key, CompiledShader& out) {
    std::vector<std::uint8_t> bytes;
    CompiledShader s;
    if (!ReadWholeFile(ShaderCacheFile(directory, key), bytes) || !DecodeShaderCacheEntry(bytes.data(), bytes.size(), key, s)) {
        return false;
    }
    out = std::move(s);
    return true;
}

void StoreCachedShader(const std::filesystem::path& directory, const std::string& key, const CompiledShader& shader) {
    WriteEntry(ShaderCacheFile(directory, key), EncodeShaderCacheEntry(key, shader));
}

std::string PreprocessCacheKey(std::string_view source, const std::string& fileName,
                               const std::filesystem::path& directory, const D3D10_SHADER_MACRO* pDefines) {
    Writer w;
    w.Str("preprocess");
    w.U32(kFormatVersion);
    w.Str(ShaderCompilerIdentity());
    w.Str(fileName);
    w.Str(directory.string());
    std::uint32_t defines = 0;
    for (const D3D10_SHADER_MACRO* m = pDefines; m != nullptr && m->Name != nullptr; ++m) ++defines;
    w.U32(defines);
    for (const D3D10_SHADER_MACRO* m = pDefines; m != nullptr && m->Name != nullptr; ++m) {
        w.Str(m->Name);
        w.Str(m->Definition ? m->Definition : "1");
    }
    w.Bytes(source.data(), source.size());
    return std::string(w.Out().begin(), w.Out().end());
}

bool LoadCachedPreprocess(const std::filesystem::path& directory, const std::string& key, std::string& text) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(ShaderCacheFile(directory, key), bytes)) return false;
    std::optional<Reader> r = OpenEntry(kPreprocessMagic, bytes.data(), bytes.size(), key);
    std::string out;
    std::uint32_t count = 0;
    if (!r || !r->Str(out) || !r->Count(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string path;
        std::uint64_t size = 0, hash = 0;
        if (!r->Str(path) || !r->U64(size) || !r->U64(hash)) return false;
        RecordAssetFile(path);
        std::vector<std::uint8_t> content;
        std::string text, why;
        // An include that is gone or empty now would have to fail or change the text: recompute.
        // What was recorded is the file as text (SourceAsText).
        if (!ReadWholeFile(path, content) ||
            !SourceAsText(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), text, why) ||
            text.size() != size || Fnv1a(text.data(), text.size()) != hash) {
            return false;
        }
    }
    if (r->Left() != 0) return false;
    text = std::move(out);
    return true;
}

void StoreCachedPreprocess(const std::filesystem::path& directory, const std::string& key, const std::string& text,
                           const std::vector<IncludedFile>& includes) {
    Writer w;
    for (char c : kPreprocessMagic) w.Out().push_back(static_cast<std::uint8_t>(c));
    w.U32(kFormatVersion);
    w.Str(key);
    w.Str(text);
    w.U32(static_cast<std::uint32_t>(includes.size()));
    for (const IncludedFile& f : includes) {
        w.Str(f.path);
        w.U64(f.content.size());
        w.U64(Fnv1a(f.content.data(), f.content.size()));
    }
    std::vector<std::uint8_t>& out = w.Out();
    w.U64(Fnv1a(out.data(), out.size()));
    WriteEntry(ShaderCacheFile(directory, key), out);
}

namespace {

void WriteEntry(const std::filesystem::path& target, const std::vector<std::uint8_t>& entry) {
    // A store that fails, or is lost in a crash, costs the next start a compile, nothing more; a
    // torn entry fails its checksum.
    win::WriteFileAtomically(target, std::string_view(reinterpret_cast<const char*>(entry.data()), entry.size()), 0600,
                             win::Durability::Unsynced);
}

}  // namespace

bool StartupTraceEnabled() {
    return win::GetEnvironment().traceStartup;
}

}  // namespace d3dx10
