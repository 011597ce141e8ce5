/*
 * Keeps the list of enabled lights through the enable, disable and destroy callbacks, and picks
 * the shadow caster from it on request.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderLists.h"
#include "engine/render/RenderSystem.h"

namespace engine {

const std::vector<Light*>& Light::All() {
    return LiveList<Light>::items();
}

// Scans the list on each call and stores nothing. On equal intensity the light earlier in the list
// wins, because the comparison is strict.
Light* Light::ShadowCaster() {
    Light* best = nullptr;
    for (Light* l : All()) {
        if (l->type != LightType::Directional || l->shadows == LightShadows::None || !l->isActiveAndEnabled())
            continue;
        if (!best || l->intensity > best->intensity) best = l;
    }
    return best;
}

void Light::OnEnable() {
    RenderSystem::EnsureRegistered();
    LiveList<Light>::Add(this);
}
void Light::OnDisable() {
    LiveList<Light>::Remove(this);
}
void Light::OnDestroy() {
    LiveList<Light>::Remove(this);
}

}  // namespace engine
