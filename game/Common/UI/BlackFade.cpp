/*
 * Runs one shared black overlay through static calls that look up the instance and act on its
 * image. Two flags steer it: isTweening is true while a fade plays, and isBlackOn tells the last
 * state reached, changing at the end of a fade or at once in the immediate calls. FadeIn and
 * FadeOut check the flags and start FadeRoutine, which waits for the end of the frame, checks
 * again and plays the tween. Callers may rely on their completion also when no fade was needed.
 */
#include "game/Common/UI/BlackFade.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTweens.h"
#include "game/Common/Util/SingletonSupport.h"

namespace XQ::Common {

namespace {

// Holds the one registered overlay. The initialiser of the second static runs once, on the first
// call, so the reset hook is added a single time however often this is used.
engine::Ref<BlackFade>& Registered() {
    static engine::Ref<BlackFade> instance;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { BlackFade::ResetStatics(); });
        return true;
    }();
    (void)hooked;
    return instance;
}

BlackFade* MakeOverlay() {
    engine::GameObject* go = engine::GameObject::Create(BlackFade::kObjectName);
    go->AddComponent<engine::RectTransform>();
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
    canvas->sortingOrder = BlackFade::kSortingOrder;
    go->AddComponent<engine::GraphicRaycaster>();

    engine::GameObject* child = engine::GameObject::Create(BlackFade::kImageName);
    auto* rt = child->AddComponent<engine::RectTransform>();
    rt->SetParent(go->transform(), false);
    rt->Set({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    rt->set_localPosition(engine::Vector3(0, 0, 0));
    auto* img = child->AddComponent<engine::Image>();
    img->color = engine::Color(0, 0, 0, 1);
    // Starts disabled, so a new overlay neither shows nor catches touches until a fade or
    // ShowImmediate turns it on.
    img->set_enabled(false);

    // Added last: Awake runs inside this call and looks for the image among the children, so the
    // child must already be there.
    auto* fade = go->AddComponent<BlackFade>();  // its Awake registers it and finds the image
    fade->image = img;
    return fade;
}

}  // namespace

void BlackFade::ResetStatics() {
    Registered().reset();
    FadeOutOnSceneLoad = false;
}

BlackFade* BlackFade::Instance() {
    auto& reg = Registered();
    // An overlay that a scene brought may not have run its Awake yet. Registering it here keeps a
    // second one from being made, and its Awake then finds itself registered.
    if (!reg) {
        if (BlackFade* found = detail::FindLiveComponent<BlackFade>()) reg = found;
    }
    if (!reg) reg = MakeOverlay();
    return reg.get();
}

void BlackFade::Awake() {
    auto& reg = Registered();
    // The overlay being made, or the first one a scene brings, becomes the instance; any later
    // one removes itself.
    if (!reg) {
        BlackFade* found = detail::FindLiveComponent<BlackFade>();
        // An overlay already marked for destruction is passed over; registering it would leave the
        // reference empty soon after.
        if (found && found != this && !found->destroyRequested()) reg = found;
        else reg = this;
    }
    if (reg.get() != this) {
        engine::Object::Destroy(gameObject());
        return;
    }
    // The root is kept, not just this object, because an overlay placed under a parent would go
    // with that parent on a scene load.
    engine::Object::DontDestroyOnLoad(transform()->root()->gameObject());
    if (!image) image = GetComponentInChildren<engine::Image>(true);
    if (!image) engine::Log::Error("[BlackFade] : Image component is missing !!");
    engine::Ref<BlackFade> self(this);
    sceneLoaded_ = engine::Subscription(engine::SceneManager::sceneLoaded,
                                        [self](engine::Scene scene, engine::LoadSceneMode mode) {
                                            if (BlackFade* f = self.get()) f->OnSceneLoaded(scene, mode);
                                        });
}

void BlackFade::OnDestroy() {
    sceneLoaded_.Reset();
    // A duplicate that removed itself also comes through here and must not unregister the real
    // overlay.
    if (Registered().get() == this) Registered().reset();
}

void BlackFade::ShowImmediate() {
    BlackFade* f = Instance();
    engine::Image* img = f ? f->image.get() : nullptr;
    if (!img || f->isBlackOn) return;
    img->color = engine::Color(0, 0, 0, 1);
    img->set_enabled(true);
    // Set before the kill below, because the completion it triggers runs caller code that may look
    // at the state or ask for a fade back.
    f->isBlackOn = true;
    // A fade-in cut short still reports its end: whatever waited for the black screen (a car
    // swap, a teleport, the fade back) must run.
    engine::Tweens::Kill(img, true);
    f->isTweening = false;
}

void BlackFade::HideImmediate() {
    BlackFade* f = Instance();
    engine::Image* img = f ? f->image.get() : nullptr;
    if (!img || !f->isBlackOn) return;
    img->color = engine::Color(0, 0, 0, 0);
    img->set_enabled(false);
    f->isBlackOn = false;
    engine::Tweens::Kill(img, true);  // a fade-out cut short still reports its end
    f->isTweening = false;
}

engine::Coroutine BlackFade::FadeRoutine(bool toBlack, VoidCallback onComplete, float duration, engine::Ease ease) {
    co_await engine::WaitForEndOfFrame{};
    engine::Image* img = image.get();
    // An immediate change in the meantime already reached the state asked for.
    if (!img || isBlackOn == toBlack) {
        onComplete.Invoke();
        co_return;
    }
    isTweening = true;
    // The starting alpha is set before the image is enabled, so a colour left by an earlier change
    // does not flash up.
    img->color = engine::Color(0, 0, 0, toBlack ? 0.0f : 1.0f);
    img->set_enabled(true);
    engine::Ref<BlackFade> self(this);
    engine::UiTweens::Fade(img, toBlack ? 1.0f : 0.0f, duration)
        ->SetEase(ease)
        ->OnComplete([self, toBlack, onComplete] {
            if (BlackFade* f = self.get()) {
                // Both flags are settled before onComplete runs, so a callback can ask for the
                // opposite fade at once without being refused.
                f->isTweening = false;
                f->isBlackOn = toBlack;
                // A clear image that stayed enabled would still swallow touches.
                if (!toBlack)
                    if (engine::Image* i = f->image.get()) i->set_enabled(false);
            }
            onComplete.Invoke();
        });
}

void BlackFade::FadeIn(VoidCallback onComplete, float duration, engine::Ease ease) {
    BlackFade* f = Instance();
    if (!f || f->isTweening || f->isBlackOn) {
        onComplete.Invoke();
        return;
    }
    f->StartCoroutine(f->FadeRoutine(true, std::move(onComplete), duration, ease));
}

void BlackFade::FadeOut(VoidCallback onComplete, float duration, engine::Ease ease) {
    BlackFade* f = Instance();
    if (!f || f->isTweening || !f->isBlackOn) {
        onComplete.Invoke();
        return;
    }
    f->StartCoroutine(f->FadeRoutine(false, std::move(onComplete), duration, ease));
}

namespace {
engine::Coroutine FadeBackAfter(float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // FadeOut checks the state again: if the screen was cleared during the wait, this changes
    // nothing.
    BlackFade::FadeOut(nullptr, 0.3f, engine::Ease::InOutSine);
}
}  // namespace

void BlackFade::QuickFadeInAndOut(VoidCallback action) {
    // If FadeIn is refused because the screen is black or a fade is running, the action still
    // runs, at once and without a fade of its own.
    FadeIn(
        [action] {
            action.Invoke();
            // The wait runs on the overlay, which outlives scene loads, so the fade back still
            // comes when the action loads a scene.
            if (BlackFade* f = Instance()) f->StartCoroutine(FadeBackAfter(0.1f));
        },
        0.3f, engine::Ease::InOutSine);
}

void BlackFade::OnSceneLoaded(engine::Scene, engine::LoadSceneMode) {
    // A load that finds the screen clear leaves the flag set for a later one.
    if (isBlackOn && FadeOutOnSceneLoad) {
        FadeOut(nullptr, 0.5f, engine::Ease::InOutSine);
        FadeOutOnSceneLoad = false;
    }
}

}  // namespace XQ::Common
