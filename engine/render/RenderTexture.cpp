/*
 * Keeps a colour texture, an optional depth buffer and the framebuffer that joins them, all made
 * on demand. nativeTexture(), BindFramebuffer() and ReadPixels() go through Create(), which makes
 * nothing new when the objects already belong to the current context. Changing the size only drops
 * them, so the next use rebuilds at the new size. The handles are kept with the context generation
 * they were made under, which is how a replaced context is noticed.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/GraphicsDevice.h"

namespace engine {

RenderTexture* RenderTexture::active = nullptr;

RenderTexture::RenderTexture(int w, int h, int depthBits)
    : width_(std::clamp(w, 1, 8192)), height_(std::clamp(h, 1, 8192)), depth_(depthBits) {
    filterMode = FilterMode::Bilinear;
    wrapMode = TextureWrapMode::Clamp;
}

RenderTexture::~RenderTexture() {
    if (active == this) active = nullptr;
    Release();
}

void RenderTexture::set_size(int w, int h) {
    w = std::clamp(w, 1, 8192);
    h = std::clamp(h, 1, 8192);
    // Compared after clamping: asking for 10000x10000 on an 8192x8192 target changes nothing and
    // keeps its pixels.
    if (w == width_ && h == height_) return;
    Release();
    width_ = w;
    height_ = h;
}

bool RenderTexture::IsCreated() const {
    return fbo_ != 0 && glContext_ == GraphicsDevice::contextGeneration() && GraphicsDevice::hasContext();
}

bool RenderTexture::Create() {
    if (!GraphicsDevice::hasContext()) return false;
    if (IsCreated()) return true;
    // Handles still set here come from an earlier context. The same numbers may name other objects
    // in this one, so they are forgotten rather than deleted.
    color_ = depthRb_ = fbo_ = 0;
    glContext_ = GraphicsDevice::contextGeneration();
    gl::GenTextures(1, &color_);
    gl::BindTexture(GL_TEXTURE_2D, color_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, so the min filter must not be a mipmap one; GL's default is, and would
    // leave the texture incomplete.
    GLint f = filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    GLint wrap = wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl::GenFramebuffers(1, &fbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    // Any positive depth gives a 24-bit buffer: 16 and 24 end up the same.
    if (depth_ > 0) {
        gl::GenRenderbuffers(1, &depthRb_);
        gl::BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    }
    bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Log::Error("[RenderTexture] cannot make a " + std::to_string(width_) + "x" + std::to_string(height_) +
                   " render target");
        Release();
    }
    return ok;
}

void RenderTexture::Release() {
    GraphicsDevice::Delete(GpuObject::Framebuffer, fbo_, glContext_);
    GraphicsDevice::Delete(GpuObject::Renderbuffer, depthRb_, glContext_);
    GraphicsDevice::Delete(GpuObject::Texture, color_, glContext_);
    fbo_ = depthRb_ = color_ = 0;
}

std::uint32_t RenderTexture::nativeTexture() {
    if (!Create()) return 0;
    return color_;
}

bool RenderTexture::BindFramebuffer() {
    if (!Create()) return false;
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    return true;
}

std::shared_ptr<Texture2D> RenderTexture::ReadPixels() {
    auto tex = std::make_shared<Texture2D>(width_, height_);
    if (!BindFramebuffer()) return tex;
    std::vector<Color32> px(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    // Rows are packed tightly to match px; an alignment of 8 would pad a 3-pixel row from 12 bytes
    // to 16.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    tex->SetPixels32(px);
    tex->Apply();
    return tex;
}

}  // namespace engine
