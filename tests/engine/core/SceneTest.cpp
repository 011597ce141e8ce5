/*
 * Checks loading scenes and resources from a content folder on disk. Each test gets its own small
 * content tree, written by the fixture into the temp directory, and then finds out what was loaded
 * by looking up root objects by name. The load modes, the asynchronous load, a load requested in
 * the middle of a frame and refused files are covered, and last the second, generated root that is
 * searched after the first.
 */
#include <filesystem>
#include <fstream>

#include "CoreTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct Tuning : ScriptableObject {
    float grip = 1.0f;
    ENGINE_FIELDS(grip)
};

class SceneTest : public CoreTest {
protected:
    // The base set-up runs first and the content root is set before any load. The process id in
    // the folder name keeps test programs running at the same time apart.
    void SetUp() override {
        CoreTest::SetUp();
        dir_ = fs::temp_directory_path() / ("cargame-scenes-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "scenes");
        Resources::SetContentRoot(dir_);
        // The order in this list gives the build indices: Menu is 0 and Map is 1.
        Write("scenes/build.json", R"(["Menu", "Map"])");
        Write("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot", "components": [{"type": "Recorder", "label": "menu"}]}]})");
        Write("scenes/Map.json", R"({"objects": [{"name": "MapRoot"}, {"name": "Prop", "children": [{"name": "Leaf"}]}]})");
        // The label is a number where Recorder expects a text, so the file is valid JSON but not a
        // valid scene.
        Write("scenes/Broken.json", R"({"objects": [{"name": "X", "components": [{"type": "Recorder", "label": 5}]}]})");
    }
    void TearDown() override {
        CoreTest::TearDown();
        // With an error code, remove_all reports a failure there and does not throw out of the
        // tear-down.
        std::error_code ec;
        fs::remove_all(dir_, ec);
        Resources::SetContentRoot({});
    }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be loaded at once. The folder must already exist, as a stream creates none.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
    fs::path dir_;
};

}  // namespace

TEST_F(SceneTest, SingleLoadReplacesScenesAdditiveKeepsThemAndPersistentObjectsSurvive) {
    std::vector<std::pair<std::string, LoadSceneMode>> loaded;
    SceneManager::sceneLoaded.Add([&](Scene s, LoadSceneMode m) { loaded.push_back({s.name(), m}); });
    GameObject* keeper = GameObject::Create("Keeper");
    Object::DontDestroyOnLoad(keeper);
    Ref<GameObject> keep(keeper);

    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
    ASSERT_TRUE(SceneManager::LoadScene("Map", LoadSceneMode::Additive));
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // An additive load leaves the earlier scene active.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_NE(GameObject::Find("Prop/Leaf"), nullptr);
    // Replaces both open scenes, the additively loaded Map included, so one scene remains.
    ASSERT_TRUE(SceneManager::LoadScene(1));  // "Map" singly
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
    EXPECT_TRUE(keep);
    EXPECT_EQ(SceneManager::GetSceneByName("Map").buildIndex(), 1);
    // One event per load: Menu, Map added, Map singly.
    EXPECT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[1].second, LoadSceneMode::Additive);
}

TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    auto op = SceneManager::LoadSceneAsync("Menu");
    ASSERT_NE(op, nullptr);
    // Set before the first frame runs, so the load cannot activate earlier.
    op->allowSceneActivation = false;
    int completions = 0;
    op->completed.Add([&](AsyncOperation*) { ++completions; });
    PlayerLoop::Step(10);
    // Ten frames are enough to finish reading; the operation then waits at 0.9 with none of the
    // scene's objects visible.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
    // One more frame activates the scene, marks the operation done and calls the handler once.
    op->allowSceneActivation = true;
    PlayerLoop::Step(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
}

TEST_F(SceneTest, LoadDuringAFrameHappensAtItsEnd) {
    class Loader : public Component {
    public:
        bool done = false;
        void Update() override {
            // The load is put off to the end of the frame, so this component still exists when the
            // next line writes to it.
            if (!done) SceneManager::LoadScene("Map");
            done = true;
        }
    };
    GameObject::Create("L")->AddComponent<Loader>();
    PlayerLoop::Step(1);
    EXPECT_NE(GameObject::Find("MapRoot"), nullptr);
    EXPECT_EQ(GameObject::Find("L"), nullptr);  // the old scene went
}

TEST_F(SceneTest, BadSceneIsRefusedWithOneErrorAndTheCurrentSceneStays) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    // Opened after the good load and counted before the "Nowhere" loads, so the single error
    // belongs to the broken scene.
    LogCapture logs;
    EXPECT_FALSE(SceneManager::LoadScene("Broken"));
    EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    EXPECT_TRUE(logs.Contains("scenes/Broken.json"));
    EXPECT_TRUE(logs.Contains("label"));
    EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    // An unknown scene gives no operation at all, so callers have to check for null before using
    // it.
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
}

TEST_F(SceneTest, ResourcesAreCachedMissingReadsNullAndPathsStayInsideContent) {
    Write("Tuning.json", R"({"grip": 0.8})");
    auto a = Resources::Load<Tuning>("Tuning");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->grip, 0.8f);
    EXPECT_EQ(a->name, "Tuning");
    // The second load answers the same object, not an equal copy.
    EXPECT_EQ(Resources::Load<Tuning>("Tuning"), a);
    EXPECT_EQ(Resources::Load<Tuning>("Missing"), nullptr);
    // A path that climbs out of the content folder or is absolute reads as null, just like a
    // missing file.
    EXPECT_EQ(Resources::Load<Tuning>("../Tuning"), nullptr);
    EXPECT_EQ(Resources::Load<Tuning>("/etc/passwd"), nullptr);
    EXPECT_EQ(Resources::LoadPrefab("NoPrefab"), nullptr);
}

// Scenes the build generates are found after content/; content/ wins when both hold a file, and
// the generated folder is no way out of the content tree.
TEST_F(SceneTest, GeneratedContentIsSearchedAfterContent) {
    // A sibling of the content folder, so "../" plus its name would really reach it. The check
    // with that path below therefore tests the refusal and not a missing file.
    const fs::path gen = dir_.string() + "-generated";
    fs::create_directories(gen / "scenes");
    // The generated root outlasts a test, so the old one is kept here and put back at the end.
    const fs::path oldGen = Resources::generatedRoot();
    Resources::SetGeneratedRoot(gen);
    std::ofstream(gen / "scenes" / "Made.json") << R"({"objects": [{"name": "MadeRoot"}]})";
    // Has the same file name as the fixture's Map but another root object, which shows which of
    // the two was read.
    std::ofstream(gen / "scenes" / "Map.json") << R"({"objects": [{"name": "GeneratedMapRoot"}]})";
    EXPECT_TRUE(SceneManager::LoadScene("Made"));
    EXPECT_NE(GameObject::Find("MadeRoot"), nullptr);
    EXPECT_TRUE(SceneManager::LoadScene("Map"));
    EXPECT_NE(GameObject::Find("MapRoot"), nullptr);
    EXPECT_EQ(GameObject::Find("GeneratedMapRoot"), nullptr);
    EXPECT_FALSE(Resources::Find("../" + gen.filename().string() + "/scenes/Made.json"));
    Resources::SetGeneratedRoot(oldGen);
    // With the old root back, the generated scene is no longer found.
    EXPECT_FALSE(Resources::Find("scenes/Made.json"));
    std::error_code ec;
    fs::remove_all(gen, ec);
}
