// The device's frame markers: pass groups and events as KHR_debug groups (only while GL debug
// output is on), the outermost of them timed while pass timing is on, clears outside any pass
// grouped as "Clear", and the draw-time notes for
// the timer and the stage views. With all three off, BeginPass, BeginEvent and the draw path only
// test one flag; events still keep their depth, so an EndEvent always matches its BeginEvent.
#include <cstring>

#include "platform/d3d10/device.h"

namespace d3d10 {

void Device::UpdateMarkersOn() { m_markersOn = m_debugOutput || m_passTimer.Enabled() || m_stageViews.On(); }

std::uint16_t Device::Intern(const char* name) {
    if (name == nullptr) name = "";
    for (std::uint16_t i = 0; i < m_nameCount; ++i) {
        if (std::strncmp(m_names[i].data(), name, m_names[i].size() - 1) == 0) return i;
    }
    if (m_nameCount == m_names.size()) return kNoName;
    std::strncpy(m_names[m_nameCount].data(), name, m_names[m_nameCount].size() - 1);
    return m_nameCount++;
}

Device::OpenGroup Device::OpenMarker(LPCSTR name) {
    ClosePass();
    OpenGroup group;
    group.name = Intern(name);
    if (m_debugOutput) {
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

void Device::CloseMarker(const OpenGroup& group) {
    if (group.glPushed) glPopDebugGroup();
    if (group.timed) m_passTimer.End(m_groupDraws);
}

void Device::ClosePass() {
    if (!m_passOpen) return;
    m_passOpen = false;
    CloseMarker(m_pass);
}

void Device::BeginPass(LPCSTR Name) {
    if (!m_markersOn) return;
    m_pass = OpenMarker(Name);
    ++m_passSerial;
    m_passOpen = true;
    m_passIsClears = false;
}

void Device::BeginEvent(LPCSTR Name) {
    const OpenGroup event = m_markersOn ? OpenMarker(Name) : OpenGroup{};
    if (m_eventDepth < kMaxEventDepth) m_events[m_eventDepth] = event;
    ++m_eventDepth;
}

void Device::EndEvent() {
    if (m_eventDepth == 0) return;
    ClosePass();
    --m_eventDepth;
    if (m_eventDepth < kMaxEventDepth) CloseMarker(m_events[m_eventDepth]);
}

void Device::NoteClear(const ID3D10Resource* resource) {
    m_passTimer.FrameStart();
    if (m_passOpen && !m_passIsClears && !IsBoundForOutput(resource)) ClosePass();
    // Clears outside any pass are a group of their own, so the groups cover the frame: on a
    // tiling rasteriser they are nearly free, elsewhere they are real work.
    if (!m_passOpen) {
        m_pass = OpenMarker("Clear");
        ++m_passSerial;
        m_passOpen = true;
        m_passIsClears = true;
    }
}

void Device::NoteDraw() {
    m_passTimer.FrameStart();
    if (m_passIsClears) ClosePass();  // a draw is not a clear: it belongs to no group
    ++m_groupDraws;
    if (!m_stageViews.On()) return;
    const char* pass = nullptr;
    if (m_passOpen && m_pass.name != kNoName) {
        pass = m_names[m_pass.name].data();
    } else if (m_eventDepth > 0 && m_eventDepth <= kMaxEventDepth && m_events[m_eventDepth - 1].name != kNoName) {
        pass = m_names[m_events[m_eventDepth - 1].name].data();
    }
    const GlShaderProgram* programs[3] = {m_vertexStage, m_geometryStage, m_state.pixelShader ? &m_state.pixelShader->Gl() : nullptr};
    for (int stage = 0; stage < 3; ++stage) {
        if (programs[stage] == nullptr) continue;
        const StageBindings& s = m_state.stages[stage];
        for (const ShaderCombinedSampler& cs : programs[stage]->Samplers()) {
            const ShaderResourceView* view = cs.textureSlot < s.resources.size() ? s.resources[cs.textureSlot].Get() : nullptr;
            if (view && (view->Texture().Desc().BindFlags & D3D10_BIND_RENDER_TARGET)) {
                m_stageViews.NoteRead(view->Texture(), cs.textureName, pass, m_passSerial);
            }
        }
    }
    const DepthStencilState* dss = m_state.depthStencilState.Get();
    if (dss && dss->Gl().stencilTest && m_state.depthStencil && m_state.depthStencil->HasStencil()) {
        m_stageViews.NoteStencil(m_state.depthStencil->Texture());
    }
}

void Device::EndFrame() {
    ClosePass();
    m_passTimer.EndFrame();
    m_stageViews.EndFrame();
}

void Device::SetPassTiming(BOOL Enable) {
    ClosePass();
    m_passTimer.Enable(Enable != FALSE);
    UpdateMarkersOn();
}

HRESULT Device::GetPassTimes(BOOL Wait, UINT64* pFrame, double* pFrameMilliseconds, GlowPassTime* pTimes, UINT Capacity, UINT* pCount) {
    if (pCount) *pCount = 0;
    PassTimer::FrameTimes times;
    if (!m_passTimer.Read(Wait != FALSE, &times)) return S_FALSE;
    if (pFrame) *pFrame = times.frame;
    if (pFrameMilliseconds) *pFrameMilliseconds = times.ms;
    const UINT n = pTimes ? std::min<UINT>(Capacity, times.count) : 0;
    for (UINT i = 0; i < n; ++i) {
        const PassTimer::Group& g = times.groups[i];
        pTimes[i] = {m_names[g.name].data(), g.draws, g.ms};
    }
    if (pCount) *pCount = n;
    return S_OK;
}

}  // namespace d3d10
