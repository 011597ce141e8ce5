// The content catalogues: look-ups, the random map, badges and the assets under content/.
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/Game-Files/Scripts/GameCars.h"
#include "game/Game-Files/Scripts/GameInstance.h"
#include "game/Game-Files/Scripts/GameResources.h"
#include "tests/game/flow/FlowTest.h"

using CataloguesTest = FlowTest;

TEST_F(CataloguesTest, TheContentAssetsLoad) {
    ASSERT_NE(GameCars::Instance(), nullptr);
    const CarInfo* car = GameCars::GetCar("TestCar");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->Path, "vehicle/Cars/TestCar");
    EXPECT_EQ(GameCars::GetCar("testcar"), nullptr);  // exact, case-sensitive
    EXPECT_EQ(GameCars::GetCar("Nope"), nullptr);
    EXPECT_EQ(car->PreviewImage(), nullptr);  // no preview pictures yet

    ASSERT_NE(GameInstance::Instance(), nullptr);
    EXPECT_TRUE(GameInstance::HasMap("TestMap"));
    EXPECT_FALSE(GameInstance::HasMap("Gameplay"));

    ASSERT_NE(GameResources::Instance(), nullptr);
    // Twelve badges make 0 to 11 the valid range, which the badge test below relies on.
    EXPECT_EQ(GameResources::Instance()->PlayerBadges.size(), 12u);
    EXPECT_NE(GameResources::Instance()->DefaultPlayerBadge, nullptr);
    for (const auto& badge : GameResources::Instance()->PlayerBadges) EXPECT_NE(badge, nullptr);
}

TEST_F(CataloguesTest, SkinTexturesByIndex) {
    auto cars = std::make_shared<GameCars>();
    CarInfo plain;
    plain.CarId = "Plain";
    CarInfo skinned;
    skinned.CarId = "Skinned";
    skinned.SkinTextures = {"a", "b"};
    cars->CarList = {plain, skinned};
    // This catalogue replaces the shared one, so the look-ups see these two cars and not those
    // under content/.
    GameCars::SetInstance(cars);
    // The rows are an unknown car, a car with no skins, an index below the first and one past the
    // last, as two skins end at index 1.
    struct Case {
        const char* car;
        int index;
    };
    // None of these reaches the resources: each is refused before the look-up.
    for (const Case& c : {Case{"Unknown", 0}, Case{"Plain", 0}, Case{"Skinned", -1}, Case{"Skinned", 2}})
        EXPECT_EQ(GameCars::GetSkinTexture(c.car, c.index), nullptr) << c.car << " " << c.index;
    EXPECT_EQ(GameCars::GetSkinTexture("../../etc/passwd"), nullptr);
}

TEST_F(CataloguesTest, TheRandomMapComesFromTheList) {
    auto maps = std::make_shared<GameInstance>();
    // GameInstance holds this same object, so maps pushed later are seen without another
    // SetInstance.
    GameInstance::SetInstance(maps);
    EXPECT_FALSE(GameInstance::GetRandomMap().has_value());  // no maps: none, no crash
    maps->Maps.push_back({});
    maps->Maps.back().MapSceneName = "Only";
    for (int i = 0; i < 10; ++i) EXPECT_EQ(GameInstance::GetRandomMap(), "Only");
    maps->Maps.push_back({});
    maps->Maps.back().MapSceneName = "Other";
    bool seen[2] = {false, false};
    // The comparison picks the slot: seen[1] for Other, seen[0] otherwise. If both maps are
    // equally likely, 100 draws miss one of them with a chance of about 1 in 2^99.
    for (int i = 0; i < 100; ++i) seen[GameInstance::GetRandomMap() == "Other"] = true;
    EXPECT_TRUE(seen[0] && seen[1]);
    EXPECT_EQ(GameInstance::GetMapPreview("Missing"), nullptr);
}

TEST_F(CataloguesTest, BadgeValuesOutsideTheRangeShowTheDefault) {
    GameResources* res = GameResources::Instance();
    ASSERT_NE(res, nullptr);
    struct Case {
        int value;
        int expect;  // index into PlayerBadges, -1 for the default
    };
    // -1 and 12 are the nearest values outside the list, 0 and 11 its two ends.
    for (const Case& c :
         {Case{-2, -1}, Case{-1, -1}, Case{0, 0}, Case{11, 11}, Case{12, -1}, Case{1 << 30, -1}}) {
        // The sign is tested before the cast, because -1 as a size_t would index far past the
        // list.
        auto want = c.expect < 0 ? res->DefaultPlayerBadge : res->PlayerBadges[static_cast<size_t>(c.expect)];
        EXPECT_EQ(GameResources::GetBadge(c.value), want) << c.value;
    }
}

TEST_F(CataloguesTest, AMissingCatalogueLogsAndIsLookedForAgain) {
    engine::Resources::SetContentRoot("/nonexistent-content");
    EXPECT_EQ(GameCars::Instance(), nullptr);
    EXPECT_EQ(GameCars::GetCar("TestCar"), nullptr);
    EXPECT_EQ(GameInstance::Instance(), nullptr);
    EXPECT_FALSE(GameInstance::GetRandomMap().has_value());
    // With no catalogue there is no default badge to fall back on either.
    EXPECT_EQ(GameResources::GetBadge(0), nullptr);
    // Log texts are matched letter for letter, so changing the logged wording means changing it
    // here too.
    EXPECT_TRUE(logs.Contains("[XQ] FETAL: GameCars object NOT Found !!!"));
    EXPECT_TRUE(logs.Contains("[XQ] FETAL: GameInstance object NOT Found !!!"));
    EXPECT_TRUE(logs.Contains("[XQ] FETAL: GameResources object NOT Found !!!"));
    // A failed look-up must not be remembered: once the root is back, the next call loads the
    // asset.
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    EXPECT_NE(GameCars::Instance(), nullptr);
}
