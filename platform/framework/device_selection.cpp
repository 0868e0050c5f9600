// RequestDevice: the one-time enumeration through IsDeviceAcceptable, the proposal with the
// command line applied, the ranking of driver types (HARDWARE, then WARP; a -force switch pins
// one), OnModifyDeviceSettings, creation, and finally the window's size and visibility.
// Left out: several adapters and outputs (a GL context has exactly one of each), display-mode
// enumeration, multisampled back buffers.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/framework/device_lifecycle.h"

namespace framework {

// Turns a request for a window size and mode into a running device. RequestDevice settles the size
// and mode, makes or resizes the window and hands over to SelectAndCreateDevice, which tries the
// ranked driver types until one yields a device, lets the program change the settings and passes
// the result to AdoptDevice. The window has to exist first, because each proposal carries its
// handle. What lasts between calls is the selection state behind Own(): the list of accepted
// configurations and the flag that says it has been filled.
class SelectionOwner {
public:
    static SelectionPart& Get() { return Fw().selection.m_part; }
};

namespace {
SelectionPart& Own() { return SelectionOwner::Get(); }

// REFERENCE is enumerated although the default ranking leaves it out, so that a forced reference
// device still finds its configurations.
constexpr D3D10_DRIVER_TYPE kDriverTypes[] = {D3D10_DRIVER_TYPE_HARDWARE, D3D10_DRIVER_TYPE_WARP,
                                              D3D10_DRIVER_TYPE_REFERENCE};
// The preferred back-buffer format first.
constexpr DXGI_FORMAT kBackBufferFormats[] = {DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, DXGI_FORMAT_R8G8B8A8_UNORM,
                                              DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, DXGI_FORMAT_B8G8R8A8_UNORM,
                                              DXGI_FORMAT_R10G10B10A2_UNORM};

// Puts 3 driver types x 5 formats x 2 window modes, 30 combinations, to the program's callback and
// keeps those it accepts; without a callback all 30 are kept. The nesting order matters:
// FirstAcceptable relies on the formats staying in order of preference.
void Enumerate() {
    if (Own().enumerated) return;
    // Set whatever the answers are, so a program that accepts nothing is not asked again and the
    // list stays empty.
    Own().enumerated = true;
    const auto& cb = Fw().callbacks->deviceAcceptable;
    for (D3D10_DRIVER_TYPE type : kDriverTypes) {
        for (DXGI_FORMAT format : kBackBufferFormats) {
            for (bool windowed : {true, false}) {
                if (cb.fn == nullptr || cb.fn(0, 0, type, format, windowed, cb.context)) {
                    Own().acceptable.push_back({type, format, windowed});
                }
            }
        }
    }
}

// The first match is also the preferred format. If the program refused R8G8B8A8_UNORM_SRGB for a
// windowed HARDWARE device but took R8G8B8A8_UNORM, the latter is returned. The pointer leads into
// the stored list, which no longer grows once Enumerate has run; null means the program accepted
// nothing for this pair.
const Configuration* FirstAcceptable(D3D10_DRIVER_TYPE type, bool windowed) {
    for (const Configuration& c : Own().acceptable) {
        if (c.driverType == type && c.windowed == windowed) return &c;
    }
    return nullptr;
}

DeviceConfig Proposal(const Configuration& c, UINT width, UINT height) {
    DeviceConfig s{};
    s.ver = 10;
    s.d3d10.AdapterOrdinal = 0;
    s.d3d10.DriverType = c.driverType;
    s.d3d10.Output = 0;
    s.d3d10.sd.BufferDesc.Width = width;
    s.d3d10.sd.BufferDesc.Height = height;
    s.d3d10.sd.BufferDesc.RefreshRate = {60, 1};
    s.d3d10.sd.BufferDesc.Format = c.format;
    s.d3d10.sd.SampleDesc = {1, 0};
    s.d3d10.sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    s.d3d10.sd.BufferCount = c.windowed ? 1 : 2;
    s.d3d10.sd.OutputWindow = reinterpret_cast<HWND>(Fw().window->window);
    // Records the mode that was asked for. CreateDeviceAndSwapChain sets TRUE in its own copy, so
    // this value does not make the swap chain start full screen.
    s.d3d10.sd.Windowed = c.windowed ? TRUE : FALSE;
    s.d3d10.sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    s.d3d10.sd.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    s.d3d10.CreateFlags = Fw().startup->threadSafe ? 0 : D3D10_CREATE_DEVICE_SINGLETHREADED;
    s.d3d10.SyncInterval = 1;
    s.d3d10.PresentFlags = 0;
    s.d3d10.AutoCreateDepthStencil = TRUE;
    s.d3d10.AutoDepthStencilFormat = DXGI_FORMAT_D24_UNORM_S8_UINT;
    // Command-line requests go in before the program sees the proposal, so the program's
    // choices win.
    if (Fw().startup->options.forceVsync) s.d3d10.SyncInterval = *Fw().startup->options.forceVsync;
    return s;
}

// Fields whose change needs a new device; the sync interval and present flags do not.
bool NeedsRecreation(const DeviceConfig& a, const DeviceConfig& b) {
    // Windowed is not compared either: creation overrides it, so a second device would come out
    // the same. A program that only turns SyncInterval from 1 to 0 keeps the probed device; one
    // that changes the width gets a new one.
    const auto& x = a.d3d10;
    const auto& y = b.d3d10;
    return x.AdapterOrdinal != y.AdapterOrdinal || x.DriverType != y.DriverType || x.Output != y.Output ||
           x.CreateFlags != y.CreateFlags || x.sd.BufferDesc.Width != y.sd.BufferDesc.Width ||
           x.sd.BufferDesc.Height != y.sd.BufferDesc.Height || x.sd.BufferDesc.Format != y.sd.BufferDesc.Format ||
           x.sd.SampleDesc.Count != y.sd.SampleDesc.Count || x.sd.SampleDesc.Quality != y.sd.SampleDesc.Quality ||
           x.sd.BufferCount != y.sd.BufferCount || x.AutoDepthStencilFormat != y.AutoDepthStencilFormat;
}

const char* DriverName(D3D10_DRIVER_TYPE type) {
    switch (type) {
        case D3D10_DRIVER_TYPE_HARDWARE: return "HARDWARE (a GPU OpenGL driver)";
        case D3D10_DRIVER_TYPE_WARP: return "WARP (a software rasteriser: Mesa llvmpipe, or zink over lavapipe)";
        case D3D10_DRIVER_TYPE_REFERENCE: return "REFERENCE (Mesa softpipe)";
        default: return "unknown";
    }
}

// The short form, for the type that answered in place of the wanted one; DriverName's longer text
// describes the type that was tried.
const char* TypeName(D3D10_DRIVER_TYPE type) {
    switch (type) {
        case D3D10_DRIVER_TYPE_HARDWARE: return "HARDWARE";
        case D3D10_DRIVER_TYPE_WARP: return "WARP";
        case D3D10_DRIVER_TYPE_REFERENCE: return "REFERENCE";
        default: return "no driver type";
    }
}

// One attempt for the failure message: the type, the code, and the driver that really answered
// when it was another type (with the user's choice in the environment, which is never replaced).
std::string Attempt(D3D10_DRIVER_TYPE type, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
    std::string text = std::string(DriverName(type)) + ": " + code;
    const d3d10::RefusedContext& refused = d3d10::LastRefusedContext();
    // The record counts only if it was left by an attempt at this type and names a renderer;
    // otherwise the error code stands alone.
    if (refused.wanted == type && !refused.renderer.empty()) {
        text += std::string(", the context was \"") + refused.renderer + "\", " + TypeName(refused.found);
        const std::string chosen = d3d10::DriverChosenByEnvironment();
        if (!chosen.empty()) text += " (" + chosen + " in the environment)";
    }
    return text;
}

// The detailed reason goes to stderr, while Fail gets the same general sentence for every cause.
void NoCompatibleDevice(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::fflush(stderr);
    Fail(kExitNoCompatibleDevice, L"Could not find any compatible Direct3D devices.");
}

void TooLargeForTheDevice(int width, int height) {
    const unsigned limit = D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION;
    NoCompatibleDevice("A back buffer of " + std::to_string(width) + " x " + std::to_string(height) +
                       " is larger than the largest texture a Direct3D 10 device takes (" + std::to_string(limit) +
                       " x " + std::to_string(limit) + "): ask for at most " + std::to_string(limit) +
                       " with -width and -height.");
}

}  // namespace

// Falling back to the next driver type happens only while the first creation fails. Once a device
// exists, a refusal by the program, a failed second creation or a failure in AdoptDevice ends the
// selection with that error.
HRESULT SelectAndCreateDevice(bool windowed, UINT width, UINT height) {
    const CommandLineOptions& o = Fw().startup->options;
    // A switch that was not given counts as 0, so asking for adapter 0 or output 0 explicitly
    // passes as well.
    if (o.adapter.value_or(0) != 0 || o.output.value_or(0) != 0) {
        NoCompatibleDevice("-adapter/-output: this system has one adapter (0) with one output (0); asked for adapter " +
                           std::to_string(o.adapter.value_or(0)) + ", output " + std::to_string(o.output.value_or(0)) +
                           ".");
        return DXGI_ERROR_NOT_FOUND;
    }
    Enumerate();

    std::vector<D3D10_DRIVER_TYPE> ranked;
    // A forced type is the only candidate, with no fallback behind it.
    if (o.forceDriverType) {
        ranked.push_back(*o.forceDriverType);
    } else {
        ranked = {D3D10_DRIVER_TYPE_HARDWARE, D3D10_DRIVER_TYPE_WARP};
    }

    std::string tried;
    for (D3D10_DRIVER_TYPE type : ranked) {
        const Configuration* config = FirstAcceptable(type, windowed);
        if (config == nullptr) continue;
        DeviceConfig proposal = Proposal(*config, width, height);
        // Creating the device is how a driver type shows it is there; the device is kept unless
        // the program's changes to the proposal need another.
        com::Ptr<ID3D10Device> device;
        com::Ptr<IDXGISwapChain> swapChain;
        // Clears what an earlier attempt left, so that Attempt cannot attach the previous driver's
        // renderer to this failure.
        d3d10::ForgetRefusedContext();
        HRESULT hr = CreateDeviceAndSwapChain(proposal, &device, &swapChain);
        if (FAILED(hr)) {
            tried += (tried.empty() ? "" : "; ") + Attempt(type, hr);
            continue;
        }
        // The callback edits the proposal in place, so the settings the device was made with are
        // copied first for the comparison below.
        const DeviceConfig probed = proposal;
        const auto& modify = Fw().callbacks->modifyDeviceSettings;
        if (modify.fn && !modify.fn(&proposal, modify.context)) {
            device.Reset();
            swapChain.Reset();
            NoCompatibleDevice("The program refused the proposed device settings.");
            return E_ABORT;
        }
        if (NeedsRecreation(probed, proposal)) {
            // The probed pair is released before the second creation, which targets the same
            // window.
            swapChain.Reset();
            device.Reset();
            hr = CreateDeviceAndSwapChain(proposal, &device, &swapChain);
            if (FAILED(hr)) {
                char code[16];
                std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
                NoCompatibleDevice(std::string("The device settings the program chose could not be created: ") + code);
                return hr;
            }
        }
        return AdoptDevice(proposal, std::move(device), std::move(swapChain));
    }
    std::string why = "No driver could create an OpenGL 4.5 core device" + (tried.empty() ? std::string(".") : " (" + tried + ").");
    // The one case a user can do nothing about but choose another switch.
    if (o.forceDriverType == D3D10_DRIVER_TYPE_REFERENCE) {
        why += " -forceref cannot work with this Mesa: its softpipe offers OpenGL 3.3 core only, and this program needs 4.5;"
               " -forcewarp (llvmpipe) is the software driver that runs it.";
    }
    NoCompatibleDevice(why);
    return DXGI_ERROR_UNSUPPORTED;
}

}  // namespace framework

using framework::Fw;

// The command line wins over the arguments, and 640 x 480 replaces suggestions that are not
// positive. For example, suggestions of 0 and 0 with a width switch of 1024 give 1024 x 480.
HRESULT RequestDevice(bool bWindowed, int nSuggestedWidth, int nSuggestedHeight) {
    if (framework::EndIfSignalled() || Fw().loop->quit) return E_ABORT;
    if (!Fw().window->windowOpened) {
        framework::Fail(kExitNoDisplay, nullptr);
        return E_FAIL;
    }
    const framework::CommandLineOptions& o = Fw().startup->options;
    bool windowed = bWindowed;
    if (o.windowed) windowed = true;
    // Applied last, so full screen wins when both switches are given.
    if (o.fullScreen) windowed = false;
    const int width = o.width.value_or(nSuggestedWidth > 0 ? nSuggestedWidth : 640);
    const int height = o.height.value_or(nSuggestedHeight > 0 ? nSuggestedHeight : 480);

    // The cast also catches negative sizes: -1 becomes 4294967295, far above the limit. Checking
    // here refuses the size before a window is made or resized.
    if (static_cast<UINT>(width) > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
        static_cast<UINT>(height) > D3D10_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
        framework::TooLargeForTheDevice(width, height);
        return E_INVALIDARG;
    }
    if (Fw().window->window != nullptr) {
        SDL_SetWindowSize(Fw().window->window, width, height);
    } else if (!framework::CreateMainWindow(width, height)) {
        return E_FAIL;
    }
    const HRESULT hr = framework::SelectAndCreateDevice(windowed, static_cast<UINT>(width), static_cast<UINT>(height));
    if (FAILED(hr)) return hr;
    // A signal during the device's creation ends the run before the window ever shows.
    if (framework::EndIfSignalled()) return E_ABORT;
    // -doctor draws nothing: its window stays hidden.
    if (framework::DoctorRunning()) return S_OK;
    SDL_ShowWindow(Fw().window->window);
    if (windowed) framework::ReportGivenSize(width, height);
    // Full screen is entered only now, with the device complete, because the swap chain is created
    // windowed and follows the window's size.
    if (!windowed) framework::SetFullScreen(true);
    return S_OK;
}
