#pragma once
// The "MainMenu" scene's controller. This is its least form: once the menu is up it lifts the
// loading screen the scene load left over it, opens the back gate the splash closed and shows
// the menu's banner. The menu's screens, buttons and the rest of its start-up grow here.
#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Object.h"
#include "game/Common/Util/Instancer.h"
#include "game/Game-Files/Scripts/Ads/BannerViewController.h"

class MainMenuController : public XQ::Common::Instancer<MainMenuController> {
    ENGINE_COMPONENT(MainMenuController)
public:
    engine::Ref<BannerViewController> MainBannerAd;
    ENGINE_FIELDS(MainBannerAd)

    void Start() override;

private:
    engine::Coroutine StartUp();
};
