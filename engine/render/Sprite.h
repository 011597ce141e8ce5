#pragma once
// A region of a texture with a pivot and nine-slice border, as the UI and 2D drawing use it.
//
//   auto s = engine::Sprite::Create(tex, engine::Rect(0, 0, 64, 64), {0.5f, 0.5f});
#include <memory>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite : public Asset {
public:
    // `pivot` is normalised (0..1 across the rectangle); `border` in pixels (left, bottom,
    // right, top). A null texture uses the white texture; the rect is clamped to the texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f,
                                          Vector4 border = {});

    std::shared_ptr<Texture2D> texture;
    Rect rect;      // pixels within the texture, origin bottom-left
    Vector2 pivot;  // pixels from the rect's bottom-left corner
    float pixelsPerUnit = 100.0f;
    Vector4 border;  // left, bottom, right, top in pixels

    Vector2 normalizedPivot() const;
    // The rect as texture coordinates (0..1).
    Rect uvRect() const;
    // Size in world units (rect size / pixelsPerUnit).
    Vector2 worldSize() const;

    // Loads content/<path>.png as a sprite covering the whole texture (null when missing).
    static std::shared_ptr<Sprite> LoadFromContent(const std::string& path);
};

namespace detail {
bool RegisterSpriteLoader();
inline const bool spriteLoaderRegistered = RegisterSpriteLoader();
}  // namespace detail

}  // namespace engine
