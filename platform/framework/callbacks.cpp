// The eleven registrations (the ten of the original framework and -validate's): each stores the callback and the context handed back on every call.
#include "platform/framework/framework_state.h"

namespace framework {

// Every registration below takes the same path: Own() asks this class for the one Callbacks record
// kept in the framework state, and the function overwrites one callback-and-context pair in it.
// Nothing is queued or called here, so registering the same event again replaces the earlier pair,
// and the last registration before an event is the one on record.
class CallbacksOwner {
public:
    static Callbacks& Get() { return Fw().callbacks.m_part; }
};

namespace {
// Gives the global functions below short access to the record; the using-declaration after the
// namespace makes the name visible to them.
Callbacks& Own() { return CallbacksOwner::Get(); }
}  // namespace

}  // namespace framework

using framework::Own;

// Pointer and context are assigned together, so a new callback never keeps the context of the one
// it replaces.
void RegisterDeviceAcceptable(PFN_IsDeviceAcceptable pCallback, void* pUserContext) {
    Own().deviceAcceptable = {pCallback, pUserContext};
}
void RegisterDeviceCreated(PFN_OnDeviceCreated pCallback, void* pUserContext) {
    Own().deviceCreated = {pCallback, pUserContext};
}
void RegisterSwapChainResized(PFN_OnSwapChainResized pCallback, void* pUserContext) {
    Own().swapChainResized = {pCallback, pUserContext};
}
void RegisterSwapChainReleasing(PFN_OnSwapChainReleasing pCallback, void* pUserContext) {
    Own().swapChainReleasing = {pCallback, pUserContext};
}
void RegisterDeviceDestroyed(PFN_OnDeviceDestroyed pCallback, void* pUserContext) {
    Own().deviceDestroyed = {pCallback, pUserContext};
}
void RegisterFrameDraw(PFN_OnFrameDraw pCallback, void* pUserContext) {
    Own().frameDraw = {pCallback, pUserContext};
}
void RegisterMessageHook(PFN_OnMessage pCallback, void* pUserContext) {
    Own().message = {pCallback, pUserContext};
}
void RegisterKeyboardHook(PFN_OnKeyEvent pCallback, void* pUserContext) {
    Own().keyboard = {pCallback, pUserContext};
}
void RegisterFrameAdvance(PFN_OnFrameAdvance pCallback, void* pUserContext) {
    Own().frameAdvance = {pCallback, pUserContext};
}
void RegisterModifyDeviceSettings(PFN_OnModifyDeviceSettings pCallback, void* pUserContext) {
    Own().modifyDeviceSettings = {pCallback, pUserContext};
}
void RegisterFrameValidation(PFN_OnValidateFrame pCallback, void* pUserContext) {
    Own().validateFrame = {pCallback, pUserContext};
}
