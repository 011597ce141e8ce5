/*
 * Forwards each lifecycle call of the component to the matching event list, with no state or
 * conditions of its own.
 */
#include "game/Common/DataTypes/VessaMonoCallbacks.h"

namespace XQ {

void VessaMonoCallbacks::Awake() {
    CreatedCallbacks.Invoke();
}
void VessaMonoCallbacks::Start() {
    FirstFrameCallbacks.Invoke();
}
void VessaMonoCallbacks::OnEnable() {
    EnabledCallbacks.Invoke();
}
void VessaMonoCallbacks::OnDisable() {
    DisabledCallbacks.Invoke();
}
void VessaMonoCallbacks::OnDestroy() {
    DestroyedCallbacks.Invoke();
}

}  // namespace XQ
