#pragma once
// Keeps a car's decal mesh in step with its decal slots: the projectors under the car's decal
// root, slot i showing decal layer i of the record. Updating a projector cuts it anew against
// the car's painted meshes (each mesh once, also when it carries two paint slots) and makes it
// the topmost decal, so updating every slot in list order shows the record's order.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/DecalRoot.h"
#include "engine/render/MeshFilter.h"

namespace XQ::CarCustomization {

class DecalsRuntime : public engine::Component {
    ENGINE_COMPONENT(DecalsRuntime)
public:
    static constexpr const char* kQualityKey = "quality";

    std::vector<engine::Ref<engine::DecalProjector>> Projectors;
    ENGINE_FIELDS(Projectors)

    bool IsInitialized = false;
    engine::Ref<engine::DecalRoot> DecalsScript;
    engine::Ref<engine::DecalProjector> ActiveProjector;

    // The painted meshes decals land on; adding one twice keeps one entry.
    void AddAffectedMeshFilter(engine::MeshFilter* filter);
    const std::vector<engine::Ref<engine::MeshFilter>>& AffectedMeshFilters() const { return affected_; }

    // Cuts and re-adds one projector as the topmost decal; false when it could not be made.
    bool UpdateProjector(engine::DecalProjector* projector);
    // Takes it out of the decal mesh; one never updated changes nothing.
    void RemoveProjector(engine::DecalProjector* projector);
    // -1 clears the active projector; 0 to count - 1 selects; anything else logs and keeps it.
    bool SetProjector(int index);
    // These act on the active projector and do nothing without one.
    void SetDecalImage(int index);
    void UpdateActiveProjector();
    void FlipDecalX();
    void FlipDecalY();
    void SetDecalShaderQuality(int level);
    // Every projector takes only the renderer of `target` itself.
    void SetAffectedMesh(engine::Transform* target);

    // Projectors in the decal mesh, bottom first.
    const std::vector<engine::Ref<engine::DecalProjector>>& DrawOrder() const { return used_; }

    void Awake() override;
    bool Init();

private:
    void RemoveInternal(engine::DecalProjector* projector);

    std::vector<engine::Ref<engine::MeshFilter>> affected_;
    std::vector<engine::Ref<engine::DecalProjector>> used_;
};

}  // namespace XQ::CarCustomization
