#pragma once
// The popup pattern every popup of the game derives from: a dimmed full-screen backdrop with a
// panel that pops in (0.5 s) and out (0.4 s). The back gate is closed while either runs.
//
//   popup->OnHide = [] { ... };
//   popup->Show(true);   // the back key now hides it
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "game/Common/UI/Animation/UIAnimationBase.h"
#include "game/Common/UI/Animation/UIScaleAnim.h"

namespace XQ::Common::UI::Animation {

class UIPopUpAnimation : public UIAnimationBase {
    ENGINE_COMPONENT(UIPopUpAnimation)
public:
    static constexpr float kDimAt = 0.25f, kDimAlpha = 0.99f, kDimIn = 0.25f, kDimOut = 0.15f, kPanelAt = 0.1f;

    // Holds the backdrop and the panel; inactive while hidden.
    engine::Ref<engine::GameObject> ScreenRoot;
    engine::Ref<engine::Image> DimImage;
    engine::Ref<UIScaleAnim> PopupRoot;
    ENGINE_FIELDS_WITH_BASE(UIAnimationBase, ScreenRoot, DimImage, PopupRoot)

    // With registerBack the back key hides the popup.
    void Show(bool registerBack);
    void Hide();

    // Makes the screen root active and builds the show sequence (no completion of its own).
    engine::SequencePtr In() override;
    // Closes the gate and builds the hide sequence, which deactivates the screen root, opens
    // the gate and runs OnHide when it ends.
    engine::SequencePtr Out() override;

    // Subclasses with an Awake of their own call this first.
    void Awake() override;
    void OnDestroy() override;

    // True while a show or hide sequence of this popup runs.
    bool IsAnimating() const;

private:
    // Only the latest request plays: a show stops a running hide (and the reverse) without its
    // completion, so a hidden popup never runs OnShow and the gate ends as the latest says.
    void StopRunning();

    std::weak_ptr<engine::Sequence> running_;
};

}  // namespace XQ::Common::UI::Animation
