/*
 * Resets the engine state that the tests share and builds the bare objects they start from. SetUp
 * has to run before any helper, because it clears the player loop and sets the storage, screen and
 * settings; a fixture that overrides it calls World::SetUp first. The two UI helpers finish with a
 * layout pass, so their results can be used before any frame is stepped.
 */
#include "PeripheryWorld.h"

#include "engine/core/PlayerPrefs.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/UiSystem.h"

namespace periphery {

void World::SetUp() {
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::OpenInMemory();
    engine::Screen::SetSize(800, 600);
    // A new settings object for each test keeps a value changed in one from reaching the next.
    TorvaCarSettings::instance = std::make_shared<TorvaCarSettings>();
}

void World::TearDown() {
    engine::PlayerLoop::ResetAll();
    TorvaCarSettings::instance.reset();
}

TorvaCarControllerV* World::MakeHandCar(const std::string& name, engine::Vector3 at) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->set_position(at);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    go->AddComponent<engine::BoxCollider>()->size = {1.8f, 1.2f, 4.0f};
    auto* car = go->AddComponent<TorvaCarControllerV>();
    car->set_enabled(false);
    return car;
}

engine::GameObject* World::MakeMainCamera(engine::Vector3 at) {
    engine::GameObject* c = engine::GameObject::Create("Main Camera");
    c->set_tag("MainCamera");
    c->transform()->set_position(at);
    c->AddComponent<engine::Camera>();
    return c;
}

engine::Canvas* World::MakeCanvas() {
    auto* go = engine::GameObject::Create("Canvas");
    go->AddComponent<engine::RectTransform>();
    auto* c = go->AddComponent<engine::Canvas>();
    go->AddComponent<engine::GraphicRaycaster>();
    engine::UiSystem::UpdateLayout();
    return c;
}

engine::RectTransform* World::Box(const char* name, engine::Transform* parent, engine::Vector2 pos,
                                  engine::Vector2 size) {
    auto* go = engine::GameObject::Create(name);
    auto* rt = go->AddComponent<engine::RectTransform>();
    rt->SetParent(parent, false);
    // Anchors and pivot at one half make pos the offset between the two centres: pos {100, 0} with
    // size {40, 20} spans x 80 to 120 and y -10 to 10.
    rt->Set({0.5f, 0.5f}, {0.5f, 0.5f}, pos, size, {0.5f, 0.5f});
    engine::UiSystem::UpdateLayout();
    return rt;
}

}  // namespace periphery
