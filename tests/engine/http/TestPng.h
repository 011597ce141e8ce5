#pragma once
// PNG bytes of an RGBA8 picture, for image tests.
#include <stb_image_write.h>

#include <string>

namespace engine::testing {

inline std::string EncodePng(const unsigned char* rgba, int width, int height) {
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<char*>(data), size);
        },
        &out, width, height, 4, rgba, width * 4);
    return out;
}

}  // namespace engine::testing
