/*
 * Gives each renderer its material slots and tracks it in a live list from OnEnable to OnDisable.
 * Reading through sharedMaterial() leaves the slots alone, while material() and materials()
 * replace them with private copies in place, so later shared reads see the copies too. Subclasses
 * supply real bounds and a mesh; the base is a point that draws nothing.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSystem.h"

namespace engine {

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials[0];
}

void Renderer::set_sharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials[0] = std::move(m);
}

std::shared_ptr<Material> Renderer::material() {
    // The null slot makes index 0 valid; materials() then fills it with a copy of the default
    // material.
    if (sharedMaterials.empty()) sharedMaterials.push_back(nullptr);
    return materials()[0];
}

void Renderer::set_material(std::shared_ptr<Material> m) {
    set_sharedMaterial(std::move(m));
}

std::vector<std::shared_ptr<Material>> Renderer::materials() {
    for (auto& m : sharedMaterials) {
        // Slots already holding a copy made here are kept, so repeated calls return the same
        // objects. Slots {A, A} become two separate copies.
        if (m && std::find(instances_.begin(), instances_.end(), m.get()) != instances_.end()) continue;
        auto copy = std::make_shared<Material>(m ? *m : *Material::DefaultMaterial());
        copy->name = (m ? m->name : std::string("Default-Material")) + " (Instance)";
        copy->path.clear();
        m = copy;
        instances_.push_back(m.get());
    }
    return sharedMaterials;
}

void Renderer::set_materials(std::vector<std::shared_ptr<Material>> m) {
    sharedMaterials = std::move(m);
}

Bounds Renderer::bounds() const {
    return Bounds(transform()->position(), Vector3::zero());
}

std::shared_ptr<Mesh> Renderer::GetDrawMesh(const Camera*, Matrix4x4&) {
    return nullptr;
}

void Renderer::OnEnable() {
    RenderSystem::EnsureRegistered();
    LiveList<Renderer>::Add(this);
}
void Renderer::OnDisable() {
    LiveList<Renderer>::Remove(this);
    visible_ = false;
}
void Renderer::OnDestroy() {
    LiveList<Renderer>::Remove(this);
}

const std::vector<Renderer*>& Renderer::All() {
    return LiveList<Renderer>::items();
}

}  // namespace engine
