// The settings screen drawn with a real (software) OpenGL context in an invisible window, in
// Arabic and in English, saved as PNGs; every label's text must lie inside its rectangle.
// Skipped only where no display exists at all.
#include <algorithm>
#include <cmath>

#include "ScreensTest.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Window.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Common/Util/Localization/LanguageSelector.h"

using XQ::LanguageSelector;

namespace {

// Draws the real settings screen into a hidden 800 by 600 window, once per language, and compares
// the captured pixels with the layout. The set-up opens the window and tells the engine the same
// size, so layout units and image pixels can be compared directly. Each pass spawns the screen,
// grabs one finished frame, collects the rectangles of the labels and then sorts every
// label-coloured pixel into them. One colour test picks both the labels and their pixels, which is
// what ties the two halves together.
class SettingsScreenRenderedTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        engine::WindowOptions o;
        o.hidden = true;
        o.width = 800;
        o.height = 600;
        o.vsync = false;
        if (!engine::Window::Open(o)) {
            // Asked only after opening has failed, so a machine that has a display but cannot make
            // a context fails instead of passing as skipped.
            if (!engine::Window::DisplayAvailable()) GTEST_SKIP() << "no display to render on";
            FAIL() << "a display exists but no OpenGL context could be made";
        }
        engine::Screen::SetSize(800, 600);
    }
    void TearDown() override {
        engine::Window::Close();
        ScreensTest::TearDown();
    }

    // Used for text colours and for captured pixels alike, so the thresholds must fit both. Yellow
    // such as (1, 0.8, 0) passes, white fails on blue, and edge pixels blended too far into the
    // background are not counted.
    static bool IsLabelColour(engine::Color c) { return c.r > 0.6f && c.g > 0.5f && c.b < 0.35f; }

    // Draws the screen in one language, saves it, and checks the labels' pixels.
    void DrawAndCheck(LanguageSelector::Languages language, const char* file) {
        // Chosen before the screen is spawned, so its labels come up with this language already
        // selected.
        LanguageSelector::set_SelectedLanguage(language);
        engine::GameObject* screen = Spawn("UI/SettingsScreen");
        ASSERT_NE(screen, nullptr);
        Frames(2);
        std::shared_ptr<engine::Texture2D> shot;
        // The picture has to be taken inside a frame, once drawing is done, so a temporary
        // end-of-frame system does it. The lambda holds a reference to the local shot, hence the
        // removal straight after that one frame and before any assertion can return.
        int grab = engine::PlayerLoop::AddSystem(
            engine::LoopPhase::EndOfFrame, "grab", [&] { shot = engine::ScreenCapture::CaptureScreenshotAsTexture(); },
            -1);
        Frames(1);
        engine::PlayerLoop::RemoveSystem(grab);
        ASSERT_NE(shot, nullptr);
        const auto path = std::filesystem::temp_directory_path() / file;
        ASSERT_TRUE(engine::ScreenCapture::SavePng(*shot, path.string()));
        RecordProperty(file, path.string());

        struct Label {
            std::string name, text;
            engine::Rect rect;
            int inside = 0;
        };
        std::vector<Label> labels;
        for (engine::Text* t : screen->GetComponentsInChildren<engine::Text>()) {
            if (t->text.empty() || !IsLabelColour(t->color)) continue;
            auto corners = dynamic_cast<engine::RectTransform*>(t->transform())->GetWorldCorners();
            // Corners 0 and 2 are opposite ones, taken as minimum and maximum; their differences
            // give the width and height.
            float x0 = corners[0].x, y0 = corners[0].y, x1 = corners[2].x, y1 = corners[2].y;
            labels.push_back({t->gameObject()->transform()->parent()->gameObject()->name() + "/" + t->gameObject()->name(),
                              t->text, engine::Rect(x0, y0, x1 - x0, y1 - y0)});
        }
        ASSERT_GE(labels.size(), 24u);  // every translated label and the player's name
        int outside = 0;
        for (int y = 0; y < shot->height(); ++y)
            for (int x = 0; x < shot->width(); ++x) {
                if (!IsLabelColour(shot->GetPixel(x, y))) continue;
                // The pixel's centre is tested, not its corner: pixel (10, 20) is the point (10.5,
                // 20.5).
                const engine::Vector2 p(x + 0.5f, y + 0.5f);
                bool in = false;
                for (Label& l : labels) {
                    // One pixel of slack for the glyphs' smoothed edges.
                    engine::Rect r(l.rect.x - 1, l.rect.y - 1, l.rect.width + 2, l.rect.height + 2);
                    // The loop goes on after a hit, so a pixel where two rectangles overlap counts
                    // for both labels but never as outside.
                    if (r.Contains(p)) {
                        ++l.inside;
                        in = true;
                    }
                }
                outside += !in;
            }
        EXPECT_EQ(outside, 0) << "label pixels outside every label's rectangle";
        // A blank frame would also have no pixels outside, so each label must show more than 15 of
        // its own.
        for (const Label& l : labels) EXPECT_GT(l.inside, 15) << l.name << " \"" << l.text << "\" drew too little";
        engine::Object::DestroyImmediate(screen);
    }
};

TEST_F(SettingsScreenRenderedTest, ArabicAndEnglishLabelsDrawInsideTheirRectangles) {
    DrawAndCheck(LanguageSelector::Languages::Arabic, "settings-screen-arabic.png");
    DrawAndCheck(LanguageSelector::Languages::English, "settings-screen-english.png");
}

}  // namespace
