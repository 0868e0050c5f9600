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

// Holds both outcomes of one parse side by side, because most tests here check the pair: a good
// value must fill its option and leave no warning, a bad one must leave the option empty and add
// one. Tests feed a literal command line to Parse and compare the fields. The quoting tests call
// ParseCommandLine directly instead, since they need the program name skipped.
struct Parsed {
    CommandLineOptions options;
    std::vector<std::string> warnings;
};

// Passes false for the skip argument, so the first word of the line is read as a switch rather
// than taken for the program name. The result starts from fresh options and an empty list, so
// nothing carries over between the cases of a table.
Parsed Parse(const wchar_t* line) {
    Parsed p;
    ParseCommandLine(line, false, &p.options, &p.warnings);
    return p;
}

// Mixes both prefixes and several letter cases in one line, so a switch that disturbed its
// neighbour would show. The numbers sit at the edges of what is allowed: -20 is a valid window
// position although a negative height is refused, and 0 is a valid adapter or output although a
// width of 0 is refused.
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
    // The three vertex processing switches begin with -force like the driver type ones, but they
    // must not pin a driver type.
    EXPECT_FALSE(p.options.forceDriverType.has_value());
}

// Each switch writes the same option, so a later one replaces an earlier one: -forceref followed
// by -forcewarp leaves WARP, without any merging or priority between them.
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

// Tries both orders, because each switch has to clear the other's flag as well as set its own.
// With one order alone, a fixed priority of one switch over the other could pass unnoticed.
TEST(CommandLine, WindowedAndFullScreenExcludeEachOther) {
    const Parsed a = Parse(L"-fullscreen -windowed");
    EXPECT_TRUE(a.options.windowed);
    EXPECT_FALSE(a.options.fullScreen);
    const Parsed b = Parse(L"-windowed -fullscreen");
    EXPECT_FALSE(b.options.windowed);
    EXPECT_TRUE(b.options.fullScreen);
}

TEST(CommandLine, ConstantFrameTimeTakesAnOptionalStep) {
    // A bare switch is valid here and yields the default step, unlike a bare -width, which is
    // warned about. The comparison is exact, so the parsed double must equal the literal bit for
    // bit.
    EXPECT_EQ(Parse(L"-constantframetime").options.constantFrameTime, 0.0333);
    EXPECT_EQ(Parse(L"-constantframetime:0.01").options.constantFrameTime, 0.01);
    // Without the switch the option is empty rather than zero, which lets callers tell "not asked
    // for" from a given step.
    EXPECT_FALSE(Parse(L"").options.constantFrameTime.has_value());
    const Parsed bad = Parse(L"-constantframetime:-1");
    EXPECT_FALSE(bad.options.constantFrameTime.has_value());
    EXPECT_EQ(bad.warnings.size(), 1u);
}

// Covers the ways a number can fail: no digits, nothing after the colon, no colon, trailing
// letters, a fraction, a value outside the switch's range, and 99999999999, which is larger than a
// 32-bit int can hold (2147483647).
TEST(CommandLine, BadValuesWarnOnceAndKeepTheDefault) {
    const wchar_t* cases[] = {
        L"-width:abc", L"-width:0", L"-width:", L"-width", L"-height:-5", L"-width:12px", L"-width:99999999999",
        L"-quitafterframe:-3", L"-quitafterframe:0", L"-adapter:-1", L"-forcevsync:x", L"-startx:1.5",
        L"-screenshot:", L"-forceapi:abc",
    };
    for (const wchar_t* line : cases) {
        const Parsed p = Parse(line);
        ASSERT_EQ(p.warnings.size(), 1u) << line;
        EXPECT_NE(p.warnings[0].find("default"), std::string::npos) << p.warnings[0];
        // Tests whether the optionals hold a value, not what the value is, so a stored 0 would
        // fail as well. All fields are checked for every line, which also catches a bad value
        // landing in another switch's option.
        EXPECT_FALSE(p.options.width || p.options.height || p.options.quitAfterFrame || p.options.adapter ||
                     p.options.forceVsync || p.options.startX || p.options.forceApi || !p.options.screenshot.empty())
            << line;
    }
}

// Both ends of the range are inclusive: 1 and 1000 pass, 0 and 1001 are refused. A benchmark drops
// even a valid limit, whichever of the two comes first on the line, and -benchmarkfile alone is
// enough to cause it. The parser therefore cannot settle the limit from its own token.
TEST(CommandLine, FpsLimitTakesOneToAThousandAndGivesWayToABenchmark) {
    const struct {
        const wchar_t* line;
        std::optional<int> limit;
        const char* says;  // null: no line
    } cases[] = {
        {L"-fpslimit:60", 60, nullptr},
        {L"-fpslimit:1", 1, nullptr},
        {L"-fpslimit:1000", 1000, nullptr},
        {L"-fpslimit:1001", std::nullopt, "-fpslimit:1001: expected a whole number from 1 to 1000; the default is kept"},
        {L"-fpslimit:0", std::nullopt, "-fpslimit:0: expected a whole number from 1 to 1000; the default is kept"},
        {L"-fpslimit:30fps", std::nullopt, "-fpslimit:30fps: expected a whole number from 1 to 1000; the default is kept"},
        {L"-fpslimit", std::nullopt, "-fpslimit: expected a whole number from 1 to 1000; the default is kept"},
        {L"-fpslimit:30 -benchmark:5", std::nullopt, "-fpslimit:30: ignored, since -benchmark runs unpaced"},
        {L"-benchmarkfile:f.csv -fpslimit:30", std::nullopt, "-fpslimit:30: ignored, since -benchmark runs unpaced"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win::ToUtf8(c.line));
        const Parsed p = Parse(c.line);
        EXPECT_EQ(p.options.fpsLimit, c.limit);
        if (c.says == nullptr) {
            EXPECT_TRUE(p.warnings.empty());
        } else {
            // An ASSERT rather than an EXPECT, since the next line reads element 0 and must not
            // run on an empty list. A failure here ends the whole test, so later cases are not
            // tried.
            ASSERT_EQ(p.warnings.size(), 1u);
            EXPECT_EQ(p.warnings[0], c.says);
        }
    }
    EXPECT_FALSE(Parse(L"").options.fpsLimit.has_value());
}

// 9 is a well-formed number but gets a message naming Direct3D 9 instead of a plain range
// complaint. 11 is refused too, while 10 is accepted in the good values test.
TEST(CommandLine, ForceApiNineIsRefusedClearly) {
    const Parsed p = Parse(L"-forceapi:9");
    ASSERT_EQ(p.warnings.size(), 1u);
    EXPECT_NE(p.warnings[0].find("Direct3D 9"), std::string::npos);
    EXPECT_FALSE(p.options.forceApi.has_value());
    EXPECT_EQ(Parse(L"-forceapi:11").warnings.size(), 1u);
}

// Each token is either answered (applied, no line), warned (applied or ignored, with one line
// that says what happened) or refused (ignored with one line); a warned typo names the switch it
// most likely meant, and only when one is close.
TEST(CommandLine, UnknownSwitchesAndStrayWordsAreIgnoredWithOneLineEach) {
    const struct {
        const wchar_t* line;
        const char* says;  // the last line; null: no line
        std::optional<int> width;
        bool help;
        // Most rows expect a single line, so only those with two give a count. "-width: 12" is
        // one: the blank splits it into -width: with an empty value, which warns, and a stray 12,
        // which warns again. Rows with a null text never use this count.
        std::size_t lines = 1;
    } cases[] = {
        {L"--help", nullptr, std::nullopt, true},
        {L"--HELP", nullptr, std::nullopt, true},
        {L"-h", nullptr, std::nullopt, true},
        {L"/?", nullptr, std::nullopt, true},
        {L"-?", nullptr, std::nullopt, true},
        {L"-width=1024", "-width=1024: read as -width:1024", 1024, false},
        {L"/Height=5 -width:7", "/Height=5: read as /Height:5", 7, false},
        // Two lines each: the value is read and then refused.
        {L"-width=abc", "-width:abc: expected a whole number", std::nullopt, false, 2},
        {L"-width: 12", "12: stray argument, ignored", std::nullopt, false, 2},
        {L"-widht:1024", "-widht:1024: unknown switch; did you mean -width?", std::nullopt, false},
        {L"--width:10", "--width:10: unknown switch; did you mean -width?", std::nullopt, false},
        {L"-WIDHT:10", "-WIDHT:10: unknown switch; did you mean -width?", std::nullopt, false},
        {L"-screnshot:a.png", "-screnshot:a.png: unknown switch; did you mean -screenshot?", std::nullopt, false},
        {L"-benchmarks:5", "-benchmarks:5: unknown switch; did you mean -benchmark?", std::nullopt, false},
        {L"-frobnicate:3", "-frobnicate:3: unknown switch", std::nullopt, false},
        {L"-x", "-x: unknown switch", std::nullopt, false},
        {L"-foo=1", "-foo=1: unknown switch", std::nullopt, false},
        {L"hello", "hello: stray argument, ignored", std::nullopt, false},
        {L"-", "-: stray argument, ignored", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(win::ToUtf8(c.line));
        const Parsed p = Parse(c.line);
        if (c.says == nullptr) {
            // Calling front() on an empty list would be undefined, but the message after the macro
            // is evaluated only when the expectation fails, and then the list has an entry.
            EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
        } else {
            ASSERT_FALSE(p.warnings.empty());
            EXPECT_EQ(p.warnings.size(), c.lines);
            // The whole line: a suggestion where none is close would be a fault too.
            const std::string& w = p.warnings.back();
            // Compares only the beginning, so a row can give the part that matters, such as
            // "-width:abc: expected a whole number", and leave out the rest of the message.
            EXPECT_EQ(w.substr(0, std::string(c.says).size()), c.says) << w;
            if (std::string(c.says).find("unknown switch") != std::string::npos) {
                EXPECT_EQ(w, c.says);
            }
        }
        EXPECT_EQ(p.options.width, c.width);
        EXPECT_EQ(p.options.help, c.help);
    }
    // A 100000-letter name is not echoed whole.
    const std::wstring huge = L"-" + std::wstring(100000, L'x') + L":1";
    const Parsed p = Parse(huge.c_str());
    ASSERT_EQ(p.warnings.size(), 1u);
    // The bound applies to the complete message including its fixed wording, so the echoed name
    // has to be cut well below 100 bytes.
    EXPECT_LT(p.warnings[0].size(), 100u);
}

// -version is a switch of the table and, like --help, has the double-hyphen spelling other
// programs use; a near miss is a typo of it, not a silent start.
TEST(CommandLine, VersionHasTheSpellingsOfOtherProgramsAndTyposNameIt) {
    for (const wchar_t* line : {L"-version", L"--version", L"/VERSION", L"--Version"}) {
        SCOPED_TRACE(win::ToUtf8(line));
        const Parsed p = Parse(line);
        EXPECT_TRUE(p.options.version);
        EXPECT_FALSE(p.options.help);
        EXPECT_TRUE(p.warnings.empty());
    }
    const Parsed typo = Parse(L"-versoin");
    EXPECT_FALSE(typo.options.version);
    ASSERT_EQ(typo.warnings.size(), 1u);
    EXPECT_EQ(typo.warnings[0], "-versoin: unknown switch; did you mean -version?");
    // The newline, two blanks and trailing blank tie the match to the switch's own entry, so a
    // mention of -version inside another entry's text would not count.
    EXPECT_NE(HelpText().find("\n  -version "), std::string::npos);
}

TEST(CommandLine, QuotesGroupAValueWithBlanksAndTheProgramNameIsSkipped) {
    CommandLineOptions o;
    std::vector<std::string> warnings;
    // The quotes open in front of the hyphen, so the whole switch is one quoted token, and the
    // blank in the program path must not end the name early.
    ParseCommandLine(L"\"/opt/my dir/glowapp\" -width:300 \"-screenshot:my shot.png\"", true, &o, &warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(o.width, 300);
    EXPECT_EQ(o.screenshot, L"my shot.png");

    // Without skipping, a leading switch counts.
    CommandLineOptions o2;
    // With skipping on, the first word is dropped even though it looks like a switch, so the width
    // stays empty. This call also passes null for the warnings list.
    ParseCommandLine(L"-width:300", true, &o2, nullptr);
    EXPECT_FALSE(o2.width.has_value());
}

// A plain substring search, which shows that each name occurs somewhere in the text but not that
// it has an entry of its own.
TEST(CommandLine, HelpListsEverySwitchAndTheKeys) {
    const std::string help = HelpText();
    for (const char* name : {"forceapi", "adapter", "windowed", "output", "fullscreen", "forcehal", "forceref", "forcewarp",
                             "forcepurehwvp", "forcehwvp", "forceswvp", "forcevsync", "width", "height", "startx", "starty",
                             "constantframetime", "quitafterframe", "fpslimit", "noerrormsgboxes", "nostats", "relaunchmce",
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
    // Returns the entry that starts with the label, without its newline, or an empty string if
    // there is none. The search for the end begins at at + 1 because at is itself a newline. With
    // at = 10 and the next newline at 40, it takes 29 characters from 11 to 39. On a last line
    // without a newline the length becomes huge and substr stops at the end of the text.
    const auto lineOf = [&](const std::string& label) -> std::string {
        const std::size_t at = help.find("\n  " + label + " ");
        if (at == std::string::npos) return {};
        return help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    };
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(KeyBindings().empty());
    for (const KeyBinding& k : KeyBindings()) {
        const std::string line = lineOf(KeyLabel(k));
        EXPECT_NE(line.find(k.help), std::string::npos) << KeyLabel(k) << " in\n" << help;
        // The entry must lie between the two headings. A missing entry fails here too, since
        // searching for an empty string gives position 0, which is not past the Keys heading.
        EXPECT_GT(help.find(line), keys) << line;
        EXPECT_LT(help.find(line), environment) << line;
    }
    // These labels are written out rather than taken from the table, so removing a binding from
    // the table fails the test instead of just shortening the loop.
    for (const char* label : {"Escape", "Pause", "Alt+Enter", "V", "F9"}) EXPECT_FALSE(lineOf(label).empty()) << label;
    ASSERT_FALSE(win::EnvironmentSwitches().empty());
    for (const win::EnvironmentSwitch& e : win::EnvironmentSwitches()) {
        // The label shows the value that changes the behaviour: a switch that is on by default is
        // listed with =0, one that is off with =1.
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
    // After C++ unescaping these hold a lone quote, backslashes before a quote and one or two
    // backslashes at the end. In the Windows form a backslash is literal unless a run of them
    // meets a quote, so those runs need doubling when the argument is quoted. Otherwise the last
    // backslash of "dir\" would escape the closing quote and swallow what follows.
    const char* const values[] = {"plain.png", "a\"b.png", "dir\\shot.png", "dir\\", "x\\\"y", "sp ace.png",
                                  "two\\\\\"q", "end\\\\", "\"", "tab\there"};
    for (const char* value : values) {
        const std::string screenshot = std::string("-screenshot:") + value;
        // A further switch follows the value on purpose: if the quoting went wrong, -width:64
        // would be absorbed into the file name and the width would stay empty.
        const char* argv[] = {"glowapp", screenshot.c_str(), "-width:64"};
        // Sets state shared by the whole process, which GetCommandLineW reads back below, so this
        // call has to come before the parse in every pass.
        SetProcessCommandLine(3, argv);
        framework::CommandLineOptions options;
        std::vector<std::string> warnings;
        framework::ParseCommandLine(GetCommandLineW(), true, &options, &warnings);
        EXPECT_EQ(win::ToUtf8(options.screenshot), value);
        EXPECT_EQ(options.width, 64) << "the switch after " << value << " was lost";
    }
}

}  // namespace
