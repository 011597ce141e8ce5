#pragma once
// Base of textures: size, sampling and the GPU object (zero while no graphics context exists).
#include <cstdint>

#include "engine/core/Resources.h"
#include "engine/math/Vector2.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror, MirrorOnce };

class Texture : public Asset {
public:
    ~Texture() override = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    Vector2 texelSize() const;

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    int anisoLevel = 1;

    // The GL texture name, uploading first if the pixels changed; 0 without a context.
    virtual std::uint32_t nativeTexture() = 0;
};

}  // namespace engine
