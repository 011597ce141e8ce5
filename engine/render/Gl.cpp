/*
 * Defines the OpenGL function pointers as null and fills them by asking a loader for each name.
 */
#include "engine/render/Gl.h"

#include <string>

#include "engine/core/Log.h"

namespace engine::gl {

#define ENGINE_GL_DEFINE(type, name) type name = nullptr;
ENGINE_GL_FUNCTIONS(ENGINE_GL_DEFINE)
#undef ENGINE_GL_DEFINE

bool Load(void* (*getProc)(const char*)) {
    bool ok = true;
// Loading goes on after a miss, so the pointers that exist are still set; `ok` turning false keeps
// later misses out of the log.
#define ENGINE_GL_LOAD(type, name)                                                 \
    name = reinterpret_cast<type>(getProc("gl" #name));                            \
    if (!name && ok) {                                                             \
        Log::Error(std::string("[Render] the graphics context lacks gl") + #name); \
        ok = false;                                                                \
    }
    ENGINE_GL_FUNCTIONS(ENGINE_GL_LOAD)
#undef ENGINE_GL_LOAD
    return ok;
}

}  // namespace engine::gl
