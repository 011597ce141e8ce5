#pragma once
// Whether a graphics context exists, and the bookkeeping that keeps GPU objects valid across
// contexts. Headless runs never create one: every GPU call in the renderer is skipped and
// components stay plain data.
#include <cstdint>

namespace engine {

enum class GpuObject { Texture, Buffer, VertexArray, Program, Framebuffer, Renderbuffer };

class GraphicsDevice {
public:
    static bool hasContext();
    // Grows each time a context is made; GPU names made under an older one are stale.
    static std::uint64_t contextGeneration();
    // The window calls these around its context's life. `getProc` loads the entry points;
    // false when the context cannot serve the renderer (the run then stays headless).
    static bool ContextCreated(void* (*getProc)(const char*));
    static void ContextDestroyed();
    // Deletes a GPU object now when its context is current, else forgets it.
    static void Delete(GpuObject kind, std::uint32_t name, std::uint64_t generation);
    // A short description ("renderer / version") for the log; empty headless.
    static const char* description();
};

}  // namespace engine
