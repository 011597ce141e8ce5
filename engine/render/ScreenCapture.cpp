/*
 * Queues screenshot paths during a frame and writes them from one end-of-frame step.
 * CaptureScreenshot() only adds to the queue; EndOfFrame() then reads the screen once, and
 * SavePng() encodes and writes that picture to each path. The first request registers the step
 * with the loop, and lastResult() keeps its old value until the step has run.
 */
#include "engine/render/ScreenCapture.h"

#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Gl.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {
std::vector<std::string> pending;
bool lastOk = false;
bool registered = false;

void EnsureRegistered() {
    if (registered) return;
    registered = true;
    // Before the window shows the frame (order 100).
    PlayerLoop::AddSystem(
        LoopPhase::EndOfFrame, "ScreenCapture", [] { ScreenCapture::EndOfFrame(); }, 0);
    PlayerLoop::AddResetHook([] { ScreenCapture::Reset(); });
}
}  // namespace

void ScreenCapture::CaptureScreenshot(std::string path) {
    EnsureRegistered();
    pending.push_back(std::move(path));
}

std::shared_ptr<Texture2D> ScreenCapture::CaptureScreenshotAsTexture() {
    if (!GraphicsDevice::hasContext()) {
        Log::Error("[ScreenCapture] no graphics context: nothing was drawn to capture");
        return nullptr;
    }
    int w = Screen::width(), h = Screen::height();
    std::vector<Color32> px(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Framebuffer 0 is the window; a render texture left bound would be read instead.
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::Finish();
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // The screen has no meaningful alpha: read it as opaque.
    for (auto& p : px) p.a = 255;
    auto tex = std::make_shared<Texture2D>(w, h);
    tex->SetPixels32(px);
    tex->Apply();
    tex->name = "screenshot";
    return tex;
}

bool ScreenCapture::SavePng(const Texture2D& texture, const std::string& path) {
    auto bytes = texture.EncodeToPNG();
    if (bytes.empty()) {
        Log::Error("[ScreenCapture] cannot encode a " + std::to_string(texture.width()) + "x" +
                   std::to_string(texture.height()) + " picture");
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Catches a file that did not open as well as a failed write, since both leave the stream in a
    // failed state.
    if (!out) {
        Log::Error("[ScreenCapture] cannot write \"" + path + "\"");
        return false;
    }
    return true;
}

bool ScreenCapture::lastResult() {
    return lastOk;
}

void ScreenCapture::EndOfFrame() {
    if (pending.empty()) return;
    auto paths = std::move(pending);
    // Needed because a moved-from vector has no promised contents.
    pending.clear();
    auto tex = CaptureScreenshotAsTexture();
    for (const auto& p : paths) {
        // Overwritten for each path, so with several requests lastResult() tells of the last one.
        // Without a picture every path counts as failed, after a single error log.
        lastOk = tex && SavePng(*tex, p);
        if (lastOk) Log::Info("[ScreenCapture] wrote " + p);
    }
}

void ScreenCapture::Reset() {
    pending.clear();
    lastOk = false;
}

}  // namespace engine
