#include "CustomizableCar.h"

#include <memory>
#include <string>

#include "VehicleTestWorld.h"
#include "engine/core/Transform.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/DecalRoot.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/VehicleController/Customization/CarCustomization.h"
#include "game/VehicleController/Customization/Decals/DecalsRuntime.h"
#include "game/VehicleController/Customization/GlassWritingContainer.h"

namespace customization_test {

namespace {
std::shared_ptr<engine::Material> Named(const char* name) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    return m;
}
}  // namespace

engine::GameObject* MakeCustomizableCarTemplate() {
    using namespace XQ::CarCustomization;
    engine::GameObject* carTemplate = vehicle_test::MakeCarTemplate();
    engine::Transform* root = carTemplate->transform();
    engine::GameObject* body = root->Find("Body")->gameObject();
    body->GetComponent<engine::MeshRenderer>()->sharedMaterials = {Named("CarPaint-Lower"), Named("CarPaint-Upper")};
    engine::GameObject* cabin = engine::GameObject::Create("Cabin");
    cabin->transform()->SetParent(root, false);
    cabin->AddComponent<engine::MeshFilter>()->sharedMesh = body->GetComponent<engine::MeshFilter>()->sharedMesh;
    cabin->AddComponent<engine::MeshRenderer>()->sharedMaterials = {Named("CarPaint-Roof"), Named("CarWindow")};

    engine::GameObject* decals = engine::GameObject::Create("Decals");
    decals->transform()->SetParent(root, false);
    decals->AddComponent<engine::DecalRoot>();
    auto* runtime = decals->AddComponent<DecalsRuntime>();
    for (int i = 0; i < 20; ++i) {
        engine::GameObject* slot = engine::GameObject::Create("Decal-" + std::to_string(i));
        slot->transform()->SetParent(decals->transform(), false);
        runtime->Projectors.emplace_back(slot->AddComponent<engine::DecalProjector>());
    }
    engine::GameObject* glass = engine::GameObject::Create("Glass");
    glass->transform()->SetParent(root, false);
    auto* writing = glass->AddComponent<GlassWritingContainer>();
    for (auto* slot : {&writing->FrontGlassText, &writing->RearGlassText}) {
        engine::GameObject* holder = engine::GameObject::Create("Holder");
        holder->transform()->SetParent(glass->transform(), false);
        engine::GameObject* label = engine::GameObject::Create("Label");
        label->transform()->SetParent(holder->transform(), false);
        *slot = label->AddComponent<engine::Text>();
    }
    engine::GameObject* mount = engine::GameObject::Create("RearPlate");
    mount->transform()->SetParent(root, false);
    auto* look = carTemplate->AddComponent<CarCustomization>();
    look->CarId = "TestCar";
    look->DecalsManager = runtime;
    look->GlassWritingScript = writing;
    look->RearLicensePlate = mount->transform();
    return carTemplate;
}

}  // namespace customization_test
