#pragma once
// The button on its object opens the rating prompt (closable with the back key).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "game/Common/UI/Animation/UIPopUpAnimation.h"

class RateUsBttn : public engine::Component {
    ENGINE_COMPONENT(RateUsBttn)
public:
    engine::Ref<XQ::Common::UI::Animation::UIPopUpAnimation> RatePopup;
    ENGINE_FIELDS(RatePopup)

    void Awake() override;
};
