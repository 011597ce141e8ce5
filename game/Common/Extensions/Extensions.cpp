/*
 * Holds the random generator, number formatting, range mapping and sprite conversions behind
 * Extensions. The pieces are independent of each other; the one state kept between calls is the
 * generator, created on first use.
 */
#include "game/Common/Extensions/Extensions.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace XQ {

std::mt19937& Extensions::rng() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

namespace {
// At most two decimals, no trailing zeros or bare point.
std::string TwoDecimals(float quotient) {
    // The scaling is done in double, where a float times 100 is exact, so the only rounding before
    // the division is the deliberate one.
    double rounded = std::round(static_cast<double>(quotient) * 100.0) / 100.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", rounded);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // "%.2f" always writes two decimals, so the zero-stripping loop stops at the point at the
    // latest: "100.00" becomes "100." and then "100", never "1".
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}
}  // namespace

// 12345 is divided to 12.345, rounded to 12.35 and written "12.35k". Negative numbers fall under
// the first test.
std::string Extensions::ToKString(int value) {
    if (value < 10'000) return std::to_string(value);
    float v = static_cast<float>(value);
    if (value < 1'000'000) return TwoDecimals(v / 1'000.0f) + "k";
    if (value < 1'000'000'000) return TwoDecimals(v / 1'000'000.0f) + "m";
    return TwoDecimals(v / 1'000'000'000.0f) + "b";
}

float Extensions::RemapRange(float value, float fromMin, float fromMax, float toMin, float toMax) {
    if (fromMax == fromMin) return toMin;
    // Mapping 5 from 0..10 to 100..200 gives 150, and 15 gives 250, as nothing is clamped.
    return (value - fromMin) / (fromMax - fromMin) * (toMax - toMin) + toMin;
}

std::shared_ptr<engine::Texture2D> Extensions::ToTexture2D(const std::shared_ptr<engine::Sprite>& sprite) {
    if (!sprite) return nullptr;
    auto source = sprite->texture;
    if (!source) return nullptr;
    const engine::Rect& r = sprite->rect;
    // Only the sizes are compared. The result is then the shared source texture, not a copy, so
    // changing it changes what the sprite shows.
    if (r.width == static_cast<float>(source->width()) && r.height == static_cast<float>(source->height()))
        return source;
    if (!source->isReadable()) {
        engine::Log::Warning("sprite texture of the " + sprite->name + " is not Readable");
        return source;
    }
    // The casts drop fractions, so a width of 0.5 becomes 0 and takes the fallback below instead
    // of creating an empty texture.
    int w = static_cast<int>(r.width), h = static_cast<int>(r.height);
    int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
    if (w <= 0 || h <= 0) {
        engine::Log::Warning("sprite texture of the " + sprite->name + " is not Readable");
        return source;
    }
    auto copy = std::make_shared<engine::Texture2D>(w, h);
    copy->name = sprite->name;
    std::vector<engine::Color> pixels;
    pixels.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Pixels are collected row by row with x running fastest, starting at the sprite's corner in
    // the source texture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels.push_back(source->GetPixel(x0 + x, y0 + y));
    copy->SetPixels(pixels);
    copy->Apply();
    return copy;
}

std::shared_ptr<engine::Sprite> Extensions::ToSprite(const std::shared_ptr<engine::Texture2D>& texture) {
    if (!texture) return nullptr;
    return engine::Sprite::Create(
        texture,
        engine::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        {0.5f, 0.5f});
}

}  // namespace XQ
