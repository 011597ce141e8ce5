#pragma once
// Internal to the engine core: the object table, the scenes, the step lists and the
// lifecycle rules. Game code uses GameObject, Component, SceneManager and PlayerLoop instead.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace engine {

// Objects being built (prefab templates, copies before placement, scenes being read) live in
// the hidden scene: they are never active and no hook runs for them.
constexpr int kHiddenScene = -1;

struct SceneData {
    int handle = 0;
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool loaded = true;
    std::vector<GameObject*> roots;
};

class Runtime {
public:
    static Runtime& Get();

    // ---- objects ----
    GameObject* NewObject(std::string name, int sceneHandle);
    void AddRoot(GameObject* go);
    void RemoveRoot(GameObject* go);
    // Puts a root tree into a scene and runs activation hooks for it.
    void PlaceInScene(GameObject* root, int sceneHandle);
    void SetSceneRecursive(GameObject* go, int sceneHandle);
    const std::vector<GameObject*>& objects() const { return objects_; }

    // ---- lifecycle ----
    void OnComponentAttached(Component* c);
    void ActivateTree(GameObject* go);
    void DeactivateTree(GameObject* go);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void QueueStart(Component* c);
    void RunPendingStarts();
    void UnregisterStep(Component* c, int which);

    // ---- destruction ----
    void RequestDestroy(Object* o, float delay);
    void DestroyImmediate(Object* o);
    void ProcessDestroys();
    void DestroyGameObject(GameObject* go);
    void DestroyComponent(Component* c);
    // Frees a hidden tree that never ran hooks (a failed load).
    void DiscardHidden(GameObject* go);

    // ---- steps ----
    void RunStep(int which);  // 0 FixedUpdate, 1 Update, 2 LateUpdate

    // ---- scenes ----
    std::vector<SceneData> scenes;
    int activeScene = 0;
    int dontDestroyScene = 0;
    int nextSceneHandle = 1;
    SceneData* FindScene(int handle);
    int CreateSceneData(std::string name, std::string path, int buildIndex);
    void UnloadSceneNow(int handle);
    int EnsureActiveScene();
    int DontDestroyScene();

    void ResetAll();

private:
    void RegisterSteps(Component* c);

    std::vector<GameObject*> objects_;
    std::vector<Component*> steps_[3];
    bool stepsDirty_[3] = {false, false, false};
    int iterating_ = -1;
    std::vector<Ref<Component>> pendingStart_;
    struct PendingDestroy {
        std::shared_ptr<ObjectCell> cell;
        double dueTime;
    };
    std::vector<PendingDestroy> destroyQueue_;
};

}  // namespace engine
