/*
 * Gives a filter its own mesh on the first mesh() call by copying the shared one; instance_
 * remembers that copy, so later calls return it without copying again.
 */
#include "engine/render/MeshFilter.h"

namespace engine {

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!sharedMesh) {
        sharedMesh = std::make_shared<Mesh>();
        instance_ = sharedMesh.get();
    } else if (sharedMesh.get() != instance_) {
        auto copy = std::make_shared<Mesh>(*sharedMesh);
        copy->name = sharedMesh->name + " Instance";
        copy->path.clear();
        sharedMesh = copy;
        instance_ = copy.get();
    }
    return sharedMesh;
}

void MeshFilter::set_mesh(std::shared_ptr<Mesh> m) {
    sharedMesh = std::move(m);
}

}  // namespace engine
