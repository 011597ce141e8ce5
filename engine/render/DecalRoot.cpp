/*
 * Keeps a list of placed decals in step with one shared decal mesh, and shows that mesh through a
 * child object. Adding a decal takes a snapshot of its projector, adds that projection to the
 * mesh, cuts it against the affected meshes and records the placement, colour and cell it was cut
 * with. Changes only set a stale flag; the drawn mesh is rebuilt in LateUpdate or when it is asked
 * for. LateUpdate also drops decals whose projector is gone and re-cuts those whose recorded
 * values no longer match.
 */
#include "engine/render/DecalRoot.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

// Takes the root's own motion out: a projector that rides along with the root keeps the same
// matrix, so LateUpdate sees no move.
Matrix4x4 DecalRoot::BoxToRoot(const DecalProjector& p) const {
    return transform()->worldToLocalMatrix() * p.transform()->localToWorldMatrix();
}

std::optional<DecalProjection> DecalRoot::Snapshot(const DecalProjector& p) const {
    Rect cell(0, 0, 1, 1);
    // Index 0 without an atlas skips the check. Index 2 without one enters it and is refused,
    // since 2 >= 0.
    if (!uvRects.empty() || p.uvRectIndex != 0) {
        if (p.uvRectIndex < 0 || p.uvRectIndex >= static_cast<int>(uvRects.size())) {
            Log::Warning("[Decals] decal \"" + p.gameObject()->name() + "\" asks for atlas cell " +
                         std::to_string(p.uvRectIndex) + " of " + std::to_string(uvRects.size()) +
                         "; it is left out");
            return std::nullopt;
        }
        cell = uvRects[static_cast<size_t>(p.uvRectIndex)];
    }
    DecalProjection pj = DecalProjection::From(p.transform()->localToWorldMatrix(), cell, p.vertexColor);
    pj.name = p.gameObject()->name();
    pj.maxTriangles = std::max(0, p.maxTriangles);
    pj.source = &p;
    return pj;
}

std::vector<MeshFilter*> DecalRoot::AffectedFilters(const DecalProjector& p) const {
    std::vector<MeshFilter*> out;
    const GameObject* own = renderObject_.get();
    auto add = [&](MeshFilter* f) {
        // The root's own decal renderer may sit below a target; without this test decals would be
        // cut against decal geometry.
        if (!f || f->gameObject() == own || !f->sharedMesh) return;
        auto* r = f->GetComponent<MeshRenderer>();
        if (!r || !r->isActiveAndEnabled()) return;
        // A list naming both a parent and its child reaches the same filter twice; a second entry
        // would cut its mesh twice.
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    };
    const auto& list = p.affectedObjects.empty() ? targets : p.affectedObjects;
    const bool only = !p.affectedObjects.empty() && p.onlyAffectedRenderers;
    for (const auto& ref : list) {
        GameObject* go = ref.get();
        if (!go) continue;
        if (only)
            add(go->GetComponent<MeshFilter>());
        else
            for (MeshFilter* f : go->GetComponentsInChildren<MeshFilter>()) add(f);
    }
    return out;
}

void DecalRoot::Cut(const DecalProjector& p) {
    const Matrix4x4 worldToRoot = transform()->worldToLocalMatrix();
    for (MeshFilter* f : AffectedFilters(p))
        mesh_.Add(f->sharedMesh, f->transform()->localToWorldMatrix(), worldToRoot);
    DecalMeshCutter::CutDecalsPlanes(mesh_);
    mesh_.OffsetActiveProjectorVertices();
}

DecalRoot::Tracked* DecalRoot::Find(const DecalProjector* p) {
    for (Tracked& t : tracked_)
        if (t.projector.get() == p) return &t;
    return nullptr;
}

bool DecalRoot::UpdateProjector(DecalProjector* p) {
    if (!p) return false;
    if (Tracked* t = Find(p)) {
        mesh_.RemoveProjector(t->projection.get());
        // `t` points into this vector, so the projection is removed first and `t` is not used
        // after the erase.
        tracked_.erase(tracked_.begin() + (t - tracked_.data()));
    }
    std::optional<DecalProjection> pj = Snapshot(*p);
    if (!pj) {
        // The old decal is already gone at this point, so the drawn mesh must be rebuilt even
        // though nothing was added.
        stale_ = true;
        return false;
    }
    Tracked t{p, mesh_.AddProjector(std::move(*pj)), BoxToRoot(*p), p->vertexColor, p->uvRectIndex};
    Cut(*p);
    tracked_.push_back(std::move(t));
    stale_ = true;
    return true;
}

void DecalRoot::RemoveProjector(DecalProjector* p) {
    if (Tracked* t = Find(p)) {
        mesh_.RemoveProjector(t->projection.get());
        tracked_.erase(tracked_.begin() + (t - tracked_.data()));
    }
    stale_ = true;
}

void DecalRoot::RemoveAll() {
    mesh_.Clear();
    tracked_.clear();
    stale_ = true;
}

const std::shared_ptr<Mesh>& DecalRoot::renderMesh() {
    if (stale_ || !renderMesh_) UpdateDecalsMeshes(mesh_);
    return renderMesh_;
}

void DecalRoot::EnsureRenderer() {
    if (renderObject_) return;
    GameObject* go = GameObject::Create("Decals Mesh");
    go->transform()->SetParent(transform(), false);
    go->set_layer(gameObject()->layer());
    auto* f = go->AddComponent<MeshFilter>();
    auto* r = go->AddComponent<MeshRenderer>();
    renderMesh_ = std::make_shared<Mesh>();
    renderMesh_->name = "Decals";
    // The filter holds this same mesh object, so a rebuild refills it and nothing has to be
    // assigned again.
    f->sharedMesh = renderMesh_;
    r->set_castShadows(false);
    r->receiveShadows = false;
    renderObject_ = go;
}

MeshRenderer* DecalRoot::meshRenderer() const {
    GameObject* go = renderObject_.get();
    return go ? go->GetComponent<MeshRenderer>() : nullptr;
}

void DecalRoot::UpdateDecalsMeshes(DecalMesh& mesh) {
    EnsureRenderer();
    if (MeshRenderer* r = meshRenderer()) {
        r->set_sharedMaterial(material ? material : std::make_shared<Material>(Shader::Find("Decal")));
        // Keeps the default material just made, so the next rebuild reuses it.
        if (!material) material = r->sharedMaterial();
    }
    mesh.Build(*renderMesh_);
    if (&mesh == &mesh_) stale_ = false;
}

void DecalRoot::LateUpdate() {
    bool changed = false;
    for (size_t i = 0; i < tracked_.size();) {
        Tracked& t = tracked_[i];
        DecalProjector* p = t.projector.get();
        if (!p) {
            // A destroyed projector's decal goes with it.
            mesh_.RemoveProjector(t.projection.get());
            // The next entry slides into slot i, so i stays put here.
            tracked_.erase(tracked_.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        ++i;
        if (!p->followTransform) continue;
        const Matrix4x4 m = BoxToRoot(*p);
        if (m == t.boxToRoot && p->vertexColor == t.color && p->uvRectIndex == t.cell) continue;
        // Recorded before the snapshot, so a cell outside the atlas is logged once per change and
        // not every frame.
        t.boxToRoot = m;
        t.color = p->vertexColor;
        t.cell = p->uvRectIndex;
        std::optional<DecalProjection> pj = Snapshot(*p);
        if (!mesh_.BeginRecut(t.projection.get())) continue;
        if (pj) {
            *t.projection = std::move(*pj);
            Cut(*p);
        }
        changed = true;
    }
    if (changed || stale_) UpdateDecalsMeshes(mesh_);
}

void DecalRoot::OnDestroy() {
    if (GameObject* go = renderObject_.get()) GameObject::Destroy(go);
}

}  // namespace engine
