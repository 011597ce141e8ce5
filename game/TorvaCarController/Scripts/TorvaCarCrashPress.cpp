/*
 * Pushes the body up and down each physics step; acceleration mode makes the motion independent of
 * the body's mass.
 */
#include "game/TorvaCarController/Scripts/TorvaCarCrashPress.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

void TorvaCarCrashPress::FixedUpdate() {
    engine::Rigidbody* body = rigid.get();
    if (!body) return;
    float t = engine::Time::time();
    body->AddRelativeForce(engine::Vector3::up() * (length * engine::Mathf::Sin(t * speed)),
                           engine::ForceMode::Acceleration);
}
