/*
 * Tracks enabled canvases, finds the root of a canvas tree and converts points between world,
 * screen and canvas units. Enabling and disabling maintain a shared list, which RootCanvases
 * filters and sorts for drawing. Conversions branch on the render mode, since screen canvases
 * already use pixels as world x and y. The scale of a CanvasScaler and the combined state of
 * CanvasGroups are worked out here too.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
// Holds plain pointers that own nothing, so a canvas must take itself off before it is destroyed.
std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

void Canvas::Awake() {
    UiSystem::EnsureRegistered();
    if (!dynamic_cast<RectTransform*>(transform())) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    auto& l = Enabled();
    // The check keeps a repeated enable from listing, and so returning, a canvas twice.
    if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Canvas::OnDisable() {
    auto& l = Enabled();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void Canvas::OnDestroy() {
    // Does nothing if the canvas was already removed.
    OnDisable();
}

void Canvas::set_scaleFactor(float s) {
    // Conversions divide by this factor, so zero, negative, infinite and NaN values become 1.
    scaleFactor_ = s > 0.0f && std::isfinite(s) ? s : 1.0f;
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

bool Canvas::isRootCanvas() const {
    for (Transform* p = transform()->parent(); p; p = p->parent()) {
        Canvas* c = p->gameObject()->GetComponent<Canvas>();
        // Disabled canvases do not count, so a nested canvas becomes a root when those above it
        // are switched off.
        if (c && c->enabled()) return false;
    }
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // Walks on to the top instead of stopping at the first match, so the outermost enabled canvas
    // wins.
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (Canvas* c = p->gameObject()->GetComponent<Canvas>(); c && c->enabled()) root = c;
    return root;
}

Camera* Canvas::viewCamera() const {
    if (Camera* c = worldCamera.get()) return c;
    return Camera::main();
}

Vector2 Canvas::WorldToScreen(Vector3 w) const {
    if (renderMode != RenderMode::WorldSpace) return {w.x, w.y};
    if (worldToScreen) return worldToScreen(w);
    if (const Camera* cam = viewCamera()) {
        Vector3 s = cam->WorldToScreenPoint(w);
        return {s.x, s.y};
    }
    return {w.x, w.y};
}

bool Canvas::WorldPointToCanvas(Vector3 world, Vector2& canvasPoint, const Camera* camera) const {
    if (!camera) camera = Camera::main();
    if (!camera) return false;
    Vector3 s = camera->WorldToScreenPoint(world);
    // Written as a negation so that a NaN depth is refused as well as points at or behind the
    // camera.
    if (!(s.z > 0.0f)) return false;
    const RectTransform* rt = rectTransform();
    const Vector3 centre = rt ? rt->position() : Vector3();
    const float k = scaleFactor_ > 0.0f ? scaleFactor_ : 1.0f;
    // A point at pixel 1160 with the centre at 960 and scale 2 lies 100 units to the right.
    canvasPoint = Vector2((s.x - centre.x) / k, (s.y - centre.y) / k);
    return true;
}

bool Canvas::ScreenToWorld(Vector2 screen, Vector3& world) const {
    if (renderMode != RenderMode::WorldSpace || (!worldToScreen && !viewCamera())) {
        world = Vector3(screen.x, screen.y, transform()->position().z);
        return true;
    }
    // Solve on the canvas plane by two projections (the mapping is affine enough for UI).
    const Transform* t = transform();
    Vector3 o = t->position(), ax = t->TransformPoint(Vector3(1, 0, 0)),
            ay = t->TransformPoint(Vector3(0, 1, 0));
    // sx and sy are the screen steps of one local unit along each axis, measured from the
    // projected origin.
    Vector2 so = WorldToScreen(o), sx = WorldToScreen(ax) - so, sy = WorldToScreen(ay) - so;
    const float det = sx.x * sy.y - sx.y * sy.x;
    // The axes fall on one line when the canvas is seen edge-on, and no single point answers then.
    if (std::fabs(det) < 1e-9f) return false;
    Vector2 d = screen - so;
    // Cramer's rule: with sx (2, 0), sy (0, 2) and d (6, 4), det is 4, u is 3 and v is 2.
    const float u = (d.x * sy.y - d.y * sy.x) / det;
    const float v = (sx.x * d.y - sx.y * d.x) / det;
    world = t->TransformPoint(Vector3(u, v, 0));
    return true;
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : Enabled())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Stable, so canvases with equal sorting order stay in the order they were enabled.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

float CanvasScaler::ComputeScale(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screen.x <= 0.0f ||
        screen.y <= 0.0f)
        return 1.0f;
    const float lw = std::log2(screen.x / referenceResolution.x);
    const float lh = std::log2(screen.y / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms treats doubling and halving alike: twice the reference width and half
    // its height at match 0.5 gives 1, where a plain average would give 1.25.
    return std::pow(2.0f, lw + (lh - lw) * m);
}

CanvasGroup::State CanvasGroup::At(const GameObject* go) {
    State s;
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            // Alphas multiply up the tree, so 0.5 inside 0.5 shows at 0.25, while one false flag
            // is enough to switch the result off.
            s.alpha *= g->alpha;
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            stop = stop || g->ignoreParentGroups;
        }
        // Tested after the whole object, so its other groups still count and only ancestors are
        // left out.
        if (stop) break;
    }
    return s;
}

}  // namespace engine
