// The key table. What each action does is the window's (window.cpp); here is only which key asks
// for it and how -help describes it.
#include "platform/framework/keys.h"

#include "platform/framework/window_messages.h"

namespace framework {
namespace {

// Lookups and listings share this constant array; its static storage keeps the span and pointers
// handed out below valid for the whole run. Rows are tried from the top, so a kAny row would hide
// any later row with the same key.
constexpr KeyBinding kKeys[] = {
    {VK_ESCAPE, KeyModifiers::kAny, KeyAction::kClose, "Escape", "close the window"},
    {VK_PAUSE, KeyModifiers::kAny, KeyAction::kPauseTime, "Pause", "stop and restart the animation time"},
    {VK_RETURN, KeyModifiers::kAlt, KeyAction::kSwitchFullScreen, "Enter", "switch between window and full screen"},
    {'V', KeyModifiers::kNone, KeyAction::kNextStageView, "V",
     "next stage view: the frame, each image a pass read, the stencil"},
    {VK_F1, KeyModifiers::kAny, KeyAction::kTogglePanel, "F1",
     "show or hide the panel: frame times, GPU time per pass, the device, stage view and pause, the effects' variables"},
    {VK_F9, KeyModifiers::kAny, KeyAction::kScreenshot, "F9",
     "write the frame as NAME-N.png in the working directory (NAME: the window title, N: the first free number)"},
};

}  // namespace

std::span<const KeyBinding> KeyBindings() { return kKeys; }

const KeyBinding* FindKeyBinding(UINT virtualKey, bool alt) {
    for (const KeyBinding& k : kKeys) {
        if (k.virtualKey != virtualKey) continue;
        // V with Alt compares false == true and fails; the scan then goes on, so one key can have
        // separate kNone and kAlt rows.
        if (k.modifiers == KeyModifiers::kAny || (k.modifiers == KeyModifiers::kAlt) == alt) return &k;
    }
    return nullptr;
}

std::string KeyLabel(const KeyBinding& binding) {
    // A kAny key gets no prefix, though it also works with Alt.
    return std::string(binding.modifiers == KeyModifiers::kAlt ? "Alt+" : "") + binding.keyName;
}

}  // namespace framework
