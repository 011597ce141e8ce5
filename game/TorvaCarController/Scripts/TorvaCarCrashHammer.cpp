/*
 * Turns the game clock into a swinging push each physics step; with length 2 it peaks at twice
 * `torque`.
 */
#include "game/TorvaCarController/Scripts/TorvaCarCrashHammer.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

void TorvaCarCrashHammer::FixedUpdate() {
    engine::Rigidbody* body = rigid.get();
    if (!body) return;
    float t = engine::Time::time();
    body->AddRelativeForce(torque * (length * engine::Mathf::Sin(t * speed)),
                           engine::ForceMode::Acceleration);
}
