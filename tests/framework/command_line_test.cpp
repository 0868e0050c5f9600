// The switch table's parser: good, odd and bad values, prefixes, case, quoting, unknown switches;
// the help text drawn from the switch, key and environment tables.
#include "platform/framework/command_line.h"

#include <gtest/gtest.h>

#include "platform/framework/keys.h"
#include "platform/win/environment.h"
#include "platform/win/text.h"
#include "platform/win/win32.h"

namespace framework {
namespace {

struct Parsed {
    CommandLineOptions options;
    std::vector<std::string> warnings;
};

Parsed Parse(const wchar_t* line) {
    Parsed p;
    ParseCommandLine(line, false, &p.options, &p.warnings);
    return p;
}

TEST(CommandLine, GoodValuesWithEitherPrefixAndAnyCase) {
    const Parsed p = Parse(L"-width:1024 /HEIGHT:768 -StartX:-20 -starty:5 -QuitAfterFrame:300 -forcevsync:1 "
                           L"-adapter:0 -output:0 -forceapi:10 -screenshot:out\\shot.png");
    EXPECT_TRUE(p.warnings.empty());
    EXPECT_EQ(p.options.width, 1024);
    EXPECT_EQ(p.options.height, 768);
    EXPECT_EQ(p.options.startX, -20);
    EXPECT_EQ(p.options.startY, 5);
    EXPECT_EQ(p.options.quitAfterFrame, 300);
    EXPECT_EQ(p.options.forceVsync, 1u);
    EXPECT_EQ(p.options.adapter, 0u);
    EXPECT_EQ(p.options.output, 0u);
    EXPECT_EQ(p.options.forceApi, 10);
    EXPECT_EQ(p.options.screenshot, L"out\\shot.png");
}

TEST(CommandLine, FlagsAndAcceptedButIgnoredSwitches) {
    const Parsed p = Parse(L"-nostats -noerrormsgboxes -automation -forcepurehwvp -forcehwvp -forceswvp -relaunchmce -help");
    EXPECT_TRUE(p.warnings.empty());
    EXPECT_TRUE(p.options.noStats);
    EXPECT_TRUE(p.options.noErrorMsgBoxes);
    EXPECT_TRUE(p.options.automation);
    EXPECT_TRUE(p.options.help);
    EXPECT_FALSE(p.options.forceDriverType.has_value());
}

TEST(CommandLine, DriverTypeSwitchesPinOneTypeTheLastOneWins) {
    const struct {
        const wchar_t* line;
        D3D10_DRIVER_TYPE type;
    } cases[] = {
        {L"-forcehal", D3D10_DRIVER_TYPE_HARDWARE},
        {L"-forceref", D3D10_DRIVER_TYPE_REFERENCE},
        {L"-forcewarp", D3D10_DRIVER_TYPE_WARP},
        {L"-forceref -forcewarp", D3D10_DRIVER_TYPE_WARP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse(c.line).options.forceDriverType, c.type) << c.line;
    }
}

TEST(CommandLine, WindowedAndFullScreenExcludeEachOther) {
    const Parsed a = Parse(L"-fullscreen -windowed");
    EXPECT_TRUE(a.options.windowed);
    EXPECT_FALSE(a.options.fullScreen);
    const Parsed b = Parse(L"-windowed -fullscreen");
    EXPECT_FALSE(b.options.windowed);
    EXPECT_TRUE(b.options.fullScreen);
}

TEST(CommandLine, ConstantFrameTimeTakesAnOptionalStep) {
    EXPECT_EQ(Parse(L"-constantframetime").options.constantFrameTime, 0.0333);
    EXPECT_EQ(Parse(L"-constantframetime:0.01").options.constantFrameTime, 0.01);
    EXPECT_FALSE(Parse(L"").options.constantFrameTime.has_value());
    const Parsed bad = Parse(L"-constantframetime:-1");
    EXPECT_FALSE(bad.options.constantFrameTime.has_value());
    EXPECT_EQ(bad.warnings.size(), 1u);
}

TEST(CommandLine, BadValuesWarnOnceAndKeepTheDefault) {
    const wchar_t* cases[] = {
        L"-width:abc", L"-width:0", L"-width:", L"-width", L"-height:-5", L"-width:12px", L"-width:99999999999",
        L"-quitafterframe:-3", L"-quitafterframe:0", L"-adapter:-1", L"-forcevsync:x", L"-startx:1.5",
        L"-screenshot:", L"-forceapi:abc", L"-width: 12",
    };
    for (const wchar_t* line : cases) {
        const Parsed p = Parse(line);
        ASSERT_EQ(p.warnings.size(), 1u) << line;
        EXPECT_NE(p.warnings[0].find("default"), std::string::npos) << p.warnings[0];
        EXPECT_FALSE(p.options.width || p.options.height || p.options.quitAfterFrame || p.options.adapter ||
                     p.options.forceVsync || p.options.startX || p.options.forceApi || !p.options.screenshot.empty())
            << line;
    }
}

TEST(CommandLine, ForceApiNineIsRefusedClearly) {
    const Parsed p = Parse(L"-forceapi:9");
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_NE(p.warnings[0].find("Direct3D 9"), std::string::npos);
    EXPECT_FALSE(p.options.forceApi.has_value());
    EXPECT_EQ(Parse(L"-forceapi:11").warnings.size(), 1u);
}

TEST(CommandLine, UnknownSwitchesAndPlainWordsAreIgnored) {
    const Parsed p = Parse(L"-frobnicate:3 hello - / -widthx:10 --width:10 -width:640");
    EXPECT_TRUE(p.warnings.empty());
    EXPECT_EQ(p.options.width, 640);
}

TEST(CommandLine, QuotesGroupAValueWithBlanksAndTheProgramNameIsSkipped) {
    CommandLineOptions o;
    std::vector<std::string> warnings;
    ParseCommandLine(L"\"/opt/my dir/glowapp\" -width:300 \"-screenshot:my shot.png\"", true, &o, &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(o.width, 300);
    EXPECT_EQ(o.screenshot, L"my shot.png");

    // Without skipping, a leading switch counts.
    CommandLineOptions o2;
    ParseCommandLine(L"-width:300", true, &o2, nullptr);
    EXPECT_FALSE(o2.width.has_value());
}

TEST(CommandLine, HelpListsEverySwitchAndTheKeys) {
    const std::string help = HelpText();
    for (const char* name : {"forceapi", "adapter", "windowed", "output", "fullscreen", "forcehal", "forceref", "forcewarp",
                             "forcepurehwvp", "forcehwvp", "forceswvp", "forcevsync", "width", "height", "startx", "starty",
                             "constantframetime", "quitafterframe", "noerrormsgboxes", "nostats", "relaunchmce",
                             "automation", "screenshot", "help", "Escape", "Pause"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
}

// Each key of the table and each environment switch has its own line with its help text, in the
// sections that name them.
TEST(CommandLine, HelpHasALineForEveryKeyAndEnvironmentSwitch) {
    const std::string help = HelpText();
    const std::size_t keys = help.find("\nKeys:\n");
    const std::size_t environment = help.find("\nEnvironment");
    ASSERT_NE(keys, std::string::npos);
    ASSERT_NE(environment, std::string::npos);
    ASSERT_LT(keys, environment);
    const auto lineOf = [&](const std::string& label) -> std::string {
        const std::size_t at = help.find("\n  " + label + " ");
        if (at == std::string::npos) return {};
        return help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    };
    ASSERT_FALSE(KeyBindings().empty());
    for (const KeyBinding& k : KeyBindings()) {
        const std::string line = lineOf(KeyLabel(k));
        EXPECT_NE(line.find(k.help), std::string::npos) << KeyLabel(k) << " in\n" << help;
        EXPECT_GT(help.find(line), keys) << line;
        EXPECT_LT(help.find(line), environment) << line;
    }
    for (const char* label : {"Escape", "Pause", "Alt+Enter", "V"}) EXPECT_FALSE(lineOf(label).empty()) << label;
    ASSERT_FALSE(win::EnvironmentSwitches().empty());
    for (const win::EnvironmentSwitch& e : win::EnvironmentSwitches()) {
        const std::string line = lineOf(std::string(e.name) + (e.defaultValue ? "=0" : "=1"));
        EXPECT_NE(line.find(e.help), std::string::npos) << e.name << " in\n" << help;
        EXPECT_GT(help.find(line), environment) << line;
    }
    for (const char* name : {"GLOWAPP_GL_DEBUG", "GLOWAPP_GPU_TIMING", "GLOWAPP_SHADER_CACHE", "GLOWAPP_TRACE_STARTUP",
                             "GLOWAPP_D3D10_DEBUG"}) {
        EXPECT_NE(help.find(std::string("\n  ") + name + "="), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace framework

namespace {

// Arguments travel through the Windows-form process command line and back: whatever they hold
// (quotes, backslashes before quotes or at the end, blanks), the parser gets them back unchanged.
TEST(CommandLineQuoting, ArgumentsSurviveTheWindowsFormUnchanged) {
    const char* const values[] = {"plain.png", "a\"b.png", "dir\\shot.png", "dir\\", "x\\\"y", "sp ace.png",
                                  "two\\\\\"q", "end\\\\", "\"", "tab\there"};
    for (const char* value : values) {
        const std::string screenshot = std::string("-screenshot:") + value;
        const char* argv[] = {"glowapp", screenshot.c_str(), "-width:64"};
        SetProcessCommandLine(3, argv);
        framework::CommandLineOptions options;
        std::vector<std::string> warnings;
        framework::ParseCommandLine(GetCommandLineW(), true, &options, &warnings);
        EXPECT_EQ(win::ToUtf8(options.screenshot), value);
        EXPECT_EQ(options.width, 64) << "the switch after " << value << " was lost";
    }
}

}  // namespace
