// A screen drawn with a real (software) OpenGL context in an invisible window: a label in
// Arabic and two buttons, saved as a PNG. Skipped only where no display exists at all.
#include <filesystem>

#include "UiTestUtil.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Window.h"
#include "engine/text/RtlText.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {

using UiRenderedTest = UiWindowTest<480, 320>;

bool IsTextColour(Color c) {
    return c.r > 0.6f && c.g > 0.6f && c.b < 0.35f;
}  // yellow

}  // namespace

TEST_F(UiRenderedTest, ArabicLabelAndTwoButtonsDrawInTheirRectangles) {
    Canvas* canvas = MakeCanvas();
    RectTransform* bg = MakeRect("Background", canvas->transform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    bg->gameObject()->AddComponent<Image>()->color = Color(0.05f, 0.05f, 0.2f, 1);
    // The label: "marhaban bikum" shaped for display, yellow on the dark background.
    RectTransform* labelRt =
        MakeRect("Label", canvas->transform(), {0, 0}, {0, 0}, {40, 200}, {400, 80}, {0, 0});
    auto* label = labelRt->gameObject()->AddComponent<Text>();
    label->text = RtlText::Fix("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645");
    label->fontSize = 40;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = Color(1, 1, 0, 1);
    // Two buttons with white labels below it.
    for (int i = 0; i < 2; ++i) {
        RectTransform* b = MakeRect(i ? "Cancel" : "OK", canvas->transform(), {0, 0}, {0, 0},
                                    {60.0f + i * 200.0f, 60}, {160, 60}, {0, 0});
        b->gameObject()->AddComponent<Image>()->color =
            i ? Color(0.7f, 0.1f, 0.1f, 1) : Color(0.1f, 0.6f, 0.1f, 1);
        b->gameObject()->AddComponent<Button>();
        RectTransform* t = MakeRect("Text", b, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        auto* text = t->gameObject()->AddComponent<Text>();
        text->text = i ? "Cancel" : "OK";
        text->fontSize = 28;
        text->alignment = TextAnchor::MiddleCenter;
        text->color = Color::white();
    }
    std::shared_ptr<Texture2D> shot = Frame();
    ASSERT_NE(shot, nullptr);
    const auto file =
        std::filesystem::temp_directory_path() / ("ui-rendered-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(ScreenCapture::SavePng(*shot, file.string()));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);

    const Rect labelRect(40, 200, 400, 80);
    int inside = 0, outside = 0;
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x) {
            if (!IsTextColour(shot->GetPixel(x, y))) continue;
            if (labelRect.Contains(Vector2(static_cast<float>(x), static_cast<float>(y))))
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 200) << "the Arabic label drew too few pixels";
    EXPECT_EQ(outside, 0) << "label pixels outside its rectangle";
    // The buttons show their colours and white labels where they stand.
    Color ok = shot->GetPixel(70, 70), cancel = shot->GetPixel(270, 70);
    EXPECT_GT(ok.g, 0.5f);
    EXPECT_GT(cancel.r, 0.6f);
    int white = 0;
    for (int y = 60; y < 120; ++y)
        for (int x = 60; x < 220; ++x) {
            Color c = shot->GetPixel(x, y);
            white += c.r > 0.8f && c.g > 0.8f && c.b > 0.8f;
        }
    EXPECT_GT(white, 20);
    std::filesystem::remove(file);
}
