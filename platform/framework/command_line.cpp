// The switch table, its parser and the help text (switches, then the key and environment tables).
// Values are checked whole ("-width:12px" is refused, not read as 12), so a typo never turns into
// a surprising size; a mistyped name is still ignored, but said so with the switch it most likely
// meant. Arguments are split by the Windows rules for quotes and the backslashes before them.
// Left out: response files.
#include "platform/framework/command_line.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwctype>

#include "platform/framework/benchmark.h"
#include "platform/framework/keys.h"
#include "platform/win/environment.h"
#include "platform/win/text.h"

namespace framework {
namespace {

// Turns a raw command line into CommandLineOptions plus a list of warnings, and prints the same
// switches as help. The text is split into arguments, each name is looked up in one static table,
// the row's value kind decides how the text after the colon is checked, and only a value that
// passed reaches the function that stores it. A refused or unknown argument adds a warning and
// parsing goes on. Rules that join several switches run after the last argument, so the order in
// which those were typed does not matter.
enum class Value {
    None,         // a flag; a value after ':' is ignored
    Count,        // a whole number >= 0
    Positive,     // a whole number >= 1
    FrameRate,    // a whole number of frames per second, 1..1000
    Integer,      // any whole number (window positions may be negative)
    Seconds,      // an optional positive number of seconds
    Text,         // any non-empty text
};

// Joins a table row to its case in Apply. A new switch needs an entry here, a row in kSwitches and
// a case there; a row without a case would be accepted and do nothing.
enum class Id {
    ForceApi, Adapter, Windowed, Output, FullScreen, ForceHal, ForceRef, ForceWarp, ForcePureHwvp, ForceHwvp,
    ForceSwvp, ForceVsync, Width, Height, StartX, StartY, ConstantFrameTime, QuitAfterFrame, NoErrorMsgBoxes,
    NoStats, RelaunchMce, Automation, Screenshot, View, Benchmark, BenchmarkFile, Watch, FpsLimit, Help,
    Version, Doctor, Validate,
};

// One row drives parsing, the "did you mean" hint and the help. The name is stored without its
// leading dash and is compared with what was typed; usage and help are only shown.
struct Switch {
    const wchar_t* name;
    Id id;
    Value value;
    const char* usage;
    const char* help;
};

// Names must be in lower case, since SameName lowers only the typed side. Row order is the order
// of the help text and also settles ties in NearestSwitch, where the earlier row wins.
constexpr Switch kSwitches[] = {
    {L"forceapi", Id::ForceApi, Value::Integer, "-forceapi:10", "Direct3D version; only 10 is available"},
    {L"adapter", Id::Adapter, Value::Count, "-adapter:N", "adapter ordinal; only adapter 0 exists"},
    {L"output", Id::Output, Value::Count, "-output:N", "output ordinal; only output 0 exists"},
    {L"windowed", Id::Windowed, Value::None, "-windowed", "start in a window"},
    {L"fullscreen", Id::FullScreen, Value::None, "-fullscreen", "start full screen"},
    {L"forcehal", Id::ForceHal, Value::None, "-forcehal", "use only a hardware OpenGL driver (HARDWARE)"},
    {L"forceref", Id::ForceRef, Value::None, "-forceref", "use only Mesa softpipe (REFERENCE): exit code 10; 3 where softpipe lacks OpenGL 4.5 (today's Mesa)"},
    {L"forcewarp", Id::ForceWarp, Value::None, "-forcewarp", "use only Mesa llvmpipe (WARP)"},
    {L"forcepurehwvp", Id::ForcePureHwvp, Value::None, "-forcepurehwvp", "accepted, no effect (Direct3D 9 only)"},
    {L"forcehwvp", Id::ForceHwvp, Value::None, "-forcehwvp", "accepted, no effect (Direct3D 9 only)"},
    {L"forceswvp", Id::ForceSwvp, Value::None, "-forceswvp", "accepted, no effect (Direct3D 9 only)"},
    {L"forcevsync", Id::ForceVsync, Value::Count, "-forcevsync:0|1", "request a sync interval (the program's own choice still wins)"},
    {L"width", Id::Width, Value::Positive, "-width:N", "back-buffer width in pixels"},
    {L"height", Id::Height, Value::Positive, "-height:N", "back-buffer height in pixels"},
    {L"startx", Id::StartX, Value::Integer, "-startx:X", "window position, left edge"},
    {L"starty", Id::StartY, Value::Integer, "-starty:Y", "window position, top edge"},
    {L"constantframetime", Id::ConstantFrameTime, Value::Seconds, "-constantframetime[:S]",
     "advance the time by S seconds per frame (default 0.0333)"},
    {L"quitafterframe", Id::QuitAfterFrame, Value::Positive, "-quitafterframe:N", "close the window after frame N"},
    {L"fpslimit", Id::FpsLimit, Value::FrameRate, "-fpslimit:N",
     "at most N frames per second (1 to 1000), paced to a steady deadline; off by default, ignored by -benchmark"},
    {L"noerrormsgboxes", Id::NoErrorMsgBoxes, Value::None, "-noerrormsgboxes", "write errors to stderr, show no boxes"},
    {L"nostats", Id::NoStats, Value::None, "-nostats", "leave both statistics lines empty"},
    {L"relaunchmce", Id::RelaunchMce, Value::None, "-relaunchmce", "accepted, no effect"},
    {L"automation", Id::Automation, Value::None, "-automation", "unattended run: no boxes, errors to stderr"},
    {L"screenshot", Id::Screenshot, Value::Text, "-screenshot:FILE", "at exit, write the last frame as an RGB PNG"},
    {L"view", Id::View, Value::Count, "-view:N",
     "show stage view N: 0 the frame, then each image a pass read, then the stencil (V cycles)"},
    {L"benchmark", Id::Benchmark, Value::Positive, "-benchmark:N",
     "after 60 warm-up frames time N frames, print their figures and exit"},
    {L"benchmarkfile", Id::BenchmarkFile, Value::Text, "-benchmarkfile:FILE.csv",
     "benchmark (600 frames unless -benchmark:N) and write every frame time to FILE.csv"},
    {L"watch", Id::Watch, Value::None, "-watch",
     "reload the assets when they are saved; errors are shown in the window, not in boxes"},
    {L"help", Id::Help, Value::None, "-help", "print the switches, keys and environment switches, and exit"},
    {L"version", Id::Version, Value::None, "-version", "print the version and the commit it was built from, and exit"},
    {L"doctor", Id::Doctor, Value::None, "-doctor",
     "check what a start needs (display, OpenGL, compiler, fonts, assets, caches), print a table and exit with the code a start would give"},
    {L"validate", Id::Validate, Value::None, "-validate",
     "draw a fixed 800x600 frame and check it against the glow computed on the CPU; exit 0 when it matches, 1 when not"},
};

// Compares without regard to case, provided b is already in lower case: "WIDTH" matches L"width",
// but nothing could match a b spelled L"Width".
bool SameName(std::wstring_view a, const wchar_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != L'\0'; ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != static_cast<wint_t>(b[i])) return false;
    }
    // Both must end together, so neither "wid" nor "widths" passes for "width".
    return i == a.size() && b[i] == L'\0';
}

// Windows' rules: blanks separate arguments outside quotes; 2n backslashes before a quote are n
// backslashes and the quote toggles quoting; 2n + 1 are n backslashes and a literal quote;
// backslashes before anything else are themselves.
std::vector<std::wstring> SplitArguments(std::wstring_view line) {
    std::vector<std::wstring> args;
    std::wstring current;
    // Kept apart from current being empty, so that a pair of quotes with nothing between them
    // still yields an empty argument, while a run of blanks yields none.
    bool inToken = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const wchar_t c = line[i];
        if (c == L'\\') {
            std::size_t run = 0;
            while (i + run < line.size() && line[i + run] == L'\\') ++run;
            inToken = true;
            // Only a run that touches a quote is halved. Three backslashes and a quote give one
            // backslash and a literal quote; the backslashes in C:\dir\file stay as they are.
            if (i + run < line.size() && line[i + run] == L'"') {
                current.append(run / 2, L'\\');
                if (run % 2 == 1) current += L'"';
                else quoted = !quoted;
                // Lands on the quote, which has been dealt with above; the loop's ++i then steps
                // past it. Without this the quote would toggle quoting a second time.
                i += run;
            } else {
                current.append(run, L'\\');
                // Lands on the last backslash of the run, so the loop's ++i goes on with the
                // character after it.
                i += run - 1;
            }
        } else if (c == L'"') {
            quoted = !quoted;
            inToken = true;
        } else if (!quoted && (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r')) {
            if (inToken) args.push_back(std::move(current));
            // A moved-from string has no promised content, so it is cleared before the next
            // argument is collected.
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    // The last argument has no blank after it to end it. A quote left open also ends here, with
    // the rest of the line as one argument.
    if (inToken) args.push_back(std::move(current));
    return args;
}

// Reads a decimal number that fills the whole text and fits an int; anything else is nullopt.
// Signs are accepted here, and the caller applies the narrower range of each value kind.
std::optional<long long> ParseWhole(std::wstring_view text) {
    if (text.empty() || text.size() > 32) return std::nullopt;
    // wcstoll reads up to a terminating zero, which a view into a longer argument does not
    // promise; the copy supplies one.
    const std::wstring copy(text);
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(copy.c_str(), &end, 10);
    // Three refusals: a value too large for long long (errno), text left over after the digits
    // ("12px" stops at the p), and a leading blank, which wcstoll would otherwise skip silently.
    if (errno != 0 || end != copy.c_str() + copy.size() || std::iswspace(static_cast<wint_t>(copy[0]))) return std::nullopt;
    // Apply narrows the result to int, so this range check is what keeps that cast exact.
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return v;
}

// The same whole-text check as ParseWhole, for a fractional number: "0.02" passes, while "0.02s",
// "0" and "-1" do not.
std::optional<double> ParseSeconds(std::wstring_view text) {
    if (text.empty() || text.size() > 32) return std::nullopt;
    const std::wstring copy(text);
    wchar_t* end = nullptr;
    errno = 0;
    const double v = std::wcstod(copy.c_str(), &end);
    if (errno != 0 || end != copy.c_str() + copy.size() || std::iswspace(static_cast<wint_t>(copy[0]))) return std::nullopt;
    // wcstod also accepts spellings such as "inf" and "nan", so being fully parsed is not enough
    // to be a usable duration.
    if (!std::isfinite(v) || v <= 0.0) return std::nullopt;
    return v;
}

// The words that follow "expected" in a refusal. They must agree with the range checks in
// ParseCommandLine, which are written separately.
const char* Expectation(Value kind) {
    switch (kind) {
        case Value::Count: return "a whole number of 0 or more";
        case Value::Positive: return "a whole number of 1 or more";
        case Value::FrameRate: return "a whole number from 1 to 1000";
        case Value::Integer: return "a whole number";
        case Value::Seconds: return "a positive number of seconds";
        case Value::Text: return "a file name";
        case Value::None: break;
    }
    return "no value";
}

// Stores one switch whose value has already passed its check. It only assigns, so a switch given
// twice keeps the later value; -forceapi alone can still add a warning here.
void Apply(const Switch& sw, const std::optional<long long>& whole, const std::optional<double>& seconds,
           std::wstring_view value, CommandLineOptions& o, std::vector<std::string>& warnings) {
    // Zero stands in for the kinds that carry no whole number; their cases below do not read n.
    const int n = whole ? static_cast<int>(*whole) : 0;
    switch (sw.id) {
        case Id::ForceApi:
            if (n == 10) {
                o.forceApi = 10;
            } else if (n == 9) {
                warnings.push_back("-forceapi:9: Direct3D 9 is not available here; the switch is ignored");
            } else {
                warnings.push_back("-forceapi:" + std::to_string(n) + ": only 10 is possible; the switch is ignored");
            }
            break;
        case Id::Adapter: o.adapter = static_cast<UINT>(n); break;
        case Id::Output: o.output = static_cast<UINT>(n); break;
        // Each of the two window modes clears the other, so the last one on the line wins and both
        // are never set together.
        case Id::Windowed: o.windowed = true; o.fullScreen = false; break;
        case Id::FullScreen: o.fullScreen = true; o.windowed = false; break;
        case Id::ForceHal: o.forceDriverType = D3D10_DRIVER_TYPE_HARDWARE; break;
        case Id::ForceRef: o.forceDriverType = D3D10_DRIVER_TYPE_REFERENCE; break;
        case Id::ForceWarp: o.forceDriverType = D3D10_DRIVER_TYPE_WARP; break;
        case Id::ForcePureHwvp:
        case Id::ForceHwvp:
        case Id::ForceSwvp:
        case Id::RelaunchMce: break;
        case Id::ForceVsync: o.forceVsync = static_cast<UINT>(n); break;
        case Id::Width: o.width = n; break;
        case Id::Height: o.height = n; break;
        case Id::StartX: o.startX = n; break;
        case Id::StartY: o.startY = n; break;
        // The value is optional: "-constantframetime" alone arrives with seconds empty and takes
        // the default step.
        case Id::ConstantFrameTime: o.constantFrameTime = seconds ? *seconds : kDefaultConstantFrameTime; break;
        case Id::QuitAfterFrame: o.quitAfterFrame = n; break;
        case Id::FpsLimit: o.fpsLimit = n; break;
        case Id::NoErrorMsgBoxes: o.noErrorMsgBoxes = true; break;
        case Id::NoStats: o.noStats = true; break;
        case Id::Automation: o.automation = true; break;
        // Copied into a string of its own, because value is a view into an argument that lives for
        // one turn of the parsing loop.
        case Id::Screenshot: o.screenshot = std::wstring(value); break;
        case Id::View: o.view = static_cast<UINT>(n); break;
        case Id::Benchmark: o.benchmarkFrames = n; break;
        case Id::BenchmarkFile: o.benchmarkFile = std::wstring(value); break;
        case Id::Watch: o.watch = true; break;
        case Id::Help: o.help = true; break;
        case Id::Version: o.version = true; break;
        case Id::Doctor: o.doctor = true; break;
        case Id::Validate: o.validate = true; break;
    }
}

// Case-blind edit distance with adjacent transpositions ("widht" is one step from "width").
std::size_t EditDistance(std::wstring_view a, std::wstring_view b) {
    // Only three rows of the distance table are kept: current for the first i letters of a,
    // previous for i - 1 and before for i - 2, which the transposition step needs.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = std::towlower(static_cast<wint_t>(a[i - 1])) == std::towlower(static_cast<wint_t>(b[j - 1]));
            // The cheapest of dropping a letter of a, inserting a letter of b, or replacing one,
            // where a replacement is free if the letters already match.
            std::size_t d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // For "widht" and "width" at i = j = 5 the last two letters are crossed, so the cost
            // is before[3], which is 0 for "wid" against "wid", plus 1. Plain replacements would
            // cost 2.
            if (i > 1 && j > 1 && std::towlower(static_cast<wint_t>(a[i - 1])) == std::towlower(static_cast<wint_t>(b[j - 2])) &&
                std::towlower(static_cast<wint_t>(a[i - 2])) == std::towlower(static_cast<wint_t>(b[j - 1]))) {
                d = std::min(d, before[j - 2] + 1);
            }
            current[j] = d;
        }
        // Rotates the rows without copying: previous becomes before, and current becomes previous.
        // The row left in current is stale and is overwritten in the next turn, so the final
        // answer is read from previous.
        before.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

// The switch a mistyped name most likely meant: one step away for short names, two for longer
// ones, so that "-x" suggests nothing rather than a guess.
const Switch* NearestSwitch(std::wstring_view name) {
    const std::size_t limit = name.size() <= 4 ? 1 : 2;
    // Far longer than every name: no need to measure.
    if (name.size() > 20) return nullptr;
    const Switch* best = nullptr;
    // Starting one above the limit makes the single comparison below reject everything too far
    // away as well as anything no better than the best so far.
    std::size_t bestDistance = limit + 1;
    for (const Switch& s : kSwitches) {
        const std::size_t d = EditDistance(name, s.name);
        // Strictly less keeps the earlier row on a tie: "forcexwvp" is one step from both
        // forcehwvp and forceswvp, and the first of them is suggested.
        if (d < bestDistance) {
            best = &s;
            bestDistance = d;
        }
    }
    return best;
}

// A token as a warning quotes it: a 100000-letter argument is not echoed whole.
std::string Quoted(std::wstring_view token) {
    constexpr std::size_t kLongest = 60;
    if (token.size() <= kLongest) return win::ToUtf8(std::wstring(token));
    return win::ToUtf8(std::wstring(token.substr(0, kLongest))) + "...";
}

// The spellings other programs use for help.
bool IsHelpAlias(std::wstring_view name) { return SameName(name, L"-help") || name == L"h" || name == L"H" || name == L"?"; }

// Exact lookup apart from case; nullptr means unknown. Abbreviations are not completed, so "-w"
// finds nothing.
const Switch* FindSwitch(std::wstring_view name) {
    for (const Switch& s : kSwitches) {
        if (SameName(name, s.name)) return &s;
    }
    return nullptr;
}

}  // namespace

// Writes over the given options and leaves every field no switch touches as it was. options must
// not be null; warnings may be, and the messages are then collected locally and dropped.
void ParseCommandLine(std::wstring_view commandLine, bool skipProgramName, CommandLineOptions* options,
                      std::vector<std::string>* warnings) {
    std::vector<std::string> ignored;
    std::vector<std::string>& out = warnings ? *warnings : ignored;
    std::vector<std::wstring> args = SplitArguments(commandLine);
    for (std::size_t i = skipProgramName ? 1 : 0; i < args.size(); ++i) {
        std::wstring arg = args[i];
        // A lone "-" or "/" is stray too, since at least one character must follow the prefix.
        if (arg.size() < 2 || (arg[0] != L'-' && arg[0] != L'/')) {
            out.push_back(Quoted(arg) + ": stray argument, ignored");
            continue;
        }
        std::wstring_view body = std::wstring_view(arg).substr(1);
        // Only the first colon separates name and value, so "-screenshot:C:\a.png" keeps the
        // drive's colon in its value. Without a colon the name is the whole body.
        std::size_t colon = body.find(L':');
        std::wstring_view name = body.substr(0, colon);
        if (IsHelpAlias(name)) {
            options->help = true;
            continue;
        }
        if (SameName(name, L"-version")) {
            options->version = true;
            continue;
        }
        const Switch* sw = FindSwitch(name);
        const std::size_t equals = name.find(L'=');
        // Tried only after the plain lookup failed, and only if the part before '=' is a real
        // switch. For "-width=1024" equals is 5 within the name, hence 6 in arg: the first 6
        // characters, a colon, and the rest from index 7 give "-width:1024".
        if (sw == nullptr && equals != std::wstring_view::npos && FindSwitch(name.substr(0, equals)) != nullptr) {
            // "-width=1024" is plainly "-width:1024"; say so, since the form is not this program's.
            const std::wstring asColon = arg.substr(0, 1 + equals) + L":" + arg.substr(2 + equals);
            out.push_back(Quoted(arg) + ": read as " + Quoted(asColon));
            arg = asColon;
            // body and name looked into the old contents of arg, so they must be taken again after
            // the assignment. The colon sits where '=' was, even if the value holds another one:
            // "-screenshot=C:\a.png" still splits after the switch name.
            body = std::wstring_view(arg).substr(1);
            colon = equals;
            name = body.substr(0, colon);
            sw = FindSwitch(name);
        }
        if (sw == nullptr) {
            const Switch* nearest = NearestSwitch(name);
            out.push_back(Quoted(arg) + ": unknown switch" +
                          (nearest ? std::string("; did you mean -") + win::ToUtf8(nearest->name) + "?" : std::string()));
            continue;
        }
        // "-width" and "-width:" both leave value empty, which the number and text kinds refuse.
        // The flag matters for the optional seconds, where a missing value is fine but an empty
        // one after the colon is not.
        const bool hasValue = colon != std::wstring_view::npos;
        const std::wstring_view value = hasValue ? body.substr(colon + 1) : std::wstring_view();

        std::optional<long long> whole;
        std::optional<double> seconds;
        bool ok = true;
        switch (sw->value) {
            case Value::None: break;
            case Value::Count: whole = ParseWhole(value); ok = whole && *whole >= 0; break;
            case Value::Positive: whole = ParseWhole(value); ok = whole && *whole >= 1; break;
            case Value::FrameRate: whole = ParseWhole(value); ok = whole && *whole >= 1 && *whole <= 1000; break;
            case Value::Integer: whole = ParseWhole(value); ok = whole.has_value(); break;
            case Value::Seconds:
                if (hasValue) {
                    seconds = ParseSeconds(value);
                    ok = seconds.has_value();
                }
                break;
            case Value::Text: ok = !value.empty(); break;
        }
        if (!ok) {
            out.push_back(win::ToUtf8(arg) + ": expected " + Expectation(sw->value) + "; the default is kept");
            continue;
        }
        Apply(*sw, whole, seconds, value, *options, out);
    }
    // Done after the loop so that -benchmark:N counts whether it comes before or after
    // -benchmarkfile. The file switch alone asks for 600 frames.
    if (!options->benchmarkFile.empty() && !options->benchmarkFrames) options->benchmarkFrames = kDefaultBenchmarkFrames;
    // Follows the line above, so a run started by the file switch alone gets the fixed step too. A
    // step given on the command line is kept.
    if (options->benchmarkFrames && !options->constantFrameTime) options->constantFrameTime = kDefaultConstantFrameTime;
    // A benchmark measures how fast frames can be drawn; a cap would measure the cap.
    if (options->benchmarkFrames && options->fpsLimit) {
        out.push_back("-fpslimit:" + std::to_string(*options->fpsLimit) + ": ignored, since -benchmark runs unpaced");
        // Cleared as well as reported, so code that reads the options afterwards finds no limit
        // during a benchmark.
        options->fpsLimit.reset();
    }
}

// Hands the usage and help columns to callers outside this file, in table order, without exposing
// the table's private types.
std::vector<SwitchHelp> SwitchHelpRows() {
    std::vector<SwitchHelp> rows;
    for (const Switch& s : kSwitches) rows.push_back({s.usage, s.help});
    return rows;
}

// Builds the text from the same tables the program reads, so a new switch, key or environment
// entry appears without a change here.
std::string HelpText() {
    const auto row = [](const std::string& label, const char* help) {
        std::string padded = label;
        // Pads but never cuts: "-width:N" gets 18 blanks, while a label longer than 26 keeps its
        // full length and pushes its help text to the right.
        if (padded.size() < 26) padded.resize(26, ' ');
        return "  " + padded + " " + help + "\n";
    };
    std::string text = "Switches (start with - or /, any case, values as name:value):\n";
    for (const Switch& s : kSwitches) text += row(s.usage, s.help);
    text += "Keys:\n";
    for (const KeyBinding& k : KeyBindings()) text += row(KeyLabel(k), k.help);
    text += "Environment (unset or empty: the default; 0, off, false or no: off; any other value: on):\n";
    for (const win::EnvironmentSwitch& e : win::EnvironmentSwitches()) {
        // Shows the setting that departs from the default: "=0" for a switch that is on unless
        // told otherwise, "=1" for one that is off.
        text += row(std::string(e.name) + (e.defaultValue ? "=0" : "=1"), e.help);
    }
    return text;
}

}  // namespace framework
