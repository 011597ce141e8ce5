/*
 * Keeps a player's name tag over a moving target on screen. SetTarget stores the target, its
 * renderer and the offsets; the longer form also fills in name, colour and badge. LateUpdate then
 * either hides the tag after one of several checks or projects a point above the target to the
 * screen and moves the tag there.
 */
#include "game/Common/UI/RemotePlayerIdUI.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Game-Files/Scripts/GameResources.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"

namespace XQ::Common::UI {

void RemotePlayerIdUI::SetTarget(engine::Transform* newTarget, float targetHeight, engine::Vector3 screenOffset) {
    target = newTarget;
    targetTransform = newTarget;
    targetRenderer = nullptr;
    if (newTarget) {
        engine::GameObject* go = newTarget->gameObject();
        engine::Renderer* r = go->GetComponent<engine::Renderer>();
        // The object's own renderer wins over a child's; with neither, LateUpdate skips the
        // visibility test and goes by distance and depth.
        if (!r) r = go->GetComponentInChildren<engine::Renderer>();
        targetRenderer = r;
    }
    // Zero or less keeps the current height, whereas the offset is replaced on each call, with its
    // y raised to the minimum.
    if (targetHeight > 0.0f) TargetHeight = targetHeight;
    if (screenOffset.y < kMinScreenOffsetY) screenOffset.y = kMinScreenOffsetY;
    ScreenOffset = screenOffset;
}

void RemotePlayerIdUI::SetTarget(engine::Transform* newTarget, const std::string& playerName,
                                 engine::Color playerColor, int playerBadge, float targetHeight,
                                 engine::Vector3 screenOffset) {
    SetTarget(newTarget, targetHeight, screenOffset);
    if (engine::Text* name = PlayerNameText.get()) name->text = StringExtension::FixRtlLetters(playerName);
    if (engine::Image* color = PlayerColor.get()) color->color = playerColor;
    ShowBadge(playerBadge);
}

void RemotePlayerIdUI::ShowBadge(int badge) {
    engine::Image* img = PlayerBadge.get();
    if (!img) return;
    // -1 stands for no badge and hides the picture without a warning, unlike other numbers that
    // have no picture.
    if (badge == -1) {
        img->set_enabled(false);
        return;
    }
    // The number comes from another player: only a picture the catalogue has is shown.
    GameResources* res = GameResources::Instance();
    if (!res || badge < 0 || badge >= static_cast<int>(res->PlayerBadges.size()) ||
        !res->PlayerBadges[static_cast<size_t>(badge)]) {
        engine::Log::Warning("[RemotePlayerIdUI] : no badge picture " + std::to_string(badge) + "; badge hidden");
        img->set_enabled(false);
        return;
    }
    img->sprite = res->PlayerBadges[static_cast<size_t>(badge)];
    img->set_enabled(true);
}

void RemotePlayerIdUI::SetShown(bool shown) {
    // LateUpdate asks for a state on nearly every run, so SetActive is called only on a real
    // change.
    if (engine::GameObject* root = Root.get())
        if (root->activeSelf() != shown) root->SetActive(shown);
}

void RemotePlayerIdUI::LateUpdate() {
    engine::Transform* t = target.get();
    // A target that was never set leaves the tag as it is.
    if (!t) {
        // A target that is gone (its player left) takes the tag with it.
        if (target.destroyed()) SetShown(false);
        return;
    }
    GameplayUI* ui = GameplayUI::Instance();
    engine::Camera* cam = ui ? ui->CurrentCamera() : nullptr;
    if (!cam) {
        SetShown(false);
        return;
    }
    Distance = engine::Vector3::Distance(t->position(), cam->transform()->position());
    engine::Renderer* r = targetRenderer.get();
    // A target at exactly HideDistance is still shown. The distance is measured from the target's
    // own position, not from the raised point.
    if ((r && !r->isVisible()) || Distance > HideDistance) {
        SetShown(false);
        return;
    }
    targetPosition = t->position() + engine::Vector3(0, TargetHeight, 0);
    engine::Vector3 screen = cam->WorldToScreenPoint(targetPosition);
    // Behind the camera the projection lands mirrored on screen.
    if (screen.z <= 0.0f) {
        SetShown(false);
        return;
    }
    SetShown(true);
    // The offset is added after projection, so it shifts the tag by the same amount on screen
    // however far away the target is.
    transform()->set_position(screen + ScreenOffset);
}

}  // namespace XQ::Common::UI
