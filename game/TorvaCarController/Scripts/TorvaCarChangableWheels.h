#pragma once
// The resource asset "TorvaCarChangableWheels": a list of wheel model templates.
#include <memory>
#include <vector>

#include "engine/core/Resources.h"
#include "game/TorvaCarController/Scripts/TorvaCarTemplate.h"

class TorvaCarChangableWheels : public engine::ScriptableObject {
public:
    struct ChangableWheels {
        TorvaCarTemplate wheel;
        ENGINE_FIELDS(wheel)
    };

    static inline std::shared_ptr<TorvaCarChangableWheels> instance;
    // Loads the asset when the cache is empty; null while it is missing (tried again next time).
    static TorvaCarChangableWheels* Instance();
    static void ResetStatics() { instance.reset(); }

    std::vector<ChangableWheels> wheels;
    ENGINE_FIELDS(wheels)
};
