// The framework's command-line switches: one table (name, value, help), a parser that turns a
// Windows-style command line into options, and the help text. Parsing is pure: warnings about bad
// values are returned, not printed, and a bad value leaves the option at its default.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d10/d3d10.h"

namespace framework {

struct CommandLineOptions {
    std::optional<int> forceApi;         // only 10 is kept; 9 is refused with a warning
    std::optional<UINT> adapter;
    std::optional<UINT> output;
    bool windowed = false;
    bool fullScreen = false;
    std::optional<D3D10_DRIVER_TYPE> forceDriverType;  // -forcehal / -forceref / -forcewarp
    std::optional<UINT> forceVsync;      // sync interval requested before OnModifyDeviceSettings
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> startX;
    std::optional<int> startY;
    std::optional<double> constantFrameTime;  // the step in seconds when the switch is given
    std::optional<int> quitAfterFrame;
    std::optional<int> fpsLimit;         // frames per second, 1..1000; never with a benchmark
    bool noErrorMsgBoxes = false;
    bool noStats = false;
    bool automation = false;
    bool watch = false;                  // reload the assets when they are saved
    std::wstring screenshot;             // empty: none
    UINT view = 0;                       // the stage view to start in (0: the frame)
    std::optional<int> benchmarkFrames;  // timed frames; also set by -benchmarkfile alone
    std::wstring benchmarkFile;          // empty: no CSV
    bool help = false;
    bool version = false;                // also "--version"
    bool doctor = false;                 // check what a start needs, print the table, exit
    bool validate = false;               // draw the check frame, compare it with its definition, exit
};

constexpr double kDefaultConstantFrameTime = 0.0333;

// Splits a command line as Windows does (blanks separate, double quotes group) and applies every
// switch that begins with '-' or '/'. With skipProgramName the first token is the program's path.
// Names match without regard to case; a value follows the first ':' ("-width=1024" is read as
// "-width:1024", with a warning). "--help", "-h" and "-?" are "-help"; "--version" is "-version".
// Unknown switches and tokens that are not switches are ignored with a warning that names the
// nearest switch when one is close. Each problem adds one line to *warnings. A benchmark animates
// with the constant frame time (the default step unless -constantframetime gives one), so that
// every run draws the same frames.
void ParseCommandLine(std::wstring_view commandLine, bool skipProgramName, CommandLineOptions* options,
                      std::vector<std::string>* warnings);

// Every switch with its help line, then the keys and the environment switches; for "-help".
std::string HelpText();

// The switch table's usage and help columns in -help's order, for texts made from the same table
// in another form (the manual page).
struct SwitchHelp {
    const char* usage;  // "-width:N"
    const char* help;
};
std::vector<SwitchHelp> SwitchHelpRows();

}  // namespace framework
