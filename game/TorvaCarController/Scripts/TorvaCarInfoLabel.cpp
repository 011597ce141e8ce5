#include "game/TorvaCarController/Scripts/TorvaCarInfoLabel.h"

#include "engine/core/Time.h"

void TorvaCarInfoLabel::Start() {
    text = GetComponent<engine::Text>();
    if (engine::Text* t = text.get()) t->set_enabled(false);
}

void TorvaCarInfoLabel::ShowInfo(const std::string& info) {
    engine::Text* t = text.get();
    if (!t) return;
    t->text = info;
    timer = 0.0f;
}

engine::Coroutine TorvaCarInfoLabel::ShowInfoCo(std::string info, float time) {
    if (engine::Text* t = text.get()) {
        t->set_enabled(true);
        t->text = info;
    }
    // The frame step keeps the text shown while the routine waits.
    holdUntil_ = engine::Time::time() + time;
    co_await engine::WaitForSeconds{time};
    holdUntil_ = -1.0f;
    if (engine::Text* t = text.get()) t->set_enabled(false);
}

void TorvaCarInfoLabel::Update() {
    // A label without a text (one made on a bare object) has nothing to show.
    if (engine::Text* t = text.get()) {
        bool show = timer < 1.5f || engine::Time::time() < holdUntil_;
        if (show != t->enabled()) t->set_enabled(show);
    }
    timer += engine::Time::deltaTime();
}
