/*
 * Drives drawing for each frame: EnsureRegistered hooks RenderFrame into the player loop, and
 * RenderFrame runs the enabled cameras in depth order through RenderCamera, which culls, draws and
 * fires the hooks. Counts gather in building and are copied to stats once the frame is done, so
 * lastFrame reports a finished frame. Without a graphics context culling, hooks and counts still
 * run.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/math/GeometryUtility.h"
#include "engine/render/Camera.h"
// Decal components are named by content files; including them here registers them.
#include "engine/render/DecalRoot.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/LensFlare.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderLists.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/render/UiBatch.h"

namespace engine {
namespace {
bool registered = false;
RenderStats stats, building;
}  // namespace

void RenderSystem::EnsureRegistered() {
    // Components call this whenever they are enabled, so the flag keeps the systems from being
    // added twice. Reset leaves it set.
    if (registered) return;
    registered = true;
    PlayerLoop::AddSystem(
        LoopPhase::Render, "Render", [] { RenderSystem::RenderFrame(); }, 0);
    PlayerLoop::AddSystem(
        LoopPhase::Render, "UiBatch", [] { UiBatch::Flush(); }, UiBatch::kFlushOrder);
    PlayerLoop::AddResetHook([] { RenderSystem::Reset(); });
}

std::vector<Renderer*> RenderSystem::VisibleRenderers(const Camera& camera) {
    std::vector<Renderer*> out;
    // The planes are worked out once per camera, and the cheap flag and layer checks come before
    // the bounds test.
    auto planes = GeometryUtility::CalculateFrustumPlanes(camera.viewProjectionMatrix());
    for (Renderer* r : Renderer::All()) {
        if (!r->isActiveAndEnabled() || !camera.SeesLayer(r->gameObject()->layer())) continue;
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        if (GeometryUtility::TestPlanesAABB(planes, r->bounds())) out.push_back(r);
    }
    return out;
}

void RenderSystem::RenderCamera(Camera& camera) {
    // A disabled camera that still has its object is drawn when called directly; RenderFrame skips
    // disabled ones itself.
    if (!camera.isActiveAndEnabled() && !camera.gameObject()) return;
    Camera::set_currentInternal(&camera);
    camera.preRender.Invoke();
    Camera::onPreRender().Invoke(&camera);
    // A hook may have destroyed or disabled things; the camera itself stays valid this frame.
    auto visible = VisibleRenderers(camera);
    // Only ever sets the flag, so after several cameras it means seen by at least one; RenderFrame
    // clears it first. The count below adds a renderer once per camera that sees it.
    for (Renderer* r : visible) r->set_visibleInternal(true);
    building.visibleRenderers += static_cast<int>(visible.size());
    if (GraphicsDevice::hasContext()) building.drawCalls += GlRenderer::DrawCamera(camera, visible);
    ++building.camerasRendered;
    camera.postRender.Invoke();
    Camera::onPostRender().Invoke(&camera);
    Camera::set_currentInternal(nullptr);
}

void RenderSystem::RenderFrame() {
    building = RenderStats{};
    for (Renderer* r : Renderer::All()) r->set_visibleInternal(false);
    // A copy, so sorting leaves the live list alone and hooks that enable or disable cameras do
    // not disturb the loop. The stable sort keeps equal depths in list order.
    auto cameras = LiveList<Camera>::items();
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    Camera* last = nullptr;
    const bool gpu = GraphicsDevice::hasContext();
    if (gpu) GlRenderer::BeginScreen();
    for (Camera* c : cameras) {
        // Checked again here because an earlier camera's hook may have disabled this one.
        if (!c->isActiveAndEnabled()) continue;
        RenderCamera(*c);
        // Cameras drawing to a texture do not count, so last ends as the highest-depth camera that
        // draws to the screen, or null.
        if (!c->targetTexture) last = c;
    }
    if (gpu) GlRenderer::EndScreen();
    if (gpu && !last) GlRenderer::ClearScreen();
    // Flares follow the topmost camera drawing to the screen.
    if (last) {
        auto flares = LensFlare::All();
        for (LensFlare* f : flares)
            if (f->isActiveAndEnabled()) f->StepAndDraw(*last, Time::unscaledDeltaTime());
    }
    stats = building;
}

const RenderStats& RenderSystem::lastFrame() {
    return stats;
}

void RenderSystem::Reset() {
    stats = building = RenderStats{};
    Camera::onPreRender().Clear();
    Camera::onPostRender().Clear();
    Camera::set_currentInternal(nullptr);
    RenderSettings::Reset();
    QualitySettings::Reset();
    Shader::ResetLOD();
    UiBatch::Reset();
    LensFlare::occluded = nullptr;
}

}  // namespace engine
