#pragma once
// The 2D drawer the UI toolkit draws through: textured, coloured triangles in screen pixels
// (origin bottom-left), each batch with a texture and an optional clip rectangle. Batches are
// drawn after every camera of the frame, in submission order, with alpha blending and no
// depth test, then the list is cleared. Headless (no graphics context) nothing is drawn; the
// list is still kept per frame so tests can read what was submitted.
//
//   engine::UiBatch::DrawQuad(engine::Rect(10, 10, 100, 40), engine::Color::white(), sprite->texture,
//                             sprite->uvRect(), &clip);
//
// Submit during the frame, up to the render phase (the flush runs at LoopPhase::Render with
// order UiBatch::kFlushOrder, after the cameras at order 0).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Texture.h"

namespace engine {

struct UiVertex {
    Vector2 position;  // screen pixels, origin bottom-left
    Vector2 uv;
    Color32 color;
};

enum class UiBlend { Alpha, Additive, Premultiplied };

class RenderTexture;

struct UiDrawCommand {
    std::shared_ptr<Texture> texture;       // null draws untextured (white)
    std::shared_ptr<RenderTexture> target;  // null: the screen
    std::optional<Rect> clip;               // screen pixels; nothing outside it is drawn
    UiBlend blend = UiBlend::Alpha;
    std::uint32_t firstIndex = 0;  // into the frame's index list
    std::uint32_t indexCount = 0;
};

// A quad of a world-space canvas: drawn inside each camera's view that sees `layer`, after
// the scene's transparent objects, tested against the depth of what is in front of it.
struct UiWorldQuad {
    std::array<Vector3, 4> corners;  // world; bottom-left, top-left, top-right, bottom-right
    std::array<Vector2, 4> uv;
    std::array<Color32, 4> color;
    std::shared_ptr<Texture> texture;
    int layer = 5;
    int group = 0;        // quads of one canvas share a group and keep their order
    Vector3 groupCentre;  // groups draw far to near
};

class UiBatch {
public:
    static constexpr int kFlushOrder = 1000;

    // Later submissions draw into `target` (cleared to transparent at its first draw of the
    // frame), null back to the screen. Reset by each flush.
    static void SetTarget(std::shared_ptr<RenderTexture> target);

    // This frame's world-space quads (replacing the last frame's); cameras draw them.
    static void SetWorldQuads(std::vector<UiWorldQuad> quads);
    static const std::vector<UiWorldQuad>& worldQuads();

    // Triangles; indices refer to `vertices` (they are rebased when appended). Indices out of
    // range drop the whole call with one error log.
    static void DrawTriangles(std::span<const UiVertex> vertices, std::span<const std::uint32_t> indices,
                              std::shared_ptr<Texture> texture = nullptr, const Rect* clip = nullptr,
                              UiBlend blend = UiBlend::Alpha);
    // An axis-aligned quad covering `rect`, texture coordinates from `uv` (default all).
    static void DrawQuad(const Rect& rect, Color color, std::shared_ptr<Texture> texture = nullptr,
                         Rect uv = Rect(0, 0, 1, 1), const Rect* clip = nullptr,
                         UiBlend blend = UiBlend::Alpha);
    // Any four corners (bottom-left, top-left, top-right, bottom-right), e.g. a rotated image.
    static void DrawQuad(const Vector2 corners[4], const Vector2 uvs[4], Color color,
                         std::shared_ptr<Texture> texture = nullptr, const Rect* clip = nullptr,
                         UiBlend blend = UiBlend::Alpha);

    // This frame's submissions so far (consecutive calls with the same texture, clip and blend
    // share one command).
    static const std::vector<UiDrawCommand>& commands();
    static const std::vector<UiVertex>& vertices();
    static const std::vector<std::uint32_t>& indices();
    // What the last flush drew (or would have drawn headless): the count of commands.
    static int lastFrameCommandCount();

    // Draws and clears (the render system calls it). Headless it only clears.
    static void Flush();
    static void Clear();
    static void Reset();
};

}  // namespace engine
