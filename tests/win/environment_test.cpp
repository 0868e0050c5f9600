// The environment record: how a switch's value is parsed, and that it is read once.
#include "platform/win/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Unset or empty keeps a switch's default; the words for off turn it off in any case; anything
// else turns it on.
TEST(Environment, SwitchesParseOnceIntoTheRecord) {
    struct Case {
        const char* value;  // null: unset
        bool gpuTiming;     // default on
        bool traceStartup;  // default off
    };
    const Case cases[] = {{nullptr, true, false}, {"", true, false}, {"0", false, false}, {"OFF", false, false},
                          {"false", false, false}, {"No", false, false}, {"1", true, true}, {"yes", true, true},
                          {"2", true, true}};
    const char* names[] = {"GLOWAPP_GPU_TIMING", "GLOWAPP_TRACE_STARTUP"};
    std::optional<std::string> saved[2];
    for (int i = 0; i < 2; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    }
    for (const Case& c : cases) {
        for (const char* name : names) {
            if (c.value) setenv(name, c.value, 1);
            else unsetenv(name);
        }
        win::ReadEnvironment();
        EXPECT_EQ(win::GetEnvironment().gpuTiming, c.gpuTiming) << (c.value ? c.value : "unset");
        EXPECT_EQ(win::GetEnvironment().traceStartup, c.traceStartup) << (c.value ? c.value : "unset");
    }
    // Read once: a change to the environment is not seen until the record is read again.
    setenv(names[0], "0", 1);
    EXPECT_TRUE(win::GetEnvironment().gpuTiming);
    for (int i = 0; i < 2; ++i) {
        if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
        else unsetenv(names[i]);
    }
    win::ReadEnvironment();
}

}  // namespace
