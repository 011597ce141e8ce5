/*
 * Gives the tests a spot lamp whose light and lamp component share one object, and advances the
 * whole player loop by a chosen number of equal steps.
 */
#include "VehicleSystemsWorld.h"

#include "engine/core/PlayerLoop.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"

namespace vehicle_systems_test {

TorvaCarControllerLight* AddLamp(engine::Transform* parent, const std::string& name,
                                 TorvaCarControllerLight::LightType type, engine::Vector3 local,
                                 float intensity) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetActive(false);
    go->transform()->SetParent(parent, false);
    go->transform()->set_localPosition(local);
    auto* light = go->AddComponent<engine::Light>();
    light->type = engine::LightType::Spot;
    light->intensity = intensity;
    auto* lamp = go->AddComponent<TorvaCarControllerLight>();
    lamp->lightType = type;
    go->SetActive(true);
    return lamp;
}

void Frames(int count) {
    // The step is fixed, so simulated time depends on the count alone: 60 frames make 1.2 s.
    engine::PlayerLoop::Step(count, kStep);
}

}  // namespace vehicle_systems_test
