// The frame markers: name interning, group push and pop, the pass timer around outermost groups,
// and the device's IGlowFrameMarkers and pass-timing calls, which forward here.
#include "platform/d3d10/frame_markers.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d10/device.h"

namespace d3d10 {

void FrameMarkers::Initialize(bool pushGroups) {
    m_pushGroups = pushGroups;
    UpdateOn();
}

void FrameMarkers::UpdateOn() { m_on = m_pushGroups || m_passTimer.Enabled() || m_stageViewsOn; }

void FrameMarkers::SetStageViewsOn(bool on) {
    m_stageViewsOn = on;
    UpdateOn();
}

void FrameMarkers::SetTiming(bool on) {
    ClosePass();
    m_passTimer.Enable(on);
    UpdateOn();
}

std::uint16_t FrameMarkers::Intern(const char* name) {
    if (name == nullptr) name = "";
    for (std::uint16_t i = 0; i < m_nameCount; ++i) {
        if (m_namePointers[i] == name && std::strncmp(m_names[i].data(), name, m_names[i].size() - 1) == 0) return i;
    }
    for (std::uint16_t i = 0; i < m_nameCount; ++i) {
        if (std::strncmp(m_names[i].data(), name, m_names[i].size() - 1) == 0) {
            m_namePointers[i] = name;
            return i;
        }
    }
    if (m_nameCount == m_names.size()) return kNoName;
    std::strncpy(m_names[m_nameCount].data(), name, m_names[m_nameCount].size() - 1);
    m_namePointers[m_nameCount] = name;
    return m_nameCount++;
}

FrameMarkers::OpenGroup FrameMarkers::Open(LPCSTR name) {
    ClosePass();
    OpenGroup group;
    // Only the timer and the stage views read names back; a group for a capture tool goes to GL
    // as it is, and interning it would cost more than the push.
    if (m_passTimer.Enabled() || m_stageViewsOn) group.name = Intern(name);
    if (m_pushGroups) {
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name ? name : "");
        group.glPushed = true;
    }
    // Groups inside a timed event are timed with it.
    if (m_passTimer.Enabled() && m_eventDepth == 0 && group.name != kNoName) {
        m_passTimer.Begin(group.name);
        group.timed = m_passTimer.Open();
        m_groupDraws = 0;
    }
    return group;
}

void FrameMarkers::Close(const OpenGroup& group) {
    if (group.glPushed) glPopDebugGroup();
    if (group.timed) m_passTimer.End(m_groupDraws);
}

void FrameMarkers::ClosePass() {
    if (!m_passOpen) return;
    m_passOpen = false;
    Close(m_pass);
}

void FrameMarkers::BeginPass(LPCSTR name) {
    if (!m_on) return;
    m_pass = Open(name);
    ++m_passSerial;
    m_passOpen = true;
    m_passIsClears = false;
}

void FrameMarkers::BeginEvent(LPCSTR name) {
    const OpenGroup event = m_on ? Open(name) : OpenGroup{};
    if (m_eventDepth < kMaxEventDepth) m_events[m_eventDepth] = event;
    ++m_eventDepth;
}

void FrameMarkers::EndEvent() {
    if (m_eventDepth == 0) return;
    ClosePass();
    --m_eventDepth;
    if (m_eventDepth < kMaxEventDepth) Close(m_events[m_eventDepth]);
}

void FrameMarkers::OpenClears() {
    // Clears outside any pass are a group of their own, so the groups cover the frame: on a
    // tiling rasteriser they are nearly free, elsewhere they are real work.
    m_pass = Open("Clear");
    ++m_passSerial;
    m_passOpen = true;
    m_passIsClears = true;
}

void FrameMarkers::NoteDraw() {
    m_passTimer.FrameStart();
    if (m_passIsClears) ClosePass();  // a draw is not a clear: it belongs to no group
    ++m_groupDraws;
}

const char* FrameMarkers::GroupName() const {
    if (m_passOpen && m_pass.name != kNoName) return m_names[m_pass.name].data();
    if (m_eventDepth > 0 && m_eventDepth <= kMaxEventDepth && m_events[m_eventDepth - 1].name != kNoName) {
        return m_names[m_events[m_eventDepth - 1].name].data();
    }
    return nullptr;
}

void FrameMarkers::EndFrame() {
    ClosePass();
    m_passTimer.EndFrame();
}

HRESULT FrameMarkers::GetPassTimes(bool wait, UINT64* frame, double* frameMilliseconds, GlowPassTime* times, UINT capacity, UINT* count) {
    if (count) *count = 0;
    PassTimer::FrameTimes read;
    if (!m_passTimer.Read(wait, &read)) return S_FALSE;
    if (frame) *frame = read.frame;
    if (frameMilliseconds) *frameMilliseconds = read.ms;
    const UINT n = times ? std::min<UINT>(capacity, read.count) : 0;
    for (UINT i = 0; i < n; ++i) {
        const PassTimer::Group& g = read.groups[i];
        times[i] = {m_names[g.name].data(), g.draws, g.ms};
    }
    if (count) *count = n;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// The device's side

void Device::BeginPass(LPCSTR Name) { m_markers.BeginPass(Name); }
void Device::BeginEvent(LPCSTR Name) { m_markers.BeginEvent(Name); }
void Device::EndEvent() { m_markers.EndEvent(); }

void Device::EndFrame() {
    m_markers.EndFrame();
    m_stageViews.EndFrame();
}

void Device::SetPassTiming(BOOL Enable) { m_markers.SetTiming(Enable != FALSE); }

HRESULT Device::GetPassTimes(BOOL Wait, UINT64* pFrame, double* pFrameMilliseconds, GlowPassTime* pTimes, UINT Capacity, UINT* pCount) {
    return m_markers.GetPassTimes(Wait != FALSE, pFrame, pFrameMilliseconds, pTimes, Capacity, pCount);
}

}  // namespace d3d10
