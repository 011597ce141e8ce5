/*
 * Turns a sprite or plain colour into quads and tests points against partial fills. Populate works
 * out the colour, texture area and aspect-corrected rectangle, then emits one stretched quad, up
 * to nine slices, or a fill. Fills are worked out in a unit square and mapped to both the
 * rectangle and the texture, so the picture is uncovered rather than squeezed. Drawing and Raycast
 * share RadialFor, and their angle rules must change together.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Radial fill geometry in the unit square: centre, start angle and full sweep (radians),
// the sweep's sign for clockwise.
struct Radial {
    Vector2 centre;
    float start;
    float sweep;
};

// Picks the pivot and start angle for an origin; angles run counter-clockwise from the positive x
// axis, as in atan2. Radial90 at origin 0 pivots on the bottom-left corner, starts straight up at
// pi/2 and, going clockwise, ends along the bottom edge at 0.
Radial RadialFor(Image::FillMethod m, int origin) {
    // Wraps the origin into the tables' 0 to 3; the second modulo is needed because -1 % 4 is -1
    // in C++, and this makes it 3.
    origin = ((origin % 4) + 4) % 4;
    switch (m) {
        case Image::FillMethod::Radial90: {
            static const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            static const float starts[4] = {kPi / 2, 0, -kPi / 2, kPi};  // clockwise from the vertical edge
            return {corners[origin], starts[origin], kPi / 2};
        }
        case Image::FillMethod::Radial180: {
            static const Vector2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            static const float starts[4] = {kPi, kPi / 2, 0, -kPi / 2};
            return {centres[origin], starts[origin], kPi};
        }
        default: {
            static const float starts[4] = {-kPi / 2, 0, kPi / 2, kPi};  // bottom, right, top, left
            return {{0.5f, 0.5f}, starts[origin], 2 * kPi};
        }
    }
}

// Where the ray from c at angle a leaves the unit square.
Vector2 RayToSquare(Vector2 c, float a) {
    // The nearest side crossed sets the distance: from the centre at 45 degrees it is about 0.707,
    // which reaches the corner (1, 1).
    Vector2 d(std::cos(a), std::sin(a));
    float t = 1e9f;
    // Near-zero components are skipped: cos(pi/2) comes out as a tiny non-zero float, and from a
    // pivot on x = 0 it could give distance 0 and collapse the triangle.
    if (d.x > 1e-6f) t = std::min(t, (1 - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    if (t > 1e8f) t = 0;
    return c + d * t;
}

// The polygon fan of a radial fill: angles from start, clockwise (negative) or not, over
// sweep * amount, split at the square's corners so each triangle's outer edge is straight.
std::vector<float> FanAngles(const Radial& r, float amount, bool clockwise) {
    // Angles are kept as travel from the start until the last loop turns them back. A Radial360
    // from the top, clockwise at 0.5, travels pi; the right-hand corners lie at pi/4 and 3pi/4, so
    // the result has four angles and gives three triangles.
    const float dir = clockwise ? -1.0f : 1.0f;
    const float total = r.sweep * std::clamp(amount, 0.0f, 1.0f);
    std::vector<float> angles{0.0f};
    // Corner directions relative to the start.
    const Vector2 corners[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const Vector2& k : corners) {
        Vector2 v = k - r.centre;
        // A corner that is the pivot itself has no direction.
        if (v.magnitude() < 1e-6f) continue;
        float a = std::atan2(v.y, v.x) - r.start;
        a *= dir;
        while (a < 0) a += 2 * kPi;
        while (a >= 2 * kPi) a -= 2 * kPi;
        // Corners at either end of the sweep would only add slivers without area.
        if (a > 1e-5f && a < total - 1e-5f) angles.push_back(a);
    }
    angles.push_back(total);
    std::sort(angles.begin(), angles.end());
    for (float& a : angles) a = r.start + dir * a;
    return angles;
}

// Built on first use and shared by all images, so a path is reported once however many of them ask
// for it.
std::set<std::string>& ReportedSprites() {
    static std::set<std::string> s;
    return s;
}

}  // namespace

void Image::ResetReported() {
    ReportedSprites().clear();
}

bool Image::SetSpriteFromResource(const std::string& path) {
    auto s = Resources::Load<Sprite>(path);
    if (!s) {
        if (ReportedSprites().insert(path).second)
            Log::Error("[Image] sprite \"" + path + "\" was not found; \"" + name() +
                       "\" shows its plain colour");
        // Drops the former sprite too, so a failed load does not leave an old picture showing.
        sprite.reset();
        return false;
    }
    sprite = std::move(s);
    return true;
}

Vector2 Image::nativeSize() const {
    if (!sprite) return {};
    // A multiplier of 2 halves the size; zero or negative ones count as 1, which avoids a division
    // by zero.
    const float k = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f;
    return {sprite->rect.width / k, sprite->rect.height / k};
}

void Image::SetNativeSize() {
    if (RectTransform* rt = rectTransform(); rt && sprite) {
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, nativeSize().x);
        rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, nativeSize().y);
    }
}

void Image::CalculateLayout(LayoutProps& p) {
    Vector2 n = nativeSize();
    // Only raises values, so a larger answer already given stands; the -1 of no opinion becomes at
    // least 0.
    p.minWidth = std::max(p.minWidth, 0.0f);
    p.minHeight = std::max(p.minHeight, 0.0f);
    p.preferredWidth = std::max(p.preferredWidth, n.x);
    p.preferredHeight = std::max(p.preferredHeight, n.y);
}

Rect Image::DrawRect() const {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect();
    if (preserveAspect && sprite && sprite->rect.width > 0 && sprite->rect.height > 0 &&
        type != Type::Sliced && r.width > 0 && r.height > 0) {
        const float aspect = sprite->rect.width / sprite->rect.height;
        // A 200 x 100 sprite in a 300 x 100 rectangle: 3 exceeds 2, so the width becomes 200 and x
        // moves by 50 to centre it.
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    return r;
}

void Image::Populate(UiDrawContext& ctx) {
    const Color c = drawColor(ctx);
    if (c.a <= 0.0f) return;
    std::shared_ptr<Texture> tex = sprite ? std::static_pointer_cast<Texture>(sprite->texture) : nullptr;
    const Rect uv = sprite ? sprite->uvRect() : Rect(0, 0, 1, 1);
    const Rect r = DrawRect();
    switch (type) {
        case Type::Sliced:
            PopulateSliced(ctx, r, c, tex, uv);
            break;
        case Type::Filled:
            PopulateFilled(ctx, r, c, tex, uv);
            break;
        default:
            AddQuad(ctx, r, uv, c, tex);
            break;
    }
}

void Image::PopulateSliced(UiDrawContext& ctx, const Rect& r, Color c, const std::shared_ptr<Texture>& tex,
                           const Rect& uv) {
    if (!sprite ||
        (sprite->border.x <= 0 && sprite->border.y <= 0 && sprite->border.z <= 0 && sprite->border.w <= 0)) {
        AddQuad(ctx, r, uv, c, tex);
        return;
    }
    const float k = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1.0f;
    float bl = sprite->border.x / k, bb = sprite->border.y / k, br = sprite->border.z / k,
          bt = sprite->border.w / k;
    // Borders wider than the rectangle shrink in proportion.
    if (bl + br > r.width && bl + br > 0) {
        // Borders of 30 and 10 in a width of 20 become 15 and 5, leaving no middle column.
        float s = r.width / (bl + br);
        bl *= s;
        br *= s;
    }
    if (bb + bt > r.height && bb + bt > 0) {
        float s = r.height / (bb + bt);
        bb *= s;
        bt *= s;
    }
    const float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
    const float tw = sprite->rect.width > 0 ? sprite->rect.width : 1,
                th = sprite->rect.height > 0 ? sprite->rect.height : 1;
    // Texture cuts use the unscaled borders, because shrinking a border on screen must not change
    // which part of the texture it shows.
    const float us[4] = {uv.xMin(), uv.xMin() + uv.width * sprite->border.x / tw,
                         uv.xMax() - uv.width * sprite->border.z / tw, uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + uv.height * sprite->border.y / th,
                         uv.yMax() - uv.height * sprite->border.w / th, uv.yMax()};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !fillCenter) continue;
            // Skips cells without area, such as the left column when the left border is 0.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            AddQuad(ctx, Rect::MinMaxRect(xs[x], ys[y], xs[x + 1], ys[y + 1]),
                    Rect::MinMaxRect(us[x], vs[y], us[x + 1], vs[y + 1]), c, tex);
        }
}

void Image::PopulateFilled(UiDrawContext& ctx, const Rect& r, Color c, const std::shared_ptr<Texture>& tex,
                           const Rect& uv) {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0.0f) return;
    auto toLocal = [&](Vector2 n) { return Vector2(r.x + n.x * r.width, r.y + n.y * r.height); };
    auto toUv = [&](Vector2 n) { return Vector2(uv.x + n.x * uv.width, uv.y + n.y * uv.height); };
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        Vector2 lo(0, 0), hi(1, 1);
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        // At amount 0.25 an even origin keeps 0 to 0.25 of the axis, an odd one 0.75 to 1.
        if (fillOrigin % 2 == 0)
            hi[axis] = amount;
        else
            lo[axis] = 1.0f - amount;
        AddQuad(ctx, Rect::MinMaxRect(toLocal(lo).x, toLocal(lo).y, toLocal(hi).x, toLocal(hi).y),
                Rect::MinMaxRect(toUv(lo).x, toUv(lo).y, toUv(hi).x, toUv(hi).y), c, tex);
        return;
    }
    // A complete fill covers the whole rectangle, so one quad replaces the fan.
    if (amount >= 1.0f) {
        AddQuad(ctx, r, uv, c, tex);
        return;
    }
    const Radial rad = RadialFor(fillMethod, fillOrigin);
    std::vector<float> angles = FanAngles(rad, amount, fillClockwise);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        Vector2 a = RayToSquare(rad.centre, angles[i]), b = RayToSquare(rad.centre, angles[i + 1]);
        // A triangle as a quad with two equal corners.
        const Vector2 n[4] = {rad.centre, a, b, b};
        Vector2 pos[4], uvs[4];
        for (int k = 0; k < 4; ++k) {
            pos[k] = toLocal(n[k]);
            uvs[k] = toUv(n[k]);
        }
        AddQuad(ctx, pos, uvs, c, tex);
    }
}

bool Image::Raycast(Vector2 screenPoint) const {
    if (!Graphic::Raycast(screenPoint)) return false;
    if (type != Type::Filled || fillAmount >= 1.0f) return true;
    // Inside the filled part only.
    RectTransform* rt = rectTransform();
    Canvas* cv = canvas();
    Vector3 w(screenPoint.x, screenPoint.y, 0);
    if (cv && !cv->ScreenToWorld(screenPoint, w)) return false;
    Vector3 l = rt->InverseTransformPoint(w);
    Rect r = rt->rect();
    if (r.width <= 0 || r.height <= 0) return false;
    // Measured as fractions of the rectangle, like the fan: in a 200 x 100 one the diagonal still
    // counts as 45 degrees.
    Vector2 n((l.x - r.x) / r.width, (l.y - r.y) / r.height);
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (fillMethod == FillMethod::Horizontal) return fillOrigin % 2 == 0 ? n.x <= amount : n.x >= 1 - amount;
    if (fillMethod == FillMethod::Vertical) return fillOrigin % 2 == 0 ? n.y <= amount : n.y >= 1 - amount;
    const Radial rad = RadialFor(fillMethod, fillOrigin);
    Vector2 v = n - rad.centre;
    // Brings the point to the same travel measure as FanAngles. For Radial360 from the top,
    // clockwise at 0.25, (0.75, 0.75) lies pi/4 along, within the allowed pi/2, so it hits.
    float a = std::atan2(v.y, v.x) - rad.start;
    if (fillClockwise) a = -a;
    while (a < 0) a += 2 * kPi;
    while (a >= 2 * kPi) a -= 2 * kPi;
    return a <= rad.sweep * amount;
}

}  // namespace engine
