/*
 * Turns encoded image bytes into packed RGBA rows through stb_image and reads single pixels back.
 * Decode checks the size in the header before any pixels are decompressed, then copies them into
 * the image's own vector.
 */
#include "engine/http/Rgba8Image.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

namespace engine {

std::uint32_t Rgba8Image::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // The offset is computed in size_t. In an image 10 wide, pixel (3, 2) starts at byte (2 * 10 +
    // 3) * 4 = 92.
    const std::uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::optional<Rgba8Image> Rgba8Image::Decode(std::span<const std::uint8_t> data, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Rgba8Image> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (data.empty()) return fail("no image data");
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (data.size() > static_cast<size_t>(INT_MAX)) return fail("image data too large");
    const auto* bytes = reinterpret_cast<const stbi_uc*>(data.data());
    const int length = static_cast<int>(data.size());

    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, length, &w, &h, &channels))
        return fail(std::string("not a readable image: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " is out of bounds");

    // The last argument forces four channels whatever the file holds, which the size of the copy
    // below relies on; channels only receives the file's own count.
    stbi_uc* decoded = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
    if (!decoded) return fail(std::string("image decoding failed: ") + stbi_failure_reason());
    Rgba8Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(decoded, decoded + static_cast<size_t>(w) * h * 4);
    stbi_image_free(decoded);
    return image;
}

}  // namespace engine
