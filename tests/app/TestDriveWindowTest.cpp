// The game in its window form: a few seconds of the test drive from a scripted input file,
// then a screenshot in which the car, the ground and the sky must all be seen. Runs the real
// program in a hidden window; CI gives it a virtual display (software OpenGL), and only a
// machine without any display skips it.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Window.h"

namespace {

struct Rgb {
    float r, g, b;
};

// Shares of the picture's pixels by kind, counted in bands of rows.
struct Census {
    double skyTop = 0.0;        // sky-coloured share of the top quarter
    double groundBottom = 0.0;  // ground-coloured share of the bottom quarter
    double carMiddle = 0.0;     // car-coloured share of the middle half (rows and columns)
};

// The sky: blue over red, and not dark.
bool Sky(Rgb c) {
    return c.b > c.r + 0.05f && c.b > 0.35f;
}
// The asphalt and other grounds: dull, nearly grey, neither black nor white.
bool Ground(Rgb c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi < 0.75f && hi > 0.04f && hi - lo < 0.12f;
}
// The test car's red body.
bool Car(Rgb c) {
    return c.r > 0.2f && c.r > c.g * 1.8f && c.r > c.b * 1.8f;
}

Census Count(const unsigned char* px, int w, int h) {
    Census out;
    long sky = 0, ground = 0, car = 0, skyN = 0, groundN = 0, carN = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
            const Rgb c{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
            // Rows from the top of the picture as written.
            if (y < h / 4) {
                ++skyN;
                sky += Sky(c);
            }
            if (y >= h * 3 / 4) {
                ++groundN;
                ground += Ground(c);
            }
            if (y >= h / 4 && y < h * 3 / 4 && x >= w / 4 && x < w * 3 / 4) {
                ++carN;
                car += Car(c);
            }
        }
    out.skyTop = static_cast<double>(sky) / skyN;
    out.groundBottom = static_cast<double>(ground) / groundN;
    out.carMiddle = static_cast<double>(car) / carN;
    return out;
}

TEST(TestDriveWindow, ScriptedDriveScreenshotShowsCarGroundAndSky) {
    if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display to render on";
    const std::filesystem::path shot = std::filesystem::path(CARGAME_APP_OUT_DIR) / "testdrive-shot.png";
    std::filesystem::remove(shot);
    setenv("CARGAME_CONTENT_DIR", CARGAME_CONTENT_DIR, 1);
    setenv("CARGAME_AUDIO", "off", 1);
    // Four seconds at 60 frames a second: away from the start, a turn, and braking.
    const std::string command = std::string("'") + CARGAME_PROGRAM + "' --screenshot '" + shot.string() +
                                "' --frames 240 --width 960 --height 540 --drive '" + CARGAME_APP_TEST_DIR +
                                "/smoke.json'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(std::filesystem::exists(shot));

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 540);
    const Census c = Count(px, w, h);
    stbi_image_free(px);
    std::printf("sky %.3f, ground %.3f, car %.3f\n", c.skyTop, c.groundBottom, c.carMiddle);
    EXPECT_GT(c.skyTop, 0.5) << "sky in the top quarter";
    EXPECT_GT(c.groundBottom, 0.6) << "ground in the bottom quarter";
    EXPECT_GT(c.carMiddle, 0.08) << "the car, large in the middle of the picture: the camera follows it";
}

}  // namespace
