#pragma once
// Built-in meshes for content and tests, in the platform's sizes: box 1x1x1, sphere diameter 1,
// cylinder and capsule 2 high with diameter 1 (along y), plane 10x10 facing +y, quad 1x1
// facing -z. Every mesh is shared per kind; copy before editing.
#include <memory>
#include <string_view>

#include "engine/render/Mesh.h"

namespace engine {

class GameObject;

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class Primitives {
public:
    static std::shared_ptr<Mesh> Box();
    static std::shared_ptr<Mesh> Sphere();
    static std::shared_ptr<Mesh> Cylinder();
    static std::shared_ptr<Mesh> Capsule();
    static std::shared_ptr<Mesh> Plane();
    static std::shared_ptr<Mesh> Quad();
    static std::shared_ptr<Mesh> Get(PrimitiveType type);
    // "Cube"/"Box", "Sphere", "Cylinder", "Capsule", "Plane", "Quad" (also with a "Primitives/"
    // prefix); null for other names.
    static std::shared_ptr<Mesh> ByName(std::string_view name);

    // A new object with a mesh filter and a mesh renderer (default material). Colliders are
    // the physics layer's to add.
    static GameObject* CreatePrimitive(PrimitiveType type);
};

}  // namespace engine
