#pragma once
// The OpenGL drawing behind RenderSystem and UiBatch. Only called with a context. Internal.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/render/UiBatch.h"

namespace engine {

class Camera;
class Renderer;

class GlRenderer {
public:
    // Draws one camera's view of `visible`; returns the number of draw calls.
    static int DrawCamera(Camera& camera, const std::vector<Renderer*>& visible);
    // Around the frame's cameras: screen cameras draw into a multisampled target (when
    // QualitySettings::antiAliasing asks for it and the device can), resolved to the window.
    static void BeginScreen();
    static void EndScreen();
    // Clears the screen when no camera draws to it.
    static void ClearScreen();
    static void DrawUi(std::span<const UiDrawCommand> commands, std::span<const UiVertex> vertices,
                       std::span<const std::uint32_t> indices);
    // Frees programs and buffers of the current context (before it goes away).
    static void ReleaseContextObjects();
};

}  // namespace engine
