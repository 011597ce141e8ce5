#pragma once
// One visible wheel built from parts: a rim model from the rim catalogue, a tyre made from the
// shared "Tire" model with its side mesh deformed to the wanted size, and the wheel's own brake
// disc scaled to the rim. Sizes come as tyres are labelled (rim inches, width millimetres,
// profile percent). The generator never rebuilds by itself; the car's customization sets the
// sizes and calls GenerateWheel, then gives TireRadius to the wheel's collider.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace XQ::CarCustomization {

// The wheel formulas, in single precision and in the order written: rim diameter in metres,
// tyre radius (the sidewall grows with the square of the profile, never with the width), the
// width scale of the rim and tyre (1 stands for 315 mm), the tyre's resize factor and the
// brake disc's scale.
struct WheelSizes {
    float RimDiameter = 0.0f;
    float TireRadius = 0.0f;
    float WidthScale = 0.0f;
    float ResizeAmount = 0.0f;
    float BrakeScale = 0.0f;
    static WheelSizes Compute(int rimSize, int width, int profile);
};

// Whether vertex i of the shared tyre side mesh is on the inner ring that sits on the rim
// (kept in place): 1, 72, 73 and the even indices 2 to 70 and 76 to 142.
bool IsInnerRingVertex(int i);
// Deforms a copy of the side mesh: every vertex off the inner ring becomes
// (x * tireOffset, y * amount, z * amount); a vertex at the origin stays there.
void ResizeTireVertices(std::vector<engine::Vector3>& vertices, float amount, float tireOffset);

class CustomWheelGenerator : public engine::Component {
    ENGINE_COMPONENT(CustomWheelGenerator)
public:
    static constexpr const char* TireModelName = "Tire";
    static constexpr const char* TireObjectName = "Side";

    engine::Ref<engine::GameObject> BrakeDisk;
    int Width = 200;
    int Profile = 40;
    float TireOffset = 1.0f;
    int RimSize = 18;
    ENGINE_FIELDS(BrakeDisk, Width, Profile, TireOffset, RimSize)

    // State of the last build.
    engine::Ref<engine::MeshFilter> Tire;
    engine::Ref<engine::GameObject> Rim;
    float RimDiameter = 0.0f;
    float TireRadius = 0.0f;

    // The rim template in use. Setting it makes a rim copy under this wheel the first time and
    // afterwards swaps only the copy's mesh (its scale and materials stay). Null is refused.
    engine::GameObject* RimModel() const { return rimModel_; }
    void SetRimModel(engine::GameObject* model);

    // Rebuilds the tyre and applies the sizes. False, with the wheel left as it was (the stock
    // wheel parts stay shown), when the "Tire" model, its "Side" mesh or a rim is missing.
    bool GenerateWheel();
    // Why the last GenerateWheel failed; empty after a success.
    const std::string& MissingPart() const { return missing_; }

    void SetTireMaterial(std::shared_ptr<engine::Material> material);
    void SetBrakeDiskMaterial(std::shared_ptr<engine::Material> material);
    void SetRimMaterial(std::shared_ptr<engine::Material> material);
    // The per-instance materials of the built parts (null when a part is missing).
    std::shared_ptr<engine::Material> TireMaterialInstance() const;
    std::shared_ptr<engine::Material> BrakeDiskMaterialInstance() const;
    std::shared_ptr<engine::Material> RimMaterialInstance() const;

    // The tyre template in use; the "Tire" resource unless a test or tool sets its own.
    static void SetTireTemplate(engine::GameObject* tireTemplate);

private:
    void UpdateWheel();
    void ShowStockParts(bool show);

    engine::Ref<engine::GameObject> rimModel_;
    engine::Ref<engine::GameObject> tireObj_;
    std::shared_ptr<engine::Material> tireMaterial_;
    std::string missing_;
};

}  // namespace XQ::CarCustomization
