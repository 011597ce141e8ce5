// A look applied to a car: paint per part, tint, camber, track, height and smoke on the car;
// a hostile record dressed with defaults; decals in the record's order; the saved look applied
// to a fresh copy giving the same record.
#include <gtest/gtest.h>

#include "CustomizableCar.h"
#include "VehicleTestWorld.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Instantiate.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/DecalRoot.h"
#include "engine/render/MeshRenderer.h"
#include "game/Common/Extensions/ColorExtensions.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/VehicleController/Customization/CarCustomization.h"
#include "game/VehicleController/Customization/CarLookApplier.h"
#include "game/VehicleController/Customization/CustomDataCheck.h"
#include "game/VehicleController/Customization/CustomizationSettings.h"
#include "game/VehicleController/Customization/Decals/DecalsRuntime.h"
#include "game/VehicleController/Customization/GlassWritingContainer.h"
#include "game/VehicleController/Customization/License-Plates/LicenseBase.h"

using namespace XQ::CarCustomization;
using engine::Vector3;

namespace {

// Dresses cars with look records and checks three places: the car's parts, the record after its
// limits are applied, and the log. A test spawns a car from the template, applies a record and
// reads both back. The applied record stays connected to the car, so later edits on the car show
// up in it; tests that need a fixed state take a copy or its JSON. The fixture starts each test
// from a reset loop, preferences in memory and bare settings. The shipped car and the atlas
// offsets are tested outside it.
class CarLook : public ::testing::Test {
protected:
    // The reset comes first so that nothing made here is thrown away by it. The settings are a
    // plain default object, which is why tests on this fixture have no rim catalogue.
    void SetUp() override {
        engine::PlayerLoop::ResetAll();
        engine::PlayerPrefs::OpenInMemory();
        auto settings = std::make_shared<CustomizationSettings>();
        CustomizationSettings::SetInstance(settings);
        carTemplate = customization_test::MakeCustomizableCarTemplate();
    }
    void TearDown() override {
        // The settings instance is static, so without this the bare one would carry over into
        // tests that do not use the fixture.
        CustomizationSettings::ResetStatics();
        engine::PlayerLoop::ResetAll();
    }

    // Each call gives a new car from the same template, so one test can hold two independent cars.
    CarCustomization* Spawn() {
        TorvaCarControllerV* car = vehicle_test::SpawnCar(carTemplate, Vector3{0, 0.5f, 0});
        return car->GetComponent<CarCustomization>();
    }

    engine::GameObject* carTemplate = nullptr;
};

}  // namespace

// Only the first entry gets a colour, but the car has three paints. Applying the record fills it
// up to three entries that all start red, and from then on each is its own: painting part 0 blue
// leaves parts 1 and 2 red.
TEST_F(CarLook, PaintEntriesAreCopiesAndEachPartRepaintsAlone) {
    CarCustomization* car = Spawn();
    ASSERT_EQ(car->BodyPaints.size(), 3u);
    EXPECT_EQ(car->PaintMeshFilters.size(), 2u);  // the body's two paint slots list its mesh once
    EXPECT_EQ(car->DecalsManager->AffectedMeshFilters().size(), 2u);
    auto record = std::make_shared<CarCustomData>();
    record->BodyPaint[0].PaintColor = "FF0000FF";
    ASSERT_TRUE(CarCustomization::Apply(car->gameObject(), record));
    ASSERT_EQ(record->BodyPaint.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(car->GetBodyPaintColor(i), engine::Color(1, 0, 0, 1)) << i;
    car->SetBodyColor(engine::Color(0, 0, 1, 1), 0);
    // The record handed to Apply is itself updated, not a copy of it. Colours are stored as eight
    // hex digits in the order red, green, blue, alpha.
    EXPECT_EQ(record->BodyPaint[0].PaintColor, "0000FFFF");
    EXPECT_EQ(record->BodyPaint[1].PaintColor, "FF0000FF");
    EXPECT_EQ(car->GetBodyPaintColor(2), engine::Color(1, 0, 0, 1));
}

// Sets one value of each kind and reads it back from the part that wears it, not from the record.
TEST_F(CarLook, TintCamberTrackHeightAndSmokeReachTheCar) {
    CarCustomization* car = Spawn();
    auto record = std::make_shared<CarCustomData>();
    record->WindshieldColor = "10203040";
    // In these pairs the first number is for the front axle and the second for the rear, as the
    // wheel checks below show.
    record->WheelCamber = {3.0f, 5.0f};
    record->Suspension = {0.08f, 0.12f};
    record->WheelsSmokeColor = "FF000080";
    // Read before the look is applied, because the track is set as an offset from this rest
    // position and not as an absolute place.
    const float restRight = car->CarController->RearRightWheelCollider->transform()->localPosition().x;
    ASSERT_TRUE(car->ApplyNow(record));
    EXPECT_EQ(XQ::ColorExtensions::ToHex(car->WindshieldColor()), "10203040");  // the car's tint, not a start value
    EXPECT_EQ(car->WindowGlassMat->color().a, 1.0f);
    EXPECT_EQ(car->CarController->FrontLeftWheelCollider->camber, 3.0f);
    EXPECT_EQ(car->CarController->RearRightWheelCollider->camber, 5.0f);
    EXPECT_FLOAT_EQ(car->CarController->RearLeftWheelCollider->wheelCollider()->suspensionDistance, 0.12f);
    // False selects the rear axle, so the rear right wheel moves out by 0.05 and the value lands
    // in the second number of the pair.
    car->SetAxleWidth(0.05f, false);
    EXPECT_FLOAT_EQ(car->CarController->RearRightWheelCollider->transform()->localPosition().x, restRight + 0.05f);
    EXPECT_FLOAT_EQ(record->AxleWidth.y, 0.05f);
    EXPECT_EQ(XQ::ColorExtensions::ToHex(car->WheelsSmokeColor()), "FF000080");
}

// Each field of this record is wrong in its own way: an empty list, an index and a size out of
// range, a rotation of zero length, a text of 100000 characters and a plate that does not parse.
// Applying it must still succeed and leave the corrected values in the record.
TEST_F(CarLook, HostileRecordDressesTheCarWithDefaults) {
    CarCustomization* car = Spawn();
    auto record = CarCustomData::FromJson(R"({"BodyPaint": [], "WheelCustoms": [{"SelectedRim": 99, "RimSize": 0}],
        "Decals": {"DecalsList": [{"Index": 3, "Rotation": {"x": 0, "y": 0, "z": 0, "w": 0}}]},
        "FrontGlassWritingValue": ")" + std::string(100000, 'q') + R"(", "LicensePlateValue": "-1_1"})");
    ASSERT_NE(record, nullptr);
    // Starts after the parsing, so the messages checked below come from applying the record.
    engine::LogCapture logs;
    EXPECT_TRUE(CarCustomization::Apply(car->gameObject(), record));
    EXPECT_EQ(record->BodyPaint.size(), 3u);
    // The record came with one wheel entry; a second is added, since front and rear each need
    // their own.
    EXPECT_EQ(record->WheelCustoms.size(), 2u);
    EXPECT_EQ(record->WheelCustoms[0].SelectedRim, 0);
    EXPECT_EQ(record->WheelCustoms[0].RimSize, 18);
    EXPECT_EQ(record->LicensePlateValue, "0_KELVO");
    EXPECT_EQ(record->Decals.DecalsList[0].Index, 0);  // this car's atlas has one cell
    // An overlong text is cut to the limit rather than dropped.
    EXPECT_EQ(record->FrontGlassWritingValue.size(), kMaxGlassTextChars);
    EXPECT_TRUE(logs.Contains("brought inside its limits"));
    // No rim catalogue and no tyre model here: one error, and the stock wheels stay.
    EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, "keeps its stock wheels"), 1);
    const auto order = car->DecalsManager->DrawOrder();
    ASSERT_EQ(order.size(), 1u);
    const engine::Quaternion q = order[0]->transform()->localRotation();
    // A quaternion of four zeros describes no rotation and cannot be normalised. It is replaced by
    // the identity, whose w is 1.
    EXPECT_FLOAT_EQ(q.w, 1.0f);
}

// The ways to fail are a null record, an object without the component and a null object; each must
// return false without a crash.
TEST_F(CarLook, NullRecordOrACarWithoutTheComponentFails) {
    CarCustomization* car = Spawn();
    engine::LogCapture logs;
    EXPECT_FALSE(CarCustomization::Apply(car->gameObject(), nullptr));
    EXPECT_TRUE(logs.Contains("Car custom data object was not initialized."));
    EXPECT_FALSE(CarCustomization::Apply(engine::GameObject::Create("Bare"), std::make_shared<CarCustomData>()));
    EXPECT_FALSE(CarCustomization::Apply(nullptr, std::make_shared<CarCustomData>()));
    // The spawner's entry reaches the same apply.
    EXPECT_TRUE(ApplyCarLook(car->gameObject(), std::make_shared<CarCustomData>()));
    EXPECT_FALSE(ApplyCarLook(car->gameObject(), nullptr));
}

TEST_F(CarLook, DecalsAreDrawnInTheOrderTheyWereUpdated) {
    CarCustomization* car = Spawn();
    auto record = std::make_shared<CarCustomData>();
    record->Decals.DecalsList.resize(3);
    ASSERT_TRUE(car->ApplyNow(record));
    DecalsRuntime& decals = *car->DecalsManager;
    // A slot is a fixed place in Projectors. The draw order is a separate list of the same
    // projectors, so an index into one says nothing about the other once a decal has been updated.
    auto slot = [&](int i) { return decals.Projectors[static_cast<size_t>(i)].get(); };
    ASSERT_EQ(decals.DrawOrder().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(decals.DrawOrder()[static_cast<size_t>(i)].get(), slot(i));
    // Updating a decal moves it to the end, where it is drawn last: 0, 1, 2 becomes 1, 2, 0.
    decals.UpdateProjector(slot(0));
    EXPECT_EQ(decals.DrawOrder().back().get(), slot(0));
    EXPECT_EQ(decals.DrawOrder().front().get(), slot(1));
    // A shorter list leaves the later slots empty.
    record->Decals.DecalsList.resize(1);
    ASSERT_TRUE(car->ApplyNow(record));
    EXPECT_EQ(decals.DrawOrder().size(), 1u);

    engine::LogCapture logs;
    // Slot 2 can still be selected although the record now lists a single decal: the limit is the
    // number of slots, not the number of decals in use.
    EXPECT_TRUE(decals.SetProjector(2));
    EXPECT_FALSE(decals.SetProjector(20));
    EXPECT_FALSE(decals.SetProjector(-2));
    // The two refused calls leave the earlier selection alone.
    EXPECT_EQ(decals.ActiveProjector.get(), slot(2));
    EXPECT_TRUE(logs.Contains("[DecalsRuntime] SetProjector: index out of range, i = 20"));
    // -1 is a valid argument that clears the selection, unlike -2, which is refused.
    EXPECT_TRUE(decals.SetProjector(-1));
    decals.FlipDecalX();  // nothing active: nothing happens
    EXPECT_EQ(decals.ActiveProjector.get(), nullptr);
}

TEST_F(CarLook, GlassWritingLabelsReadNoMarkupAndHideWhenEmpty) {
    CarCustomization* car = Spawn();
    auto record = std::make_shared<CarCustomData>();
    record->FrontGlassWritingValue = "<color=red>XQ</color>";
    // This is not a hex colour. The label falls back to white, and the record is corrected to
    // FFFFFFFF as well.
    record->RearGlassWritingColor = "XYZ";
    ASSERT_TRUE(car->ApplyNow(record));
    engine::Text* front = car->GlassWritingScript->FrontGlassText.get();
    engine::Text* rear = car->GlassWritingScript->RearGlassText.get();
    // With rich text off, the tags a player types are shown as characters instead of changing the
    // label's look.
    EXPECT_FALSE(front->supportRichText);
    EXPECT_NE(front->text.find("XQ"), std::string::npos);
    // The label's parent is what gets switched on or off; the rear text is empty, so its parent is
    // hidden.
    EXPECT_TRUE(front->transform()->parent()->gameObject()->activeSelf());
    EXPECT_FALSE(rear->transform()->parent()->gameObject()->activeSelf());
    EXPECT_EQ(rear->color, engine::Color::white());
    EXPECT_EQ(record->RearGlassWritingColor, "FFFFFFFF");
    EXPECT_EQ(record->FrontGlassWritingValue, "<color=red>XQ</color>");  // kept as typed
}

// Checks that applying is stable: once a record has been through it, a second pass on another car
// must change nothing.
TEST_F(CarLook, ASavedLookReappliedToAFreshCarGivesTheSameRecord) {
    CarCustomization* car = Spawn();
    auto record = std::make_shared<CarCustomData>();
    record->BodyPaint[0] = {"336699FF", 0.5f, 0.25f};
    record->WheelCamber = {2.0f, 4.0f};
    record->Suspension = {0.09f, 0.11f};
    record->WheelCustoms[1].SelectedBrakeDisk = 5;
    record->WheelCustoms[0].SelectedTireTexture = 3;
    record->WheelsSmokeColor = "00FF00FF";
    record->Decals.DecalsList.resize(2);
    // The template's atlas has a single cell, so 7 is out of range and is settled by the first
    // apply. The second must leave the result as it is.
    record->Decals.DecalsList[1].Index = 7;
    record->Decals.DecalsList[1].Rotation = {0, 0, 0, 1};
    record->Decals.DecalsList[0].Rotation = {0, 0, 0, 1};
    record->FrontGlassWritingValue = "XQ";
    record->LicensePlateValue = "10_2024_ABC";
    ASSERT_TRUE(car->ApplyNow(record));
    // An edit made on the car after applying, so the saved copy must hold more than the record
    // started with.
    car->SetBodyColor(engine::Color(1, 1, 0, 1), 1);
    auto saved = CarCustomData::Copy(car->LiveData());
    // Kept as text, so nothing that happens to either record afterwards can alter what is
    // compared.
    const std::string savedJson = saved->ToJson();

    CarCustomization* fresh = Spawn();
    // The new car gets its own copy, which leaves the saved record out of reach of any correction
    // made while applying.
    ASSERT_TRUE(fresh->ApplyNow(CarCustomData::Copy(saved)));
    EXPECT_EQ(fresh->LiveData()->ToJson(), savedJson);
    EXPECT_EQ(fresh->GetBodyPaintColor(1), engine::Color(1, 1, 0, 1));
}

// Brake disks lie in a 4 by 4 atlas counted from the top row down: cell 7 is column 3, row 1, so x
// = 3 * 0.25 = 0.75 and y = 0.75 - 0.25 = 0.5. Tyres lie five to a row with y growing from 0: cell
// 7 is column 2, row 1, which gives (0.4, 0.2).
TEST(CarLookOffsets, BrakeAndTyreAtlasCells) {
    struct Row {
        int cell;
        engine::Vector2 brake, tyre;
    };
    const Row rows[] = {
        {0, {0.0f, 0.75f}, {0.0f, 0.0f}},   {3, {0.75f, 0.75f}, {0.6f, 0.0f}},
        {5, {0.25f, 0.5f}, {0.0f, 0.2f}},   {7, {0.75f, 0.5f}, {0.4f, 0.2f}},
        {11, {0.75f, 0.25f}, {0.2f, 0.4f}}, {13, {0.25f, 0.0f}, {0.6f, 0.4f}},
    };
    for (const auto& r : rows) {
        const engine::Vector2 b = CarCustomization::BrakeDiskOffset(r.cell);
        const engine::Vector2 t = CarCustomization::TireTextureOffset(r.cell);
        EXPECT_NEAR(b.x, r.brake.x, 1e-6f) << r.cell;
        EXPECT_NEAR(b.y, r.brake.y, 1e-6f) << r.cell;
        EXPECT_NEAR(t.x, r.tyre.x, 1e-6f) << r.cell;
        EXPECT_NEAR(t.y, r.tyre.y, 1e-6f) << r.cell;
    }
}

// Changes the plate on one car three times, so each round also checks that the plate before it is
// gone from the mount.
TEST_F(CarLook, PlatesMountFromTheirTemplatesWithTheStylesScale) {
    CarCustomization* car = Spawn();
    ASSERT_TRUE(car->ApplyNow(std::make_shared<CarCustomData>()));
    struct Case {
        const char* plate;
        const char* worn;
        bool wide;
    };
    // The second plate does not parse and is replaced by the default 0_KELVO, so what is worn
    // differs from what was asked for.
    const Case cases[] = {{"10_2024_ABC", "10_2024_ABC", false}, {"x_1", "0_KELVO", true}, {"14_34_ABC_567", "14_34_ABC_567", true}};
    for (const auto& c : cases) {
        car->SetLicensePlateValue(c.plate);
        engine::PlayerLoop::Step(1, 0.02f);  // the plate it replaced goes at the end of the frame
        engine::Transform* mount = car->RearLicensePlate.get();
        ASSERT_EQ(mount->childCount(), 1) << c.plate;
        auto* plate = mount->GetChild(0)->gameObject()->GetComponent<LicenseBase>();
        ASSERT_NE(plate, nullptr) << c.plate;
        EXPECT_EQ(plate->LicenseString(), c.worn);
        // The record takes the text that is really worn, so the rejected x_1 is not what gets
        // saved.
        EXPECT_EQ(car->LiveData()->LicensePlateValue, c.worn);
        EXPECT_FLOAT_EQ(plate->transform()->localScale().x, c.wide ? 0.172f : 0.133f) << c.plate;
    }
    // The Egyptian plate shows its number in Arabic-Indic digits on its first label.
    car->SetLicensePlateValue("10_2024_ABC");
    engine::PlayerLoop::Step(1, 0.02f);
    auto* egypt = car->RearLicensePlate->GetChild(0)->gameObject()->GetComponent<LicenseBase>();
    ASSERT_FALSE(egypt->FieldLabels.empty());
    // U+0662 is the Arabic-Indic digit two, which occurs twice in 2024.
    EXPECT_NE(egypt->FieldLabels[0]->text.find("\u0662"), std::string::npos);
    EXPECT_FALSE(egypt->FieldLabels[0]->supportRichText);
}

// Runs outside the fixture, so it resets the loop itself at both ends and does not install the
// bare settings. Unlike the template car, this one must get built wheels without a single error in
// the log.
TEST(ShippedTestCar, WearsAFullLookWithBuiltWheelsAndPlates) {
    // The shipped car with the customization component and two plate mounts added.
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::OpenInMemory();
    engine::GameObject* prefab = engine::Resources::LoadPrefab("vehicle/Cars/TestCar");
    ASSERT_NE(prefab, nullptr);
    engine::GameObject* car = engine::Instantiate(prefab, Vector3{0, 0.5f, 0}, engine::Quaternion::identity());
    // Switched off while the component is added, so its id and plate mounts are set before it
    // starts.
    car->SetActive(false);
    auto* look = car->AddComponent<CarCustomization>();
    look->CarId = "TestCar";
    // The loop goes over the addresses of the two fields, so that assigning through the pointer
    // fills in the component itself.
    for (auto* mount : {&look->FrontLicensePlate, &look->RearLicensePlate}) {
        engine::GameObject* m = engine::GameObject::Create("Plate");
        m->transform()->SetParent(car->transform(), false);
        *mount = m->transform();
    }
    car->SetActive(true);
    auto record = std::make_shared<CarCustomData>();
    record->WheelCustoms[0].SelectedRim = 2;
    record->WheelCustoms[1].TireProfile = 56;
    record->LicensePlateValue = "10_2024_ABC";
    engine::LogCapture logs;
    ASSERT_TRUE(ApplyCarLook(car, record));
    // The text of each error is printed, so a failure names what was missing.
    for (const auto& e : logs.entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
    auto* rearLeft = car->GetComponent<TorvaCarControllerV>()->RearLeftWheelCollider.get();
    // The first term is half of an 18 inch rim in metres, 18 * 0.0254 / 2 = 0.2286; the second is
    // the tyre's height at profile 56. Together they make about 0.5108. The rear wheel is read
    // because the profile was set on the second entry.
    EXPECT_NEAR(rearLeft->wheelCollider()->radius, 0.2286f + 0.28224f, 1e-4f);
    EXPECT_FALSE(car->transform()->Find("FL/Tyre")->gameObject()->activeSelf());  // the built wheel replaces it
    EXPECT_EQ(look->RearLicensePlate->childCount(), 1);
    EXPECT_EQ(look->FrontLicensePlate->childCount(), 1);
    engine::PlayerLoop::ResetAll();
}

// Saving needs an owned car and stores a copy, so the player's entry and the look being edited
// must be separate objects.
TEST_F(CarLook, SaveAllStoresAnIndependentCopyForTheOwnedCar) {
    CarCustomization* car = Spawn();
    ASSERT_TRUE(car->ApplyNow(std::make_shared<CarCustomData>()));
    DataManager::LoadData();
    car->CarId = "NotOwned";
    EXPECT_FALSE(car->SaveAll());  // written only to the player's own entry of this car
    car->CarId = "TestCar";
    PlayerCar* owned = nullptr;
    int index = -1;
    // The car is added only if the loaded data does not already hold it, so the test works with
    // either start.
    if (!DataManager::OwnsACar("TestCar", &owned, &index)) DataManager::AddCar("TestCar");
    car->SetBodyColor(engine::Color(0, 1, 0, 1), 0);
    ASSERT_TRUE(car->SaveAll());
    // Looked up again after saving, because the pointer is not filled in when the car was missing
    // the first time.
    ASSERT_TRUE(DataManager::OwnsACar("TestCar", &owned, &index));
    EXPECT_NE(owned->CustomData, car->LiveData());
    car->SetBodyColor(engine::Color(0, 0, 1, 1), 0);  // later edits wait for the next save
    // The car is blue by now, but the entry still holds the green it had when it was saved.
    EXPECT_EQ(owned->CustomData->BodyPaint[0].PaintColor, "00FF00FF");
}
