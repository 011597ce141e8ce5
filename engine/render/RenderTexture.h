#pragma once
// A texture cameras render into (colour plus a depth buffer). The GPU side is made on first
// use with a context; headless it is only a size.
//
//   auto rt = std::make_shared<engine::RenderTexture>(256, 256, 24);
//   camera->targetTexture = rt;
//   auto pixels = rt->ReadPixels();   // a readable Texture2D (transparent black headless)
#include <cstdint>
#include <memory>

#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"

namespace engine {

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height, int depthBits = 24);
    ~RenderTexture() override;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    int depth() const { return depth_; }
    // Changing the size releases the GPU side; it is made again on next use.
    void set_size(int width, int height);

    bool Create();
    void Release();
    bool IsCreated() const;

    std::uint32_t nativeTexture() override;
    // Binds it as the draw target (renderer only); false headless.
    bool BindFramebuffer();
    // Copies the pixels into a new readable texture (blank headless).
    std::shared_ptr<Texture2D> ReadPixels();

    // The target Texture2D-reading code reads from (ScreenCapture and tests).
    static RenderTexture* active;

private:
    int width_, height_, depth_;
    std::uint32_t color_ = 0, depthRb_ = 0, fbo_ = 0;
    std::uint64_t glContext_ = 0;
};

}  // namespace engine
