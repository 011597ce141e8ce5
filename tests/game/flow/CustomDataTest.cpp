// The customization record: its JSON form, its defaults, Copy and the default-look asset.
#include <cmath>
#include <functional>

#include "game/VehicleController/Customization/CarCustomData.h"
#include "game/VehicleController/Customization/CarDefaultCustomData.h"
#include "game/VehicleController/Customization/CustomizationSettings.h"
#include "tests/game/flow/FlowTest.h"

using XQ::CarCustomization::CarCustomData;
using XQ::CarCustomization::CarDefaultCustomData;
using XQ::CarCustomization::CustomizationSettings;
using XQ::CarCustomization::DecalInfo;

namespace {
// The full JSON of an untouched record, shared through the flow test header. Adding a field or
// changing a default or the key order means updating that text.
constexpr const char* kDefaultJson = kDefaultLookJson;
}  // namespace

using CustomDataTest = FlowTest;

TEST_F(CustomDataTest, ADefaultRecordWritesEveryKeyInOrder) {
    // Whole texts are compared, so key order and the way numbers are written count as part of the
    // format.
    EXPECT_EQ(CarCustomData{}.ToJson(), kDefaultJson);
    EXPECT_EQ(DecalInfo{}.Scale, engine::Vector3(1.0f, 3.0f, 1.0f));
}

TEST_F(CustomDataTest, ADecalLayerWritesNamedVectorsAndItsCameraPose) {
    CarCustomData data;
    DecalInfo d;
    d.Index = 4;
    d.Position = {1.0f, 2.0f, 0.5f};
    d.Rotation = engine::Quaternion::identity();
    d.HexColor = "FF0000FF";
    // The arguments are the rotation's x, y, z, w, then the position's x, y, z, then the distance,
    // as the expected JSON shows.
    d.CameraPosition = XQ::Common::CameraPosition(0, 0, 0, 1, 0, 1, -5, 5);
    data.Decals.DecalsList.push_back(d);
    const std::string json = data.ToJson();
    EXPECT_NE(
        json.find(R"("Decals":{"DecalsList":[{"Index":4,"ScreenOffset":{"x":0.0,"y":0.0,"z":0.0},)"
                  R"("Position":{"x":1.0,"y":2.0,"z":0.5},"Rotation":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
                  R"("ExtraRotation":0.0,"Scale":{"x":1.0,"y":3.0,"z":1.0},"HexColor":"FF0000FF",)"
                  R"("CameraPosition":{"Rotation":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
                  R"("Position":{"x":0.0,"y":1.0,"z":-5.0},"Distance":5.0}}]})"),
        std::string::npos)
        << json;
    // Reading and writing again must give the same text, which shows that no written field is lost
    // or altered on the way.
    auto back = CarCustomData::FromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->ToJson(), json);
}

TEST_F(CustomDataTest, AbsentKeysKeepTheirDefaultsAndUnknownKeysAreSkipped) {
    // Keys found in the text overwrite a default record. Lists that are not named keep their
    // default entries, here two wheels and one body paint.
    auto data = CarCustomData::FromJson(R"({"WindshieldColor":"101010FF","Extra":{"a":1}})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->WindshieldColor, "101010FF");
    EXPECT_EQ(data->LicensePlateValue, "0_KELVO");
    ASSERT_EQ(data->WheelCustoms.size(), 2u);
    EXPECT_EQ(data->WheelCustoms[1].RimSize, 18);
    EXPECT_EQ(data->BodyPaint.size(), 1u);
}

TEST_F(CustomDataTest, TextThatIsNotARecordIsRefused) {
    // One wrong value deep inside, such as a null wheel or a text for a number, refuses the whole
    // record instead of yielding a half-filled one.
    for (const char* text : {"", "[]", "null", R"({"WheelCustoms":[null]})", R"({"SkinTextureIndex":"x"})"})
        EXPECT_FALSE(CarCustomData::FromJson(text)) << text;
}

TEST_F(CustomDataTest, ACopySharesNothingWithItsSource) {
    // The changes reach different depths: list elements, a list inside a member, a vector's
    // component and a plain string. A copy that shared any of these would show the change on both
    // sides.
    const std::vector<std::function<void(CarCustomData&)>> changes = {
        [](CarCustomData& d) { d.BodyPaint[0].PaintColor = "112233FF"; },
        [](CarCustomData& d) { d.WheelCustoms[0].RimColor = "445566FF"; },
        [](CarCustomData& d) { d.Decals.DecalsList[0].Index = 9; },
        [](CarCustomData& d) { d.Decals.DecalsList.clear(); },
        [](CarCustomData& d) { d.WheelCamber.x = -3.0f; },
        [](CarCustomData& d) { d.LicensePlateValue = "3_ABC"; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        for (bool changeCopy : {true, false}) {
            auto source = std::make_shared<CarCustomData>();
            // Two of the changes need a decal layer to edit or remove.
            source->Decals.DecalsList.push_back(DecalInfo{});
            auto copy = CarCustomData::Copy(source);
            // The copy starts equal to its source, so this one text serves whichever side is left
            // unchanged.
            const std::string before = source->ToJson();
            changes[i](changeCopy ? *copy : *source);
            EXPECT_EQ((changeCopy ? source : copy)->ToJson(), before) << "change " << i;
        }
    }
    EXPECT_EQ(CarCustomData::Copy(nullptr)->ToJson(), kDefaultJson);
}

TEST_F(CustomDataTest, TheDefaultLookIsACopyOrAFreshRecord) {
    auto asset = std::make_shared<CarDefaultCustomData>();
    CarDefaultCustomData::DefaultCustomData entry;
    entry.CarUnifiedId = "Car-A";
    entry.Data->WheelCustoms[0].RimColor = "FF0000FF";
    asset->DefaultData.push_back(entry);
    CarDefaultCustomData::SetInstance(asset);

    auto a = CarDefaultCustomData::GetCustomData("Car-A");
    auto b = CarCustomData::GetDefaultData("Car-A");
    EXPECT_EQ(a->WheelCustoms[0].RimColor, "FF0000FF");
    // Changing one result must reach neither the other result nor the asset; otherwise one car's
    // edits would alter the default look for later callers.
    a->WheelCustoms[0].RimColor = "00FF00FF";
    EXPECT_EQ(b->WheelCustoms[0].RimColor, "FF0000FF");
    EXPECT_EQ(asset->DefaultData[0].Data->WheelCustoms[0].RimColor, "FF0000FF");
    // Ids compare exactly; an unknown one gives a default record.
    EXPECT_EQ(CarDefaultCustomData::GetCustomData("car-a")->ToJson(), kDefaultJson);
}

TEST_F(CustomDataTest, MissingAssetsLogAndStillGiveADefaultLook) {
    engine::Resources::SetContentRoot("/nonexistent-content");
    EXPECT_EQ(CarDefaultCustomData::Instance(), nullptr);
    EXPECT_EQ(CustomizationSettings::Instance(), nullptr);
    // Without the asset the caller still gets a usable record, not null, so only the log tells
    // that it is missing.
    EXPECT_EQ(CarDefaultCustomData::GetCustomData("TestCar")->ToJson(), kDefaultJson);
    EXPECT_TRUE(logs.Contains("[XQ] FETAL ERROR: CarDefaultCustomData NOT Found !!!"));
    EXPECT_TRUE(logs.Contains("[XQ] FETAL: CustomizationSettings NOT Found !!!"));
    engine::Resources::SetContentRoot(CARGAME_CONTENT_DIR);
    EXPECT_NE(CarDefaultCustomData::Instance(), nullptr);  // looked for again
    ASSERT_NE(CustomizationSettings::Instance(), nullptr);
    EXPECT_EQ(CustomizationSettings::Instance()->MaxAllowedDecals, 20);
}

TEST_F(CustomDataTest, ADecalColourAndTotalRotation) {
    struct Case {
        const char* hex;
        engine::Color want;
    };
    // Text that is not a colour gives white. Six digits mean full alpha, with a leading #
    // accepted; eight digits carry alpha last, so 80 is 128 / 255, about 0.5.
    for (const Case& c : {Case{"", {1, 1, 1, 1}}, Case{"zz", {1, 1, 1, 1}}, Case{"#FF0000", {1, 0, 0, 1}},
                          Case{"00FF0080", {0, 1, 0, 128 / 255.0f}}}) {
        DecalInfo d;
        d.HexColor = c.hex;
        EXPECT_EQ(d.Color(), c.want) << c.hex;
    }
    DecalInfo d;
    // Written back as eight digits without a #, alpha included.
    d.SetColor(engine::Color(0, 0, 1, 1));
    EXPECT_EQ(d.HexColor, "0000FFFF");

    // A quaternion of four zeros is no valid rotation, so it has to count as none. Both rows then
    // turn by ExtraRotation alone: 90 degrees about the y axis takes forward (0, 0, 1) to (1, 0,
    // 0).
    for (engine::Quaternion rotation : {engine::Quaternion::identity(), engine::Quaternion(0, 0, 0, 0)}) {
        d.Rotation = rotation;
        d.ExtraRotation = 90.0f;
        engine::Vector3 forward = d.TotalRotation() * engine::Vector3(0, 0, 1);
        EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
        EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    }
}
