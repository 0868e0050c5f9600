// make_manual: the manual page glowapp(6), in roff, from the tables -help prints (the switches, the
// keys, the environment switches), so the two never disagree; the prose around them is written here.
//
//   make_manual OUT.6
//
// Left out: translations, and the exit codes (they are documented in platform/framework/framework.h).
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/framework/command_line.h"
#include "platform/framework/keys.h"
#include "platform/framework/version.h"
#include "platform/win/environment.h"

namespace {

// Text for roff: a backslash is \e, a hyphen \- (so it prints and is searched as the ASCII minus
// that switches are typed with), and a line may not begin with a control character.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// "-width:N" as bold name, italic value.
std::string SwitchTerm(std::string_view usage) {
    const std::size_t colon = usage.find_first_of(":[");
    if (colon == std::string_view::npos) return "\\fB" + Roff(usage) + "\\fR";
    return "\\fB" + Roff(usage.substr(0, colon)) + "\\fR\\fI" + Roff(usage.substr(colon)) + "\\fR";
}

std::string Manual() {
    std::string m;
    m += ".TH GLOWAPP 6 \"\" \"glowapp " + Roff(framework::ProgramVersion()) + "\" \"Games Manual\"\n";
    m += ".SH NAME\nglowapp \\- Halvenmere, a rotating torus with a glowing outline\n";
    m += ".SH SYNOPSIS\n.B glowapp\n.RI [ switch ...]\n";
    m += ".SH DESCRIPTION\n"
         "\\fBglowapp\\fR draws a rotating, textured torus on a blue background, outlines its silhouette "
         "with a soft glow, and prints two lines of statistics in the window's top left corner. "
         "It needs an OpenGL 4.5 core driver; on machines without a GPU, Mesa's llvmpipe will do.\n"
         ".PP\n"
         "Switches begin with \\fB\\-\\fR or \\fB/\\fR, their names are matched without regard to case, "
         "and a value follows a colon (\\fB\\-width:1024\\fR). Unknown switches are ignored with a warning.\n";
    m += ".SH OPTIONS\n";
    for (const framework::SwitchHelp& s : framework::SwitchHelpRows()) {
        m += ".TP\n" + SwitchTerm(s.usage) + "\n" + Roff(s.help) + "\n";
    }
    m += ".SH KEYS\n";
    for (const framework::KeyBinding& k : framework::KeyBindings()) {
        m += ".TP\n\\fB" + Roff(framework::KeyLabel(k)) + "\\fR\n" + Roff(k.help) + "\n";
    }
    m += ".SH ENVIRONMENT\n"
         "An environment switch that is unset or empty keeps its default; \\fB0\\fR, \\fBoff\\fR, \\fBfalse\\fR "
         "or \\fBno\\fR (any case) turns it off, any other value on.\n";
    for (const win::EnvironmentSwitch& e : win::EnvironmentSwitches()) {
        m += ".TP\n\\fB" + Roff(e.name) + (e.defaultValue ? "=0" : "=1") + "\\fR\n" + Roff(e.help) + "\n";
    }
    m += ".TP\n\\fBXDG_DATA_DIRS\\fR\n"
         "where the assets are looked for after the working directory and the installation "
         "(default \\fI/usr/local/share:/usr/share\\fR)\n"
         ".TP\n\\fBXDG_CACHE_HOME\\fR\n"
         "the compiled shaders are kept in \\fI$XDG_CACHE_HOME/glowapp/shaders\\fR "
         "(default \\fI~/.cache/glowapp/shaders\\fR)\n"
         ".TP\n\\fBSDL_VIDEODRIVER=offscreen\\fR\n"
         "run without a window, for instance on a machine with no display\n";
    m += ".SH FILES\n"
         "The assets \\fIAssets/Corvane.hlsl\\fR, \\fIAssets/Blur.hlsl\\fR and \\fIAssets/seafloor.dds\\fR "
         "are looked for, in this order, in the working directory, in \\fIshare/glowapp\\fR under the "
         "installation's prefix (the folder above the executable's: \\fI/usr\\fR for \\fI/usr/bin/glowapp\\fR), and in \\fIglowapp\\fR below each folder of "
         "\\fBXDG_DATA_DIRS\\fR. A copy in the working directory wins, so edited assets can be tried "
         "with \\fB\\-watch\\fR without touching the installed ones.\n";
    m += ".SH SEE ALSO\nThe switch \\fB\\-help\\fR prints the same switches, keys and environment switches.\n";
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_manual OUT.6\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << Manual();
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_manual: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
