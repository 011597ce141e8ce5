#pragma once
// The bot driver that the player-car wrapper puts on every bot car. This is its least form: the
// component the modes find on a bot car; steering toward its course and targets grows here.
#include "engine/core/Component.h"

namespace XQ::CarAI {

class KVTAICarDriver : public engine::Component {
    ENGINE_COMPONENT(KVTAICarDriver)
};

}  // namespace XQ::CarAI
