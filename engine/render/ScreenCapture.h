#pragma once
// Pictures of what was drawn. Reading needs a graphics context; headless every call reports
// failure with one error log.
#include <memory>
#include <string>

#include "engine/render/Texture2D.h"

namespace engine {

class ScreenCapture {
public:
    // Writes a PNG of the screen at the end of this frame (after every camera and the UI,
    // before the picture is shown). The file is written by the loop; see lastResult().
    static void CaptureScreenshot(std::string path);
    // The screen as drawn so far this frame (call from the end of the frame); null headless.
    static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
    // Writes a texture as PNG; false (one error log) when the file cannot be written.
    static bool SavePng(const Texture2D& texture, const std::string& path);
    // Whether the last requested screenshot was written.
    static bool lastResult();

    // The loop's end-of-frame step (registered on first use).
    static void EndOfFrame();
    static void Reset();
};

}  // namespace engine
