// -watch: the files every OnDeviceCreated read are watched; a settled save re-creates the
// program's device objects on the same device, an asset failure puts the load's messages on the
// error screen instead of a box and an exit code, and each reload's first presented frame is
// reported on stdout (with the screenshot rewritten when -screenshot is given), which is what tests
// and the benchmark wait on. Left out: reloading anything but the program's device objects.
#include <cstdio>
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
    LiveEditing& live = Own();
    live.files.Watch(record.files);
    live.assetErrors = std::move(record.errors);
    if (!live.announced) {
        live.announced = true;
        const std::size_t files = live.files.WatchedFiles();
        std::printf("watch: watching %zu file%s\n", files, files == 1 ? "" : "s");
        std::fflush(stdout);
    }
}

void ShowLoadFailure(const WCHAR* headline) {
    LiveEditing& live = Own();
    const std::string title = win::ToUtf8(Fw().window->title.empty() ? L"Error" : Fw().window->title.c_str());
    const std::string line = title + ": " + win::ToUtf8(headline);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // The same text as stderr got, in the same order: the loaders', the boxes', the framework's.
    live.errors.Show(win::FromUtf8(live.assetErrors + live.messages + line + "\n\nSave a file to load the assets again."));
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
