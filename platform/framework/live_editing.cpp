// -watch: the files every OnDeviceCreated read are watched (their folders, where missing, for
// their creation); a settled save re-creates the program's device objects on the same device, an
// asset failure puts the load's messages and what is watched on the error screen instead of a box
// and an exit code, and each reload's first presented frame is reported on stdout (with the
// screenshot rewritten when -screenshot is given), which is what tests and the benchmark wait on.
// Every load, with or without -watch, keeps the loaders' errors: the start-up box names them.
// Left out: reloading anything but the program's device objects.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/d3dx10/asset_record.h"
#include "platform/framework/framework_state.h"
#include "platform/win/message_box.h"
#include "platform/win/text.h"

namespace framework {

class LiveEditingOwner {
public:
    static LiveEditing& Get() { return Fw().live.m_part; }
};

namespace {
LiveEditing& Own() { return LiveEditingOwner::Get(); }

// Boxes opened during a load (the program's effect message) are collected for the screen; they
// have reached stderr already.
void CollectMessage(const char* caption, const char* text) {
    Own().messages += std::string(caption) + ": " + text + "\n";
}

void WriteReloadScreenshot() {
    const std::wstring& shot = Fw().startup->options.screenshot;
    if (shot.empty()) return;
    // Written to a temporary beside the file and renamed over it: readers never see half an image.
    std::string reason;
    if (FAILED(WriteScreenshot(Fw().device->device.Get(), Fw().device->swapChain.Get(), shot, &reason))) {
        std::fprintf(stderr, "-screenshot: %s could not be written: %s\n", win::PathFromWindows(shot).string().c_str(),
                     reason.c_str());
    }
}

}  // namespace

void StartLiveEditing() {
    Own().enabled = true;
    win::SetMessageSink(CollectMessage);
}

void BeginAssetLoad() {
    Own().messages.clear();
    d3dx10::BeginAssetRecord();
}

void EndAssetLoad() {
    d3dx10::AssetRecord record = d3dx10::EndAssetRecord();
    if (DoctorRunning()) KeepDoctorAssets(record);
    LiveEditing& live = Own();
    live.assetErrors = std::move(record.errors);
    if (!live.enabled) return;
    live.files.Watch(record.files);
    if (!live.announced) {
        live.announced = true;
        const std::size_t files = live.files.WatchedFiles();
        const std::size_t missing = live.files.MissingFolders();
        std::printf("watch: watching %zu file%s", files, files == 1 ? "" : "s");
        if (missing > 0) std::printf(" (%zu folder%s not there yet)", missing, missing == 1 ? "" : "s");
        std::printf("\n");
        std::fflush(stdout);
    }
}

std::string LoadFailureCause() {
    const std::string& errors = Own().assetErrors;
    if (errors.empty()) return {};
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    std::string cause = errors;
    while (!cause.empty() && cause.back() == '\n') cause.pop_back();
    if (!ec) cause += "\n(relative paths are from " + here.string() + ")";
    return cause;
}

void ShowLoadFailure(const WCHAR* headline) {
    LiveEditing& live = Own();
    const std::string title = win::ToUtf8(Fw().window->title.empty() ? L"Error" : Fw().window->title.c_str());
    const std::string line = title + ": " + win::ToUtf8(headline);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // The same text as stderr got, in the same order: the loaders', the boxes', the framework's.
    // What is watched, so that a user whose folder is missing sees that creating it is enough.
    live.errors.Show(win::FromUtf8(live.assetErrors + live.messages + line + "\n\nSave a file to load the assets again.\n\nWatching:\n" +
                                   live.files.Describe()));
}

void HideLoadFailure() {
    const bool wasShowing = Own().errors.Showing();
    Own().errors.Hide();
    // The error screen's frames cost next to nothing: counted in, the scene's first rates would
    // read several times what it draws at.
    if (wasShowing) RestartFrameRate();
}

void PollLiveEditing(double now) {
    LiveEditing& live = Own();
    if (!live.files.Settled(now)) return;
    live.changeStarted = live.files.ChangeStarted();
    ++live.reloads;
    live.reportPending = true;
    RecreateDeviceObjects();
}

void LiveEditingPresented(double now) {
    LiveEditing& live = Own();
    if (!live.reportPending) return;
    live.reportPending = false;
    WriteReloadScreenshot();
    std::printf("watch: reload %llu %s, on screen %.1f ms after the save (monotonic %.6f s)\n",
                static_cast<unsigned long long>(live.reloads), live.errors.Showing() ? "failed" : "ok",
                (now - live.changeStarted) * 1000.0, now);
    std::fflush(stdout);
}

bool ErrorScreenShowing() { return Own().errors.Showing(); }

void DrawErrorScreen() {
    const DevicePart& d = *Fw().device;
    Own().errors.Draw(d.device.Get(), d.backBufferRTV.Get(), d.backBufferDesc);
}

void ReleaseErrorScreen() { Own().errors.ReleaseDeviceObjects(); }

}  // namespace framework
