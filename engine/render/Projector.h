#pragma once
// Projects its material's texture ("_ShadowTex", else "_MainTex") onto whatever renderers lie
// in its frustum, except those on ignored layers: a decal or blob shadow. The frustum looks
// down the object's +z.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"

namespace engine {

class Renderer;

class Projector : public Component {
public:
    ENGINE_COMPONENT(Projector)
    std::shared_ptr<Material> material;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    int ignoreLayers = 0;
    ENGINE_FIELDS(material, nearClipPlane, farClipPlane, fieldOfView, aspectRatio, orthographic,
                  orthographicSize, ignoreLayers)

    // World to the projector's clip space (x, y, z in -1..1 inside the frustum).
    Matrix4x4 worldToProjectorClip() const;
    // Whether the renderer receives this projection (enabled, layer not ignored, bounds inside).
    bool Affects(const Renderer& r) const;

    static const std::vector<Projector*>& All();
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace engine
