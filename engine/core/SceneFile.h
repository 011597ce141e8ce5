#pragma once
// Object trees to and from JSON, and copies of trees. Trees being built live in the hidden
// scene until they are placed, so no hook runs before every field and reference is set.
//
// An object: {"name", "id", "tag", "layer" (number or name), "active", "static",
//   "position" [x,y,z], "rotation" (Euler [x,y,z] or quaternion [x,y,z,w]), "scale",
//   "components": [{"type": "TypeName", "id": n, "enabled": true, <fields>...}]
//     (or the fields inside "fields": {...}, needed when a field is named "type", "id" or "enabled"),
//   "children": [objects...]}
// or an instance of a prefab: {"prefab": "path", "name", "position", "rotation", "scale", "active", "id"}.
// A scene file: {"objects": [objects...]}. References are {"ref": id} within one file.
#include <string>

#include "engine/core/Reflection.h"

namespace engine {

class GameObject;

// A hidden tree; null on failure (one error logged through ctx, naming the file and field).
GameObject* BuildObjectTree(const Json& j, ReadContext& ctx);
Json WriteObjectTree(const GameObject* root);
// A hidden copy of the tree with references inside it pointing at the copies.
GameObject* CloneTree(const GameObject* source);

}  // namespace engine
