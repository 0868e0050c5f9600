// The framework object, made of parts that each belong to one file, and the operations its files
// share. Internal to platform/framework: the program sees only framework.h. One thread, so nothing
// here is locked. Process-wide on purpose, outside the object: the signal handlers (signals.cpp)
// and the exit handler's registration (startup.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d10/driver_info.h"
#include "platform/d3dx10/asset_record.h"
#include "platform/framework/asset_watch.h"
#include "platform/framework/benchmark.h"
#include "platform/framework/command_line.h"
#include "platform/framework/error_screen.h"
#include "platform/framework/frame_timer.h"
#include "platform/framework/framework.h"
#include "platform/framework/statistics.h"

struct SDL_Window;
struct SDL_SysWMmsg;

namespace framework {

template <class Fn>
struct Registered {
    Fn fn = nullptr;
    void* context = nullptr;
};

// callbacks.cpp: the program's registrations.
struct Callbacks {
    Registered<PFN_IsDeviceAcceptable> deviceAcceptable;
    Registered<PFN_OnDeviceCreated> deviceCreated;
    Registered<PFN_OnSwapChainResized> swapChainResized;
    Registered<PFN_OnSwapChainReleasing> swapChainReleasing;
    Registered<PFN_OnDeviceDestroyed> deviceDestroyed;
    Registered<PFN_OnFrameDraw> frameDraw;
    Registered<PFN_OnMessage> message;
    Registered<PFN_OnKeyEvent> keyboard;
    Registered<PFN_OnFrameAdvance> frameAdvance;
    Registered<PFN_OnModifyDeviceSettings> modifyDeviceSettings;
    Registered<PFN_OnValidateFrame> validateFrame;
};

// One configuration the enumeration proposed and the program accepted.
struct Configuration {
    D3D10_DRIVER_TYPE driverType;
    DXGI_FORMAT format;
    bool windowed;
};

// live_editing.cpp, for -watch: the watched asset files, the error screen while the assets fail, and the report of each
// reload's first presented frame.
struct LiveEditing {
    bool enabled = false;
    AssetWatch files;
    ErrorScreen errors;
    std::string messages;          // the message boxes of the load in progress, as shown on stderr
    std::string assetErrors;       // the loaders' errors of the last load
    std::uint64_t reloads = 0;
    bool announced = false;        // the first load's "watching" line is out
    bool reportPending = false;    // reload `reloads` has not reached the screen yet
    double changeStarted = 0.0;    // the first event of the change being reloaded
};

// A part of the framework object: every file of the framework reads it (const), only its owner
// writes it. The owner is a class its own file defines, with one function that hands that file
// the part; every other file changes the part through the owner's functions declared below.
template <class Part, class Owner>
class Owned {
public:
    const Part& operator*() const { return m_part; }
    const Part* operator->() const { return &m_part; }

private:
    friend Owner;
    Part m_part{};
};

// startup.cpp: StartFramework's parameters and the parsed command line.
struct StartupPart {
    bool started = false;
    bool showMsgBoxes = true;
    bool threadSafe = false;
    CommandLineOptions options;
    bool showCursorWhenFullScreen = true;
    bool clipCursorWhenFullScreen = true;
};

// window.cpp: SDL's video and the main window.
struct WindowPart {
    bool videoStarted = false;  // we initialised SDL's video subsystem
    std::unique_ptr<d3d10::SoftwareDriverPin> driverPin;  // a -force switch's, while the video is up
    bool windowOpened = false;  // OpenMainWindow succeeded; the window itself waits for its size
    SDL_Window* window = nullptr;
    std::wstring title;
    int requestedLeft = 0;  // SDL_WINDOWPOS_* or a position
    int requestedTop = 0;
    bool placeBySystem = true;  // no position from the program or the command line
    bool fullScreen = false;
    int windowedWidth = 0;  // the client size to return to from full screen
    int windowedHeight = 0;
    bool minimised = false;
    bool hidden = false;
};

// x11_window.cpp: what the X server told about the window; defined there, nobody else reads it.
struct X11Part;
void DestroyX11Part(X11Part* part);
using X11PartPtr = std::unique_ptr<X11Part, void (*)(X11Part*)>;

// device_selection.cpp: the one-time enumeration.
struct SelectionPart {
    bool enumerated = false;
    std::vector<Configuration> acceptable;
};

// device_lifecycle.cpp: the device, its settings and the framework's views of the back buffer.
struct DevicePart {
    bool haveSettings = false;
    DeviceConfig settings{};
    com::Ptr<ID3D10Device> device;
    com::Ptr<IDXGISwapChain> swapChain;
    com::Ptr<ID3D10RenderTargetView> backBufferRTV;
    com::Ptr<ID3D10Texture2D> depthStencil;
    com::Ptr<ID3D10DepthStencilView> depthStencilView;
    DXGI_SURFACE_DESC backBufferDesc{};
    bool deviceObjectsCreated = false;     // OnDeviceCreated succeeded; OnDeviceDestroyed owed
    bool swapChainObjectsCreated = false;  // OnSwapChainResized succeeded; OnSwapChainReleasing owed
    bool usedReferenceDevice = false;
};

// frame_loop.cpp: the loop, its clocks and the exit code.
struct LoopPart {
    bool quit = false;
    int exitCode = kExitOk;
    bool occluded = false;
    std::uint64_t framesRun = 0;
    std::uint64_t framesPresented = 0;
    std::optional<int> quitAfterFrame;  // -quitafterframe, until a test clears it
    FrameTimer timer;
    FrameRateCounter frameRate;
    FramePacer pacer;                   // -fpslimit
    bool screenshotRequested = false;   // F9
    SuspendDetector suspend;
    bool deviceChangeRequested = false;
};

// stage_views.cpp: the chosen view and the caption's font.
struct StageViewsPart {
    UINT stageView = 0;  // what the window shows: 0 the frame, else a stage view of the device
    com::Ptr<ID3DX10Font> font;
    com::Ptr<ID3DX10Sprite> sprite;
    std::unique_ptr<TextHelper> text;
    char last[160] = {};
    std::wstring wide;
    UINT framesWithoutView = 0;  // frames in a row that lacked the chosen view; stderr hears at the second
};

// benchmark.cpp: the run's recorders.
struct BenchmarkPart {
    BenchmarkRecorder recorder;
    GpuPassRecorder passes;
    bool timing = false;  // the run's device times its passes
};

class StartupOwner;
class CallbacksOwner;
class WindowOwner;
class SelectionOwner;
class DeviceOwner;
class LoopOwner;
class StatisticsOwner;  // statistics_queries.cpp
class StageViewsOwner;
class BenchmarkOwner;
class LiveEditingOwner;

// Everything the framework holds for one run, from the first registration or StartFramework to the
// end of ShutdownFramework, which destroys it whole: the next run starts from a fresh one.
struct Framework {
    Owned<Callbacks, CallbacksOwner> callbacks;
    Owned<StartupPart, StartupOwner> startup;
    Owned<WindowPart, WindowOwner> window;
    X11PartPtr x11{nullptr, DestroyX11Part};  // x11_window.cpp's alone
    Owned<SelectionPart, SelectionOwner> selection;
    Owned<DevicePart, DeviceOwner> device;
    Owned<LoopPart, LoopOwner> loop;
    Owned<StatisticsTexts, StatisticsOwner> stats;
    Owned<StageViewsPart, StageViewsOwner> views;
    Owned<BenchmarkPart, BenchmarkOwner> benchmark;
    Owned<LiveEditing, LiveEditingOwner> live;
};

// The current framework object, made at first use (startup.cpp). Inline: the framework's calls
// reach it dozens of times a frame.
extern Framework* g_currentFramework;
Framework& MakeFramework();
inline Framework& Fw() { return g_currentFramework != nullptr ? *g_currentFramework : MakeFramework(); }
// Null between a teardown and the next use.
inline Framework* CurrentFramework() { return g_currentFramework; }
// The end of ShutdownFramework: every part goes.
void DestroyFramework();

// The failure's message as a box captioned with the window title, `cause` below the text. With
// boxes off (StartFramework's bShowMsgBoxOnError) stderr gets the text alone: the cause reached it
// where it arose.
void ReportError(const WCHAR* text, std::string_view cause = {});
// Writes text to stdout and flushes it; false (errno set) when any of it was lost.
bool WriteToStdout(const std::string& text);
// ShutdownFramework runs as soon as wWinMain has returned (atexit only as a fallback).
void RegisterExitHandlerOnce();

// signals.cpp: SIGTERM, SIGINT and SIGHUP only set a flag; EndIfSignalled, called at each start-up
// phase and every turn of the frame loop, ends the run (exit code 128 + N) once one arrived.
void InstallSignalHandlers();
bool EndIfSignalled();
// At the end of a teardown: the handlers the process had before, and no signal pending.
void RestoreSignalHandlers();
// The watchdog: a run ended by a signal gets this long, from the signal, to leave the process.
constexpr unsigned kTeardownSeconds = 5;
// The caption of the lines written where nothing may allocate ("Title: "), set with the title.
void SetEndingCaption(const std::wstring& title);
// caption + text + newline on stderr with write(2) alone: safe in signal handlers and in the
// window system's error handlers.
void WriteEndingLine(const char* text);
// The signal taken and not yet cleared by RestoreSignalHandlers, or 0.
int PendingSignal();
// After the teardown of a run a signal ended: the watchdog again, over the exit-time cleanup.
void GuardProcessExit(int signo);

// display_loss.cpp: a display that goes away ends the process at once (kExitDisplayGone), with a
// line naming it, without a call through the dead connection.
// Xlib's I/O error handler, from just before SDL's video starts to just after it ends.
void WatchXConnection();
void UnwatchXConnection();
// For SDL_QUIT: when it came from a broken Wayland connection the process ends here; returns only
// for an ordinary quit.
void EndIfWaylandConnectionBroken();
// Set while a window-system error handler hands over to one that may exit() (Xlib's default): the
// exit handlers then leave the teardown alone, as its calls would run inside that request.
bool ExitingFromWindowSystem();
void SetExitingFromWindowSystem(bool exiting);

// device_selection.cpp / device_lifecycle.cpp
HRESULT SelectAndCreateDevice(bool windowed, UINT width, UINT height);
HRESULT ResizeSwapChain(UINT width, UINT height);
HRESULT ChangeDevice();
// The swap chain's description follows the window into full screen and back (window.cpp).
void SwapChainWentFullScreen(bool fullScreen);
// OnSwapChainReleasing and OnDeviceDestroyed as owed, then the device's release and count check.
void ReleaseDevice();

// window.cpp
bool StartVideo();
void PumpEvents();
void SetFullScreen(bool fullScreen);
void DestroyMainWindow();
// Creates the hidden main window at the client size it is going to have.
bool CreateMainWindow(int width, int height);
// Once the window shows: one line on stderr when its client size is not the one asked for.
void ReportGivenSize(int width, int height);

// x11_window.cpp: what only the X server tells about the window; no-ops on other video drivers.
enum class X11Notice { kNone, kResized, kDestroyed, kKeyHeldAtFocus };
void AttachX11Window(bool placeBySystem);
// Keys already down now were pressed for another window: the X server's repeats of them, and their
// release, come as kKeyHeldAtFocus, and the key event SDL makes of each is to be dropped.
void RememberX11KeysHeldAtFocus();
X11Notice HandleX11Event(const SDL_SysWMmsg& msg);
bool X11WindowGone();  // destroyed from outside
void DetachX11Window();

// frame_loop.cpp
void RunFrame();
// The clocks start and the -quitafterframe limit is taken from the options.
void StartLoop(const CommandLineOptions& options);
// Records the exit code (the first failure wins), shows text when given (with its cause, see
// ReportError), and ends the loop.
void Fail(int exitCode, const WCHAR* text, std::string_view cause = {});
void RequestQuit();
void RequestDeviceChange();  // at the end of the next frame
void RequestScreenshot();    // of the next frame, before it is presented (the F9 key)
void ClearQuitRequest();     // and the -quitafterframe limit
void SetTimePaused(FrameTimer::PauseReason reason, bool paused);
// Minimised: the time stands still and no frames count towards the frame rate.
void SetLoopMinimised(bool minimised);
void RestartFrameRate();  // the scene came back from the error screen

// statistics_queries.cpp: the texts' owner.
void StartStatistics(bool enabled);
void StatisticsFrameRate(float framesPerSecond);
void StatisticsPattern(bool vsyncOn, const DXGI_SURFACE_DESC& backBuffer);  // at creation and each resize
void StatisticsDeviceLine(const std::wstring& text);

// validate.cpp: -validate pins the options to its frame; the loop hands that frame to the
// program's check instead of OnFrameDraw.
void PrepareValidation(CommandLineOptions& options, std::vector<std::string>& warnings);
bool ValidationFrameDue(std::uint64_t framesRun);
void DrawValidatedFrame(double time, float elapsed);
// At the loop's end: a -validate run whose checked frame was never drawn fails.
void FinishValidation();

// doctor.cpp: -doctor replaces the frame loop with its report; the asset record around the
// program's device creation is its too.
bool DoctorRunning();
// The files and errors of the device's creation, which the table's asset lines report.
void KeepDoctorAssets(const d3dx10::AssetRecord& record);
void RunDoctor();

// live_editing.cpp
void StartLiveEditing();
// Around every OnDeviceCreated: records the files read and the loaders' errors; while live
// editing, the files (or the folders that would hold them) are watched.
void BeginAssetLoad();
void EndAssetLoad();
// What the last load's loaders reported, with the directory their relative paths start from;
// empty when they reported nothing.
std::string LoadFailureCause();
// The error screen with the load's messages and the framework's own `headline`, which also goes
// to stderr once; or back to the scene.
void ShowLoadFailure(const WCHAR* headline);
void HideLoadFailure();
// Once a frame, before OnFrameAdvance: a settled change re-creates the program's device objects.
void PollLiveEditing(double now);
// After a Present that reached the screen: the first one after a reload is reported on stdout.
void LiveEditingPresented(double now);
// The error screen, for the frame loop (in place of OnFrameDraw) and the device's release.
bool ErrorScreenShowing();
void DrawErrorScreen();
void ReleaseErrorScreen();  // before the device goes
// device_lifecycle.cpp: OnSwapChainReleasing, OnDeviceDestroyed, OnDeviceCreated and
// OnSwapChainResized on the current device, as a device change runs them.
HRESULT RecreateDeviceObjects();

// stage_views.cpp
void ChooseStageView(UINT view);  // -view:N at start-up
com::Ptr<IGlowFrameInspection> DeviceInspection();  // null without a device
void ApplyStageView();           // a new device starts in the chosen view
void CycleStageView();           // the V key
void ShowStageView();            // after OnFrameDraw, before Present
void ShowPausedMark();           // after the stage view, while the pause key holds the time
void ReleaseStageViewCaption();  // before the device's last reference goes

// screenshot.cpp: the back buffer as an 8-bit RGB PNG, row 0 at the top.
// On failure, *reason says why in a few words.
HRESULT WriteScreenshot(ID3D10Device* device, IDXGISwapChain* swapChain, const std::wstring& path, std::string* reason);
// The F9 key's: the back buffer as "<title>-<n>.png" in the working directory, n the first number
// with no such file; the name goes to stdout, a failure to stderr (the run goes on either way).
void WriteNumberedScreenshot();

}  // namespace framework
