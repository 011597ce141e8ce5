#pragma once
// A scene-wide label (TorvaCarInfoLabel::Instance() finds or makes it) that shows a short
// information text for 1.5 s. A label made on a bare object has no text and shows nothing.
#include <string>

#include "engine/core/Coroutine.h"
#include "engine/ui/Text.h"
#include "game/TorvaCarController/Scripts/TorvaSingleton.h"

class TorvaCarInfoLabel : public TorvaSingleton<TorvaCarInfoLabel> {
    ENGINE_COMPONENT(TorvaCarInfoLabel)
public:
    engine::Ref<engine::Text> text;
    float timer = 1.0f;  // seconds since the last ShowInfo

    // Shows `info` for the next 1.5 s.
    void ShowInfo(const std::string& info);
    // A routine (the caller runs it): shows `info` for `time` seconds, then hides it.
    engine::Coroutine ShowInfoCo(std::string info, float time);

    void Start() override;
    void Update() override;

private:
    float holdUntil_ = -1.0f;
};
