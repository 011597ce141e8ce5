/*
 * Gives objects their identity and forwards requests about their lifetime to Runtime. Destroying
 * an object clears its shared cell, which turns each Ref to it null.
 */
#include "engine/core/Object.h"

#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
int g_nextId = 1;
}

Object::Object() : cell_(std::make_shared<ObjectCell>()), id_(g_nextId++) { cell_->object = this; }

Object::~Object() { cell_->object = nullptr; }

void Object::Destroy(Object* object, float delay) {
    if (!object || object->destroyRequested_) return;
    // A delayed request leaves the flag unset, so a later Destroy without delay still gets
    // through; after that, further calls do nothing.
    if (delay <= 0.0f) object->destroyRequested_ = true;
    Runtime::Get().RequestDestroy(object, delay);
}

void Object::DestroyImmediate(Object* object) {
    if (!object) return;
    object->destroyRequested_ = true;
    Runtime::Get().DestroyImmediate(object);
}

void Object::DontDestroyOnLoad(Object* object) {
    if (!object) return;
    GameObject* go = dynamic_cast<GameObject*>(object);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
    }
    if (!go) return;
    // Passing a child or a component keeps its whole tree, because the move is made at the root.
    Transform* root = go->transform()->root();
    auto& rt = Runtime::Get();
    GameObject* r = root->gameObject();
    if (r->sceneHandle() == kHiddenScene) return;
    int dd = rt.DontDestroyScene();
    if (r->sceneHandle() == dd) return;
    rt.RemoveRoot(r);
    rt.SetSceneRecursive(r, dd);
    rt.AddRoot(r);
}

}  // namespace engine
