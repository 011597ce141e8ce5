#pragma once
// The root of a car's decals: the decal material, the atlas (one uv rectangle per cell) and
// one merged DecalMesh drawn by a child renderer after the body (the "Decal" shader's queue,
// alpha blended, no depth write). Projectors are cut against their affected objects' meshes
// (their own mesh, never a skinned pose) in the root's space, so a car driving away does
// not need them cut again.
//
//   root->UpdateProjector(p);   // remove, snapshot, append last, cut, offset, rebuild
//   root->RemoveProjector(p);   // its geometry goes, the others keep their order
// Projectors with followTransform are re-cut in place after LateUpdate moves them.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/render/DecalMesh.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/Material.h"

namespace engine {

class MeshFilter;
class MeshRenderer;

class DecalRoot : public Component {
    ENGINE_COMPONENT(DecalRoot)
public:
    std::shared_ptr<Material> material;
    std::vector<Rect> uvRects;  // atlas cells; empty: the whole texture is cell 0
    ENGINE_FIELDS(material, uvRects)

    // Objects decals land on when a projector lists none of its own.
    std::vector<Ref<GameObject>> targets;

    DecalMesh& decalMesh() { return mesh_; }
    // The projection a projector makes now; none (with a log line) when its cell is not in
    // the atlas.
    std::optional<DecalProjection> Snapshot(const DecalProjector& projector) const;
    // The affected mesh filters of a projector, each once.
    std::vector<MeshFilter*> AffectedFilters(const DecalProjector& projector) const;

    // Cuts the projector again as the last (topmost) decal. False when it cannot be made
    // (cell outside the atlas): it is then left out, not drawn stale.
    bool UpdateProjector(DecalProjector* projector);
    // Takes a projector's decal away; a projector never added only rebuilds.
    void RemoveProjector(DecalProjector* projector);
    void RemoveAll();
    // Rebuilds the drawn mesh from `mesh` now (the root's own DecalMesh normally). Changes
    // through the calls above mark it stale instead, and it is rebuilt once, after LateUpdate
    // or when renderMesh() is asked for: re-cutting twenty decals builds one mesh, not twenty.
    void UpdateDecalsMeshes(DecalMesh& mesh);

    MeshRenderer* meshRenderer() const;
    const std::shared_ptr<Mesh>& renderMesh();

    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Tracked {
        Ref<DecalProjector> projector;
        std::shared_ptr<DecalProjection> projection;
        Matrix4x4 boxToRoot;
        Color color;
        int cell = 0;
    };
    void EnsureRenderer();
    Matrix4x4 BoxToRoot(const DecalProjector& p) const;
    // Gathers, cuts and offsets the active projection against the projector's meshes.
    void Cut(const DecalProjector& projector);
    Tracked* Find(const DecalProjector* p);

    DecalMesh mesh_;
    std::vector<Tracked> tracked_;
    Ref<GameObject> renderObject_;
    std::shared_ptr<Mesh> renderMesh_;
    bool stale_ = false;
};

}  // namespace engine
