/*
 * Runs the menu's start-up as one timed coroutine begun in Start.
 */
#include "game/Game-Files/Scripts/UI/Screens/MainMenuController.h"

#include "game/Common/UI/BlackFade.h"
#include "game/Common/UI/LoadingScreen.h"
#include "game/Common/Util/BackManager/BackManager.h"

void MainMenuController::Start() {
    StartCoroutine(StartUp());
}

engine::Coroutine MainMenuController::StartUp() {
    co_await engine::WaitForSeconds{2.5f};
    // The loading screen is lifted from the fade's callback, not directly, so the fade decides the
    // moment.
    XQ::Common::BlackFade::QuickFadeInAndOut([] { LoadingScreen::HideLoading(false); });
    XQ::BackManager::SetCanBack(true, nullptr);
    // The waits add up: Show is called 1, 11 and 21 s after the fade starts. The reference is read
    // anew each time, as the banner may be gone by then.
    for (float wait : {1.0f, 10.0f, 10.0f}) {
        co_await engine::WaitForSeconds{wait};
        if (BannerViewController* banner = MainBannerAd.get()) banner->Show();
    }
}
