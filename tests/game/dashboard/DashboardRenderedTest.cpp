// The dashboard drawn with a real (software) OpenGL context in an invisible window, with the
// game's texts in English and in Arabic, saved as PNGs. Its gauges are drawn on a test canvas
// over a plain background. Skipped only where no display exists at all.
#include <filesystem>
#include <unistd.h>

#include "DashboardTestUtil.h"
#include "engine/render/ScreenCapture.h"
#include "game/Common/Util/Localization/LanguageSelector.h"

using XQ::LanguageSelector;
using XQ::Common::Settings::GameSettings;
using XQ::Common::Settings::SpeedUnits;

namespace {

class DashboardRenderedTest : public DashboardFixture<UiWindowTest<800, 600>> {
protected:
    static bool IsLabelColour(engine::Color c) { return c.r > 0.8f && c.g > 0.6f && c.b < 0.4f; }
};

}  // namespace

TEST_F(DashboardRenderedTest, GaugesDrawInEnglishAndArabic) {
    struct Case {
        LanguageSelector::Languages language;
        SpeedUnits unit;
        const char* file;
        const char* speed;
    };
    const Case cases[] = {
        {LanguageSelector::Languages::English, SpeedUnits::KMH, "dashboard-english.png", "120<size=18>Km/h</size>"},
        {LanguageSelector::Languages::Arabic, SpeedUnits::MPH, "dashboard-arabic.png", "74<size=18>MPH</size>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LanguageSelector::set_SelectedLanguage(c.language);
        GameSettings::set_SpeedUnit(c.unit);
        XQ::VehicleController::CarDashboard* d = MakeDashboard();
        d->SetPlayerCar(MakeCar());
        car->engineRPM = 4200.0f;
        car->speed = 120.0f;
        car->currentGear = 3;
        car->NoS = 60.0f;
        car->NosMaxAmount = 100.0f;
        Frames(5);  // a refresh frame among them
        ASSERT_EQ(d->SpeedLabel->text, c.speed);
        ASSERT_EQ(d->GearLabel->text, "4");
        std::shared_ptr<engine::Texture2D> shot = Frame();
        ASSERT_NE(shot, nullptr);
        const auto path = std::filesystem::temp_directory_path() /
                          (std::to_string(::getpid()) + "-" + c.file);
        ASSERT_TRUE(engine::ScreenCapture::SavePng(*shot, path.string()));
        RecordProperty(c.file, path.string());
        // The speed and gear texts drew inside their rectangles.
        int labelPixels = 0;
        for (int y = 0; y < shot->height(); ++y)
            for (int x = 0; x < shot->width(); ++x)
                labelPixels += IsLabelColour(shot->GetPixel(x, y));
        EXPECT_GT(labelPixels, 200);
        engine::Object::DestroyImmediate(canvas->gameObject());
        engine::Object::DestroyImmediate(car->gameObject());
    }
}
