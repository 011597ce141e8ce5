/*
 * Cuts a pixel rectangle out of a texture and turns it into texture coordinates, a pivot and a
 * world size. Create clamps and defaults its arguments once, and the accessors derive their
 * results from the stored pixel values on each call. LoadFromContent gets the texture through
 * Resources and then goes through Create; RegisterSpriteLoader hooks it up as the Sprite loader.
 */
#include "engine/render/Sprite.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit, Vector4 border) {
    auto s = std::make_shared<Sprite>();
    if (!texture) texture = Texture2D::whiteTexture();
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    float x0 = std::clamp(rect.xMin(), 0.0f, tw), x1 = std::clamp(rect.xMax(), 0.0f, tw);
    float y0 = std::clamp(rect.yMin(), 0.0f, th), y1 = std::clamp(rect.yMax(), 0.0f, th);
    s->rect = Rect::MinMaxRect(x0, y0, x1, y1);
    s->texture = std::move(texture);
    // Scales by the clamped size: a 64 pixel wide rect starting at x 32 of a 64 pixel texture
    // becomes 32 wide, so a pivot of 0.5 lands at pixel 16.
    s->pivot = {pivot.x * s->rect.width, pivot.y * s->rect.height};
    s->pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
    s->border = border;
    s->name = s->texture->name;
    return s;
}

// Undoes the scaling in Create; an axis with no extent reports the centre instead of dividing by
// zero.
Vector2 Sprite::normalizedPivot() const {
    return {rect.width > 0.0f ? pivot.x / rect.width : 0.5f,
            rect.height > 0.0f ? pivot.y / rect.height : 0.5f};
}

Rect Sprite::uvRect() const {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return {0, 0, 1, 1};
    float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    return {rect.x / tw, rect.y / th, rect.width / tw, rect.height / th};
}

Vector2 Sprite::worldSize() const {
    return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit};
}

std::shared_ptr<Sprite> Sprite::LoadFromContent(const std::string& path) {
    auto tex = Resources::Load<Texture2D>(path);
    if (!tex) return nullptr;
    auto s = Create(tex, Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())));
    s->path = path;
    auto slash = path.find_last_of('/');
    s->name = slash == std::string::npos ? path : path.substr(slash + 1);
    return s;
}

bool detail::RegisterSpriteLoader() {
    static const bool done = [] {
        Resources::RegisterLoader<Sprite>(&Sprite::LoadFromContent);
        return true;
    }();
    return done;
}

}  // namespace engine
