// The name tag over another player's car: follows it on screen, hides behind the camera, out
// of range or when the target is gone.
#include "ScreensTest.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Common/Extensions/StringExtension.h"
#include "game/Common/UI/RemotePlayerIdUI.h"
#include "game/Game-Files/Scripts/UI/Screens/GameplayUI.h"

using XQ::Common::UI::RemotePlayerIdUI;

namespace {

class NameTagTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        engine::GameObject* camGo = engine::GameObject::Create("Camera");
        cam = camGo->AddComponent<engine::Camera>();
        auto* ui = engine::GameObject::Create("GameplayUI")->AddComponent<GameplayUI>();
        // The tag is given no camera directly. It projects through the one held by GameplayUI, so
        // this must be set before the first frame is stepped.
        ui->CharacterCamera = cam;
        engine::GameObject* tagGo = engine::GameObject::Create("Tag");
        tagGo->AddComponent<engine::RectTransform>();
        tag = tagGo->AddComponent<RemotePlayerIdUI>();
        engine::GameObject* root = engine::GameObject::Create("Root");
        // Root is a child of the tag, so hiding it leaves the tag's own object active and able to
        // show Root again when the target returns to view.
        root->transform()->SetParent(tagGo->transform(), false);
        tag->Root = root;
        target = engine::GameObject::Create("Car")->transform();
    }
    bool Shown() const { return tag->Root->activeSelf(); }
    engine::Camera* cam = nullptr;
    RemotePlayerIdUI* tag = nullptr;
    engine::Transform* target = nullptr;
};

TEST_F(NameTagTest, FollowsTheTargetOnScreenAndHidesBehindTheCamera) {
    tag->SetTarget(target, 2.0f, {0, 35, 0});
    EXPECT_EQ(tag->ScreenOffset.y, 50.0f) << "raised to 50";
    EXPECT_EQ(tag->TargetHeight, 2.0f);
    target->set_position({3, 0, 40});
    Frames(1);
    ASSERT_TRUE(Shown());
    // The height is added in the world before projection (0 + 2 = 2), while the offset is added
    // afterwards in screen pixels, using the raised 50 and not the 35 passed in.
    engine::Vector3 expected = cam->WorldToScreenPoint({3, 2, 40}) + engine::Vector3(0, 50, 0);
    EXPECT_NEAR(tag->transform()->position().x, expected.x, 1e-3f);
    EXPECT_NEAR(tag->transform()->position().y, expected.y, 1e-3f);
    // The screen is 800 wide, so a target at x = 3 must land right of the middle at 400. This
    // keeps the comparison from passing on a centred point.
    EXPECT_GT(expected.x, 400.0f);

    target->set_position({3, 0, -40});
    Frames(1);
    EXPECT_FALSE(Shown()) << "behind the camera";

    // The camera was never moved, so the target's z is in effect its distance. Exactly 110 still
    // counts as in range and 110.1 does not.
    target->set_position({0, 0, 110});
    Frames(1);
    EXPECT_TRUE(Shown());
    target->set_position({0, 0, 110.1f});
    Frames(1);
    EXPECT_FALSE(Shown()) << "beyond 110 m";

    // The tag is brought back into view first, so that the later hiding can only come from the
    // destroyed target.
    target->set_position({0, 0, 20});
    Frames(1);
    ASSERT_TRUE(Shown());
    engine::Object::Destroy(target->gameObject());
    Frames(2);
    EXPECT_FALSE(Shown()) << "the target's player left";
}

TEST_F(NameTagTest, NameIsShapedHeightZeroKeepsTheDefaultAndNoBadgeHidesIt) {
    auto* name = engine::GameObject::Create("Name")->AddComponent<engine::Text>();
    auto* badge = engine::GameObject::Create("Badge")->AddComponent<engine::Image>();
    tag->PlayerNameText = name;
    tag->PlayerBadge = badge;
    // A height of 0 means keep the default 2.35, and the offset of 20 is raised to 50 just as 35
    // was. Badge -1 stands for no badge.
    tag->SetTarget(target, "سائق", engine::Color(1, 0, 0, 1), -1, 0.0f, {0, 20, 0});
    EXPECT_EQ(tag->TargetHeight, 2.35f);
    EXPECT_EQ(tag->ScreenOffset.y, 50.0f);
    EXPECT_EQ(name->text, XQ::Common::StringExtension::FixRtlLetters("سائق"));
    EXPECT_FALSE(badge->enabled());
    // A badge number the catalogue does not have (another player's data) is not shown.
    badge->set_enabled(true);
    // The badge was switched on by hand just before, so a false result proves that this call hid
    // it.
    tag->SetTarget(target, "x", engine::Color::white(), 999, 0.0f, {});
    EXPECT_FALSE(badge->enabled());
}

}  // namespace
