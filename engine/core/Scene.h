#pragma once
// Scenes: JSON files under content/scenes/ (or builders registered in code), loaded singly or
// additively, at once or in the background.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// A handle to a loaded scene (cheap to copy; invalid once unloaded).
struct Scene {
    int handle = 0;

    bool IsValid() const;
    bool isLoaded() const;
    std::string name() const;
    std::string path() const;
    int buildIndex() const;
    int rootCount() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    friend bool operator==(Scene a, Scene b) { return a.handle == b.handle; }
};

// A background load. Progress rises to 0.9 and holds there until allowSceneActivation is
// set; the scene is then built and activated at the next frame and isDone turns true.
class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    int priority = 0;
    // Raised once, when done.
    Event<AsyncOperation*> completed;
    // A routine may co_await the operation.
    bool keepWaiting() const { return !done_; }

    // For the scene manager.
    void SetProgress(float p) { progress_ = p; }
    void Complete() {
        progress_ = 1.0f;
        done_ = true;
        completed.Invoke(this);
    }

private:
    float progress_ = 0.0f;
    bool done_ = false;
};

class SceneManager {
public:
    // The load happens at the end of the current frame (at once when called outside a frame).
    // False when no scene of that name or index exists.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Null when no scene of that name exists.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);

    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneAt(int index);
    static Scene GetSceneByBuildIndex(int buildIndex);
    static int sceneCount();
    // Scenes in the build: content/scenes/build.json (a list of names), then registered builders.
    static int sceneCountInBuildSettings();
    static std::string GetSceneNameByBuildIndex(int buildIndex);
    static int GetBuildIndexByName(std::string_view name);
    // Makes an empty scene (loaded, not active).
    static Scene CreateScene(std::string_view name);
    // Moves a root object (and its tree) into another loaded scene.
    static void MoveGameObjectToScene(GameObject* go, Scene scene);

    // A scene made in code rather than read from a file; it joins the build list.
    static void RegisterSceneBuilder(std::string name, std::function<void(Scene)> build);

    static Event<Scene, LoadSceneMode> sceneLoaded;
    static Event<Scene> sceneUnloaded;
    static Event<Scene, Scene> activeSceneChanged;

    static void Reset();
};

}  // namespace engine
