// -doctor: the start-up itself, reported. The window, the device and the program's device objects
// are made by the ordinary start-up paths (OpenMainWindow, RequestDevice, OnDeviceCreated,
// OnSwapChainResized), so every check they make is the one a run makes and a failure leaves the
// exit code a run would end with; then, instead of the frame loop, one line per thing a start
// needs: the display, OpenGL 4.5 core with the layer's extensions and limits, a depth-stencil
// format with stencil, the HLSL compiler (one shader through its child process), the statistics
// font, the assets the program read, the shader cache and Mesa's. A failing line says what to do.
// The exit code is the start's; a start that worked only because the shader cache held every
// shader, with a compiler that cannot run, gets the 8 a cold start would end with.
// Left out: a check of the frame itself (that is -validate).
#include <SDL2/SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/d3d10/gl_requirements.h"
#include "platform/d3dx10/asset_record.h"
#include "platform/d3dx10/effect/compile/shader_cache.h"
#include "platform/d3dx10/effect/compile/shader_compiler.h"
#include "platform/d3dx10/font_face.h"
#include "platform/framework/framework_state.h"
#include "platform/win/asset_lookup.h"
#include "platform/win/text.h"

namespace framework {
namespace {

// The files the program read while its device was made, kept from one start-up to its report.
d3dx10::AssetRecord g_assets;
// Kept apart from the record itself, because an empty record is a real result: a program that read
// no files gets an ok line, while a start that never made its device gets a line marked not
// checked.
bool g_assetsRecorded = false;

// A status shapes the printed line and whether its remedy is shown; it does not set the exit code.
// The compiler's failure reaches the exit code through a separate flag in RunDoctor.
enum class Status { Ok, Note, Fail, NotChecked };

// The name is not owned, so it has to outlive the row; the rows built here use string literals.
// Keep names within 14 characters, the width Print pads them to, or the columns shift.
struct Row {
    const char* name;
    Status status;
    std::string detail;
    std::string remedy;  // what to do, for a failing or noted line
};

// With no default case, a compiler that warns about switches can point at an enumerator added
// without a word. The words stay within the five columns Print gives them.
const char* Word(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::Note: return "note";
        case Status::Fail: return "FAIL";
        case Status::NotChecked: return "--";
    }
    return "";
}

// Unset and empty come out the same, so callers test with empty() and treat a variable set to
// nothing as not set. A null pointer never reaches the std::string constructor.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// Where an asset the program opened is, through the loaders' own search; a file the loaders found
// was recorded where it was found.
std::filesystem::path FindAsset(const std::filesystem::path& asset, std::vector<std::filesystem::path>* looked) {
    // The places tried are appended whether or not the search succeeds, and an empty path returned
    // means not found. Making a path absolute uses the error_code form, so a failure there keeps
    // the path as given instead of throwing out of the report.
    win::AssetLocation location = win::FindAsset(asset);
    if (looked != nullptr) {
        for (const std::filesystem::path& place : location.tried) {
            std::error_code ec;
            const std::filesystem::path absolute = std::filesystem::absolute(place, ec);
            looked->push_back(ec ? place : absolute);
        }
    }
    if (!location.found) return {};
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(location.path, ec);
    return ec ? location.path : absolute;
}

Row Display() {
    std::string there;
    if (!Env("WAYLAND_DISPLAY").empty()) there = "Wayland (WAYLAND_DISPLAY=" + Env("WAYLAND_DISPLAY") + ")";
    // With both variables set the text reads "Wayland (...), X (...)"; the separator is added when
    // the Wayland part is already there.
    if (!Env("DISPLAY").empty()) there += (there.empty() ? "" : ", ") + std::string("X (DISPLAY=") + Env("DISPLAY") + ")";
    if (there.empty()) there = "none";
    // SDL is asked for its driver once video has started; before that there is no current driver
    // to name, and the line says "nothing".
    const char* picked = Fw().window->videoStarted ? SDL_GetCurrentVideoDriver() : nullptr;
    std::string detail = there + "; SDL picked " + (picked != nullptr ? picked : "nothing");
    if (!Env("SDL_VIDEODRIVER").empty()) detail += " (SDL_VIDEODRIVER=" + Env("SDL_VIDEODRIVER") + ")";
    if (picked != nullptr && std::strcmp(picked, "offscreen") == 0) detail += ": headless, Mesa's EGL";
    // The verdict rests on the window that was opened, not on the variables. An offscreen run with
    // neither WAYLAND_DISPLAY nor DISPLAY set therefore still passes, with "none" in its detail.
    if (Fw().window->windowOpened && Fw().window->window != nullptr) return {"display", Status::Ok, detail, ""};
    return {"display", Status::Fail, detail,
            "start it in a desktop session (X or Wayland), or headless with SDL_VIDEODRIVER=offscreen, which needs "
            "Mesa's EGL (packages libegl1 and libegl-mesa0)"};
}

const char* kDriverRemedy =
    "install a driver with OpenGL 4.5 core: Mesa 20 or later (llvmpipe in software, or your GPU's), or your GPU "
    "vendor's driver; glxinfo -B (package mesa-utils) shows what the system has";

// Gives one row when there is no display or no device, and three (opengl, extensions, limits) when
// the device exists. The display's result is passed in because probing the driver needs the
// window.
std::vector<Row> OpenGl(bool displayOk) {
    std::vector<Row> rows;
    const std::string needed = "OpenGL " + std::to_string(d3d10::kRequiredGlMajor) + "." + std::to_string(d3d10::kRequiredGlMinor) + " core";
    if (!displayOk) {
        rows.push_back({"opengl", Status::NotChecked, "not checked: no display to make a context on", ""});
        return rows;
    }
    if (!Fw().device->device) {
        // The layer made no device: ask the driver what it does offer.
        const d3d10::GlDriverReport probe = d3d10::ProbeDriver(Fw().window->window);
        std::string detail = "needs " + needed + "; ";
        if (!probe.context) {
            detail += "the driver makes no OpenGL context at all (" + probe.error + ")";
        } else {
            detail += "the driver " + probe.renderer + " offers OpenGL " + probe.version + (probe.core ? "" : " (compatibility profile)");
            // Major and minor are folded into one number for the comparison: against a required
            // 4.5, a driver with 4.6 gives 46 >= 45 and one with 3.3 gives 33. When the version is
            // high enough, the cause has to be something other than the version, so the detail
            // points to the device type.
            if (probe.major * 10 + probe.minor >= d3d10::kRequiredGlMajor * 10 + d3d10::kRequiredGlMinor) {
                detail += ", so the device was refused for its type (see the lines above: a -force switch, or "
                          "GALLIUM_DRIVER/MESA_LOADER_DRIVER_OVERRIDE, chose another)";
            }
        }
        std::string remedy = kDriverRemedy;
        // This replaces the driver remedy rather than adding to it: while the override caps the
        // version, installing another driver would not lift the cap.
        if (!Env("MESA_GL_VERSION_OVERRIDE").empty()) {
            remedy = "MESA_GL_VERSION_OVERRIDE=" + Env("MESA_GL_VERSION_OVERRIDE") + " caps the version: unset it";
        }
        rows.push_back({"opengl", Status::Fail, detail, remedy});
        return rows;
    }
    // The device's context is the current one.
    const d3d10::GlDriverReport r = d3d10::DescribeCurrentContext();
    rows.push_back({"opengl", Status::Ok, r.renderer + ", OpenGL " + r.version, ""});
    std::string limits, missingLimits, extensions, missingExtensions;
    for (const d3d10::GlRequirement& q : r.requirements) {
        // The word "present" in the needed field is what tells an extension from a numeric limit;
        // the two kinds go to separate rows and carry different severities.
        if (q.needed == "present") {
            extensions += (extensions.empty() ? "" : ", ") + q.name + (q.met ? "" : " missing");
            if (!q.met) missingExtensions += (missingExtensions.empty() ? "" : "; ") + q.name + ": " + q.without;
        } else {
            // The first seven characters of a limit's name are cut to keep the row short, so the
            // name must have at least seven: substr throws when the start lies past the end. The
            // remedy text below keeps the full name.
            limits += (limits.empty() ? "" : ", ") + q.name.substr(7) + " " + q.found;
            if (!q.met) missingLimits += (missingLimits.empty() ? "" : "; ") + q.name + " " + q.found + ", needs " + q.needed + " (" + q.without + ")";
        }
    }
    // A missing extension is a note, while a limit that is too low fails its row. In both, the
    // remedy lists what is lost without each unmet item, separated by semicolons.
    rows.push_back({"extensions", missingExtensions.empty() ? Status::Ok : Status::Note, extensions,
                    missingExtensions.empty() ? "" : missingExtensions + "; a newer driver has them"});
    rows.push_back({"limits", missingLimits.empty() ? Status::Ok : Status::Fail, limits,
                    missingLimits.empty() ? "" : missingLimits + "; " + kDriverRemedy});
    return rows;
}

Row DepthStencil() {
    ID3D10Device* device = Fw().device->device.Get();
    if (device == nullptr) return {"depth-stencil", Status::NotChecked, "not checked: no device", ""};
    // Zero initialisation leaves the fields not set below, such as the CPU access and misc flags,
    // at none.
    D3D10_TEXTURE2D_DESC desc{};
    // A single 4 by 4 level is enough, since the question is whether the format can be made and
    // bound, not how large it can be.
    desc.Width = desc.Height = 4;
    desc.MipLevels = desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    com::Ptr<ID3D10Texture2D> texture;
    com::Ptr<ID3D10DepthStencilView> view;
    // The && matters: the view is not attempted when the texture failed, so it is never asked for
    // on a null texture. Both objects are local and go when the function returns.
    const bool made = SUCCEEDED(device->CreateTexture2D(&desc, nullptr, texture.ReleaseAndGetAddressOf())) &&
                      SUCCEEDED(device->CreateDepthStencilView(texture.Get(), nullptr, view.ReleaseAndGetAddressOf()));
    if (made) return {"depth-stencil", Status::Ok, "D24_UNORM_S8_UINT (24-bit depth, 8-bit stencil) made, with its depth-stencil view", ""};
    return {"depth-stencil", Status::Fail, "D24_UNORM_S8_UINT cannot be made: the glow's stencil mask has nowhere to live",
            kDriverRemedy};
}

// The result is also given through the flag, so that RunDoctor can turn it into an exit code
// without reading the row.
Row Compiler(bool* failed) {
    // Compiled afresh through the compile server, whatever the shader cache holds.
    static const char kShader[] = "float4 main(float4 p : SV_Position) : SV_Target { return float4(p.xy * 0.5, 0.0, 1.0); }\n";
    d3dx10::CompiledShader out;
    std::string errors;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = d3dx10::CompileShader(kShader, "doctor.hlsl", "main", "ps_4_0", {}, out, errors);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *failed = !ok;
    char detail[160];
    if (ok) {
        std::snprintf(detail, sizeof detail, "a ps_4_0 shader compiled in the compiler's child process in %.0f ms", ms);
        return {"hlsl compiler", Status::Ok, detail, ""};
    }
    // Compiler messages can run to many lines and a row holds one. Without a newline, find gives
    // npos and substr keeps the whole text.
    const std::string first = errors.substr(0, errors.find('\n'));
    return {"hlsl compiler", Status::Fail, "a ps_4_0 shader did not compile: " + first,
            "reinstall the compiler (package libshaderc1); until then only effects the shader cache holds can be "
            "created"};
}

Row Fonts() {
    // The statistics lines' request: "Arial", bold (render/scene_resources.cpp, the framework's captions).
    std::string path;
    int index = 0;
    // Two steps can fail separately: fontconfig finding a file for the face, then the font being
    // opened from it. The second needs a device, so without one the row is ok on the path alone
    // and lacks the word "opened".
    if (!d3dx10::FindFontFace("Arial", true, false, &path, &index)) {
        return {"fonts", Status::Fail, "fontconfig has no scalable face for \"Arial\" bold",
                "install a scalable font (package fonts-liberation) and run fc-cache"};
    }
    std::string detail = "\"Arial\" bold -> " + path;
    // The index is nonzero for a later face in a font file that holds several, where the path
    // alone would not say which face was picked.
    if (index != 0) detail += " (face " + std::to_string(index) + ")";
    if (ID3D10Device* device = Fw().device->device.Get()) {
        com::Ptr<ID3DX10Font> font;
        if (FAILED(D3DX10CreateFontW(device, 15, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, L"Arial", font.ReleaseAndGetAddressOf()))) {
            return {"fonts", Status::Fail, detail + ", which FreeType cannot open", "reinstall that font's package, or fonts-liberation"};
        }
        detail += ", opened";
    }
    return {"fonts", Status::Ok, detail, ""};
}

std::vector<Row> Assets() {
    std::vector<Row> rows;
    if (!g_assetsRecorded) {
        rows.push_back({"assets", Status::NotChecked, "not checked: the program reads them when its device is made, and none was", ""});
        return rows;
    }
    // Each recorded file is searched for again now, so the row shows where the search leads at
    // report time. When it fails, the places looked at are listed, which shows a start from the
    // wrong folder.
    for (const std::filesystem::path& file : g_assets.files) {
        std::vector<std::filesystem::path> looked;
        const std::filesystem::path found = FindAsset(file, &looked);
        if (!found.empty()) {
            rows.push_back({"asset", Status::Ok, file.string() + " -> " + found.string(), ""});
            continue;
        }
        std::string places;
        for (const std::filesystem::path& p : looked) places += (places.empty() ? "" : ", ") + p.string();
        rows.push_back({"asset", Status::Fail, file.string() + " not found (looked at " + places + ")",
                        "start the program from the folder that holds Assets/ (the repository root), or install it"});
    }
    // Without this row an empty record would leave no trace in the report. It can appear together
    // with the error row below, as the two conditions are independent.
    if (g_assets.files.empty()) rows.push_back({"assets", Status::Ok, "the program read no files", ""});
    if (!g_assets.errors.empty()) {
        const std::string first = g_assets.errors.substr(0, g_assets.errors.find('\n'));
        rows.push_back({"assets", Status::Fail, first, "fix or restore the file the line names"});
    }
    return rows;
}

// The returned text is printable either way: owner and mode on success, the system's message for
// errno otherwise. The exists flag is false for any failure of stat, whatever the cause.
std::string OwnerAndMode(const std::filesystem::path& dir, bool* exists) {
    struct stat st {};
    *exists = ::stat(dir.c_str(), &st) == 0;
    if (!*exists) return std::strerror(errno);
    // A user id without a password entry, common in containers, gives null here; the number is
    // then printed in place of a name.
    const passwd* pw = ::getpwuid(st.st_uid);
    char text[160];
    // The mask keeps the permission, set-id and sticky bits and drops the file type: a folder's
    // 040700 is printed as 0700.
    std::snprintf(text, sizeof text, "owner %s, mode %04o", pw != nullptr ? pw->pw_name : std::to_string(st.st_uid).c_str(),
                  static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

Row ShaderCache() {
    std::filesystem::path folder;
    std::string whyNot;
    const std::optional<std::filesystem::path> dir = d3dx10::ShaderCacheDirectory(&folder, &whyNot);
    // An empty folder means there is no location to describe. Further down, a folder without a
    // usable directory means a location was found but refused, and the reason is shown next to its
    // owner and mode.
    if (folder.empty()) return {"shader cache", Status::Note, "not used: " + whyNot, "fine; start-up compiles every shader"};
    bool exists = false;
    const std::string owner = OwnerAndMode(folder, &exists);
    if (dir) {
        // A cache that cannot be written is still read, so this is a note and not a failure.
        const bool writable = ::access(dir->c_str(), W_OK) == 0;
        return {"shader cache", writable ? Status::Ok : Status::Note, dir->string() + " (" + owner + "), used" + (writable ? "" : ", read-only: nothing new is stored"),
                writable ? "" : "make it writable (chmod u+w) for faster starts"};
    }
    return {"shader cache", Status::Note, folder.string() + " (" + owner + "), not used: " + whyNot,
            "the program runs without it (slower start); fix the owner or mode (chmod 700) or remove the folder"};
}

// Mesa's reading of a boolean variable: 1, true, y or yes in any case.
bool MesaTrue(const std::string& v) {
    return v == "1" || strcasecmp(v.c_str(), "true") == 0 || strcasecmp(v.c_str(), "y") == 0 || strcasecmp(v.c_str(), "yes") == 0;
}

Row MesaCache() {
    // The older MESA_GLSL_CACHE_* names still count where the new ones are unset.
    const char* disableName = !Env("MESA_SHADER_CACHE_DISABLE").empty() ? "MESA_SHADER_CACHE_DISABLE" : "MESA_GLSL_CACHE_DISABLE";
    const std::string disable = Env(disableName);
    const std::string chosen = !Env("MESA_SHADER_CACHE_DIR").empty() ? Env("MESA_SHADER_CACHE_DIR") : Env("MESA_GLSL_CACHE_DIR");
    std::filesystem::path dir;
    if (!chosen.empty()) {
        dir = chosen;
    } else if (const std::string xdg = Env("XDG_CACHE_HOME"); !xdg.empty() && xdg[0] == '/') {
        // A relative XDG_CACHE_HOME is skipped, as the XDG rules ask, and the folder under HOME is
        // used instead.
        dir = std::filesystem::path(xdg) / "mesa_shader_cache";
    } else if (const std::string home = Env("HOME"); !home.empty()) {
        dir = std::filesystem::path(home) / ".cache" / "mesa_shader_cache";
    }
    // Tested before the folder, because a disabled cache makes a missing folder or a full disk
    // irrelevant.
    if (MesaTrue(disable)) return {"mesa cache", Status::Ok, "disabled (" + std::string(disableName) + "=" + disable + ")", ""};
    if (dir.empty()) return {"mesa cache", Status::Note, "no folder: neither MESA_SHADER_CACHE_DIR, XDG_CACHE_HOME nor HOME is set", ""};
    bool exists = false;
    const std::string owner = OwnerAndMode(dir, &exists);
    std::string detail = dir.string() + (exists ? " (" + owner + ")" : " (not made yet)");
    // Mesa maps its cache files: on a full disk the process dies of SIGBUS instead of failing.
    std::filesystem::path probe = exists ? dir : dir.parent_path();
    struct statvfs fs {};
    // For a cache not made yet, the parent folder is measured instead. If that is missing too,
    // statvfs fails and the row stays ok without a free-space figure.
    if (!probe.empty() && ::statvfs(probe.c_str(), &fs) == 0) {
        // Counts the blocks open to ordinary users, not those reserved for root, and multiplies as
        // doubles so large disks cannot overflow. With 4096-byte fragments, 16384 blocks are
        // exactly 64 MiB and pass; 16383 fail, though the rounded text still says 64.
        const double freeMiB = static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize) / (1024.0 * 1024.0);
        char text[64];
        std::snprintf(text, sizeof text, ", %.0f MiB free", freeMiB);
        detail += text;
        if (freeMiB < 64.0) {
            return {"mesa cache", Status::Fail, detail,
                    "free some space, or run with MESA_SHADER_CACHE_DISABLE=true: Mesa's cache crashes the program (SIGBUS) "
                    "on a full disk"};
        }
    }
    return {"mesa cache", Status::Ok, detail, ""};
}

void Print(const std::vector<Row>& rows, int exitCode) {
    std::string text = "glowapp -doctor: what a start of " + win::ToUtf8(Fw().window->title) + " needs\n";
    for (const Row& r : rows) {
        char line[64];
        // The prefix is 2 + 14 + 1 + 5 = 22 columns wide, which is why the remedy line is indented
        // by 22 spaces: its arrow starts right under the detail.
        std::snprintf(line, sizeof line, "  %-14s %-5s", r.name, Word(r.status));
        text += line + r.detail + "\n";
        if (!r.remedy.empty() && (r.status == Status::Fail || r.status == Status::Note)) {
            text += std::string(22, ' ') + "-> " + r.remedy + "\n";
        }
    }
    text += exitCode == kExitOk ? "result: the program can run (exit code 0)\n"
                                : "result: a start would end with exit code " + std::to_string(exitCode) + "\n";
    // The text is complete before it is written, so a failed write cannot change the result line.
    // Fail keeps the first code set, so this one counts only if the start had none.
    if (!WriteToStdout(text)) Fail(kExitOutputFailed, nullptr);
}

}  // namespace

bool DoctorRunning() { return Fw().startup->options.doctor; }

// Takes a copy, so the caller's record need not live until the report. A later call replaces the
// earlier record.
void KeepDoctorAssets(const d3dx10::AssetRecord& record) {
    g_assets = record;
    g_assetsRecorded = true;
}

void RunDoctor() {
    // Messages from the start-up come out ahead of the report, which refers to "the lines above"
    // when a device was refused.
    std::fflush(stderr);
    std::vector<Row> rows;
    const Row display = Display();
    rows.push_back(display);
    for (Row& r : OpenGl(display.status == Status::Ok)) rows.push_back(std::move(r));
    rows.push_back(DepthStencil());
    bool compilerFailed = false;
    rows.push_back(Compiler(&compilerFailed));
    rows.push_back(Fonts());
    for (Row& r : Assets()) rows.push_back(std::move(r));
    rows.push_back(ShaderCache());
    rows.push_back(MesaCache());
    // A start that got by on cached shaders would fail cold: that is the code to give.
    if (compilerFailed) Fail(kExitDeviceCreateFailed, nullptr);
    // The exit code is read after the compiler's failure has been counted. Fail does not overwrite
    // a code already set, so a start that failed earlier for another reason still reports that
    // reason.
    Print(rows, QueryExitCode());
    // Cleared so that a later report in the same process cannot show files from this start.
    g_assets = {};
    g_assetsRecorded = false;
}

}  // namespace framework
