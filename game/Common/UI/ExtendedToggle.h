#pragma once
// Mirrors the toggle on the same object onto two lists of objects: shown while on, shown
// while off.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"

namespace XQ::Common::UI {

class ExtendedToggle : public engine::Component {
    ENGINE_COMPONENT(ExtendedToggle)
public:
    std::vector<engine::Ref<engine::GameObject>> OnObjects;
    std::vector<engine::Ref<engine::GameObject>> OffObjects;
    bool value = false;  // the state last applied
    ENGINE_FIELDS(OnObjects, OffObjects, value)

    void Start() override;

private:
    void Apply();
};

}  // namespace XQ::Common::UI
