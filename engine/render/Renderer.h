#pragma once
// Base of everything drawn in the world: materials (shared, or per-instance copies made on
// first access to material()/materials()), the enabled flag, shadow switches, world bounds
// and whether any camera saw it in the last rendered frame (worked out headless too).
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Component {
public:
    // One material per sub-mesh; serialised as "sharedMaterials".
    std::vector<std::shared_ptr<Material>> sharedMaterials;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    int sortingOrder = 0;
    ENGINE_FIELDS(sharedMaterials, shadowCastingMode, receiveShadows, sortingOrder)

    std::shared_ptr<Material> sharedMaterial() const;
    void set_sharedMaterial(std::shared_ptr<Material> m);
    // This renderer's own copy of the first material (made on first call).
    std::shared_ptr<Material> material();
    void set_material(std::shared_ptr<Material> m);
    // Own copies of every material.
    std::vector<std::shared_ptr<Material>> materials();
    void set_materials(std::vector<std::shared_ptr<Material>> m);

    bool castShadows() const { return shadowCastingMode != ShadowCastingMode::Off; }
    void set_castShadows(bool on) { shadowCastingMode = on ? ShadowCastingMode::On : ShadowCastingMode::Off; }

    // World-space bounds of what it draws.
    virtual Bounds bounds() const;
    // True when some camera's view held it during the last render step.
    bool isVisible() const { return visible_; }

    // For the renderer: the mesh to draw for `camera` and its object-to-world matrix; null
    // draws nothing.
    virtual std::shared_ptr<Mesh> GetDrawMesh(const Camera* camera, Matrix4x4& localToWorld);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Internal: visibility bookkeeping of the render step.
    void set_visibleInternal(bool v) { visible_ = v; }
    static const std::vector<Renderer*>& All();

protected:
    bool visible_ = false;

private:
    std::vector<const Material*> instances_;  // copies this renderer made
};

}  // namespace engine
