// GPU time per group of a frame with GL timestamp queries: one at the frame's first command, one
// at each start and end of a timed group, one at the end of Present. A group that begins with no
// draw or clear noted since the previous stamp takes that stamp (one group ending where the next
// begins, the frame's first group at its start), as does the frame's end after the last group,
// which halves the queries of a frame of back-to-back groups: each costs the driver a command to
// issue and a result to fetch, and those are the timer's whole cost. GPU work that no draw or
// clear notes (a copy, an upload) between two groups counts in the next. The queries of a few frames are in flight at once, each frame's are read only
// once it is kLag frames old (or when asked to wait), so reading them never stalls the pipeline.
// Every query object is made when timing is switched on; nothing is allocated per frame. Left
// out: disjoint detection (GL timestamps do not jump on clock changes).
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
    // A draw or clear is about to go to GL: stamps the frame's start once, and the next boundary
    // needs a stamp of its own.
    void FrameStart() {
        if (!m_enabled) return;
        if (!m_current->started) StampStart();
        m_workSinceStamp = true;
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
        // The queries of the frame's stamps, in the order they were issued (used of them); each
        // group's begin and end and the frame's end name one of them.
        std::array<GLuint, 2 + 2 * kGroups> queries{};
        std::uint32_t used = 0;
        std::array<std::uint8_t, kGroups> beginAt{};
        std::array<std::uint8_t, kGroups> endAt{};
        std::uint8_t frameEndAt = 0;
    };
    void StampStart();
    // A new stamp, or the last one when nothing was noted since.
    std::uint8_t Stamp();
    std::uint8_t SharedStamp() { return m_workSinceStamp ? Stamp() : m_lastStamp; }

    bool m_enabled = false;
    bool m_open = false;
    std::array<Slot, kFrames> m_slots;
    Slot* m_current = &m_slots[0];
    std::uint32_t m_currentIndex = 0;
    std::uint64_t m_framesEnded = 0;
    std::uint8_t m_lastStamp = 0;
    bool m_workSinceStamp = true;
};

}  // namespace d3d10
