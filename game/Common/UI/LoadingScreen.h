#pragma once
// The loading panels, kept for the whole run: a full-screen panel shown while scenes load and
// a small blocking panel with a text shown while waiting for network answers (the back key is
// refused while it is up). The two are independent.
//
//   LoadingScreen::ShowPopUpLoading(true, XQ::Translation::GetFixed("loading"));
//   ...  LoadingScreen::HidePopUpLoading(true);
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/Common/Util/Singleton.h"

class LoadingScreen : public XQ::Common::Singleton<LoadingScreen> {
    ENGINE_COMPONENT(LoadingScreen)
public:
    static constexpr float kFadeSeconds = 1.0f;

    engine::Ref<engine::CanvasGroup> LoadingPanel;
    engine::Ref<engine::CanvasGroup> PopUpLoadingPanel;
    engine::Ref<engine::Text> PopUpLoadingTxt;
    ENGINE_FIELDS(LoadingPanel, PopUpLoadingPanel, PopUpLoadingTxt)

    static void ShowLoading(bool fadeIn);
    static void HideLoading(bool fadeOut);
    static void ShowPopUpLoading(bool fadeIn, const std::string& loadingText);
    static void HidePopUpLoading(bool fadeOut);

    void Awake() override;

private:
    // A new request replaces a fade still running on the same panel, so a panel shown again
    // during its fade-out stays shown.
    static void ShowPanel(engine::CanvasGroup* panel, bool fadeIn);
    static void HidePanel(engine::CanvasGroup* panel, bool fadeOut);
};
