// The ten registrations: each stores the callback and the context handed back on every call.
#include "platform/framework/framework_state.h"

using framework::g_state;

void RegisterDeviceAcceptable(PFN_IsDeviceAcceptable pCallback, void* pUserContext) {
    g_state.callbacks.deviceAcceptable = {pCallback, pUserContext};
}
void RegisterDeviceCreated(PFN_OnDeviceCreated pCallback, void* pUserContext) {
    g_state.callbacks.deviceCreated = {pCallback, pUserContext};
}
void RegisterSwapChainResized(PFN_OnSwapChainResized pCallback, void* pUserContext) {
    g_state.callbacks.swapChainResized = {pCallback, pUserContext};
}
void RegisterSwapChainReleasing(PFN_OnSwapChainReleasing pCallback, void* pUserContext) {
    g_state.callbacks.swapChainReleasing = {pCallback, pUserContext};
}
void RegisterDeviceDestroyed(PFN_OnDeviceDestroyed pCallback, void* pUserContext) {
    g_state.callbacks.deviceDestroyed = {pCallback, pUserContext};
}
void RegisterFrameDraw(PFN_OnFrameDraw pCallback, void* pUserContext) {
    g_state.callbacks.frameDraw = {pCallback, pUserContext};
}
void RegisterMessageHook(PFN_OnMessage pCallback, void* pUserContext) {
    g_state.callbacks.message = {pCallback, pUserContext};
}
void RegisterKeyboardHook(PFN_OnKeyEvent pCallback, void* pUserContext) {
    g_state.callbacks.keyboard = {pCallback, pUserContext};
}
void RegisterFrameAdvance(PFN_OnFrameAdvance pCallback, void* pUserContext) {
    g_state.callbacks.frameAdvance = {pCallback, pUserContext};
}
void RegisterModifyDeviceSettings(PFN_OnModifyDeviceSettings pCallback, void* pUserContext) {
    g_state.callbacks.modifyDeviceSettings = {pCallback, pUserContext};
}
