/*
 * Dresses a car from a customization record and writes later changes back into that same record.
 * Initialize gathers the wheels, colliders and materials once. ApplyNow then makes the record
 * live, brings it inside its limits and runs ApplySteps, which calls the individual setters in a
 * fixed order. The setters share the live record, the two axles and the per-axle materials, so
 * wheel values must be in place before RegenerateWheels, and colours and texture offsets after the
 * axle's materials are chosen. ApplySaveData does the same work one frame later, and SaveAll
 * copies the live record into the player's owned car.
 */
#include "game/VehicleController/Customization/CarCustomization.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "game/Common/Extensions/ColorExtensions.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/Game-Files/Scripts/GameCars.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerV.h"
#include "game/TorvaCarController/Scripts/TorvaCarControllerWheelCollider.h"
#include "game/VehicleController/Customization/CarDefaultCustomData.h"
#include "game/VehicleController/Customization/CarLookApplier.h"
#include "game/VehicleController/Customization/CustomDataCheck.h"
#include "game/VehicleController/Customization/CustomizationSettings.h"
#include "game/VehicleController/Customization/Decals/DecalsRuntime.h"
#include "game/VehicleController/Customization/GlassWritingContainer.h"
#include "game/VehicleController/Customization/License-Plates/LicenseBase.h"

namespace XQ::CarCustomization {

namespace {

// Leaves `out` untouched when the text does not read as a colour, so callers must test the result
// before using it. ApplySteps skips the tint, rim or smoke setter in that case.
bool ParseHex(const std::string& hex, engine::Color& out) {
    engine::Color32 c;
    if (!XQ::ColorExtensions::HexToColor(hex, c)) return false;
    out = c;
    return true;
}

std::string Hex(const engine::Color& c) { return XQ::ColorExtensions::ToHex(c); }

// Reuses a generator already on the wheel object and adds one only when there is none. A null
// wheel adds no entry, so list positions count only the wheels present.
void AddGenerator(std::vector<engine::Ref<CustomWheelGenerator>>& out, engine::Transform* wheel) {
    if (!wheel) return;
    auto* gen = wheel->gameObject()->GetComponent<CustomWheelGenerator>();
    if (!gen) gen = wheel->gameObject()->AddComponent<CustomWheelGenerator>();
    out.emplace_back(gen);
}

// Fills both lists together, so restPositions[i] belongs to colliders[i]. The position must be
// read before SetAxleWidth has moved the wheel, because it is the base for every later width.
void AddCollider(std::vector<engine::Ref<TorvaCarControllerWheelCollider>>& colliders,
                 std::vector<engine::Vector3>& rest, TorvaCarControllerWheelCollider* collider) {
    if (!collider) return;
    colliders.emplace_back(collider);
    rest.push_back(collider->transform()->localPosition());
}

// May be null, so each caller keeps a fallback count or limit for that case.
const CustomizationSettings* Settings() { return CustomizationSettings::Instance(); }

// Linked in, the component becomes the game's way of dressing cars.
[[maybe_unused]] const bool kApplierInstalled = (SetCarLookApplier(&CarCustomization::Apply), true);

}  // namespace

void CarCustomization::Awake() {
    if (!Initialize()) return;
    if (AutoApplyDefaultData) ApplyDefaultData();
}

// Runs from Awake or from the first ApplyNow, whichever comes first, and later calls return at
// once. Without a controller `initialized_` stays false, so the next call searches again.
bool CarCustomization::Initialize() {
    if (initialized_) return true;
    if (!CarController) CarController = GetComponent<TorvaCarControllerV>();
    if (!CarController) {
        engine::Log::Error("Missing car controller script!");
        return false;
    }
    TorvaCarControllerV& car = *CarController;
    front_ = Axle{};
    rear_ = Axle{};
    // The order right, left, extra is relied on elsewhere: SetAxleWidth treats index 0 as the
    // right wheel, and ApplySteps takes the axle's materials from index 1, the left one.
    AddGenerator(front_.generators, car.FrontRightWheelTransform.get());
    AddGenerator(front_.generators, car.FrontLeftWheelTransform.get());
    AddGenerator(rear_.generators, car.RearRightWheelTransform.get());
    AddGenerator(rear_.generators, car.RearLeftWheelTransform.get());
    for (auto& t : car.ExtraRearWheelsTransform) AddGenerator(rear_.generators, t.get());
    AddCollider(front_.colliders, front_.restPositions, car.FrontRightWheelCollider.get());
    AddCollider(front_.colliders, front_.restPositions, car.FrontLeftWheelCollider.get());
    AddCollider(rear_.colliders, rear_.restPositions, car.RearRightWheelCollider.get());
    AddCollider(rear_.colliders, rear_.restPositions, car.RearLeftWheelCollider.get());
    for (auto& c : car.ExtraRearWheelsCollider) AddCollider(rear_.colliders, rear_.restPositions, c.get());

    BodyPaints.clear();
    PaintMeshFilters.clear();
    for (engine::Renderer* renderer : gameObject()->GetComponentsInChildren<engine::Renderer>(false)) {
        const auto shared = renderer->sharedMaterials;
        bool anyPaint = false;
        for (size_t i = 0; i < shared.size(); ++i) {
            if (!shared[i]) continue;
            // Materials are recognised by a case-sensitive part of their name, and "Paint" wins
            // when both words occur. The order in which paints are found here sets the part index,
            // so it also decides which BodyPaint entry of a record colours which part.
            const bool paint = shared[i]->name.find("Paint") != std::string::npos;
            const bool window = !paint && shared[i]->name.find("Window") != std::string::npos;
            if (!paint && !window) continue;
            auto instances = renderer->materials();
            if (paint) {
                BodyPaints.push_back(instances[i]);
                anyPaint = true;
            } else {
                // One window material is held, so a later match replaces an earlier one.
                WindowGlassMat = instances[i];
            }
        }
        if (!anyPaint) continue;
        auto* filter = renderer->gameObject()->GetComponent<engine::MeshFilter>();
        if (!filter) continue;
        // Several renderers or materials can lead to the same filter, so the list is searched
        // before adding.
        bool listed = false;
        for (auto& f : PaintMeshFilters) listed = listed || f.get() == filter;
        if (!listed) PaintMeshFilters.emplace_back(filter);
        if (DecalsManager) DecalsManager->AddAffectedMeshFilter(filter);
    }
    // Gives SetBrakeDisk a front material to write to until ApplySteps replaces it with the one
    // from the wheel generator.
    if (!FrontBrakeDiskMaterial) {
        FrontBrakeDiskMaterial = std::make_shared<engine::Material>(*engine::Material::DefaultMaterial());
        FrontBrakeDiskMaterial->name = "[XQ]-Brake-Material";
    }
    initialized_ = true;
    return true;
}

// A null car and a car without this component fail the same way, with one error and no change to
// the record.
bool CarCustomization::Apply(engine::GameObject* car, std::shared_ptr<CarCustomData> record) {
    auto* custom = car ? car->GetComponent<CarCustomization>() : nullptr;
    if (!custom) {
        engine::Log::Error("[CarCustomization]: the car has no customization component.");
        return false;
    }
    return custom->ApplyNow(std::move(record));
}

// A null record or a failed Initialize returns before the live record is replaced, so the car
// keeps its earlier one. After that point the new record stays live even when a step fails.
bool CarCustomization::ApplyNow(std::shared_ptr<CarCustomData> record) {
    if (!record) {
        engine::Log::Error("[CarCustomization]: Car custom data object was not initialized.");
        return false;
    }
    if (!Initialize()) return false;
    // Stored without copying, so the limits check and the setters below edit the caller's own
    // object, and the caller sees the adjusted values.
    CustomData = std::move(record);
    auto carDefault = CarCustomData::GetDefaultData(CarId);
    CustomDataLimits limits = CustomDataLimits::From(Settings(), carDefault.get());
    // The atlas rectangles are read only after Init has succeeded. Without a decal manager the
    // cell limit stays as the settings gave it.
    if (DecalsManager && DecalsManager->Init()) {
        // A cell must exist in this car's atlas; an empty atlas is one cell, the whole texture.
        limits.DecalCells = std::max<int>(1, static_cast<int>(DecalsManager->DecalsScript->uvRects.size()));
    }
    const CustomDataCheckReport report = CheckCustomData(*CustomData, limits);
    if (!report.Clean()) {
        std::string line = "[CarCustomization]: the record was brought inside its limits:";
        for (const auto& fix : report.Fixes) line += " " + fix + ";";
        engine::Log::Warning(line);
    }
    // An exception ends the apply at the step that threw. Steps already done are not rolled back,
    // so the car can be left partly dressed when this returns false.
    try {
        ApplySteps(*CustomData);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Exception thrown while applying car save data. Exception ") + e.what());
        return false;
    }
    return true;
}

// Reads CustomData after the wait, not when it was scheduled. If two records are handed over in
// the same frame, both coroutines apply the second one. The callbacks are taken by value so that
// they live on in the coroutine across the wait.
engine::Coroutine CarCustomization::ApplyLater(std::function<void()> onComplete, std::function<void()> onFailed) {
    co_await engine::NextFrame();
    if (ApplyNow(CustomData)) {
        if (onComplete) onComplete();
    } else if (onFailed) {
        onFailed();
    }
}

// The record becomes live at once although the car changes a frame later, so a SaveAll in between
// already saves the new record. A null record calls onFailed before returning and leaves the live
// one in place.
void CarCustomization::ApplySaveData(std::shared_ptr<CarCustomData> record, std::function<void()> onComplete,
                                     std::function<void()> onFailed) {
    if (!record) {
        engine::Log::Error("[CarCustomization]: Car custom data object was not initialized.");
        if (onFailed) onFailed();
        return;
    }
    CustomData = std::move(record);
    StartCoroutine(ApplyLater(std::move(onComplete), std::move(onFailed)));
}

bool CarCustomization::ApplyDefaultData() { return ApplyNow(CarDefaultCustomData::GetCustomData(CarId)); }

// Stores a copy, so further edits on the car reach the owned entry only through another SaveAll.
// The owned entry is replaced before saving, and the result is that of SaveData.
bool CarCustomization::SaveAll() {
    if (!CustomData) return false;
    PlayerCar* owned = nullptr;
    int index = -1;
    if (!DataManager::OwnsACar(CarId, &owned, &index) || !owned) {
        engine::Log::Error("[CarCustomization]: the player owns no car \"" + CarId + "\"; nothing saved.");
        return false;
    }
    owned->CustomData = CarCustomData::Copy(CustomData);
    return DataManager::SaveData();
}

// Grows a short list to its two entries, so either axle can be written. The throw guards against
// use without a live record, which is why the setters test CustomData first. The reference holds
// only until the list is resized.
WheelCustomData& CarCustomization::WheelEntry(bool front) {
    if (!CustomData) throw std::logic_error("no live record");
    if (CustomData->WheelCustoms.size() < 2) CustomData->WheelCustoms.resize(2);
    return CustomData->WheelCustoms[front ? 0 : 1];
}

void CarCustomization::ApplySteps(CarCustomData& data) {
    // Paint: one entry per paint material; missing ones are copies of entry 0, so each part
    // can be repainted on its own later.
    while (data.BodyPaint.size() < BodyPaints.size()) data.BodyPaint.push_back(data.BodyPaint.front());
    // The padding above has to come first. SetBodyColor also grows a short list, and that growth
    // would invalidate the entry passed here by reference while its metallic and smoothness are
    // still to be read. With one entry and three materials, two copies have been added by now.
    for (size_t i = 0; i < BodyPaints.size(); ++i) SetBodyColor(data.BodyPaint[i], static_cast<int>(i));
    engine::Color tint;
    // A car without window glass has no tint to show (the setter itself reports that).
    if (WindowGlassMat && ParseHex(data.WindshieldColor, tint)) SetWindshieldColor(tint);
    SetSkinTexture(data.SkinTextureIndex);

    for (bool front : {true, false}) {
        // Taken as copies because `data` is the live record, and the setters write to these same
        // fields while the loop reads them.
        const engine::Vector2 camber = data.WheelCamber, width = data.AxleWidth, travel = data.Suspension;
        SetWheelCamber(front ? camber.x : camber.y, front);
        SetAxleWidth(front ? width.x : width.y, front);
        SetWheelsSuspension(front ? travel.x : travel.y, front);
        const WheelCustomData wheel = data.WheelCustoms[front ? 0 : 1];
        SetRimIndex(wheel.SelectedRim, front);
        // Written straight to the generators because SetRimSize, SetTireWidth and SetTireProfile
        // each rebuild the axle. This way the next loop rebuilds it once for all three values.
        for (auto& gen : AxleOf(front).generators) {
            gen->RimSize = wheel.RimSize;
            gen->Width = wheel.TireWidth;
            gen->Profile = wheel.TireProfile;
        }
    }
    for (bool front : {true, false}) {
        // Camber must already be set here, since RegenerateWheels writes the remembered camber
        // back into the record. Run before the first loop, it would overwrite the new record's
        // camber with the car's previous value.
        RegenerateWheels(front);
        Axle& axle = AxleOf(front);
        if (axle.generators.empty()) continue;
        // The axle's wheels share one tyre, brake and rim material, taken from its left wheel.
        CustomWheelGenerator* left = axle.generators.size() > 1 ? axle.generators[1].get() : axle.generators[0].get();
        auto tire = left->TireMaterialInstance();
        auto brake = left->BrakeDiskMaterialInstance();
        auto rim = left->RimMaterialInstance();
        (front ? FrontTireMaterial : RearTireMaterial) = tire ? tire : (front ? FrontTireMaterial : RearTireMaterial);
        // A missing instance keeps the material the axle already had. These members are set before
        // the colour, brake and tyre setters below, which write to them and would otherwise change
        // the previous material.
        if (brake) (front ? FrontBrakeDiskMaterial : RearBrakeDiskMaterial) = brake;
        if (rim) (front ? FrontRimMaterial : RearRimMaterial) = rim;
        for (auto& gen : axle.generators) {
            if (tire) gen->SetTireMaterial(tire);
            if (brake) gen->SetBrakeDiskMaterial(brake);
            if (rim) gen->SetRimMaterial(rim);
        }
        const WheelCustomData wheel = data.WheelCustoms[front ? 0 : 1];
        engine::Color rimColor;
        if (ParseHex(wheel.RimColor, rimColor)) SetRimColor(rimColor, front);
        SetBrakeDisk(wheel.SelectedBrakeDisk, front);
        SetTireTexture(wheel.SelectedTireTexture, front);
    }
    engine::Color smoke;
    if (ParseHex(data.WheelsSmokeColor, smoke)) SetWheelsSmokeColor(smoke);
    UpdateDecals();
    for (bool front : {true, false}) {
        // Copied because SetGlassText assigns to the very record string this text comes from.
        const std::string text = front ? data.FrontGlassWritingValue : data.RearGlassWritingValue;
        const std::string colourText = front ? data.FrontGlassWritingColor : data.RearGlassWritingColor;
        SetGlassText(text, front);
        engine::Color colour;
        // An unreadable writing colour becomes white and is stored as such, whereas an unreadable
        // tint, rim or smoke colour leaves the car's current one.
        if (!ParseHex(colourText, colour)) colour = engine::Color::white();
        SetGlassTextColor(colour, front);
    }
    SetLicensePlateValue(data.LicensePlateValue);
}

// ---- body and glass ----

void CarCustomization::SetBodyColor(const PaintData& paint, int partIndex) {
    // An unreadable colour skips only the colour; metallic and smoothness are still applied.
    engine::Color c;
    if (ParseHex(paint.PaintColor, c)) SetBodyColor(c, partIndex);
    SetBodyColorMetallic(paint.Metallic, partIndex);
    SetBodyColorSmoothness(paint.Smoothness, partIndex);
}

void CarCustomization::SetBodyColor(const engine::Color& color, int partIndex) {
    // Without a live record nothing is painted, so the car cannot show a colour that no record
    // holds.
    if (BodyPaints.empty() || !CustomData) return;
    if (partIndex >= static_cast<int>(BodyPaints.size()) || partIndex < -1) {
        engine::Log::Error("Body part index is out of bounds.");
        return;
    }
    while (CustomData->BodyPaint.size() < BodyPaints.size()) CustomData->BodyPaint.push_back(CustomData->BodyPaint.empty() ? PaintData{} : CustomData->BodyPaint.front());
    for (size_t i = 0; i < BodyPaints.size(); ++i) {
        if (partIndex != -1 && static_cast<int>(i) != partIndex) continue;
        BodyPaints[i]->set_color(color);
        CustomData->BodyPaint[i].PaintColor = Hex(color);
    }
}

// The member pointer selects which PaintData field is written, so metallic and smoothness share
// one range check and loop. The loop stops at the shorter list and does not grow the record as
// SetBodyColor does.
void CarCustomization::SetPaintFloat(const char* property, float PaintData::*field, float value, int partIndex) {
    if (BodyPaints.empty() || !CustomData) {
        engine::Log::Error("Body paint materials not assigned.");
        return;
    }
    if (partIndex >= static_cast<int>(BodyPaints.size()) || partIndex < -1) {
        engine::Log::Error("Body part index is out of bounds.");
        return;
    }
    for (size_t i = 0; i < BodyPaints.size() && i < CustomData->BodyPaint.size(); ++i) {
        if (partIndex != -1 && static_cast<int>(i) != partIndex) continue;
        BodyPaints[i]->SetFloat(property, value);
        CustomData->BodyPaint[i].*field = value;
    }
}

void CarCustomization::SetBodyColorMetallic(float value, int partIndex) {
    SetPaintFloat("_Metallic", &PaintData::Metallic, value, partIndex);
}

void CarCustomization::SetBodyColorSmoothness(float value, int partIndex) {
    SetPaintFloat("_Glossiness", &PaintData::Smoothness, value, partIndex);
}

// Read from the material, while the metallic and smoothness getters read the record. A negative
// index means part 0, and an index past the last part gives white.
engine::Color CarCustomization::GetBodyPaintColor(int index) const {
    if (BodyPaints.empty()) return engine::Color::white();
    size_t i = index < 0 ? 0 : static_cast<size_t>(index);
    return i < BodyPaints.size() ? BodyPaints[i]->color() : engine::Color::white();
}

// Falls back to 0.85 when there is no paint material, no live record or no entry for the index.
float CarCustomization::GetBodyPaintMetallic(int index) const {
    size_t i = index < 0 ? 0 : static_cast<size_t>(index);
    if (BodyPaints.empty() || !CustomData || i >= CustomData->BodyPaint.size()) return 0.85f;
    return CustomData->BodyPaint[i].Metallic;
}

float CarCustomization::GetBodyPaintSmoothness(int index) const {
    size_t i = index < 0 ? 0 : static_cast<size_t>(index);
    if (BodyPaints.empty() || !CustomData || i >= CustomData->BodyPaint.size()) return 0.85f;
    return CustomData->BodyPaint[i].Smoothness;
}

void CarCustomization::SetSkinTexture(int index) {
    if (index < 0 || BodyPaints.empty()) return;
    // The skin goes on the first paint material only, and a texture that is not found leaves that
    // material as it is.
    if (auto texture = GameCars::GetSkinTexture(CarId, index)) BodyPaints.front()->set_mainTexture(texture);
}

void CarCustomization::SetWindshieldColor(const engine::Color& color) {
    if (!WindowGlassMat) {
        engine::Log::Error("Window material not assigned.");
        return;
    }
    windshieldColor_ = color;
    // The glass is given alpha 1 whatever the tint's alpha; the full colour, alpha included, is
    // kept in windshieldColor_ and the record. A tint with alpha 0.5 thus shows at 1 but is stored
    // with 0.5.
    WindowGlassMat->set_color(engine::Color{color.r, color.g, color.b, 1.0f});
    if (CustomData) CustomData->WindshieldColor = Hex(color);
}

// Changes only the material's alpha, not windshieldColor_ or the record, so the next
// SetWindshieldColor puts it back to 1.
void CarCustomization::UpdateWindshieldTransparency(float amount) {
    if (!WindowGlassMat) {
        engine::Log::Error("Window material not assigned.");
        return;
    }
    engine::Color c = WindowGlassMat->color();
    c.a = amount;
    WindowGlassMat->set_color(c);
}

// ---- wheels ----

void CarCustomization::SetWheelCamber(float camber, bool front) {
    (front ? frontCamber_ : rearCamber_) = camber;
    if (CustomData) (front ? CustomData->WheelCamber.x : CustomData->WheelCamber.y) = camber;
    for (auto& c : AxleOf(front).colliders) {
        if (!c) continue;
        c->camber = camber;
        // Called after the camber is assigned so that the alignment works from the new value.
        c->WheelAlign();
    }
}

void CarCustomization::SetAxleWidth(float width, bool front) {
    (front ? frontWidth_ : rearWidth_) = width;
    if (CustomData) (front ? CustomData->AxleWidth.x : CustomData->AxleWidth.y) = width;
    Axle& axle = AxleOf(front);
    for (size_t i = 0; i < axle.colliders.size(); ++i) {
        if (!axle.colliders[i]) continue;
        // Starts from the rest position, not the current one, so repeated calls do not add up:
        // 0.05 followed by 0.02 leaves the wheel 0.02 out from rest.
        engine::Vector3 p = axle.restPositions[i];
        // Right wheel first, left second; extra wheels move outward on their own side.
        const bool outwardIsPlus = i == 0 || (i >= 2 && p.x >= 0.0f);
        // With a width of 0.05, a right wheel resting at x 0.8 moves to 0.85 and a left one at
        // -0.8 moves to -0.85. A negative width draws both inward.
        p.x += outwardIsPlus ? width : -width;
        axle.colliders[i]->transform()->set_localPosition(p);
        axle.colliders[i]->WheelAlign();
    }
}

void CarCustomization::SetWheelsSuspension(float travel, bool front) {
    (front ? frontSuspension_ : rearSuspension_) = travel;
    if (CustomData) (front ? CustomData->Suspension.x : CustomData->Suspension.y) = travel;
    for (auto& c : AxleOf(front).colliders) {
        if (c && c->wheelCollider()) c->wheelCollider()->suspensionDistance = travel;
    }
}

void CarCustomization::SetWheelsSmokeColor(const engine::Color& color) {
    smokeColor_ = color;
    if (CustomData) CustomData->WheelsSmokeColor = Hex(color);
    if (!CarController) return;
    for (auto& wheel : CarController->allWheelColliders()) {
        // The empty test must precede front(), which is undefined on an empty list. Only the first
        // particle system of each wheel is coloured.
        if (wheel && !wheel->allWheelParticles.empty() && wheel->allWheelParticles.front()) {
            wheel->allWheelParticles.front()->main.startColor = color;
        }
    }
}

// Stores the index and hands the model to the generators without calling RegenerateWheels;
// ApplySteps does that in its second wheel loop.
void CarCustomization::SetRimIndex(int index, bool front) {
    const auto* settings = Settings();
    const int count = settings ? static_cast<int>(settings->RimPaths.size()) : 0;
    if (index < 0 || index >= count) {
        // With no rims configured, index 0 is accepted quietly because it is the only value that
        // can be stored. With five rims, index 7 is logged and becomes 0.
        if (count > 0 || index != 0) {
            engine::Log::Error("[CarCustomization]: Rim index is out of bounds! Setting it back to 0. ");
        }
        index = 0;
    }
    if (CustomData) WheelEntry(front).SelectedRim = index;
    // Without this return, index 0 would read past the end of an empty path list.
    if (count == 0) return;
    engine::GameObject* model = engine::Resources::LoadPrefab(settings->RimPaths[static_cast<size_t>(index)]);
    if (!model) return;
    for (auto& gen : AxleOf(front).generators) gen->SetRimModel(model);
}

void CarCustomization::SetRimColor(const engine::Color& color, bool front) {
    if (CustomData) WheelEntry(front).RimColor = Hex(color);
    if (auto& m = front ? FrontRimMaterial : RearRimMaterial) m->set_color(color);
}

// Works like the two tyre size setters below: record first, then each generator, then a rebuild,
// which also passes the new tyre radius to the colliders.
void CarCustomization::SetRimSize(int inches, bool front) {
    if (CustomData) WheelEntry(front).RimSize = inches;
    for (auto& gen : AxleOf(front).generators) gen->RimSize = inches;
    RegenerateWheels(front);
}

void CarCustomization::SetTireWidth(int millimetres, bool front) {
    if (CustomData) WheelEntry(front).TireWidth = millimetres;
    for (auto& gen : AxleOf(front).generators) gen->Width = millimetres;
    RegenerateWheels(front);
}

void CarCustomization::SetTireProfile(int percent, bool front) {
    if (CustomData) WheelEntry(front).TireProfile = percent;
    for (auto& gen : AxleOf(front).generators) gen->Profile = percent;
    RegenerateWheels(front);
}

engine::Vector2 CarCustomization::BrakeDiskOffset(int cell) {
    // Texture offsets count from the bottom, so the top row is 0.75. Cell 5 lies in the second row
    // at column 1, giving (0.25, 0.5). Cells 12 to 15, and numbers outside the atlas, get row 0.
    const float row = cell >= 0 && cell <= 3 ? 0.75f : cell >= 4 && cell <= 7 ? 0.5f : cell >= 8 && cell <= 11 ? 0.25f : 0.0f;
    // In C++ the remainder of a negative number is not positive, so 4 is added before the second
    // remainder: cell -1 gives column 3.
    const int column = ((cell % 4) + 4) % 4;
    return {static_cast<float>(column) * 0.25f, row};
}

engine::Vector2 CarCustomization::TireTextureOffset(int cell) {
    if (cell < 0) cell = 0;
    // Cell 7 has remainder 2 and quotient 1, giving (0.4, 0.2).
    return {static_cast<float>(cell % 5) * 0.2f, static_cast<float>(cell / 5) * 0.2f};
}

void CarCustomization::SetBrakeDisk(int cell, bool front) {
    const auto* settings = Settings();
    // Without settings the limit is the 16 cells of the 4 by 4 atlas. An index outside the limit
    // is replaced before it is stored, so the record and the car both hold 0.
    const int count = settings ? settings->BrakeTexturesCount : 16;
    if (cell < 0 || cell >= count) {
        engine::Log::Error("[CarCustomization]: Brake disk index is out of bounds! Setting it back to 0. ");
        cell = 0;
    }
    if (CustomData) WheelEntry(front).SelectedBrakeDisk = cell;
    if (auto& m = front ? FrontBrakeDiskMaterial : RearBrakeDiskMaterial) m->set_mainTextureOffset(BrakeDiskOffset(cell));
}

void CarCustomization::SetTireTexture(int cell, bool front) {
    const auto* settings = Settings();
    const int count = settings ? settings->TireTexturesCount : 4;
    if (cell < 0 || cell >= count) {
        engine::Log::Error("[CarCustomization]: Tire texture index is out of bounds! Setting it back to 0. ");
        cell = 0;
    }
    if (CustomData) WheelEntry(front).SelectedTireTexture = cell;
    if (auto& m = front ? FrontTireMaterial : RearTireMaterial) m->set_mainTextureOffset(TireTextureOffset(cell));
}

// Tries every wheel even after one fails; a failed wheel leaves its collider's radius alone. The
// result is false if at least one failed.
bool CarCustomization::RegenerateWheels(bool front) {
    Axle& axle = AxleOf(front);
    std::string missing;
    for (size_t i = 0; i < axle.generators.size(); ++i) {
        CustomWheelGenerator* gen = axle.generators[i].get();
        if (!gen) continue;
        if (!gen->GenerateWheel()) {
            missing = gen->MissingPart();
            continue;
        }
        // Generators and colliders are paired by position, and the bounds test covers an axle with
        // more generators than colliders.
        if (i < axle.colliders.size() && axle.colliders[i] && axle.colliders[i]->wheelCollider()) {
            axle.colliders[i]->wheelCollider()->radius = gen->TireRadius;
        }
    }
    // The flag is shared by both axles and stays set, so repeated rebuilds do not fill the log.
    if (!missing.empty() && !wheelErrorLogged_) {
        engine::Log::Error("[CustomWheelGenerator]: " + missing + " is missing; the car keeps its stock wheels.");
        wheelErrorLogged_ = true;
    }
    // Applies the remembered camber again so that WheelAlign runs on every collider after the
    // radius change.
    SetWheelCamber(front ? frontCamber_ : rearCamber_, front);
    return missing.empty();
}

// ---- decals, glass writing, plates ----

void CarCustomization::UpdateDecals() {
    if (!CustomData || !DecalsManager) return;
    const auto& list = CustomData->Decals.DecalsList;
    const auto* settings = Settings();
    // A negative setting is raised to 0 before the cast, as it would otherwise turn into a huge
    // unsigned limit. Without settings the limit is 20.
    const size_t limit = settings ? static_cast<size_t>(std::max(0, settings->MaxAllowedDecals)) : 20;
    if (list.size() > limit) {
        engine::Log::Error("Car decals list contains more decals than the allowed limit!, decals count: " +
                           std::to_string(list.size()));
    }
    auto& projectors = DecalsManager->Projectors;
    size_t i = 0;
    for (; i < list.size() && i < limit; ++i) {
        // With 12 decals and 8 slots, decals 0 to 7 are placed and the loop stops at 8 with one
        // error.
        if (i >= projectors.size()) {
            engine::Log::Error("[CarCustomization]: the car has " + std::to_string(projectors.size()) +
                               " decal slots; the record's later decals are left out.");
            break;
        }
        engine::DecalProjector* p = projectors[i].get();
        // The index still advances, so the decal meant for an empty slot is left out, not moved to
        // the next one.
        if (!p) continue;
        const DecalInfo& decal = list[i];
        p->transform()->SetLocalPositionAndRotation(decal.Position, decal.TotalRotation());
        p->transform()->set_localScale(decal.Scale);
        p->uvRectIndex = decal.Index;
        p->vertexColor = decal.Color();
        // Called once the transform, atlas cell and colour are all set, so the update sees the
        // complete decal.
        DecalsManager->UpdateProjector(p);
    }
    // Slots past the record's list show nothing, also after a look with more decals.
    for (; i < projectors.size(); ++i) DecalsManager->RemoveProjector(projectors[i].get());
}

void CarCustomization::SetGlassText(const std::string& value, bool front) {
    if (!CustomData) return;
    std::string& stored = front ? CustomData->FrontGlassWritingValue : CustomData->RearGlassWritingValue;
    if (GlassWritingScript) {
        engine::Text* label = (front ? GlassWritingScript->FrontGlassText : GlassWritingScript->RearGlassText).get();
        const std::string shown = GlassWritingContainer::Prepare(value, label);
        if (front) {
            GlassWritingScript->SetFrontText(shown);
        } else {
            GlassWritingScript->SetRearText(shown);
        }
    }
    // The typed text is kept, not the prepared one. Storing the shown form would send it through
    // Prepare a second time on the next apply.
    stored = value;
}

// The record takes the colour even on a car without glass writing.
void CarCustomization::SetGlassTextColor(const engine::Color& color, bool front) {
    if (CustomData) (front ? CustomData->FrontGlassWritingColor : CustomData->RearGlassWritingColor) = Hex(color);
    if (!GlassWritingScript) return;
    if (front) {
        GlassWritingScript->SetFrontColor(color);
    } else {
        GlassWritingScript->SetRearColor(color);
    }
}

void CarCustomization::MountPlate(engine::Transform* mount, const engine::Vector3& scale,
                                  const engine::Vector3& wideScale) {
    if (!mount || !CustomData) return;
    // Clears the mount before the template is looked up, so an unknown plate leaves it empty.
    // Counting down keeps the remaining indices valid if a child leaves the list as it is
    // destroyed.
    for (int i = mount->childCount() - 1; i >= 0; --i) engine::Object::Destroy(mount->GetChild(i)->gameObject());
    engine::GameObject* plateTemplate = LicenseBase::GetLicenseFromResources(CustomData->LicensePlateValue);
    if (!plateTemplate) {
        engine::Log::Warning("[CarCustomization]: no plate template for \"" + CustomData->LicensePlateValue + "\".");
        return;
    }
    engine::GameObject* plate = engine::Instantiate(plateTemplate, mount);
    plate->transform()->SetLocalPositionAndRotation(engine::Vector3{}, engine::Quaternion::identity());
    plate->SetActive(true);
    // A plate without this component stays mounted, but with the template's own scale and text.
    if (auto* license = plate->GetComponent<LicenseBase>()) {
        const engine::Vector3 s = license->IsWide ? wideScale : scale;
        license->SetScale(s.x, s.y, s.z);
        license->SetLicensePlate(CustomData->LicensePlateValue);
    }
}

void CarCustomization::SetLicensePlateValue(const std::string& plate) {
    if (!CustomData) return;
    // Stored before mounting, because MountPlate reads the plate from the record for both the
    // template and the text.
    CustomData->LicensePlateValue = CheckedPlateString(plate);
    MountPlate(FrontLicensePlate.get(), FrontLicenseScale, FrontLicenseScaleWide);
    MountPlate(RearLicensePlate.get(), RearLicenseScale, RearLicenseScaleWide);
}

}  // namespace XQ::CarCustomization
