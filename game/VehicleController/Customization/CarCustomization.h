#pragma once
// The component on every customizable car that turns a customization record into the car's
// look and keeps the two in step: body paint, window tint, skin, camber, track width, ride
// height, rims, tyres and brake discs, tyre smoke, decals, glass writing and licence plates.
// Every setter changes the car and writes the new value into the car's live record (the very
// record object handed to an apply); SaveAll copies it into the player record.
//
// Applying first runs the record through the checked reading step (CustomDataCheck.h), so a
// record from another player or a bot file cannot index past a list or size a wheel to zero;
// a bad entry takes its default and the rest of the look is applied.
//
//   bool dressed = XQ::CarCustomization::CarCustomization::Apply(car, record);
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "game/VehicleController/Customization/CarCustomData.h"
#include "game/VehicleController/Customization/Custom-Wheel-Generator/CustomWheelGenerator.h"
#include "game/VehicleController/Customization/Decals/DecalsRuntime.h"
#include "game/VehicleController/Customization/GlassWritingContainer.h"

class TorvaCarControllerV;
class TorvaCarControllerWheelCollider;

namespace XQ::CarCustomization {

class CarCustomization : public engine::Component {
    ENGINE_COMPONENT(CarCustomization)
public:
    std::string CarId;
    bool AutoApplyDefaultData = false;
    bool LockCustomizationData = false;
    engine::Ref<DecalsRuntime> DecalsManager;
    engine::Ref<GlassWritingContainer> GlassWritingScript;
    engine::Ref<engine::Transform> FrontLicensePlate;
    engine::Ref<engine::Transform> RearLicensePlate;
    engine::Vector3 FrontLicenseScale{0.133f, 0.122f, 0.122f};
    engine::Vector3 RearLicenseScale{0.133f, 0.122f, 0.122f};
    engine::Vector3 FrontLicenseScaleWide{0.172f, 0.158f, 0.158f};
    engine::Vector3 RearLicenseScaleWide{0.172f, 0.158f, 0.158f};
    ENGINE_FIELDS(CarId, AutoApplyDefaultData, LockCustomizationData, DecalsManager, GlassWritingScript,
                  FrontLicensePlate, RearLicensePlate, FrontLicenseScale, RearLicenseScale, FrontLicenseScaleWide,
                  RearLicenseScaleWide)

    // Found by Initialize.
    engine::Ref<TorvaCarControllerV> CarController;
    std::vector<std::shared_ptr<engine::Material>> BodyPaints;
    std::vector<engine::Ref<engine::MeshFilter>> PaintMeshFilters;  // one per painted mesh, each once
    std::shared_ptr<engine::Material> WindowGlassMat;
    std::shared_ptr<engine::Material> FrontRimMaterial, RearRimMaterial, FrontTireMaterial, RearTireMaterial,
        FrontBrakeDiskMaterial, RearBrakeDiskMaterial;

    // The live record: shared with whoever handed it over, never copied here; null until a
    // record is applied.
    std::shared_ptr<CarCustomData> CustomData;
    std::shared_ptr<CarCustomData> LiveData() const { return CustomData; }

    // ---- applying ----
    // Finds the controller, wheel generators, rest positions and materials. Run on Awake.
    bool Initialize();
    // Dresses `car` (its CarCustomization) in `record`, which becomes its live record. False
    // when the car cannot be customized, the record is null or a step failed; a bad entry in
    // the record does not fail the apply (it takes its default).
    static bool Apply(engine::GameObject* car, std::shared_ptr<CarCustomData> record);
    // The same on this car, now.
    bool ApplyNow(std::shared_ptr<CarCustomData> record);
    // The same one frame later (after the car's other components have started), with the
    // callbacks; a null record fails at once.
    void ApplySaveData(std::shared_ptr<CarCustomData> record, std::function<void()> onComplete = {},
                       std::function<void()> onFailed = {});
    // The car model's default look, now.
    bool ApplyDefaultData();
    // A copy of the live record into the player's owned entry of this car, saved. False when
    // the player owns no car with this id or nothing was applied yet.
    bool SaveAll();

    // ---- body and glass ----
    void SetBodyColor(const PaintData& paint, int partIndex);
    void SetBodyColor(const engine::Color& color, int partIndex);  // -1: every part
    void SetBodyColorMetallic(float value, int partIndex);
    void SetBodyColorSmoothness(float value, int partIndex);
    engine::Color GetBodyPaintColor(int index) const;
    float GetBodyPaintMetallic(int index) const;
    float GetBodyPaintSmoothness(int index) const;
    void SetSkinTexture(int index);
    // The window tint as the car shows it (the record's tint after an apply).
    engine::Color WindshieldColor() const { return windshieldColor_; }
    void SetWindshieldColor(const engine::Color& color);
    void UpdateWindshieldTransparency(float amount);

    // ---- wheels (front = entry 0 / x, rear = entry 1 / y) ----
    float WheelCamber(bool front) const { return front ? frontCamber_ : rearCamber_; }
    void SetWheelCamber(float camber, bool front);
    float AxleWidth(bool front) const { return front ? frontWidth_ : rearWidth_; }
    void SetAxleWidth(float width, bool front);
    float WheelsSuspension(bool front) const { return front ? frontSuspension_ : rearSuspension_; }
    void SetWheelsSuspension(float travel, bool front);
    engine::Color WheelsSmokeColor() const { return smokeColor_; }
    void SetWheelsSmokeColor(const engine::Color& color);
    void SetRimIndex(int index, bool front);
    void SetRimColor(const engine::Color& color, bool front);
    void SetRimSize(int inches, bool front);
    void SetTireWidth(int millimetres, bool front);
    void SetTireProfile(int percent, bool front);
    void SetBrakeDisk(int cell, bool front);
    void SetTireTexture(int cell, bool front);
    // Rebuilds an axle's wheels and gives their radius to the colliders. False when a wheel
    // kept its stock parts (one error logged for the car).
    bool RegenerateWheels(bool front);

    // ---- decals, glass writing, plates ----
    void UpdateDecals();
    void SetGlassText(const std::string& value, bool front);
    void SetGlassTextColor(const engine::Color& color, bool front);
    void SetLicensePlateValue(const std::string& plate);

    // The atlas offsets: brake discs a 4 x 4 atlas read from its top row down, tyres a 5 x 5
    // atlas read from its bottom row up.
    static engine::Vector2 BrakeDiskOffset(int cell);
    static engine::Vector2 TireTextureOffset(int cell);

    void Awake() override;

private:
    struct Axle {
        std::vector<engine::Ref<CustomWheelGenerator>> generators;  // right, left, then extra
        std::vector<engine::Ref<TorvaCarControllerWheelCollider>> colliders;
        std::vector<engine::Vector3> restPositions;
    };
    Axle& AxleOf(bool front) { return front ? front_ : rear_; }
    WheelCustomData& WheelEntry(bool front);
    void SetPaintFloat(const char* property, float PaintData::*field, float value, int partIndex);
    void ApplySteps(CarCustomData& data);
    void MountPlate(engine::Transform* mount, const engine::Vector3& scale, const engine::Vector3& wideScale);
    engine::Coroutine ApplyLater(std::function<void()> onComplete, std::function<void()> onFailed);

    bool initialized_ = false;
    Axle front_, rear_;
    engine::Color windshieldColor_{0, 0, 0, 0};
    engine::Color smokeColor_{0, 0, 0, 0};
    float frontCamber_ = 0, rearCamber_ = 0, frontWidth_ = 0, rearWidth_ = 0, frontSuspension_ = 0,
          rearSuspension_ = 0;
    bool wheelErrorLogged_ = false;
};

}  // namespace XQ::CarCustomization
