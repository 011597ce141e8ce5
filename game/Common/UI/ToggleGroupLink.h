#pragma once
// Puts the toggle on its object into an exclusive toggle group when it is created, so scene
// and prefab files can form groups (a toggle's group is not one of its saved fields).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/ui/ToggleGroup.h"

namespace XQ::Common::UI {

class ToggleGroupLink : public engine::Component {
    ENGINE_COMPONENT(ToggleGroupLink)
public:
    engine::Ref<engine::ToggleGroup> Group;
    ENGINE_FIELDS(Group)

    void Awake() override;
};

}  // namespace XQ::Common::UI
