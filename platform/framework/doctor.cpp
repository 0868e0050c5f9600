#include "platform/framework/framework_state.h"
namespace framework {
bool DoctorRunning() { return Fw().startup->options.doctor; }
void BeginDoctorAssets() {}
void EndDoctorAssets() {}
void RunDoctor() {}
}
