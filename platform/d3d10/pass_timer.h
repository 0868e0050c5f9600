// GPU time per group of a frame with GL timestamp queries: one at the frame's first command, one
// around every timed group, one at the end of Present. The queries of a few frames are in flight at
// once, each frame's are read only once it is kLag frames old (or when asked to wait), so reading
// them never stalls the pipeline. Every query object is made when timing is switched on; nothing is
// allocated per frame. Left out: disjoint detection (GL timestamps do not jump on clock changes).
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

namespace d3d10 {

class PassTimer {
public:
    static constexpr std::uint32_t kFrames = 6;   // frames whose queries may be in flight
    static constexpr std::uint32_t kLag = 3;      // frames a result waits before it is read
    static constexpr std::uint32_t kGroups = 32;  // timed groups a frame; later ones go untimed

    struct Group {
        std::uint16_t name;  // the caller's name index
        std::uint32_t draws;
        double ms;
    };
    struct FrameTimes {
        std::uint64_t frame;
        double ms;
        std::uint32_t count;
        std::array<Group, kGroups> groups;
    };

    bool Enabled() const { return m_enabled; }
    // Switching on starts the frame count at 0; switching off drops whatever is in flight. The
    // device switches it off while its context is still current.
    void Enable(bool on);
    // The first GL command of a frame (draw, clear, group); stamps the frame's start once.
    void FrameStart() {
        if (m_enabled && !m_current->started) StampStart();
    }
    void Begin(std::uint16_t name);
    void End(std::uint32_t draws);
    bool Open() const { return m_open; }
    void EndFrame();
    // The oldest frame not yet handed out whose results are due (all of them when wait); false
    // when there is none.
    bool Read(bool wait, FrameTimes* out);

private:
    struct Slot {
        bool started = false;
        bool pending = false;  // ended, not read
        std::uint64_t frame = 0;
        std::uint32_t count = 0;
        std::array<std::uint16_t, kGroups> names{};
        std::array<std::uint32_t, kGroups> draws{};
        // [0] start, [1] end, then begin and end of each group
        std::array<GLuint, 2 + 2 * kGroups> queries{};
    };
    void StampStart();

    bool m_enabled = false;
    bool m_open = false;
    std::array<Slot, kFrames> m_slots;
    Slot* m_current = &m_slots[0];
    std::uint32_t m_currentIndex = 0;
    std::uint64_t m_framesEnded = 0;
};

}  // namespace d3d10
