#pragma once
// The render step of each frame: every enabled camera by depth (lower first), then lens
// flares, then the 2D batch. Headless it still runs: visibility flags and camera hooks work,
// nothing is drawn.
#include <vector>

namespace engine {

class Camera;
class Renderer;

struct RenderStats {
    int camerasRendered = 0;
    int drawCalls = 0;  // 0 headless
    int visibleRenderers = 0;
};

class RenderSystem {
public:
    // Registers the render step with the loop (cameras, lights and flares call it).
    static void EnsureRegistered();
    static void RenderFrame();
    static void RenderCamera(Camera& camera);
    // Renderers `camera` would draw: enabled, on a layer it sees, inside its view.
    static std::vector<Renderer*> VisibleRenderers(const Camera& camera);
    static const RenderStats& lastFrame();
    static void Reset();
};

}  // namespace engine
