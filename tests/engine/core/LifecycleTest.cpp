/*
 * Pins down the order of lifecycle hooks, the timing of destruction, component lookup and
 * parenting. Recorder components write their hooks to the journal, and tests step whole frames and
 * compare the result. Refs are used to see whether an object is still alive, since a raw pointer
 * cannot tell.
 */
#include "CoreTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

GameObject* MakeTree() {
    // root(a) -> child(b), both with a recorder; built in the hidden state through a prefab copy
    GameObject* root = GameObject::Create("root");
    // Deactivated before the recorders are added, so no hook runs until the labels are set.
    root->SetActive(false);
    root->AddComponent<Recorder>()->label = "a";
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    child->AddComponent<Recorder>()->label = "b";
    return root;
}

}  // namespace

TEST_F(CoreTest, InstantiateRunsEveryCreationHookBeforeAnyStartParentFirst) {
    GameObject* original = MakeTree();
    Journal().clear();
    GameObject* copy = Instantiate(original);
    ASSERT_NE(copy, nullptr);
    // The copy is inactive like its original, and this call sets off its hooks. The original stays
    // inactive and adds nothing to the journal.
    copy->SetActive(true);
    PlayerLoop::Step(1);
    // Each object finishes Awake and OnEnable before its child begins, but no Start runs until
    // both objects are enabled, and no Update until both have started.
    std::vector<std::string> expected = {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable",
                                         "a.Start", "b.Start",    "a.Update", "b.Update"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(CoreTest, DestroyIsDeferredToTheEndOfTheFrameAndDisablesBeforeDestroying) {
    GameObject* go = GameObject::Create("x");
    auto* r = go->AddComponent<Recorder>();
    r->label = "x";
    Ref<GameObject> goRef(go);
    Ref<Recorder> rRef(r);
    // One frame gets Awake, OnEnable and Start out of the way, so that the journal holds just what
    // destruction causes.
    PlayerLoop::Step(1);
    Journal().clear();
    Object::Destroy(go);
    EXPECT_TRUE(goRef);  // still there until the frame ends
    EXPECT_TRUE(Journal().empty());
    PlayerLoop::Step(1);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(rRef);
    EXPECT_EQ(rRef.get(), nullptr);
    // The object still gets its Update in the frame that destroys it.
    std::vector<std::string> expected = {"x.Update", "x.OnDisable", "x.OnDestroy"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(CoreTest, DelayedDestroyWaitsForScaledTime) {
    GameObject* go = GameObject::Create("x");
    Ref<GameObject> ref(go);
    Object::Destroy(go, 0.5f);
    PlayerLoop::Step(20, 0.02f);  // 0.4 s
    EXPECT_TRUE(ref);
    // 30 frames make 0.6 s. Stopping at 0.4 and 0.6 keeps clear of rounding right at 0.5.
    PlayerLoop::Step(10, 0.02f);
    EXPECT_FALSE(ref);
}

// A child that the parent's destroy hook moves out of the tree survives.
class Rescuer : public Component {
    ENGINE_COMPONENT(Rescuer)
public:
    Ref<Transform> child;
    void OnDestroy() override {
        // The Ref is tested first because the child may already be gone. This works because the
        // parent's hook runs before its remaining children are destroyed.
        if (child) child->SetParent(nullptr);
    }
};

TEST_F(CoreTest, ChildMovedOutByDestroyHookSurvives) {
    GameObject* parent = GameObject::Create("p");
    GameObject* kept = GameObject::Create("kept");
    GameObject* lost = GameObject::Create("lost");
    kept->transform()->SetParent(parent->transform());
    // The second child is not rescued and shows that children otherwise go with their parent.
    lost->transform()->SetParent(parent->transform());
    parent->AddComponent<Rescuer>()->child = kept->transform();
    Ref<GameObject> keptRef(kept), lostRef(lost);
    Object::Destroy(parent);
    PlayerLoop::Step(1);
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(lostRef);
    EXPECT_EQ(kept->transform()->parent(), nullptr);
}

TEST_F(CoreTest, DeactivationDisablesChildrenAndReactivationEnablesWithoutSecondAwake) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    auto* r = child->AddComponent<Recorder>();
    r->label = "c";
    PlayerLoop::Step(1);
    Journal().clear();
    root->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own flag is untouched; it is inactive just because its parent is.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(r->isActiveAndEnabled());
    PlayerLoop::Step(1);  // no Update while inactive
    root->SetActive(true);
    PlayerLoop::Step(1);
    // Neither Awake nor Start comes a second time when the object is switched back on.
    std::vector<std::string> expected = {"c.OnDisable", "c.OnEnable", "c.Update"};
    EXPECT_EQ(Journal(), expected);
}

TEST_F(CoreTest, ComponentLookupsFollowHierarchyAndActiveFlags) {
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(a->transform());
    // The deeper recorder is added first, so finding the one on "a" shows that the search follows
    // the hierarchy and not the order of creation.
    auto* rb = b->AddComponent<Recorder>();
    auto* ra = a->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), ra);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 2u);
    EXPECT_EQ(b->GetComponentInParent<Transform>(), b->transform());
    EXPECT_EQ(rb->GetComponentInParent<Recorder>(), rb);
    // Switching off "a" hides "b" as well, so default searches find nothing, while passing true
    // still finds both. The path lookup below works on inactive objects too.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Recorder>(true), ra);
    EXPECT_EQ(root->transform()->Find("a/b"), b->transform());
    EXPECT_EQ(GameObject::Find("root"), root);
}

TEST_F(CoreTest, SetParentKeepsWorldPoseOrLocalValues) {
    GameObject* p = GameObject::Create("p");
    p->transform()->set_position({10, 0, 0});
    p->transform()->set_rotation(Quaternion::Euler(0, 90, 0));
    GameObject* c = GameObject::Create("c");
    c->transform()->set_position({10, 0, 5});
    // With true the world pose is kept and the local one recomputed: the child stays 5 ahead of
    // the parent in world z, which is -5 on the turned parent's x axis.
    c->transform()->SetParent(p->transform(), true);
    EXPECT_NEAR(c->transform()->position().z, 5.0f, 1e-4f);
    // Yaw 90 turns local forward to world right, so world +z is local -x.
    EXPECT_NEAR(c->transform()->localPosition().x, -5.0f, 1e-4f);
    GameObject* d = GameObject::Create("d");
    d->transform()->set_localPosition({0, 0, 1});
    // With false the local values are kept, so the child moves: local (0, 0, 1) becomes one step
    // along world x from the parent, 10 + 1 = 11. One more local step forward gives 12.
    d->transform()->SetParent(p->transform(), false);
    EXPECT_NEAR(d->transform()->position().x, 11.0f, 1e-4f);
    EXPECT_NEAR(d->transform()->TransformPoint({0, 0, 1}).x, 12.0f, 1e-4f);
}
