// The key table's lookup: a key triggers its binding only with the modifiers the table gives it.
#include "platform/framework/keys.h"

#include <gtest/gtest.h>

#include "platform/framework/window_messages.h"

namespace framework {
namespace {

// A key triggers its binding only with the modifiers the table gives it.
TEST(Keys, ModifiersDecideTheBinding) {
    struct Case {
        UINT vk;
        bool alt;
        const char* label;  // null: no binding
    };
    const Case cases[] = {{VK_ESCAPE, false, "Escape"}, {VK_ESCAPE, true, "Escape"}, {VK_PAUSE, true, "Pause"},
                          {VK_RETURN, true, "Alt+Enter"}, {VK_RETURN, false, nullptr}, {'V', false, "V"},
                          {'V', true, nullptr}, {'X', false, nullptr},
                          {VK_F9, false, "F9"}, {VK_F9, true, "F9"}, {VK_F1, false, "F1"}, {VK_F1, true, "F1"}};
    for (const Case& c : cases) {
        const KeyBinding* b = FindKeyBinding(c.vk, c.alt);
        EXPECT_EQ(b ? KeyLabel(*b) : std::string("none"), c.label ? c.label : "none") << c.vk << " alt " << c.alt;
    }
}

}  // namespace
}  // namespace framework
