#pragma once
// The physics colliders as navigation geometry: the static, solid box and mesh colliders of a
// scene become build sources. Registered on the first collection, so every build sees them.
namespace engine {

// Idempotent; NavMeshBuilder::CollectSources calls it.
void RegisterPhysicsNavGeometry();

}  // namespace engine
