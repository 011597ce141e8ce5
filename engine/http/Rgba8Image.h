#pragma once
// A decoded image as plain pixels: 8-bit red, green, blue, alpha per pixel, rows from the top.
// The renderer makes textures from it; headless runs keep it as it is.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct Rgba8Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
    // The pixel at (x, y) as 0xRRGGBBAA; (0, 0) is the top-left corner.
    std::uint32_t PixelAt(int x, int y) const;

    // Largest side accepted from outside data, so a forged header cannot ask for gigabytes.
    static constexpr int kMaxSide = 8192;

    // Decodes PNG, JPEG, BMP, GIF (first frame), TGA and the other formats stb_image reads.
    // Returns nothing for data that is not an image or is larger than kMaxSide on a side;
    // `error` (when given) then says why.
    static std::optional<Rgba8Image> Decode(std::span<const std::uint8_t> data, std::string* error = nullptr);
};

}  // namespace engine
