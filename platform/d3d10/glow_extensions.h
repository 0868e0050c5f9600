// This layer's own extensions to the device, which Direct3D 10 does not have: frame markers for
// capture tools and the frame inspection behind stage views and per-pass GPU times. The device
// answers QueryInterface for both; a caller that gets E_NOINTERFACE (another device) does without.
// They are named as ours so that nobody mistakes them for Direct3D interfaces.
#pragma once

#include "platform/d3d10/d3d10.h"

// Groups of GL commands for capture tools (KHR_debug groups, as RenderDoc and apitrace show them).
// A pass group is what one effect pass draws: it stays open until the next BeginPass, a clear of a
// target the pass does not draw to, the end of the enclosing event, or Present. Events nest and
// hold pass groups. The groups go to GL while a capture tool is attached (apitrace, RenderDoc) or
// GL debug output is on; with neither, pass timing off and no stage view, every call returns at
// once.
struct IGlowFrameMarkers : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x6a1f3c52, 0x0d7e, 0x4b19, {0x9e, 0x33, 0x51, 0xc4, 0x8a, 0x07, 0x2d, 0xe1}};
    virtual void BeginPass(LPCSTR Name) = 0;
    virtual void BeginEvent(LPCSTR Name) = 0;
    virtual void EndEvent() = 0;
    // TRUE while the markers are recorded for anyone.
    virtual BOOL GetStatus() = 0;
};

struct GlowPassTime {
    LPCSTR Name;  // valid while the device lives
    UINT Draws;
    double Milliseconds;
};

// Stage views (what the window shows instead of the frame) and per-pass GPU times.
struct IGlowFrameInspection : IUnknown {
    using Parent = IUnknown;
    static constexpr GUID kIid{0x6a1f3c53, 0x0d7e, 0x4b19, {0x9e, 0x33, 0x51, 0xc4, 0x8a, 0x07, 0x2d, 0xe1}};
    // View 0 is the frame; view k (1..n) is the k-th rendered image a pass read this frame, as it
    // read it; view n + 1 is the stencil buffer the frame last tested against, as grey levels.
    virtual void SetStageView(UINT View) = 0;
    virtual UINT GetStageView() = 0;
    // Views the last finished frame offered, the frame itself included (1 before any frame).
    virtual UINT GetStageViewCount() = 0;
    // Draws the chosen view over pTarget and writes its caption ("Pass · variable"). S_FALSE when
    // the frame is chosen or the last frame did not have the chosen view (nothing drawn).
    virtual HRESULT ShowStageView(ID3D10RenderTargetView* pTarget, char* pCaption, UINT CaptionSize) = 0;
    // Timer queries around every outermost group; results come a few frames after the frame.
    virtual void SetPassTiming(BOOL Enable) = 0;
    // The oldest frame whose times are read back and not yet returned: its index (0 = the first
    // frame presented after SetPassTiming(TRUE)), its GPU time from the first command to the end of
    // Present, and up to Capacity groups in the order they ran. S_FALSE when none is ready; with
    // Wait, a pending frame is waited for instead.
    virtual HRESULT GetPassTimes(BOOL Wait, UINT64* pFrame, double* pFrameMilliseconds, GlowPassTime* pTimes, UINT Capacity,
                                 UINT* pCount) = 0;
};
