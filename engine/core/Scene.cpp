/*
 * Turns scene names into live objects and keeps the queue of pending loads and unloads. A name
 * resolves to a builder registered in code or to a JSON file under scenes/. Plain loads made
 * inside a frame, and async requests at any time, become jobs for ProcessSceneJobs; a plain load
 * outside a frame goes straight through ParseSceneFile and BuildScene. Scene data lives in
 * Runtime, where a Scene handle is looked up anew on each call, while jobs, builders and the
 * cached build list share one static SceneState.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/core/SceneFile.h"

namespace engine {

Event<Scene, LoadSceneMode> SceneManager::sceneLoaded;
Event<Scene> SceneManager::sceneUnloaded;
Event<Scene, Scene> SceneManager::activeSceneChanged;

// ---- Scene handle --------------------------------------------------------------------------

bool Scene::IsValid() const { return Runtime::Get().FindScene(handle) != nullptr; }
bool Scene::isLoaded() const {
    // The lookup happens at the call, so an unloaded scene reads as not loaded here, and the
    // accessors below fall back to an empty text, -1 or no roots.
    auto* s = Runtime::Get().FindScene(handle);
    return s && s->loaded;
}
std::string Scene::name() const {
    auto* s = Runtime::Get().FindScene(handle);
    return s ? s->name : std::string();
}
std::string Scene::path() const {
    auto* s = Runtime::Get().FindScene(handle);
    return s ? s->path : std::string();
}
int Scene::buildIndex() const {
    auto* s = Runtime::Get().FindScene(handle);
    return s ? s->buildIndex : -1;
}
int Scene::rootCount() const {
    auto* s = Runtime::Get().FindScene(handle);
    return s ? static_cast<int>(s->roots.size()) : 0;
}
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    auto* s = Runtime::Get().FindScene(handle);
    return s ? s->roots : std::vector<GameObject*>();
}

// ---- the scene list and loading ------------------------------------------------------------

struct SceneLoadJob {
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    std::shared_ptr<AsyncOperation> op;  // null for a plain LoadScene
    bool unload = false;
    int unloadHandle = 0;
    bool parsed = false;
    Json doc;
};

namespace {

struct SceneState {
    std::map<std::string, std::function<void(Scene)>, std::less<>> builders;
    // The map sorts by name, so registration order is kept here; it decides the build indices of
    // scenes made in code.
    std::vector<std::string> builderOrder;
    std::vector<std::string> buildList;
    bool buildListRead = false;
    std::vector<SceneLoadJob> jobs;
};

SceneState& St() {
    static SceneState s;
    return s;
}

const std::vector<std::string>& BuildList() {
    auto& s = St();
    if (!s.buildListRead) {
        // Set before the read, so a missing or malformed build.json is not tried again on each
        // call. RegisterSceneBuilder and Reset clear the flag.
        s.buildListRead = true;
        s.buildList.clear();
        if (auto text = Resources::ReadText("scenes/build.json")) {
            Json j = Json::parse(*text, nullptr, false);
            if (j.is_array()) {
                for (auto& e : j)
                    if (e.is_string()) s.buildList.push_back(e.get<std::string>());
            } else {
                Log::Error("scenes/build.json: expected a list of scene names");
            }
        }
        // Builders follow the file's names, and a name already listed keeps its place: a file of
        // ["A","B"] with builders B then C gives A 0, B 1, C 2.
        for (auto& b : s.builderOrder)
            if (std::find(s.buildList.begin(), s.buildList.end(), b) == s.buildList.end()) s.buildList.push_back(b);
    }
    return s.buildList;
}

// Looks at builders and files, not the build list, so a scene file left out of build.json still
// loads by name, with build index -1.
bool SceneExists(std::string_view name) {
    if (name.empty()) return false;
    if (St().builders.count(std::string(name))) return true;
    return Resources::Find("scenes/" + std::string(name) + ".json").has_value();
}

// Reads and checks the file; false with one error when it is missing or not JSON.
bool ParseSceneFile(const std::string& name, Json& doc) {
    if (St().builders.count(name)) return true;
    std::string file = "scenes/" + name + ".json";
    auto text = Resources::ReadText(file);
    if (!text) {
        Log::Error("[SceneManager] scene \"" + name + "\" not found (" + file + ")");
        return false;
    }
    doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        Log::Error(file + ": not a valid scene file (expected a JSON object)");
        return false;
    }
    return true;
}

void SetActive(int handle) {
    auto& rt = Runtime::Get();
    if (rt.activeScene == handle) return;
    Scene prev{rt.activeScene};
    // Stored before the event, so handlers that ask for the active scene see the new one. Choosing
    // the scene that is already active raises nothing.
    rt.activeScene = handle;
    SceneManager::activeSceneChanged.Invoke(prev, Scene{handle});
}

// Builds a parsed scene into a new scene. False when the file is bad: the objects are read
// in full before the old scenes go, so a bad file leaves everything as it was.
bool BuildScene(const std::string& name, LoadSceneMode mode, const Json& doc) {
    auto& rt = Runtime::Get();
    std::string path = "scenes/" + name + ".json";
    auto builder = St().builders.find(name);
    std::vector<GameObject*> roots;
    if (builder == St().builders.end()) {
        ReadContext ctx(path);
        auto objects = doc.find("objects");
        if (objects != doc.end() && !objects->is_array()) ctx.Fail("\"objects\" must be an array");
        if (objects != doc.end() && objects->is_array()) {
            for (const Json& o : *objects) {
                GameObject* go = BuildObjectTree(o, ctx);
                if (!go) break;
                roots.push_back(go);
            }
        }
        // References wait until the whole file is read, so an object can point by id at one that
        // comes later.
        if (!ctx.failed()) ctx.ResolveDeferred();
        if (ctx.failed()) {
            for (GameObject* go : roots) rt.DiscardHidden(go);
            return false;
        }
    }
    if (mode == LoadSceneMode::Single) {
        // Handles are copied first because unloading and the sceneUnloaded handlers can change
        // rt.scenes during the loop. The scene for objects kept across loads is left out.
        std::vector<int> handles;
        for (auto& s : rt.scenes)
            if (s.handle != rt.dontDestroyScene) handles.push_back(s.handle);
        for (int h : handles) {
            rt.UnloadSceneNow(h);
            SceneManager::sceneUnloaded.Invoke(Scene{h});
        }
    }
    int handle = rt.CreateSceneData(name, path, SceneManager::GetBuildIndexByName(name));
    if (mode == LoadSceneMode::Single || !rt.FindScene(rt.activeScene)) SetActive(handle);
    if (builder != St().builders.end()) {
        // Code-built scenes create their objects into the active scene: make it this one.
        int keep = rt.activeScene;
        // Assigned directly rather than through SetActive, so this brief switch raises no
        // activeSceneChanged. The earlier value returns afterwards if its scene still exists.
        rt.activeScene = handle;
        builder->second(Scene{handle});
        if (rt.FindScene(keep)) rt.activeScene = keep;
    } else {
        // Every object is in place before the first hook runs.
        for (GameObject* go : roots) {
            rt.SetSceneRecursive(go, handle);
            rt.AddRoot(go);
        }
        for (GameObject* go : roots) {
            Ref<GameObject> r(go);
            if (r && go->activeInHierarchy()) rt.ActivateTree(go);
        }
    }
    // Raised last, after the builder has run or the file's active roots have had their activation
    // hooks.
    SceneManager::sceneLoaded.Invoke(Scene{handle}, mode);
    return true;
}

void RunJob(SceneLoadJob& job) {
    auto& rt = Runtime::Get();
    if (job.unload) {
        rt.UnloadSceneNow(job.unloadHandle);
        SceneManager::sceneUnloaded.Invoke(Scene{job.unloadHandle});
    } else {
        Json doc;
        // Async loads arrive with their file already read; plain queued loads read it now.
        if (job.parsed) doc = std::move(job.doc);
        if (job.parsed || ParseSceneFile(job.name, doc)) BuildScene(job.name, job.mode, doc);
    }
    if (job.op) {
        // Completed even if the read or build failed, so a routine waiting on the operation does
        // not wait forever.
        job.op->Complete();
    }
}

}  // namespace

// Called by the frame loop after deferred destroys.
void ProcessSceneJobs() {
    auto& s = St();
    if (s.jobs.empty()) return;
    // The queue is taken out before anything runs: hooks and event handlers may request more
    // scenes, and those jobs must land in s.jobs for the next call, not in the vector being
    // walked.
    auto jobs = std::move(s.jobs);
    s.jobs.clear();
    std::vector<SceneLoadJob> keep;
    for (auto& job : jobs) {
        // Async loads take two stages: one call reads the file and sets progress to 0.9, and the
        // next builds the scene if activation is allowed. Plain loads and unloads run on their
        // first call.
        if (job.op && !job.unload) {
            if (!job.parsed) {
                // First frame: read the file; the load then holds at 0.9 until allowed.
                if (!ParseSceneFile(job.name, job.doc)) {
                    job.op->Complete();
                    continue;
                }
                job.parsed = true;
                job.op->SetProgress(0.9f);
                keep.push_back(std::move(job));
                continue;
            }
            if (!job.op->allowSceneActivation) {
                keep.push_back(std::move(job));
                continue;
            }
        }
        RunJob(job);
    }
    // Jobs queued during this call are already in s.jobs, so the kept ones go behind them.
    for (auto& j : keep) s.jobs.push_back(std::move(j));
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    if (!SceneExists(name)) {
        Log::Error("[SceneManager] scene \"" + std::string(name) + "\" is not in the build");
        return false;
    }
    SceneLoadJob job;
    job.name = std::string(name);
    job.mode = mode;
    // Inside a frame, true means only that the name was found and the load queued; a malformed
    // file is logged later, when the job runs. Outside one, the result is that of the build
    // itself.
    if (PlayerLoop::inFrame()) {
        St().jobs.push_back(std::move(job));
        return true;
    }
    Json doc;
    if (!ParseSceneFile(job.name, doc)) return false;
    return BuildScene(job.name, mode, doc);
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    std::string name = GetSceneNameByBuildIndex(buildIndex);
    if (name.empty()) {
        Log::Error("[SceneManager] no scene at build index " + std::to_string(buildIndex));
        return false;
    }
    return LoadScene(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!SceneExists(name)) {
        Log::Error("[SceneManager] scene \"" + std::string(name) + "\" is not in the build");
        return nullptr;
    }
    SceneLoadJob job;
    job.name = std::string(name);
    job.mode = mode;
    job.op = std::make_shared<AsyncOperation>();
    auto op = job.op;
    // Queued even outside a frame, unlike LoadScene, so the load makes no progress until
    // ProcessSceneJobs runs.
    St().jobs.push_back(std::move(job));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    std::string name = GetSceneNameByBuildIndex(buildIndex);
    if (name.empty()) {
        Log::Error("[SceneManager] no scene at build index " + std::to_string(buildIndex));
        return nullptr;
    }
    return LoadSceneAsync(name, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
    if (!scene.IsValid()) return nullptr;
    SceneLoadJob job;
    job.unload = true;
    job.unloadHandle = scene.handle;
    job.op = std::make_shared<AsyncOperation>();
    auto op = job.op;
    St().jobs.push_back(std::move(job));
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    return UnloadSceneAsync(GetSceneByName(name));
}

Scene SceneManager::GetActiveScene() { return Scene{Runtime::Get().EnsureActiveScene()}; }

bool SceneManager::SetActiveScene(Scene scene) {
    auto& rt = Runtime::Get();
    // The scene for kept objects is refused. Choosing the current active scene returns true
    // without an event.
    if (!rt.FindScene(scene.handle) || scene.handle == rt.dontDestroyScene) return false;
    SetActive(scene.handle);
    return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : Runtime::Get().scenes)
        if (s.name == name && s.handle != Runtime::Get().dontDestroyScene) return Scene{s.handle};
    return Scene{};
}

Scene SceneManager::GetSceneAt(int index) {
    // Counts past the scene for kept objects: with handles 1, 2 and 3, where 2 is that scene,
    // index 1 gives handle 3. An index out of range gives a default Scene.
    int i = 0;
    for (auto& s : Runtime::Get().scenes) {
        if (s.handle == Runtime::Get().dontDestroyScene) continue;
        if (i++ == index) return Scene{s.handle};
    }
    return Scene{};
}

Scene SceneManager::GetSceneByBuildIndex(int buildIndex) {
    // Scenes from CreateScene or outside the build list carry -1, so the test for buildIndex >= 0
    // stops a search for -1 from matching one of them.
    for (auto& s : Runtime::Get().scenes)
        if (s.buildIndex == buildIndex && buildIndex >= 0) return Scene{s.handle};
    return Scene{};
}

int SceneManager::sceneCount() {
    int n = 0;
    for (auto& s : Runtime::Get().scenes) n += s.handle != Runtime::Get().dontDestroyScene;
    return n;
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(BuildList().size()); }

std::string SceneManager::GetSceneNameByBuildIndex(int buildIndex) {
    const auto& list = BuildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) return {};
    return list[buildIndex];
}

int SceneManager::GetBuildIndexByName(std::string_view name) {
    const auto& list = BuildList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return static_cast<int>(i);
    return -1;
}

Scene SceneManager::CreateScene(std::string_view name) {
    return Scene{Runtime::Get().CreateSceneData(std::string(name), "", -1)};
}

void SceneManager::MoveGameObjectToScene(GameObject* go, Scene scene) {
    auto& rt = Runtime::Get();
    if (!go || !rt.FindScene(scene.handle)) return;
    if (go->transform()->parent()) {
        Log::Error("[SceneManager] only a root object can move to another scene");
        return;
    }
    // Keep this order: RemoveRoot runs while go still carries its old scene handle, and AddRoot
    // once the whole tree carries the new one.
    rt.RemoveRoot(go);
    rt.SetSceneRecursive(go, scene.handle);
    rt.AddRoot(go);
}

void SceneManager::RegisterSceneBuilder(std::string name, std::function<void(Scene)> build) {
    auto& s = St();
    // Must come before the assignment below, which inserts the name. Registering a name again
    // replaces its function but keeps its place in the order.
    if (!s.builders.count(name)) s.builderOrder.push_back(name);
    s.builders[name] = std::move(build);
    s.buildListRead = false;
}

void SceneManager::Reset() {
    // Registered builders survive a reset. The build list is put together again on its next use,
    // which reads build.json afresh.
    St().jobs.clear();
    St().buildListRead = false;
    sceneLoaded.Clear();
    sceneUnloaded.Clear();
    activeSceneChanged.Clear();
}

}  // namespace engine
