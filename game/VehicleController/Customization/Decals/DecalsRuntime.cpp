/*
 * Cuts decal projectors against the car's meshes and tracks which of them are drawn.
 * UpdateProjector runs Init if needed, takes the projector out, hands it the current affected
 * meshes and puts it back on top. The editing methods change the active projector chosen by
 * SetProjector and then go the same way. A mesh has to be added before the update that should cut
 * against it.
 */
#include "game/VehicleController/Customization/Decals/DecalsRuntime.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Transform.h"
#include "engine/render/Shader.h"

namespace XQ::CarCustomization {

void DecalsRuntime::Awake() { Init(); }

bool DecalsRuntime::Init() {
    // UpdateProjector also calls this, so an update may come before Awake. Without a decal root it
    // returns false and leaves the flag unset, and the next call tries again.
    if (IsInitialized) return true;
    DecalsScript = GetComponent<engine::DecalRoot>();
    if (!DecalsScript) return false;
    // Only a stored quality of 5 gives 200; other values, and the default 3 when nothing is
    // stored, give 150.
    SetDecalShaderQuality(engine::PlayerPrefs::GetInt(kQualityKey, 3) == 5 ? 200 : 150);
    IsInitialized = true;
    for (auto& p : Projectors) RemoveProjector(p.get());
    return true;
}

void DecalsRuntime::AddAffectedMeshFilter(engine::MeshFilter* filter) {
    if (!filter) return;
    for (const auto& f : affected_) {
        if (f.get() == filter) return;
    }
    affected_.emplace_back(filter);
}

void DecalsRuntime::RemoveInternal(engine::DecalProjector* projector) {
    auto it = std::find_if(used_.begin(), used_.end(), [&](const auto& p) { return p.get() == projector; });
    if (it == used_.end()) return;
    used_.erase(it);
    if (DecalsScript) DecalsScript->RemoveProjector(projector);
}

bool DecalsRuntime::UpdateProjector(engine::DecalProjector* projector) {
    if (!projector || !Init()) return false;
    // Taking it out first keeps one entry per projector and moves it to the end: with A, B, C
    // drawn, updating A gives B, C, A. If the cut below fails, the projector stays out of both the
    // mesh and the draw order.
    RemoveInternal(projector);
    projector->affectedObjects.clear();
    for (const auto& f : affected_) {
        if (f) projector->affectedObjects.emplace_back(f->gameObject());
    }
    projector->onlyAffectedRenderers = true;
    if (!DecalsScript->UpdateProjector(projector)) return false;
    used_.emplace_back(projector);
    return true;
}

void DecalsRuntime::RemoveProjector(engine::DecalProjector* projector) {
    if (!projector) return;
    RemoveInternal(projector);
}

bool DecalsRuntime::SetProjector(int index) {
    if (index == -1) {
        ActiveProjector = nullptr;
        return true;
    }
    if (index < 0 || index >= static_cast<int>(Projectors.size())) {
        engine::Log::Error("[DecalsRuntime] SetProjector: index out of range, i = " + std::to_string(index));
        return false;
    }
    ActiveProjector = Projectors[static_cast<size_t>(index)];
    return true;
}

void DecalsRuntime::SetDecalImage(int index) {
    if (!ActiveProjector) return;
    ActiveProjector->uvRectIndex = index;
    UpdateProjector(ActiveProjector.get());
}

void DecalsRuntime::UpdateActiveProjector() {
    if (ActiveProjector) UpdateProjector(ActiveProjector.get());
}

void DecalsRuntime::FlipDecalX() {
    if (!ActiveProjector) return;
    engine::Vector3 s = ActiveProjector->transform()->localScale();
    ActiveProjector->transform()->set_localScale({-s.x, s.y, s.z});
    UpdateProjector(ActiveProjector.get());
}

void DecalsRuntime::FlipDecalY() {
    if (!ActiveProjector) return;
    engine::Vector3 s = ActiveProjector->transform()->localScale();
    // The up axis is y, so the decal's second flat direction is z; y is left as it is.
    ActiveProjector->transform()->set_localScale({s.x, s.y, -s.z});
    UpdateProjector(ActiveProjector.get());
}

void DecalsRuntime::SetDecalShaderQuality(int level) {
    if (DecalsScript && DecalsScript->material && DecalsScript->material->shader()) {
        DecalsScript->material->shader()->maximumLOD = level;
    }
}

void DecalsRuntime::SetAffectedMesh(engine::Transform* target) {
    for (auto& p : Projectors) {
        if (!p) continue;
        // This sets the lists without cutting anew; the next UpdateProjector on a projector
        // refills its list from affected_.
        p->affectedObjects.clear();
        if (target) p->affectedObjects.emplace_back(target->gameObject());
        p->onlyAffectedRenderers = true;
    }
}

}  // namespace XQ::CarCustomization
