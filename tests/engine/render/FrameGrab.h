#pragma once
// Steps one frame with a window open and reads its pixels back (rendered tests of any area).
#include <memory>

#include "engine/core/PlayerLoop.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Texture2D.h"

inline std::shared_ptr<engine::Texture2D> RenderFrame() {
    std::shared_ptr<engine::Texture2D> shot;
    int grab = engine::PlayerLoop::AddSystem(
        engine::LoopPhase::EndOfFrame, "grab",
        [&] { shot = engine::ScreenCapture::CaptureScreenshotAsTexture(); }, -1);
    engine::PlayerLoop::Step(1);
    engine::PlayerLoop::RemoveSystem(grab);
    return shot;
}
