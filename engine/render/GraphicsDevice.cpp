/*
 * Tracks whether GL is usable and counts the contexts made so far. ContextCreated raises the count
 * and loads the entry points; owners store the count beside their GL names and hand both to
 * Delete, which compares it with the current one. The state is shared by the whole process and has
 * no locking.
 */
#include "engine/render/GraphicsDevice.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace engine {
namespace {
bool hasContext_ = false;
std::uint64_t generation_ = 0;
std::string description_;
}  // namespace

bool GraphicsDevice::hasContext() {
    return hasContext_;
}

std::uint64_t GraphicsDevice::contextGeneration() {
    return generation_;
}

// The generation grows even when loading fails, so names from before the call are stale either
// way. GL strings are asked for only once the entry points are loaded.
bool GraphicsDevice::ContextCreated(void* (*getProc)(const char*)) {
    ++generation_;
    hasContext_ = gl::Load(getProc);
    if (hasContext_) {
        auto str = [](GLenum e) {
            const GLubyte* s = gl::GetString(e);
            return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
        };
        description_ = str(GL_RENDERER) + " / " + str(GL_VERSION);
    }
    return hasContext_;
}

void GraphicsDevice::ContextDestroyed() {
    hasContext_ = false;
    description_.clear();
}

// A new context can hand out the same number again, so deleting a stale name could destroy an
// unrelated live object.
void GraphicsDevice::Delete(GpuObject kind, std::uint32_t name, std::uint64_t generation) {
    if (!hasContext_ || name == 0 || generation != generation_) return;
    switch (kind) {
        case GpuObject::Texture:
            gl::DeleteTextures(1, &name);
            break;
        case GpuObject::Buffer:
            gl::DeleteBuffers(1, &name);
            break;
        case GpuObject::VertexArray:
            gl::DeleteVertexArrays(1, &name);
            break;
        case GpuObject::Program:
            gl::DeleteProgram(name);
            break;
        case GpuObject::Framebuffer:
            gl::DeleteFramebuffers(1, &name);
            break;
        case GpuObject::Renderbuffer:
            gl::DeleteRenderbuffers(1, &name);
            break;
    }
}

const char* GraphicsDevice::description() {
    return description_.c_str();
}

}  // namespace engine
