/*
 * Decodes a small PNG made by the test encoder and checks its size and pixels, then feeds the
 * decoder text, no bytes and a header with a forged width. AsBytes only views a string, so the
 * string must live until Decode returns.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/http/Rgba8Image.h"
#include "tests/engine/http/TestPng.h"

namespace engine {
namespace {

// A 2x2 PNG: red, green / blue, half-transparent white.
std::string MakePng() {
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    return testing::EncodePng(pixels, 2, 2);
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Rgba8Image, DecodesPngIntoTopDownRgba) {
    const std::string png = MakePng();
    const auto image = Rgba8Image::Decode(AsBytes(png));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->pixels.size(), 16u);
    EXPECT_EQ(image->PixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(image->PixelAt(1, 0), 0x00FF00FFu);
    EXPECT_EQ(image->PixelAt(0, 1), 0x0000FFFFu);
    // Red sits in the top byte and alpha in the lowest, so white with alpha 128 reads 0xFFFFFF80.
    EXPECT_EQ(image->PixelAt(1, 1), 0xFFFFFF80u);
    // x = 2 lies outside the 2-pixel width and reads 0.
    EXPECT_EQ(image->PixelAt(2, 0), 0u);
}

TEST(Rgba8Image, RejectsGarbageAndForgedSizes) {
    std::string error;
    EXPECT_FALSE(Rgba8Image::Decode(AsBytes(std::string("<html>not an image</html>")), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Rgba8Image::Decode({}, &error));

    // A PNG whose header claims 100000 x 1 pixels must be refused before any allocation.
    std::string png = MakePng();
    // Big-endian 00 01 86 A0 is 100000. The chunk checksum is not updated, yet the size error is
    // the one expected.
    png[16] = 0, png[17] = 0x01, png[18] = 0x86, png[19] = static_cast<char>(0xA0);  // width field of IHDR
    error.clear();
    EXPECT_FALSE(Rgba8Image::Decode(AsBytes(png), &error));
    EXPECT_NE(error.find("out of bounds"), std::string::npos) << error;
}

}  // namespace
}  // namespace engine
