// The framework's own keys as one table (key, modifiers, action, help text): the window's event
// handling looks a pressed key up in it and -help lists it, so the two cannot disagree. The
// program's hooks see every key first either way.
#pragma once

#include <span>
#include <string>

#include "platform/win/win32.h"

namespace framework {

enum class KeyAction { kClose, kPauseTime, kSwitchFullScreen, kNextStageView, kScreenshot, kTogglePanel };

enum class KeyModifiers {
    kAny,   // with or without Alt
    kNone,  // only without Alt
    kAlt,   // only with Alt
};

struct KeyBinding {
    UINT virtualKey;
    KeyModifiers modifiers;
    KeyAction action;
    const char* keyName;
    const char* help;
};

std::span<const KeyBinding> KeyBindings();

// The binding a press of virtualKey (with Alt down or not) triggers, or null.
const KeyBinding* FindKeyBinding(UINT virtualKey, bool alt);

// "Escape", "Alt+Enter": the key as -help names it.
std::string KeyLabel(const KeyBinding& binding);

}  // namespace framework
