#include "game/Game-Files/Scripts/Maps/EnableObject.h"

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"

namespace {
// A free routine: one owned by the component would stop as soon as its object is hidden.
engine::Coroutine EnableLater(engine::Ref<EnableObject> target, float seconds) {
    co_await engine::WaitForSeconds{seconds};
    if (EnableObject* e = target.get()) e->Enable();
}
}  // namespace

void EnableObject::Start() {
    gameObject()->SetActive(false);
    engine::Coroutines::Start(EnableLater(engine::Ref<EnableObject>(this), EnableTime));
}

void EnableObject::Enable() {
    gameObject()->SetActive(true);
}
