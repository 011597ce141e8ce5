#pragma once
// A full-screen black overlay above every other piece of interface, used to hide a switch
// (swap a car, move the player, load a scene) behind a short fade. Made on first use, kept
// across scene loads; while the black image is on it swallows touches aimed beneath it.
//
//   XQ::Common::BlackFade::QuickFadeInAndOut([] { SwapCar(); });
//   XQ::Common::BlackFade::FadeOutOnSceneLoad = true;   // before loading behind a black screen
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Image.h"
#include "game/Common/DataTypes/Callbacks.h"

namespace XQ::Common {

class BlackFade : public engine::Component {
    ENGINE_COMPONENT(BlackFade)
public:
    static constexpr int kSortingOrder = 9999;
    static constexpr const char* kObjectName = "[Black-Fade]";
    static constexpr const char* kImageName = "Black-Image";

    // When set, the next scene load fades a black screen out (and clears the flag).
    static inline bool FadeOutOnSceneLoad = false;

    engine::Ref<engine::Image> image;
    bool isTweening = false;
    bool isBlackOn = false;
    ENGINE_FIELDS(image)

    // The overlay: registered, found in the loaded scenes, or made.
    static BlackFade* Instance();

    static void ShowImmediate();
    static void HideImmediate();
    // A request that does not fit the state (already black, or a fade running) completes at
    // once, changing nothing.
    static void FadeIn(VoidCallback onComplete, float duration, engine::Ease ease = engine::Ease::InOutSine);
    static void FadeOut(VoidCallback onComplete, float duration, engine::Ease ease = engine::Ease::InOutSine);
    // Fade to black (0.3 s), run the action, wait 0.1 s of game time, fade back (0.3 s).
    static void QuickFadeInAndOut(VoidCallback action);

    void Awake() override;
    void OnDestroy() override;

    static void ResetStatics();

private:
    engine::Coroutine FadeRoutine(bool toBlack, VoidCallback onComplete, float duration, engine::Ease ease);
    void OnSceneLoaded(engine::Scene scene, engine::LoadSceneMode mode);

    engine::Subscription sceneLoaded_;
};

}  // namespace XQ::Common
