/*
 * Fades two canvas groups in and out through static calls that look up the one instance and do
 * nothing while there is none. Both panels share ShowPanel and HidePanel; the popup pair also
 * switches the back key off and on. Awake makes both panels start inactive.
 */
#include "game/Common/UI/LoadingScreen.h"

#include "engine/tween/Tweens.h"
#include "engine/ui/UiTweens.h"
#include "game/Common/Util/BackManager/BackManager.h"

void LoadingScreen::Awake() {
    Singleton<LoadingScreen>::Awake();
    // An object that is not the accepted instance leaves its panels untouched.
    if (!IsInstance()) return;
    if (engine::CanvasGroup* p = LoadingPanel.get()) p->gameObject()->SetActive(false);
    if (engine::CanvasGroup* p = PopUpLoadingPanel.get()) p->gameObject()->SetActive(false);
}

void LoadingScreen::ShowPanel(engine::CanvasGroup* panel, bool fadeIn) {
    if (!panel) return;
    engine::Tweens::Kill(panel);
    // A fade-in starts from 0 even when the panel was still half visible.
    panel->alpha = fadeIn ? 0.0f : 1.0f;
    if (fadeIn) engine::UiTweens::Fade(panel, 1.0f, kFadeSeconds)->SetEase(engine::Ease::InOutSine);
    panel->gameObject()->SetActive(true);
}

void LoadingScreen::HidePanel(engine::CanvasGroup* panel, bool fadeOut) {
    if (!panel) return;
    engine::Tweens::Kill(panel);
    if (!fadeOut) {
        panel->gameObject()->SetActive(false);
        return;
    }
    engine::Ref<engine::CanvasGroup> ref(panel);
    // The panel stays active through the fade and is switched off at its end; the Ref covers a
    // panel destroyed in the meantime.
    engine::UiTweens::Fade(panel, 0.0f, kFadeSeconds)->SetEase(engine::Ease::InOutSine)->OnComplete([ref] {
        if (engine::CanvasGroup* p = ref.get()) p->gameObject()->SetActive(false);
    });
}

void LoadingScreen::ShowLoading(bool fadeIn) {
    if (LoadingScreen* s = Instance()) ShowPanel(s->LoadingPanel.get(), fadeIn);
}

void LoadingScreen::HideLoading(bool fadeOut) {
    if (LoadingScreen* s = Instance()) HidePanel(s->LoadingPanel.get(), fadeOut);
}

void LoadingScreen::ShowPopUpLoading(bool fadeIn, const std::string& loadingText) {
    LoadingScreen* s = Instance();
    if (!s) return;
    if (engine::Text* t = s->PopUpLoadingTxt.get()) t->text = loadingText;
    ShowPanel(s->PopUpLoadingPanel.get(), fadeIn);
    XQ::BackManager::SetCanBack(false, nullptr);
}

void LoadingScreen::HidePopUpLoading(bool fadeOut) {
    LoadingScreen* s = Instance();
    if (!s) return;
    HidePanel(s->PopUpLoadingPanel.get(), fadeOut);
    // Back is allowed as soon as the fade starts, not when it ends. Shows are not counted here, so
    // one hide closes the panel after several shows.
    XQ::BackManager::SetCanBack(true, nullptr);
}
