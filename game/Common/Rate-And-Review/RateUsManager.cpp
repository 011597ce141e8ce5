/*
 * Derives the store page from the running application's own identifier, so no address is kept
 * here.
 */
#include "game/Common/Rate-And-Review/RateUsManager.h"

#include "engine/core/Application.h"
#include "engine/platform/Links.h"

bool RateUsManager::DirectlyOpen() {
    return engine::Links::OpenURL(engine::Links::StoreWebPage(engine::Application::identifier()));
}
