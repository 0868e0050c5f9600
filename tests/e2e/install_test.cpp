// The program as installed: `cmake --install` into a scratch prefix, the installed program started
// from a folder with no assets (and again after its tree is moved), the order of the places it
// looks in and the message when none has an asset, the installed files under their validators,
// the window's icon on X, and the Debian package under lintian. The validators are Debian's own
// (desktop-file-validate, appstreamcli, lintian, man); a test whose tool is missing is skipped.
// Tools that are not ours run without the sanitizer runtime scripts/sanitize preloads.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framework/command_line.h"
#include "platform/framework/keys.h"
#include "platform/framework/version.h"
#include "platform/win/environment.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/live_program.h"
#include "tests/e2e/process.h"
#include "tests/support/png_file.h"

namespace {

namespace fs = std::filesystem;
using e2e::EnvChange;
using e2e::Result;

// Nothing preloaded, so cmake, lintian and the others run as they do for a user.
const std::vector<EnvChange> kPlainTool{{"LD_PRELOAD", std::nullopt}};

fs::path BuildDirectory() { return e2e::ProgramPath().parent_path(); }

std::string Tool(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0' ? value : fallback;
}

fs::path MakeScratch(const std::string& what) {
    std::string pattern = (fs::temp_directory_path() / ("glowapp_" + what + "_XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// One installation for the whole suite; each test works on its own copy (which is also a tree
// moved away from where it was installed).
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_base = MakeScratch("install");
        s_install = e2e::Run({Tool("GLOWAPP_CMAKE", "cmake"), "--install", BuildDirectory().string(), "--prefix",
                              (s_base / "prefix").string()},
                             kPlainTool, {}, 120);
    }
    static void TearDownTestSuite() {
        if (!s_base.empty()) fs::remove_all(s_base);
    }
    void SetUp() override {
        ASSERT_EQ(s_install.exitCode, 0) << s_install.out << s_install.err;
        m_dir = MakeScratch("installed");
        ASSERT_FALSE(m_dir.empty());
        m_prefix = m_dir / "moved";
        fs::copy(s_base / "prefix", m_prefix, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        m_elsewhere = m_dir / "elsewhere";
        m_data = m_dir / "data";
        fs::create_directories(m_elsewhere);
        fs::create_directories(m_data);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The installed program in the empty folder, with only the test's own data folder in
    // XDG_DATA_DIRS (so a copy installed on the machine cannot stand in).
    Result RunInstalled(std::vector<std::string> args) const {
        args.insert(args.begin(), (m_prefix / "bin" / "glowapp").string());
        return e2e::Run(args, {{"XDG_DATA_DIRS", m_data.string()}}, m_elsewhere, 120);
    }
    Result RunFrame() const {
        return RunInstalled({"-automation", "-quitafterframe:3", "-screenshot:" + (m_elsewhere / "shot.png").string()});
    }
    std::string WhatIsNotTheFrame() const {
        const testing_support::PngFile png = testing_support::ReadPngFile(m_elsewhere / "shot.png");
        if (png.width != 800 || png.height != 600) return "no 800 x 600 screenshot";
        return e2e::WhatIsNotTheFrame({&png, 0, 0});
    }
    fs::path Asset(const fs::path& root, const char* name) const { return root / "glowapp" / "Assets" / name; }

    static inline fs::path s_base;
    static inline Result s_install;
    fs::path m_dir;
    fs::path m_prefix;
    fs::path m_elsewhere;
    fs::path m_data;
};

TEST_F(Installed, RunsFromAFolderWithoutAssetsAndAfterItsTreeIsMoved) {
    const Result r = RunFrame();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(WhatIsNotTheFrame(), "");
    EXPECT_TRUE(fs::is_empty(m_data));
    // Nothing was written beside the assets or into the folder but the screenshot.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_elsewhere), fs::directory_iterator()), 1);
}

// The working directory first, then beside the installation, then XDG_DATA_DIRS; and when no place
// has the file, the message names each of them.
TEST_F(Installed, LooksInTheWorkingDirectoryThenBesideItsInstallationThenInTheDataFolders) {
    // The working directory's effect wins over the installed one: a broken copy fails the start.
    fs::create_directories(m_elsewhere / "Assets");
    std::ofstream(m_elsewhere / "Assets" / "Blur.hlsl") << "technique10 {";
    Result r = RunFrame();
    EXPECT_EQ(r.exitCode, 8) << r.err;
    EXPECT_NE(r.err.find("Assets/Blur.hlsl"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find((m_prefix / "share").string()), std::string::npos) << r.err;
    fs::remove_all(m_elsewhere / "Assets");

    // Gone from beside the installation: the data folder's copy is used.
    const fs::path installed = m_prefix / "share" / "glowapp" / "Assets" / "seafloor.dds";
    fs::create_directories(m_data / "glowapp" / "Assets");
    fs::rename(installed, Asset(m_data, "seafloor.dds"));
    r = RunFrame();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(WhatIsNotTheFrame(), "");

    fs::remove(Asset(m_data, "seafloor.dds"));
    r = RunFrame();
    EXPECT_EQ(r.exitCode, 8) << r.err;
    const std::string places = "Assets/seafloor.dds: cannot load texture: file not found; looked at Assets/seafloor.dds, " +
                               installed.string() + " and " + Asset(m_data, "seafloor.dds").string() + "\n";
    EXPECT_NE(r.err.find(places), std::string::npos) << r.err;
}

// -watch follows the files where they were found: saving the installed effect reloads it.
TEST_F(Installed, WatchReloadsTheInstalledFilesItLoaded) {
    const fs::path shot = m_elsewhere / "shot.png";
    e2e::Child child = e2e::Spawn({(m_prefix / "bin" / "glowapp").string(), "-watch", "-screenshot:" + shot.string()},
                                  {{"XDG_DATA_DIRS", m_data.string()}}, m_elsewhere);
    const auto waitForOut = [&](const std::string& text) {
        return e2e::WaitFor(child, 120, [&] { return e2e::ReadAll(child.out).find(text) != std::string::npos; });
    };
    ASSERT_TRUE(waitForOut("watch: watching ")) << e2e::ReadAll(child.err);
    const fs::path corvane = m_prefix / "share" / "glowapp" / "Assets" / "Corvane.hlsl";
    const std::string red = e2e::RedTorus(e2e::ReadAll(corvane));
    std::ofstream(corvane, std::ios::binary | std::ios::trunc) << red;
    EXPECT_TRUE(waitForOut("watch: reload 1 ok")) << e2e::ReadAll(child.out) << e2e::ReadAll(child.err);
    kill(child.pid, SIGTERM);
    const Result r = e2e::Wait(child, 60);
    EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 128 + SIGTERM) << r.exitCode << r.err;
    const testing_support::PngFile png = testing_support::ReadPngFile(shot);
    ASSERT_EQ(png.width, 800u);
    EXPECT_TRUE(e2e::IsRed(png.At(400, 170)));
}

TEST_F(Installed, PrintsItsVersionAndTheCommitItWasBuiltFrom) {
    for (const char* spelling : {"--version", "-version", "/VERSION"}) {
        SCOPED_TRACE(spelling);
        const Result r = RunInstalled({spelling});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, framework::VersionText());
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(std::regex_search(framework::VersionText(), std::regex(R"(^glowapp \d+\.\d+\.\d+ \(commit [^ )]+\)\n$)")))
        << framework::VersionText();
    const Result help = RunInstalled({"-help"});
    EXPECT_NE(help.out.find("\n  -version "), std::string::npos) << help.out;
}

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

RgbaImage ReadRgba(const fs::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    RgbaImage out;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return out;
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!hasAlpha || !png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
    out.width = image.width;
    out.height = image.height;
    return out;
}

std::string Gunzip(const fs::path& file) {
    const Result r = e2e::Run({"gzip", "-dc", file.string()}, kPlainTool, {}, 20);
    return r.exitCode == 0 ? r.out : std::string();
}

// The manual page's text for a table entry: hyphens as roff's minus.
std::string RoffText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '-') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

TEST_F(Installed, DesktopEntryMetadataIconsAndManualPageAreWhatTheirReadersAccept) {
    const fs::path share = m_prefix / "share";
    const fs::path desktop = share / "applications" / "glowapp.desktop";
    std::stringstream entry;
    entry << std::ifstream(desktop).rdbuf();
    for (const char* line : {"\nName=Halvenmere\n", "\nExec=glowapp\n", "\nIcon=glowapp\n", "\nStartupWMClass=glowapp\n",
                             "\nCategories=Graphics;3DGraphics;"}) {
        EXPECT_NE(entry.str().find(line), std::string::npos) << line;
    }
    if (e2e::OnPath("desktop-file-validate")) {
        const Result r = e2e::Run({"desktop-file-validate", desktop.string()}, kPlainTool, {}, 30);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }
    const std::vector<fs::path> metainfo{fs::directory_iterator(share / "metainfo"), fs::directory_iterator()};
    ASSERT_EQ(metainfo.size(), 1u);
    EXPECT_EQ(metainfo[0].filename().string().find(".metainfo.xml") + 13, metainfo[0].filename().string().size());
    if (e2e::OnPath("appstreamcli")) {
        const Result r = e2e::Run({"appstreamcli", "validate", "--no-net", "--no-color", metainfo[0].string()}, kPlainTool, {}, 60);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    }

    // Icons: the theme's sizes, transparent around the torus, opaque on it.
    for (const std::uint32_t size : {48u, 256u}) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const RgbaImage icon = ReadRgba(share / "icons" / "hicolor" / folder / "apps" / "glowapp.png");
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        const auto alpha = [&](std::uint32_t x, std::uint32_t y) { return icon.rgba[(y * size + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size - 1, size - 1), 0);
        std::uint32_t opaque = 0;
        for (std::uint32_t i = 0; i < size * size; ++i) opaque += icon.rgba[i * 4 + 3] == 255;
        EXPECT_GT(opaque, size * size / 4);
    }

    // The manual page holds every switch, key and environment switch -help lists.
    const std::string page = Gunzip(share / "man" / "man6" / "glowapp.6.gz");
    ASSERT_NE(page.find(".TH GLOWAPP 6"), std::string::npos) << page;
    for (const framework::SwitchHelp& s : framework::SwitchHelpRows()) {
        std::string usage = s.usage;
        EXPECT_NE(page.find("\\fB" + RoffText(usage.substr(0, usage.find_first_of(":[")))), std::string::npos) << usage;
        EXPECT_NE(page.find(RoffText(s.help)), std::string::npos) << s.help;
    }
    for (const framework::KeyBinding& k : framework::KeyBindings()) {
        EXPECT_NE(page.find("\\fB" + RoffText(framework::KeyLabel(k)) + "\\fR\n" + RoffText(k.help)), std::string::npos)
            << framework::KeyLabel(k);
    }
    for (const win::EnvironmentSwitch& e : win::EnvironmentSwitches()) {
        EXPECT_NE(page.find(RoffText(e.name)), std::string::npos) << e.name;
    }
    if (e2e::OnPath("man")) {
        // What lintian runs: warnings from groff are printed on stderr.
        const Result r = e2e::Run({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                                   (share / "man" / "man6" / "glowapp.6.gz").string()},
                                  {{"LD_PRELOAD", std::nullopt}, {"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}}, {}, 30);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
    }
}

// The package from the build folder: dependencies from dpkg-shlibdeps, the binary stripped, no
// lintian error, and the metadata inside it valid.
TEST(Package, BuildsWithItsLibrariesAsDependenciesAndPassesLintian) {
    if (!e2e::OnPath("dpkg-deb") || !e2e::OnPath("dpkg-shlibdeps") || !e2e::OnPath("lintian")) {
        GTEST_SKIP() << "dpkg-dev or lintian is not installed";
    }
    const fs::path dir = MakeScratch("package");
    const Result pack = e2e::Run({Tool("GLOWAPP_CPACK", "cpack"), "-G", "DEB", "--config",
                                  (BuildDirectory() / "CPackConfig.cmake").string(), "-B", dir.string()},
                                 kPlainTool, BuildDirectory(), 300);
    ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
    const std::string name = "glowapp_" + std::string(framework::ProgramVersion()) + "_amd64.deb";
    const fs::path deb = dir / name;
    ASSERT_TRUE(fs::exists(deb)) << pack.out;

    const Result depends = e2e::Run({"dpkg-deb", "-f", deb.string(), "Depends"}, kPlainTool, {}, 30);
    for (const char* library : {"libsdl2-2.0-0", "libepoxy0", "libfreetype6", "libpng16-16", "libc6"}) {
        EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;
    }

    const Result lintian = e2e::Run({"lintian", "--fail-on", "error", deb.string()}, kPlainTool, {}, 300);
    EXPECT_EQ(lintian.exitCode, 0) << lintian.out << lintian.err;
    EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;

    if (e2e::OnPath("appstreamcli")) {
        const fs::path tree = dir / "tree";
        ASSERT_EQ(e2e::Run({"dpkg-deb", "-x", deb.string(), tree.string()}, kPlainTool, {}, 60).exitCode, 0);
        for (const fs::directory_entry& e : fs::directory_iterator(tree / "usr" / "share" / "metainfo")) {
            const Result r = e2e::Run({"appstreamcli", "validate", "--no-net", "--no-color", e.path().string()}, kPlainTool, {}, 60);
            EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        }
    }
    fs::remove_all(dir);
}

// On X the window carries the 48-pixel icon the installation puts in the theme as its
// _NET_WM_ICON, pixel for pixel. (Named as the other X window tests, which scripts/sanitize leaves to
// the ordinary build: Xvfb and xprop must not run with the sanitizer runtime preloaded.)
class XWindowIcon : public e2e::XDesktop {};

TEST_F(XWindowIcon, IsTheInstalledIconPixelForPixel) {
    if (!e2e::OnPath("xprop")) GTEST_SKIP() << "xprop is not installed";
    StartProgram({"-quitafterframe:100000"});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    const std::string property = X({"xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"});
    std::vector<std::uint32_t> values;
    std::stringstream numbers(property.substr(property.find('=') + 1));
    for (std::string item; std::getline(numbers, item, ',');) values.push_back(static_cast<std::uint32_t>(std::stoul(item)));
    ASSERT_GE(values.size(), 2u) << property;
    ASSERT_EQ(values[0], 48u);
    ASSERT_EQ(values[1], 48u);
    ASSERT_EQ(values.size(), 2u + 48 * 48);
    const RgbaImage icon = ReadRgba(BuildDirectory() / "packaging" / "glowapp-48.png");
    ASSERT_EQ(icon.width, 48u);
    std::size_t different = 0;
    for (std::size_t i = 0; i < 48 * 48; ++i) {
        const std::uint8_t* p = &icon.rgba[i * 4];
        const std::uint32_t argb = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        different += values[2 + i] != argb;
    }
    EXPECT_EQ(different, 0u);
}

}  // namespace
