// The device's frame markers (IGlowFrameMarkers) and pass timing: pass groups and events as
// KHR_debug groups, pushed while a capture tool or GL debug output wants them, the outermost of them
// timed by the pass timer while timing is on, clears outside any pass grouped as "Clear", and the
// draw-time notes the timer needs. With groups, timing and stage views all off, the calls only
// test one flag; events still keep their depth, so an EndEvent always matches its BeginEvent.
// Names are interned into a fixed table: nothing is allocated after construction.
#pragma once

#include <array>
#include <cstdint>

#include "platform/d3d10/glow_extensions.h"
#include "platform/d3d10/pass_timer.h"

namespace d3d10 {

class FrameMarkers {
public:
    FrameMarkers() = default;
    FrameMarkers(const FrameMarkers&) = delete;
    FrameMarkers& operator=(const FrameMarkers&) = delete;

    // pushGroups: the groups go to GL, for a capture tool or GL's debug output. Not always: on a
    // driver that does nothing else they cost about a twentieth of the frame's CPU time.
    void Initialize(bool pushGroups);
    // Groups, timing or a stage view want the markers kept.
    bool On() const { return m_on; }
    bool PushesGroups() const { return m_pushGroups; }
    void SetStageViewsOn(bool on);
    void SetTiming(bool on);

    void BeginPass(LPCSTR name);
    void BeginEvent(LPCSTR name);
    void EndEvent();
    // A clear, while On(): the open pass ends unless `drawsTo()` says the cleared resource is
    // one of its targets; a clear outside a pass opens a "Clear" group.
    template <class DrawsTo>
    void NoteClear(DrawsTo&& drawsTo) {
        m_passTimer.FrameStart();
        if (m_passOpen && !m_passIsClears && !drawsTo()) ClosePass();
        if (!m_passOpen) OpenClears();
    }
    // A draw, while On().
    void NoteDraw();
    // The open pass's name, else the innermost event's; null when neither has one.
    const char* GroupName() const;
    // Counts passes (clear groups included), so stage views tell them apart.
    std::uint32_t PassSerial() const { return m_passSerial; }
    // Present: closes the open pass and ends the frame for the timer.
    void EndFrame();
    HRESULT GetPassTimes(bool wait, UINT64* frame, double* frameMilliseconds, GlowPassTime* times, UINT capacity, UINT* count);
    // Deletes the timer's queries; the device calls it while its context is current.
    void Release() { m_passTimer.Enable(false); }

private:
    static constexpr std::uint16_t kNoName = 0xffff;
    static constexpr std::uint32_t kMaxEventDepth = 16;
    struct OpenGroup {
        bool glPushed = false;
        bool timed = false;
        std::uint16_t name = kNoName;
    };
    void UpdateOn();
    std::uint16_t Intern(const char* name);
    // Closes the open pass, then pushes and times a group as the markers want it.
    OpenGroup Open(LPCSTR name);
    void Close(const OpenGroup& group);
    void ClosePass();
    void OpenClears();

    bool m_pushGroups = false;
    bool m_stageViewsOn = false;
    bool m_on = false;
    bool m_passOpen = false;
    bool m_passIsClears = false;  // the open group is "Clear", opened by clears outside a pass
    OpenGroup m_pass;
    std::array<OpenGroup, kMaxEventDepth> m_events{};
    std::uint32_t m_eventDepth = 0;  // may pass kMaxEventDepth; deeper events are not recorded
    std::uint32_t m_passSerial = 0;
    std::uint32_t m_groupDraws = 0;                  // draws since the timed group began
    std::array<std::array<char, 64>, 64> m_names{};  // pass and event names, never forgotten
    std::uint16_t m_nameCount = 0;
    // Where each name was last passed from: programs pass the same strings every frame, so one
    // comparison usually finds the name (the text is still compared, as a buffer may change).
    std::array<const char*, 64> m_namePointers{};
    PassTimer m_passTimer;
};

}  // namespace d3d10
