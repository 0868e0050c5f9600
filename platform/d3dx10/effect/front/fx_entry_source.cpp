// Cutting an effect's HLSL down to what one entry point needs; see fx_entry_source.h.
#include "platform/d3dx10/effect/front/fx_entry_source.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

namespace d3dx10::fx {
namespace {

// Spaces for text, with line breaks and whole directive lines (#line) kept.
void AppendBlank(std::string& out, std::string_view text, bool lineStart) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            out += '\n';
            lineStart = true;
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            std::size_t e = text.find('\n', i);
            if (e == std::string_view::npos) e = text.size();
            out.append(text.substr(i, e - i));
            i = e;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r') lineStart = false;
        out += c == '\t' ? '\t' : ' ';
        ++i;
    }
}

// hlsl[begin, end) with the edits that lie inside it applied; `edits` sorted by begin.
void AppendEdited(std::string& out, const std::string& hlsl, std::size_t begin, std::size_t end,
                  const std::vector<SourceEdit>& edits) {
    auto it = std::lower_bound(edits.begin(), edits.end(), begin,
                               [](const SourceEdit& e, std::size_t b) { return e.begin < b; });
    std::size_t pos = begin;
    for (; it != edits.end() && it->begin < end; ++it) {
        if (it->begin < pos || it->end > end) continue;
        out.append(hlsl, pos, it->begin - pos);
        out += it->text;
        pos = it->end;
    }
    out.append(hlsl, pos, end - pos);
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// The edits that bind `arguments` to the uniform parameters of `f`: the parameter list without
// them (its line breaks moved to its end, so the body keeps its lines) and constants at the top of
// the body.
std::vector<SourceEdit> BindArguments(const ParsedEffect& fx, const TopLevelDecl& f,
                                      const std::vector<std::string>& arguments) {
    std::string params, constants;
    std::size_t k = 0;
    for (const FunctionParam& p : f.params) {
        if (p.isUniform) {
            if (k < arguments.size()) {
                constants += " const " + p.declaration + " = " + OneLine(arguments[k++]) + ";";
            } else if (!p.defaultValue.empty()) {
                constants += " const " + p.declaration + " = " + p.defaultValue + ";";
            }
            continue;
        }
        if (!params.empty()) params += ", ";
        std::string text;
        AppendEdited(text, fx.hlsl, p.begin, p.end, fx.edits);
        params += OneLine(std::move(text));
    }
    params.append(static_cast<std::size_t>(std::count(fx.hlsl.begin() + static_cast<long>(f.paramsOpen),
                                                      fx.hlsl.begin() + static_cast<long>(f.paramsClose), '\n')),
                  '\n');
    return {{f.paramsOpen + 1, f.paramsClose, params}, {f.bodyOpen + 1, f.bodyOpen + 1, constants}};
}

}  // namespace

const TopLevelDecl* EntryFunction(const ParsedEffect& fx, const std::string& name) {
    const TopLevelDecl* found = nullptr;
    for (const TopLevelDecl& d : fx.decls) {
        if (d.function && !d.declares.empty() && d.declares[0] == name) found = &d;
    }
    return found;
}

std::string EntryPointSource(const ParsedEffect& fx, const ShaderRef& ref) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < fx.decls.size(); ++i) {
        for (const std::string& n : fx.decls[i].declares) byName[n].push_back(i);
    }
    std::vector<char> keep(fx.decls.size(), 0);
    std::vector<std::size_t> work;
    auto add = [&](std::string_view name) {
        auto it = byName.find(name);
        if (it == byName.end()) return;
        for (std::size_t i : it->second) {
            if (!keep[i]) {
                keep[i] = 1;
                work.push_back(i);
            }
        }
    };
    for (std::size_t i = 0; i < fx.decls.size(); ++i) {
        if (fx.decls[i].always && !keep[i]) {
            keep[i] = 1;
            work.push_back(i);
        }
    }
    add(ref.entry);
    // An argument may name a global: a sampler or texture passed to an object-typed uniform
    // parameter (CompileShader(ps_4_0, PS(linearSampler))), or a constant.
    for (const std::string& argument : ref.arguments) {
        for (std::size_t at = 0; at < argument.size();) {
            const auto word = [&](std::size_t i) {
                const unsigned char c = static_cast<unsigned char>(argument[i]);
                return std::isalnum(c) || c == '_';
            };
            if (!word(at)) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < argument.size() && word(end)) ++end;
            if (!std::isdigit(static_cast<unsigned char>(argument[at]))) add(std::string_view(argument).substr(at, end - at));
            at = end;
        }
    }
    while (!work.empty()) {
        const std::size_t i = work.back();
        work.pop_back();
        for (const std::string& use : fx.decls[i].uses) add(use);
    }

    // Bound when given arguments or when a default value stands in for one.
    const TopLevelDecl* entry = EntryFunction(fx, ref.entry);
    if (entry != nullptr && ref.arguments.empty() &&
        std::none_of(entry->params.begin(), entry->params.end(),
                     [](const FunctionParam& p) { return p.isUniform && !p.defaultValue.empty(); })) {
        entry = nullptr;
    }
    std::vector<SourceEdit> bound;
    if (entry != nullptr) {
        // The entry's own edits, with the legacy spellings outside its parameter list.
        bound = BindArguments(fx, *entry, ref.arguments);
        for (const SourceEdit& e : fx.edits) {
            if (e.begin >= entry->begin && e.end <= entry->end && (e.end <= entry->paramsOpen || e.begin >= entry->paramsClose)) {
                bound.push_back(e);
            }
        }
        std::stable_sort(bound.begin(), bound.end(), [](const SourceEdit& a, const SourceEdit& b) { return a.begin < b.begin; });
    }

    std::string out;
    out.reserve(fx.hlsl.size() + 256);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < fx.decls.size(); ++i) {
        const TopLevelDecl& d = fx.decls[i];
        out.append(fx.hlsl, pos, d.begin - pos);
        if (!keep[i]) {
            AppendBlank(out, std::string_view(fx.hlsl).substr(d.begin, d.end - d.begin),
                        d.begin == 0 || fx.hlsl[d.begin - 1] == '\n');
        } else {
            AppendEdited(out, fx.hlsl, d.begin, d.end, &d == entry ? bound : fx.edits);
        }
        pos = d.end;
    }
    out.append(fx.hlsl, pos, std::string::npos);
    return out;
}

}  // namespace d3dx10::fx
