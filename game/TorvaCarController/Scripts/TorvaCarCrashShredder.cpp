/*
 * Spins the body with a constant, mass-independent torque on each physics step.
 */
#include "game/TorvaCarController/Scripts/TorvaCarCrashShredder.h"

void TorvaCarCrashShredder::FixedUpdate() {
    engine::Rigidbody* body = rigid.get();
    if (!body) return;
    body->AddRelativeTorque(direction * force, engine::ForceMode::Acceleration);
}
