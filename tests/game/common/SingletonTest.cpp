#include <functional>
#include <string>

#include "CommonTestUtil.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/Common/Util/Instancer.h"
#include "game/Common/Util/InstancerF.h"
#include "game/Common/Util/Singleton.h"

using namespace engine;

namespace commontest {

class Manager : public XQ::Common::Singleton<Manager> {
    ENGINE_COMPONENT(Manager)
public:
    int awakeRuns = 0;
    bool setUpDone = false;
    void Awake() override {
        Singleton::Awake();
        ++awakeRuns;               // the rest of the creation code runs even for a duplicate
        setUpDone = IsInstance();  // ... which can tell and skip its set-up
    }
};
class Panel : public XQ::Common::Instancer<Panel> {};
class Helper : public XQ::Common::InstancerF<Helper> {};

// Asks for the manager from its own creation hook (set per test).
class Caller : public Component {
    ENGINE_COMPONENT(Caller)
public:
    static inline Manager* seen = nullptr;
    static inline int seenAwakeRuns = -1;
    void Awake() override {
        seen = Manager::Instance();
        seenAwakeRuns = seen ? seen->awakeRuns : -1;
    }
};

}  // namespace commontest

using commontest::Helper;
using commontest::Manager;
using commontest::Panel;

namespace {

// One row per singleton base, with what that base does in each situation.
struct Kind {
    const char* name;
    std::string typeName;  // full name in logs
    std::function<Component*()> instance;
    std::function<bool()> hasInstance;
    std::function<Component*(GameObject*)> add;
    bool createsOnDemand;
    bool keptAcrossLoads;
    bool newestWins;
};

void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.name;
}

template <class T>
Kind MakeKind(const char* name, std::string typeName, bool creates, bool kept, bool newest) {
    return Kind{name,
                std::move(typeName),
                [] { return static_cast<Component*>(T::Instance()); },
                [] { return T::HasInstance(); },
                [](GameObject* go) { return static_cast<Component*>(go->AddComponent<T>()); },
                creates,
                kept,
                newest};
}

template <class T>
int CountOf() {
    return static_cast<int>(FindObjectsOfType<T>(true).size());
}
int CountOfKind(const Kind& k) {
    std::string n = k.name;
    if (n == "Singleton") return CountOf<Manager>();
    if (n == "Instancer") return CountOf<Panel>();
    return CountOf<Helper>();
}

std::function<void()> gSceneContent;
void RegisterTestScenes() {
    SceneManager::RegisterSceneBuilder("CommonEmpty", [](Scene) {});
    SceneManager::RegisterSceneBuilder("CommonWithComponent", [](Scene) {
        if (gSceneContent) gSceneContent();
    });
}

}  // namespace

class SingletonBases : public CommonTest, public ::testing::WithParamInterface<Kind> {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        RegisterTestScenes();
        gSceneContent = nullptr;
    }
    void TearDown() override {
        gSceneContent = nullptr;
        CommonTest::TearDown();
    }
};

TEST_P(SingletonBases, InstanceWithNothingInTheScenes) {
    const Kind& k = GetParam();
    LogCapture logs;
    Component* first = k.instance();
    if (!k.createsOnDemand) {
        EXPECT_EQ(first, nullptr);
        EXPECT_FALSE(k.hasInstance());
        EXPECT_EQ(CountOfKind(k), 0);
        return;
    }
    ASSERT_NE(first, nullptr);
    std::string shortName = k.typeName.substr(k.typeName.rfind(':') + 1);
    EXPECT_EQ(first->gameObject()->name(), "[" + shortName + "]");
    EXPECT_EQ(logs.CountContaining(LogLevel::Info, "A New Instance of [" + shortName + "] Created."), 1);
    EXPECT_EQ(k.instance(), first);  // no second object, no second log
    EXPECT_EQ(CountOfKind(k), 1);
    EXPECT_EQ(logs.CountContaining("A New Instance of"), 1);

    // Kept (or not) across a single scene load.
    SceneManager::LoadScene("CommonEmpty");
    PlayerLoop::Step(1);
    EXPECT_EQ(k.hasInstance(), k.keptAcrossLoads);
}

TEST_P(SingletonBases, TwoComponentsCreatedInTurn) {
    const Kind& k = GetParam();
    LogCapture logs;
    GameObject* goA = GameObject::Create("a");
    Component* a = k.add(goA);
    GameObject* goB = GameObject::Create("b");
    Component* b = k.add(goB);
    Ref<Component> aRef(a), bRef(b);
    Ref<GameObject> goBRef(goB);

    Component* winner = k.newestWins ? b : a;
    EXPECT_EQ(k.instance(), winner);
    EXPECT_EQ(logs.CountContaining(LogLevel::Info,
                                   "[XQ][Instancer] Multiple instances of " + k.typeName + " found!"),
              k.newestWins ? 1 : 0);
    PlayerLoop::Step(1);
    if (!k.newestWins) {
        // The duplicate removed itself at the end of the frame; its object stays.
        EXPECT_FALSE(bRef);
        EXPECT_TRUE(goBRef);
    }
    // Destroying the component that is not registered leaves the registration in place.
    Component* loser = k.newestWins ? a : nullptr;
    if (loser) {
        Object::Destroy(loser);
        PlayerLoop::Step(1);
    }
    EXPECT_EQ(k.instance(), winner);
    EXPECT_TRUE(k.hasInstance());

    // Destroying the registered one: IsDestroyed, and the next Instance searches (or creates) again.
    GameObject* goC = nullptr;
    if (k.newestWins) {
        goC = GameObject::Create("c");
        k.add(goC);  // takes over as the newest
        winner = k.instance();
    }
    Object::Destroy(winner);
    PlayerLoop::Step(1);
    EXPECT_FALSE(k.hasInstance());
    Component* next = k.instance();
    if (k.newestWins) {
        EXPECT_NE(next, nullptr);  // the search finds a remaining one (b)
        EXPECT_EQ(next, bRef.get());
    } else {
        ASSERT_NE(next, nullptr);  // none left: a new one
        EXPECT_EQ(next->gameObject()->name(), "[Manager]");
    }
}

TEST_P(SingletonBases, SceneHoldingTheComponentLoadedTwice) {
    const Kind& k = GetParam();
    gSceneContent = [&k] { k.add(GameObject::Create("in-scene")); };
    SceneManager::LoadScene("CommonWithComponent");
    PlayerLoop::Step(1);
    Component* first = k.instance();
    ASSERT_NE(first, nullptr);
    Ref<Component> firstRef(first);

    SceneManager::LoadScene("CommonWithComponent");
    PlayerLoop::Step(2);
    Component* now = k.instance();
    ASSERT_NE(now, nullptr);
    if (k.keptAcrossLoads) {
        EXPECT_EQ(now, first);  // the new copy removed itself
        EXPECT_EQ(CountOfKind(k), 1);
    } else {
        EXPECT_FALSE(firstRef);  // went with its scene; the new scene's one is registered
        EXPECT_EQ(now->gameObject()->name(), "in-scene");
        EXPECT_EQ(CountOfKind(k), 1);
    }
}

TEST_P(SingletonBases, NothingOnceTheApplicationQuits) {
    const Kind& k = GetParam();
    k.add(GameObject::Create("live"));
    ASSERT_TRUE(k.hasInstance());
    int before = CountOfKind(k);
    Application::Quit();
    PlayerLoop::Step(1);  // the quit hooks run at the end of the frame
    LogCapture logs;
    EXPECT_EQ(k.instance(), nullptr);
    EXPECT_FALSE(k.hasInstance());
    EXPECT_EQ(CountOfKind(k), before);  // nothing created while quitting
    int expectedLogs = k.createsOnDemand && k.keptAcrossLoads ? 1 : 0;
    EXPECT_EQ(logs.CountContaining(LogLevel::Info,
                                   "[" + k.typeName +
                                       "] is already destroyed. Returning null. Please check "
                                       "HasInstance first before accessing instance in destructor."),
              expectedLogs);
}

INSTANTIATE_TEST_SUITE_P(
    Common, SingletonBases,
    ::testing::Values(MakeKind<Manager>("Singleton", "commontest::Manager", true, true, false),
                      MakeKind<Panel>("Instancer", "commontest::Panel", false, false, true),
                      MakeKind<Helper>("InstancerF", "commontest::Helper", true, false, true)),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

TEST_F(CommonTest, SingletonDuplicateFinishesItsCreationCodeButSkipsItsSetUp) {
    Manager* first = Manager::Instance();
    Manager* dup = GameObject::Create("dup")->AddComponent<Manager>();
    EXPECT_TRUE(first->setUpDone);
    EXPECT_EQ(dup->awakeRuns, 1);
    EXPECT_FALSE(dup->setUpDone);
    EXPECT_EQ(Manager::Instance(), first);
}

TEST_F(CommonTest, SingletonFoundBeforeItsOwnCreationHookIsStillKeptAcrossLoads) {
    SceneManager::RegisterSceneBuilder("CommonEmpty", [](Scene) {});
    // The caller's creation hook runs before the manager's on the copy, and finds the manager.
    GameObject* original = GameObject::Create("bundle");
    original->SetActive(false);
    original->AddComponent<commontest::Caller>();
    original->AddComponent<Manager>();
    GameObject* copy = Instantiate(original);
    commontest::Caller::seen = nullptr;
    copy->SetActive(true);
    Manager* m = copy->GetComponent<Manager>();
    ASSERT_EQ(commontest::Caller::seen, m);
    EXPECT_EQ(commontest::Caller::seenAwakeRuns, 0);  // found before its own hook ran
    EXPECT_TRUE(m->setUpDone);

    Object::Destroy(original);
    SceneManager::LoadScene("CommonEmpty");
    PlayerLoop::Step(1);
    EXPECT_EQ(Manager::Instance(), m);  // kept, state and all
    EXPECT_EQ(CountOf<Manager>(), 1);
}

TEST_F(CommonTest, ResetAllForgetsRegistrationsAndTheQuittingFlag) {
    Manager::Instance();
    Application::Quit();
    PlayerLoop::Step(1);
    ASSERT_EQ(Manager::Instance(), nullptr);
    PlayerLoop::ResetAll();
    EXPECT_FALSE(Manager::HasInstance());
    EXPECT_NE(Manager::Instance(), nullptr);
}
