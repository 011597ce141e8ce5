#pragma once
// The bot driver of a car, on the AI car's root above its TorvaCarControllerV. So far it only
// watches its detection zone: every `checkInterval` seconds `targetChase` becomes the closest
// active object tagged `targetTag` within `detectorRadius` metres (none when the zone is
// empty). The police siren follows it. Its own car (anything under this root) never counts.
//
// Kept whole in this header: the vehicle library reads `targetChase` and must not need this
// library at link time.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"

class TorvaAiCarController : public engine::Component {
    ENGINE_COMPONENT(TorvaAiCarController)
public:
    // The closest target in the zone at the last check; null when there was none.
    engine::Ref<engine::Transform> targetChase;
    std::string targetTag = "Player";
    float detectorRadius = 100.0f;
    float checkInterval = 1.0f;
    ENGINE_FIELDS(targetTag, detectorRadius, checkInterval)

    // Looks at the zone now.
    void CheckZone() {
        engine::Transform* self = transform();
        engine::Transform* best = nullptr;
        float bestDistance = detectorRadius;
        for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag(targetTag)) {
            if (!go || !go->activeInHierarchy()) continue;
            engine::Transform* t = go->transform();
            if (t == self || t->IsChildOf(self)) continue;
            float d = engine::Vector3::Distance(t->position(), self->position());
            if (d <= bestDistance) {
                bestDistance = d;
                best = t;
            }
        }
        targetChase = best;
        sinceCheck_ = 0.0f;
    }

    void Start() override { CheckZone(); }
    void Update() override {
        sinceCheck_ += engine::Time::deltaTime();
        if (sinceCheck_ >= checkInterval) CheckZone();
    }

private:
    float sinceCheck_ = 0.0f;
};
