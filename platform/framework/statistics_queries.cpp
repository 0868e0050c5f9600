// The framework's statistics texts (its part of the framework object, which the device's life and
// the frame loop change through the functions here) and the queries over them. Each query returns
// at once; FrameStatsText formats the stored pattern into a fixed buffer and allocates nothing.
#include "platform/framework/framework_state.h"

namespace framework {

class StatisticsOwner {
public:
    static StatisticsTexts& Get() { return Fw().stats.m_part; }
};

namespace {
StatisticsTexts& Own() { return StatisticsOwner::Get(); }
}  // namespace

void StartStatistics(bool enabled) { Own().enabled = enabled; }
void StatisticsFrameRate(float framesPerSecond) { Own().SetFrameRate(framesPerSecond); }
void StatisticsPattern(bool vsyncOn, const DXGI_SURFACE_DESC& backBuffer) { Own().RebuildPattern(vsyncOn, backBuffer); }
void StatisticsDeviceLine(const std::wstring& text) { Own().SetDeviceLine(text); }

}  // namespace framework

using framework::Fw;
using framework::Own;

bool VsyncDisabled() { return !Fw().device->haveSettings || Fw().device->settings.d3d10.SyncInterval == 0; }

const WCHAR* FrameStatsText(bool bIncludeFPS) { return Own().FrameLine(bIncludeFPS); }

const WCHAR* DeviceStatsText() { return Own().deviceLine; }
