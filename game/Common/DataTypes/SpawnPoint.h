#pragma once
// Where the player on foot and the player's car are placed on a map. The points belong to the
// map scene: once it is gone they read as null (the empty pair has both unset).
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"

namespace XQ::Common {

struct SpawnPoint {
    engine::Ref<engine::Transform> CharacterPoint;
    engine::Ref<engine::Transform> CarPoint;
    ENGINE_FIELDS(CharacterPoint, CarPoint)

    bool IsEmpty() const { return !CharacterPoint && !CarPoint; }
};

}  // namespace XQ::Common
