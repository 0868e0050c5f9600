// Preprocessing of an effect's source: every #include served through one includer that resolves
// it against the including file and bounds the whole effect (the sources' total size, the number of
// #include directives, their nesting); the macro bound (macro_expansion.h) runs first, over the same
// bytes the includer serves. A refused include or an exceeded bound is one error line. Every file is
// first made text as glslang reads it (SourceAsText): editors' byte-order marks, line ends and end
// markers are no error; an include missing as written is looked for as Windows would find it.
#include <strings.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/d3dx10/asset_record.h"
#include "platform/d3dx10/effect/compile/compiler_options.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/d3dx10/effect/front/macro_expansion.h"
#include "platform/win/file.h"

namespace d3dx10 {
namespace {

// shaderc hands back the include result by pointer; the strings must live until ReleaseInclude.
struct IncludeData {
    shaderc_include_result result{};
    std::string name;
    std::string content;
};

// What the macro bound read, by the path as the #include composed it: the file found and its text.
struct SourceFile {
    std::filesystem::path file;
    std::string text;
};
using SourceFiles = std::map<std::filesystem::path, SourceFile>;

std::string NestedTooDeeply() { return "includes nested more than " + std::to_string(kMaxIncludeDepth) + " deep"; }
std::string TooManyIncludes() { return "more than " + std::to_string(kMaxIncludes) + " #include directives"; }

// glslang goes on after a refused #include and reports every later one of the same tree, so a
// header that includes itself gives hundreds of lines; the first of them says it all.
std::string FirstIncludeLimitLineOnly(const std::string& messages) {
    std::string out;
    bool limitSeen = false;
    for (std::size_t at = 0; at < messages.size();) {
        std::size_t end = messages.find('\n', at);
        end = end == std::string::npos ? messages.size() : end + 1;
        const std::string_view line(messages.data() + at, end - at);
        const bool limit = line.find(NestedTooDeeply()) != std::string_view::npos ||
                           line.find(TooManyIncludes()) != std::string_view::npos;
        if (!limit || !limitSeen) out += line;
        limitSeen |= limit;
        at = end;
    }
    return out;
}

// Effects written on Windows name their includes as its file systems find them: with backslashes
// and in any case ("Common\\States.hlsl" for common/states.hlsl). The exact path wins; otherwise
// each component missing as written is looked up without case, so a name is matched only where
// the file system has no exact one.
std::filesystem::path FindIncludeFile(const std::filesystem::path& requested) {
    std::string text = requested.string();
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::filesystem::path wanted = std::filesystem::path(text).lexically_normal();
    std::error_code ec;
    if (std::filesystem::exists(wanted, ec)) return wanted;
    std::filesystem::path found = wanted.has_root_path() ? wanted.root_path() : std::filesystem::path(".");
    for (const std::filesystem::path& part : wanted.relative_path()) {
        std::filesystem::path next = found / part;
        if (part != ".." && part != "." && !std::filesystem::exists(next, ec)) {
            bool matched = false;
            for (std::filesystem::directory_iterator it(found, ec), end; !ec && it != end; it.increment(ec)) {
                if (::strcasecmp(it->path().filename().c_str(), part.c_str()) == 0) {
                    next = it->path();
                    matched = true;
                    break;
                }
            }
            if (!matched) return wanted;
        }
        found = std::move(next);
    }
    return wanted.has_root_path() ? found : found.lexically_normal();
}

// Every #include is served through here, so the whole effect's sources are bounded in number and
// size however the files include each other (a header that includes itself twice doubles at each
// of the 32 levels glslang allows).
class FileIncluder final : public shaderc::CompileOptions::IncluderInterface {
public:
    FileIncluder(std::string mainFile, std::filesystem::path directory, std::size_t mainBytes, const SourceFiles* read,
                 std::vector<IncludedFile>* opened)
        : m_mainFile(std::move(mainFile)),
          m_directory(std::move(directory)),
          m_bytes(mainBytes),
          m_read(read),
          m_opened(opened) {}

    shaderc_include_result* GetInclude(const char* requested, shaderc_include_type, const char* requester,
                                       size_t depth) override {
        auto* data = new IncludeData;
        std::filesystem::path base =
            m_mainFile == requester ? m_directory : std::filesystem::path(requester).parent_path();
        std::filesystem::path path = (base / requested).lexically_normal();
        RecordAssetFile(path);
        std::string content;
        const std::string error = Load(path, requested, depth, content);
        if (!error.empty()) {
            data->content = error;  // an include result without a name is glslang's error form
        } else {
            m_bytes += content.size();
            data->content = std::move(content);
            data->name = path.string();
            if (m_opened != nullptr) m_opened->push_back({data->name, data->content});
        }
        data->result.source_name = data->name.c_str();
        data->result.source_name_length = data->name.size();
        data->result.content = data->content.c_str();
        data->result.content_length = data->content.size();
        data->result.user_data = data;
        return &data->result;
    }

    void ReleaseInclude(shaderc_include_result* result) override { delete static_cast<IncludeData*>(result->user_data); }

private:
    // `path` becomes the file that was found, which names the include for the includes inside it.
    std::string Load(std::filesystem::path& path, const char* requested, size_t depth, std::string& content) {
        if (depth > kMaxIncludeDepth) return NestedTooDeeply();
        if (++m_includes > kMaxIncludes) return TooManyIncludes();
        const std::string tooLarge =
            "the effect's sources with their includes exceed " + std::to_string(kMaxEffectSourceBytes >> 20) + " MiB";
        if (const auto known = m_read->find(path); known != m_read->end()) {
            RecordAssetFile(known->second.file);
            if (known->second.text.size() > kMaxEffectSourceBytes - m_bytes) return tooLarge;
            content = known->second.text;
            path = known->second.file;
            return {};
        }
        path = FindIncludeFile(path);
        RecordAssetFile(path);
        std::string bytes, why;
        const win::FileResult read = win::ReadRegularFile(path, kMaxEffectSourceBytes - m_bytes, bytes);
        if (read.status == win::FileStatus::TooLarge) return tooLarge;
        if (!read) return "cannot open include file '" + std::string(requested) + "': " + win::Describe(read);
        if (!SourceAsText(bytes, content, why)) return "include file '" + std::string(requested) + "': " + why;
        return {};
    }

    std::string m_mainFile;
    std::filesystem::path m_directory;
    std::size_t m_bytes;
    std::size_t m_includes = 0;
    const SourceFiles* m_read;
    std::vector<IncludedFile>* m_opened;
};

}  // namespace

bool SourceAsText(std::string_view bytes, std::string& text, std::string& why) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        why = "the file is UTF-16; save it as UTF-8 or ASCII";
        return false;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // A buffer passed with its terminator, or a file ended DOS-style with Ctrl-Z.
    while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == '\x1A')) bytes.remove_suffix(1);
    if (bytes.find('\0') != std::string_view::npos) {
        why = "the file holds a NUL byte before its end";
        return false;
    }
    text.clear();
    text.reserve(bytes.size() + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
        } else if (i + 1 >= bytes.size() || bytes[i + 1] != '\n') {
            text += '\n';  // a lone CR ends a line as classic Mac OS editors wrote it
        }
    }
    // The last line's directive or // comment needs its end.
    if (!text.empty() && text.back() != '\n') text += '\n';
    return true;
}

bool PreprocessEffectSource(std::string_view source, const std::string& fileName, const std::filesystem::path& directory,
                            const D3D10_SHADER_MACRO* pDefines, std::string& out, std::string& errors,
                            std::vector<IncludedFile>* includes) {
    shaderc::Compiler& compiler = ProcessCompiler();
    shaderc::CompileOptions options;
    SetShadercOptions(options);
    for (const D3D10_SHADER_MACRO* m = pDefines; m != nullptr && m->Name != nullptr; ++m) {
        options.AddMacroDefinition(m->Name, m->Definition ? m->Definition : "1");
    }
    if (source.size() > kMaxEffectSourceBytes) {
        errors += fileName + ": error: the effect source exceeds " + std::to_string(kMaxEffectSourceBytes >> 20) + " MiB\n";
        return false;
    }
    std::string mainText, why;
    if (!SourceAsText(source, mainText, why)) {
        errors += fileName + ": error: " + why + "\n";
        return false;
    }
    source = mainText;
    // The bound reads every include once; the includer serves the same bytes, so what was measured
    // is what glslang sees.
    SourceFiles read;
    std::size_t readBytes = source.size();
    MacroExpansionBound bound(kMaxExpandedTokens, kMaxIncludes, [&](const std::filesystem::path& path, const std::string*& text) {
        std::string content, normal, ignored;
        const std::filesystem::path file = FindIncludeFile(path);
        if (!win::ReadRegularFile(file, kMaxEffectSourceBytes - readBytes, content)) return false;
        // An include that is not text fails in the includer, with its reason.
        if (!SourceAsText(content, normal, ignored)) return false;
        readBytes += normal.size();
        text = &read.emplace(path, SourceFile{file, std::move(normal)}).first->second.text;
        return true;
    });
    for (const D3D10_SHADER_MACRO* m = pDefines; m != nullptr && m->Name != nullptr; ++m) {
        bound.Define(m->Name, m->Definition ? m->Definition : "1");
    }
    if (!bound.Scan(source, directory)) {
        std::filesystem::path deepFile;
        std::size_t deepLine = 0;
        if (bound.NestedTooDeeply(deepFile, deepLine)) {
            errors += (deepFile.empty() ? fileName : deepFile.string()) + ":" + std::to_string(deepLine) +
                      ": error: macro calls or #if expressions nested more than " + std::to_string(MacroExpansionBound::kMaxMacroNesting) + " deep\n";
        } else {
            errors += fileName + ": error: the macros expand to more than " + std::to_string(kMaxExpandedTokens) +
                      " tokens\n";
        }
        return false;
    }
    options.SetIncluder(std::make_unique<FileIncluder>(fileName, directory, source.size(), &read, includes));
    const shaderc::PreprocessedSourceCompilationResult r =
        compiler.PreprocessGlsl(source.data(), source.size(), shaderc_vertex_shader, fileName.c_str(), options);
    if (r.GetCompilationStatus() != shaderc_compilation_status_success) {
        errors += WithColumns(FirstIncludeLimitLineOnly(r.GetErrorMessage()));
        return false;
    }
    out.assign(r.begin(), r.end());
    return true;
}

}  // namespace d3dx10
