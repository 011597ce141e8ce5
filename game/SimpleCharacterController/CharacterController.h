#pragma once
// The on-foot character. This is its least form: the local player's character object, set by
// the gameplay start-up when it creates it. Movement, animation and its network state grow here.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace XQ::SimpleCharacterController {

class CharacterController {
public:
    static inline engine::Ref<engine::GameObject> LocalPlayerCharacter;
};

}  // namespace XQ::SimpleCharacterController
