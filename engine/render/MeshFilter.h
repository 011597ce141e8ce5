#pragma once
// Holds the mesh a MeshRenderer on the same object draws: shared, or this object's own copy
// once mesh() is called.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter : public Component {
public:
    ENGINE_COMPONENT(MeshFilter)
    std::shared_ptr<Mesh> sharedMesh;
    ENGINE_FIELDS(sharedMesh)

    // This object's own readable copy (made on first call; edits leave the shared mesh alone).
    std::shared_ptr<Mesh> mesh();
    void set_mesh(std::shared_ptr<Mesh> m);

private:
    const Mesh* instance_ = nullptr;
};

}  // namespace engine
