/*
 * Runs the UI once per frame, from layout to submitted quads. Frame sizes the root canvases,
 * rebuilds their layout, walks each tree to fill one shared draw list, and hands the quads of
 * world-space canvases over for the scene. Submit later draws the remaining canvases from the same
 * list, using the ranges recorded while it was built. List, ranges and the registration flag live
 * in one static state, and GlyphTexture keeps font atlas pages uploaded as textures.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/Screen.h"
#include "engine/render/UiBatch.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
// Mesh effects are named by content files only; including them here registers them wherever
// the UI runs.
#include "engine/ui/Outline.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/VerticalGradient.h"

namespace engine {

namespace {

struct State {
    UiDrawList list;
    // The quads of each root canvas: [first, end) in the list.
    struct Range {
        Canvas* canvas;
        size_t first, end;
    };
    std::vector<Range> ranges;
    bool registered = false;
};

State& S() {
    static State s;
    return s;
}

// The box around the four projected corners, so a rotated rectangle gets a larger box: a 100 by
// 100 square turned by 45 degrees gives about 141 by 141.
Rect ScreenBounds(const Canvas* canvas, RectTransform* rt) {
    auto corners = rt->GetWorldCorners();
    Vector2 lo(1e30f, 1e30f), hi(-1e30f, -1e30f);
    for (const Vector3& w : corners) {
        Vector2 s = canvas->WorldToScreen(w);
        lo = Vector2::Min(lo, s);
        hi = Vector2::Max(hi, s);
    }
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
}

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rectangles that do not meet give zero size instead of a negative one: x ranges 0..10 and
    // 20..30 give x0 = 20 and x1 = 10, and the right edge is raised to 20.
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

struct Walker {
    const Canvas* canvas;
    const std::function<void(const UiSystem::Visit&)>* fn;
    int depth = 0;

    // ctx and group are passed by value, so what a node changes reaches its subtree but not its
    // siblings. depth is shared by the whole walk and numbers the graphics in visit order, parents
    // before children.
    void Walk(Transform* t, UiDrawContext ctx, CanvasGroup::State group) {
        GameObject* go = t->gameObject();
        if (!go->activeSelf()) return;
        auto* rt = dynamic_cast<RectTransform*>(t);
        if (rt) {
            const UiRoles& roles = rt->roles();
            for (CanvasGroup* g : roles.groups) {
                if (!g->enabled()) continue;
                // Reset before this group's own values are applied, so those still count. Under a
                // parent alpha of 0.5, a group with alpha 0.5 gives 0.25 normally.
                if (g->ignoreParentGroups) group = CanvasGroup::State{};
                group.alpha *= g->alpha;
                group.interactable = group.interactable && g->interactable;
                group.blocksRaycasts = group.blocksRaycasts && g->blocksRaycasts;
            }
            ctx.alpha = group.alpha;
            if (roles.graphic && roles.graphic->enabled())
                (*fn)(UiSystem::Visit{roles.graphic, ctx, group, depth++});
            // Applied after the node's own graphic was visited, so the clip limits the children
            // and not that graphic. Nested clips can only shrink the area.
            if (roles.clip && roles.clip->enabled()) {
                Rect b = ScreenBounds(canvas, rt);
                ctx.clip = ctx.clipped ? Intersect(ctx.clip, b) : b;
                ctx.clipped = true;
            }
        }
        for (Transform* child : t->children()) Walk(child, ctx, group);
    }
};

}  // namespace

void UiSystem::EnsureRegistered() {
    auto& s = S();
    if (s.registered) return;
    s.registered = true;
    PlayerLoop::AddSystem(
        LoopPhase::AfterLate, "UI layout and draw list", [] { Frame(); }, 100);
    // The order is given relative to the batch's flush order, so the distance between the two
    // holds if that constant changes.
    PlayerLoop::AddSystem(
        LoopPhase::Render, "UI submit", [] { Submit(); }, UiBatch::kFlushOrder - 100);
    PlayerLoop::AddResetHook([] { Reset(); });
    EventSystem::EnsureRegistered();
}

void UiSystem::UpdateLayout() {
    const Vector2 window(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    for (Canvas* c : Canvas::RootCanvases()) {
        RectTransform* rt = c->rectTransform();
        if (!rt) continue;
        if (c->renderMode != RenderMode::WorldSpace) {
            // A canvas drawing into a texture lays out on the texture, not the window.
            const Vector2 screen = c->targetTexture ? Vector2(static_cast<float>(c->targetTexture->width()),
                                                              static_cast<float>(c->targetTexture->height()))
                                                    : window;
            auto* scaler = c->GetComponent<CanvasScaler>();
            const float scale = scaler && scaler->enabled() ? scaler->ComputeScale(screen) : 1.0f;
            c->set_scaleFactor(scale);
            // Layout works in canvas units and the local scale below brings them back to pixels:
            // 1920 by 1080 at scale 2 lays out as 960 by 540.
            const Vector2 size = screen / c->scaleFactor();
            // Centred at half the screen with a central pivot, the canvas covers the screen from
            // (0, 0). It is written only when something differs, so an unchanged screen leaves the
            // transform alone.
            if (rt->anchorMin() != Vector2() || rt->anchorMax() != Vector2() ||
                rt->anchoredPosition() != screen * 0.5f || rt->sizeDelta() != size ||
                rt->pivot() != Vector2(0.5f, 0.5f))
                rt->Set({0, 0}, {0, 0}, screen * 0.5f, size, {0.5f, 0.5f});
            const float k = c->scaleFactor();
            if (rt->localScale() != Vector3(k, k, k)) rt->set_localScale(Vector3(k, k, k));
            if (!(rt->localRotation() == Quaternion::identity()))
                rt->set_localRotation(Quaternion::identity());
        }
        // Comes after the root got its size, which the children are laid out in. World-space
        // canvases skip the block above and keep their own placement.
        LayoutRebuilder::ForceRebuildLayoutImmediate(rt);
        rt->SyncTree();
    }
}

void UiSystem::ForEachGraphic(Canvas* root, const std::function<void(const Visit&)>& fn) {
    if (!root) return;
    // The walker keeps only the address of fn, which is enough because the walk ends before this
    // returns.
    Walker w{root, &fn};
    w.Walk(root->transform(), UiDrawContext{}, CanvasGroup::State{});
}

void UiSystem::BuildDrawList() {
    auto& list = S().list;
    list.Clear();
    S().ranges.clear();
    for (Canvas* c : Canvas::RootCanvases()) {
        const size_t canvasFirst = list.quads.size();
        ForEachGraphic(c, [&](const Visit& v) {
            auto* rt = static_cast<RectTransform*>(v.graphic->transform());
            const UiRoles& roles = rt->roles();
            // Only the mask's own graphic is left out; the walk still visits its children with the
            // clip applied.
            if (roles.mask && roles.mask->enabled() && !static_cast<Mask*>(roles.mask)->showMaskGraphic)
                return;
            UiDrawContext ctx = v.context;
            ctx.list = &list;
            ctx.canvas = c;
            // Marks where this graphic's quads begin. The effects get this index so they can leave
            // the quads of earlier graphics alone, and they run in list order, each on the result
            // of the one before.
            const size_t first = list.quads.size();
            v.graphic->Populate(ctx);
            if (list.quads.size() == first) return;
            for (BaseMeshEffect* e : roles.effects)
                if (e->enabled()) e->ModifyQuads(list.quads, first);
        });
        // Recorded even when the canvas made no quads. Three quads and then two give [0, 3) and
        // [3, 5).
        S().ranges.push_back({c, canvasFirst, list.quads.size()});
    }
}

namespace {

Color32 CornerColor(const UiQuad& q, size_t i) {
    const Color& k = q.cornerColors[i];
    // Multiplied as floats and converted once at the end; a quad alpha of 0.5 with a corner alpha
    // of 0.5 gives 0.25.
    return Color32(Color(q.color.r * k.r, q.color.g * k.g, q.color.b * k.b, q.color.a * k.a));
}

// World-space canvases go to the cameras as quads in the scene, before the render phase.
void SubmitWorld() {
    std::vector<UiWorldQuad> world;
    // Counts world-space canvases only, so all quads of one canvas share a number and a centre. An
    // overlay canvas between two world ones does not use one up.
    int group = 0;
    for (const auto& r : S().ranges) {
        if (r.canvas->renderMode != RenderMode::WorldSpace) continue;
        const int layer = r.canvas->gameObject()->layer();
        const Vector3 centre = r.canvas->transform()->position();
        for (size_t i = r.first; i < r.end; ++i) {
            const UiQuad& q = S().list.quads[i];
            UiWorldQuad w;
            w.corners = q.world;
            w.uv = q.uv;
            for (size_t k = 0; k < 4; ++k) w.color[k] = CornerColor(q, k);
            w.texture = q.texture;
            w.layer = layer;
            w.group = group;
            w.groupCentre = centre;
            world.push_back(std::move(w));
        }
        ++group;
    }
    UiBatch::SetWorldQuads(std::move(world));
}

}  // namespace

void UiSystem::Frame() {
    // The order matters: graphics fill the list from the rectangles laid out here, and SubmitWorld
    // reads the finished list.
    UpdateLayout();
    BuildDrawList();
    SubmitWorld();
}

void UiSystem::Submit() {
    // Corners run bottom-left, top-left, top-right, bottom-right, so the two triangles share the
    // diagonal from corner 0 to corner 2.
    static const std::uint32_t kQuad[6] = {0, 1, 2, 0, 2, 3};
    for (const auto& r : S().ranges) {
        if (r.canvas->renderMode == RenderMode::WorldSpace) continue;  // drawn in the scene
        UiBatch::SetTarget(r.canvas->targetTexture);
        for (size_t i = r.first; i < r.end && i < S().list.quads.size(); ++i) {
            const UiQuad& q = S().list.quads[i];
            UiVertex v[4];
            for (size_t k = 0; k < 4; ++k) v[k] = {q.pos[k], q.uv[k], CornerColor(q, k)};
            UiBatch::DrawTriangles(v, kQuad, q.texture, q.clipped ? &q.clip : nullptr);
        }
    }
    // Back to no texture, so a canvas target does not stay set for whatever draws next.
    UiBatch::SetTarget(nullptr);
}

const UiDrawList& UiSystem::drawList() {
    return S().list;
}

std::shared_ptr<Texture2D> UiSystem::GlyphTexture(Font& font, int page) {
    if (page < 0 || page >= font.atlas().pageCount()) return nullptr;
    AtlasPage& p = font.atlas().page(page);
    // The texture is stored on the atlas page itself, so later calls for the page share it and
    // only a changed version uploads pixels again.
    auto tex = std::static_pointer_cast<Texture2D>(p.userData);
    if (!tex) {
        tex = std::make_shared<Texture2D>(p.width, p.height, TextureFormat::RGBA32, false);
        tex->filterMode = FilterMode::Bilinear;
        tex->wrapMode = TextureWrapMode::Clamp;
        tex->name = font.name + " glyphs";
        p.userData = tex;
        p.uploadedVersion = 0;
    }
    if (p.uploadedVersion != p.version) {
        // White with the coverage as alpha, rows flipped to bottom-up.
        std::vector<Color32> px(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
        // In a page 256 rows high, row 0 of the texture comes from row 255 of the page. A coverage
        // of 128 becomes (255, 255, 255, 128).
        for (int y = 0; y < p.height; ++y) {
            const uint8_t* src =
                &p.pixels[static_cast<size_t>(p.height - 1 - y) * static_cast<size_t>(p.width)];
            Color32* dst = &px[static_cast<size_t>(y) * static_cast<size_t>(p.width)];
            for (int x = 0; x < p.width; ++x) dst[x] = Color32(255, 255, 255, src[x]);
        }
        tex->SetPixels32(px);
        tex->Apply(false);
        p.uploadedVersion = p.version;
    }
    return tex;
}

void UiSystem::Reset() {
    // The registered flag is left set, so the loop systems stay in place and are not added a
    // second time.
    S().list.Clear();
    S().ranges.clear();
    Image::ResetReported();
    Font::ClearCache();
}

}  // namespace engine
