/*
 * Collects the UI's triangles for one frame into shared vertex, index and command lists, then
 * hands them to the GL renderer in a single call. DrawQuad ends in DrawTriangles, which checks,
 * rebases and appends, then either extends the last command or starts a new one. Flush draws and
 * empties the lists and records how many commands there were. World-space quads are kept beside
 * them and survive a flush.
 */
#include "engine/render/UiBatch.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace engine {
namespace {

struct State {
    std::vector<UiDrawCommand> commands;
    std::vector<UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::shared_ptr<RenderTexture> target;
    std::vector<UiWorldQuad> world;
    int lastCount = 0;
};

State& S() {
    static State s;
    return s;
}

bool SameClip(const std::optional<Rect>& a, const Rect* b) {
    if (!a && !b) return true;
    return a && b && *a == *b;
}

}  // namespace

void UiBatch::DrawTriangles(std::span<const UiVertex> vertices, std::span<const std::uint32_t> indices,
                            std::shared_ptr<Texture> texture, const Rect* clip, UiBlend blend) {
    RenderSystem::EnsureRegistered();
    if (indices.empty()) return;
    // Every index is checked before anything is appended, so a dropped call leaves the lists as
    // they were.
    for (std::uint32_t i : indices) {
        if (i >= vertices.size()) {
            Log::Error("[UiBatch] index " + std::to_string(i) + " out of range of " +
                       std::to_string(vertices.size()) + " vertices; call dropped");
            return;
        }
    }
    if (clip && (clip->width <= 0.0f || clip->height <= 0.0f)) return;  // nothing can show
    State& s = S();
    // With 4 vertices already stored, a quad's 0,1,2,0,2,3 is stored as 4,5,6,4,6,7.
    auto base = static_cast<std::uint32_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), vertices.begin(), vertices.end());
    auto first = static_cast<std::uint32_t>(s.indices.size());
    for (std::uint32_t i : indices) s.indices.push_back(base + i);
    if (!s.commands.empty()) {
        UiDrawCommand& last = s.commands.back();
        // Only the last command may grow, since joining an earlier one would change the drawing
        // order. Two alike quads in a row give one command of 12 indices.
        if (last.texture == texture && last.target == s.target && last.blend == blend &&
            SameClip(last.clip, clip) && last.firstIndex + last.indexCount == first) {
            last.indexCount += static_cast<std::uint32_t>(indices.size());
            return;
        }
    }
    UiDrawCommand c;
    c.texture = std::move(texture);
    // The target is fixed at submission, so a later SetTarget leaves this command alone.
    c.target = s.target;
    if (clip) c.clip = *clip;
    c.blend = blend;
    c.firstIndex = first;
    c.indexCount = static_cast<std::uint32_t>(indices.size());
    s.commands.push_back(std::move(c));
}

void UiBatch::DrawQuad(const Rect& r, Color color, std::shared_ptr<Texture> texture, Rect uv,
                       const Rect* clip, UiBlend blend) {
    Vector2 corners[4] = {
        {r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    Vector2 uvs[4] = {
        {uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
    DrawQuad(corners, uvs, color, std::move(texture), clip, blend);
}

void UiBatch::DrawQuad(const Vector2 corners[4], const Vector2 uvs[4], Color color,
                       std::shared_ptr<Texture> texture, const Rect* clip, UiBlend blend) {
    Color32 c(color);
    UiVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {corners[i], uvs[i], c};
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    static const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(v, idx, std::move(texture), clip, blend);
}

// The reference shows live data: the next draw call may reallocate the list and a flush empties
// it.
const std::vector<UiDrawCommand>& UiBatch::commands() {
    return S().commands;
}
const std::vector<UiVertex>& UiBatch::vertices() {
    return S().vertices;
}
const std::vector<std::uint32_t>& UiBatch::indices() {
    return S().indices;
}
int UiBatch::lastFrameCommandCount() {
    return S().lastCount;
}

void UiBatch::Flush() {
    State& s = S();
    if (GraphicsDevice::hasContext()) GlRenderer::DrawUi(s.commands, s.vertices, s.indices);
    s.lastCount = static_cast<int>(s.commands.size());
    Clear();
}

void UiBatch::SetTarget(std::shared_ptr<RenderTexture> target) {
    S().target = std::move(target);
}

void UiBatch::SetWorldQuads(std::vector<UiWorldQuad> quads) {
    RenderSystem::EnsureRegistered();
    S().world = std::move(quads);
}

const std::vector<UiWorldQuad>& UiBatch::worldQuads() {
    return S().world;
}

void UiBatch::Clear() {
    State& s = S();
    // Dropping the target here sends the next frame's draws to the screen unless SetTarget is
    // called again.
    s.target.reset();
    s.commands.clear();
    s.vertices.clear();
    s.indices.clear();
}

void UiBatch::Reset() {
    Clear();
    S().world.clear();
    S().lastCount = 0;
}

}  // namespace engine
