#pragma once
// Placed on the start-up scene for the iPhone build's consent flow; it has no fields and no
// behaviour of its own.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

class iOSConsent : public engine::Component {
    ENGINE_COMPONENT(iOSConsent)
};
