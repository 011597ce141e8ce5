#pragma once
// A name tag (name, colour, badge) that follows another player's car or character on screen
// after all frame updates; hidden when the target is out of sight, behind the camera or
// farther than HideDistance.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace XQ::Common::UI {

class RemotePlayerIdUI : public engine::Component {
    ENGINE_COMPONENT(RemotePlayerIdUI)
public:
    static constexpr float kMinScreenOffsetY = 50.0f;

    engine::Ref<engine::GameObject> Root;  // the visible tag
    engine::Ref<engine::Text> PlayerNameText;
    engine::Ref<engine::Image> PlayerColor;
    engine::Ref<engine::Image> PlayerBadge;
    float TargetHeight = 2.35f;   // metres above the target's origin
    engine::Vector3 ScreenOffset;  // pixels
    float HideDistance = 110.0f;  // metres
    ENGINE_FIELDS(Root, PlayerNameText, PlayerColor, PlayerBadge, TargetHeight, ScreenOffset, HideDistance)

    float Distance = 0.0f;  // last distance from the camera
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> targetTransform;
    engine::Ref<engine::Renderer> targetRenderer;
    engine::Vector3 targetPosition;

    // A height of 0 or less keeps TargetHeight; the offset's y is raised to at least 50.
    void SetTarget(engine::Transform* newTarget, float targetHeight, engine::Vector3 screenOffset);
    // The same, and shows the name (shaped), the colour and the badge (-1: none).
    void SetTarget(engine::Transform* newTarget, const std::string& playerName, engine::Color playerColor,
                   int playerBadge, float targetHeight, engine::Vector3 screenOffset);

    void LateUpdate() override;

private:
    void ShowBadge(int badge);
    void SetShown(bool shown);
};

}  // namespace XQ::Common::UI
