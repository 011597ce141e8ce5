/*
 * Turns the vehicle tests' plain car into a template that can be painted, covered with decals,
 * written on and given a plate. New parts are hung under the car's root, and the decal and glass
 * components are filled with pointers to the projectors and labels they work on. CarCustomization
 * comes last and is handed those components and the plate mount, so that Apply on a spawned copy
 * can reach them. The rendered test samples its pixels at the positions set here, so a part that
 * moves needs its region moved as well.
 */
#include "CustomizableCar.h"

#include <memory>
#include <string>

#include "VehicleTestWorld.h"
#include "engine/core/Transform.h"
#include "engine/render/DecalProjector.h"
#include "engine/render/DecalRoot.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/VehicleController/Customization/CarCustomization.h"
#include "game/VehicleController/Customization/Decals/DecalsRuntime.h"
#include "game/VehicleController/Customization/GlassWritingContainer.h"

namespace customization_test {

namespace {
// Each call copies the default material, so naming or painting one slot leaves the shared default
// and the other slots alone.
std::shared_ptr<engine::Material> Named(const char* name) {
    auto m = std::make_shared<engine::Material>(*engine::Material::DefaultMaterial());
    m->name = name;
    return m;
}
}  // namespace

engine::GameObject* MakeCustomizableCarTemplate() {
    using namespace XQ::CarCustomization;
    engine::GameObject* carTemplate = vehicle_test::MakeCarTemplate();
    engine::Transform* root = carTemplate->transform();
    // The plain car must have a child called "Body" with a mesh filter and a renderer; the
    // pointers are used without a test.
    engine::GameObject* body = root->Find("Body")->gameObject();
    body->GetComponent<engine::MeshRenderer>()->sharedMaterials = {Named("CarPaint-Lower"), Named("CarPaint-Upper")};
    engine::GameObject* cabin = engine::GameObject::Create("Cabin");
    cabin->transform()->SetParent(root, false);
    cabin->transform()->set_localPosition({0, 1.0f, 0.2f});
    cabin->transform()->set_localScale({1.5f, 0.4f, 2.0f});
    // The cabin shares the body's mesh object and gets its own shape from the scale alone, so an
    // edit to that mesh would show on both.
    cabin->AddComponent<engine::MeshFilter>()->sharedMesh = body->GetComponent<engine::MeshFilter>()->sharedMesh;
    cabin->AddComponent<engine::MeshRenderer>()->sharedMaterials = {Named("CarPaint-Roof"), Named("CarWindow")};

    engine::GameObject* decals = engine::GameObject::Create("Decals");
    decals->transform()->SetParent(root, false);
    decals->AddComponent<engine::DecalRoot>();
    auto* runtime = decals->AddComponent<DecalsRuntime>();
    // Twenty slots match the longest decal list the record check lets through. Slot i goes into
    // Projectors at index i.
    for (int i = 0; i < 20; ++i) {
        engine::GameObject* slot = engine::GameObject::Create("Decal-" + std::to_string(i));
        slot->transform()->SetParent(decals->transform(), false);
        runtime->Projectors.emplace_back(slot->AddComponent<engine::DecalProjector>());
    }
    engine::GameObject* glass = engine::GameObject::Create("Glass");
    glass->transform()->SetParent(root, false);
    auto* writing = glass->AddComponent<GlassWritingContainer>();
    // Each window's label on a world canvas 1.2 m x 0.3 m (120 x 30 units) on the cabin's glass.
    const float windowZ[] = {1.21f, -0.81f};
    int side = 0;
    // Loops over the addresses of the container's two fields, so that storing through slot at the
    // end fills the front one first and then the rear. The counter side picks the matching name
    // and depth and must advance in step.
    for (auto* slot : {&writing->FrontGlassText, &writing->RearGlassText}) {
        engine::GameObject* canvas = engine::GameObject::Create(side == 0 ? "FrontWindow" : "RearWindow");
        auto* canvasRect = canvas->AddComponent<engine::RectTransform>();
        canvas->transform()->SetParent(glass->transform(), false);
        canvas->AddComponent<engine::Canvas>()->renderMode = engine::RenderMode::WorldSpace;
        canvasRect->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 30}, {0.5f, 0.5f});
        // With a mesh one unit on a side, the cabin's glass lies at z = 0.2 plus or minus 1.0,
        // that is 1.2 and -0.8. Each canvas sits 1 cm outside it, so the glass doesn't hide the
        // writing.
        canvas->transform()->set_localPosition({0, 1.0f, windowZ[side]});
        canvas->transform()->set_localScale({0.01f, 0.01f, 1});
        engine::GameObject* holder = engine::GameObject::Create("Holder");
        holder->AddComponent<engine::RectTransform>()->Set({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
        holder->transform()->SetParent(canvas->transform(), false);
        engine::GameObject* label = engine::GameObject::Create("Label");
        label->AddComponent<engine::RectTransform>()->Set({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
        label->transform()->SetParent(holder->transform(), false);
        auto* text = label->AddComponent<engine::Text>();
        // At the canvas scale of 0.01 this is 0.2 m, which fits the label's height of 0.3 m.
        text->fontSize = 20;
        text->alignment = engine::TextAnchor::MiddleCenter;
        *slot = text;
        ++side;
    }
    engine::GameObject* mount = engine::GameObject::Create("RearPlate");
    mount->transform()->SetParent(root, false);
    // The mount is 3 cm behind the body's back face at z = -2.1, which keeps the plate in front of
    // the paint as seen from behind.
    mount->transform()->set_localPosition({0, 0.4f, -2.13f});
    auto* look = carTemplate->AddComponent<CarCustomization>();
    look->CarId = "TestCar";
    look->DecalsManager = runtime;
    look->GlassWritingScript = writing;
    look->RearLicensePlate = mount->transform();
    return carTemplate;
}

}  // namespace customization_test
