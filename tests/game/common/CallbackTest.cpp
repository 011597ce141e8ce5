/*
 * Checks callback lists at two levels: plain callbacks held in a variable, and a component whose
 * lists fire as its object is created, enabled, disabled and destroyed. The first two tests append
 * a label to a shared vector from each handler, so a single comparison proves both which handlers
 * ran and in what order. The last test wires listeners from JSON instead, and observes them
 * through a child object's active flag and the captured warnings.
 */
#include <string>
#include <vector>

#include "CommonTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Transform.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/DataTypes/VessaMonoCallbacks.h"

using namespace engine;

TEST_F(CommonTest, CallbacksRunInTheOrderAddedAndAnUnsetOneDoesNothing) {
    std::vector<std::string> calls;
    XQ::VoidCallback unset;
    unset.Invoke();  // no handler: nothing happens

    XQ::StringCallback onText = [&](const std::string& s) { calls.push_back("a:" + s); };
    // Add returns a handle, and Remove needs it to single out this handler. Taking out the middle
    // one shows that the others keep their order: "x" yields a:x, then c:x.
    auto second = onText.Add([&](const std::string& s) { calls.push_back("b:" + s); });
    onText.Add([&](const std::string& s) { calls.push_back("c:" + s); });
    onText.Invoke("map");
    onText.Remove(second);
    onText.Invoke("x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:map", "b:map", "c:map", "a:x", "c:x"}));
}

TEST_F(CommonTest, MonoCallbacksRaiseEachListAtItsMoment) {
    std::vector<std::string> calls;
    // Listeners set on an inactive template travel with its copy, so the copy's creation is seen.
    GameObject* original = GameObject::Create("panel");
    original->SetActive(false);
    auto* hooks = original->AddComponent<XQ::VessaMonoCallbacks>();
    hooks->CreatedCallbacks.AddListener([&] { calls.push_back("created"); });
    hooks->FirstFrameCallbacks.AddListener([&] { calls.push_back("first-frame"); });
    hooks->EnabledCallbacks.AddListener([&] { calls.push_back("enabled"); });
    hooks->DisabledCallbacks.AddListener([&] { calls.push_back("disabled"); });
    hooks->DestroyedCallbacks.AddListener([&] { calls.push_back("destroyed"); });

    GameObject* copy = Instantiate(original);
    copy->SetActive(true);
    // The first-frame list fires during these steps, after "enabled". Switching the copy off and
    // on again below must not fire it a second time.
    PlayerLoop::Step(2);
    copy->SetActive(false);
    copy->SetActive(true);
    // Destroying an active object raises "disabled" before "destroyed", which accounts for the
    // last two entries expected. The step that follows lets the destruction finish before the
    // comparison.
    Object::Destroy(copy);
    PlayerLoop::Step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"created", "enabled", "first-frame", "disabled", "enabled",
                                               "disabled", "destroyed"}));
}

TEST_F(CommonTest, MonoCallbacksWiredInAFileCallTheirListenersAndDropAMissingOne) {
    LogCapture logs;
    ReadContext ctx("panel.prefab.json");
    // Id 5 belongs to the child "Badge", which appears after the components that refer to it. Id 6
    // belongs to nothing, and "Blink" is no method of the target, so each list holds one good
    // entry and one bad one.
    auto j = Json::parse(R"({"name": "Panel", "active": false, "components": [
        {"type": "VessaMonoCallbacks", "fields": {
         "EnabledCallbacks": [{"target": {"ref": 5}, "method": "SetActive", "argument": true},
                              {"target": {"ref": 6}, "method": "SetActive", "argument": true}],
         "DisabledCallbacks": [{"target": {"ref": 5}, "method": "SetActive", "argument": false},
                               {"target": {"ref": 5}, "method": "Blink"}]}}],
      "children": [{"name": "Badge", "id": 5, "active": false}]})");
    GameObject* prefab = BuildObjectTree(j, ctx);
    // References can point forward in the file, so they are bound only after the whole tree is
    // built. A bad entry costs a warning, not a failed read.
    ctx.ResolveDeferred();
    ASSERT_FALSE(ctx.failed());
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "no object with id 6"), 1);
    EXPECT_EQ(logs.CountContaining(LogLevel::Warning, "no method \"Blink\" on \"Badge\""), 1);

    GameObject* panel = Instantiate(prefab);
    GameObject* badge = panel->transform()->GetChild(0)->gameObject();
    EXPECT_FALSE(badge->activeSelf());
    panel->SetActive(true);
    EXPECT_TRUE(badge->activeSelf());
    panel->SetActive(false);
    EXPECT_FALSE(badge->activeSelf());
    auto* hooks = panel->GetComponent<XQ::VessaMonoCallbacks>();
    EXPECT_EQ(hooks->EnabledCallbacks.GetPersistentEventCount(), 1);
    EXPECT_EQ(hooks->DisabledCallbacks.GetPersistentEventCount(), 1);
    // Still two in total, so copying the prefab and toggling the panel added no warnings.
    EXPECT_EQ(logs.Count(LogLevel::Warning), 2);
    EXPECT_EQ(logs.Count(LogLevel::Error), 0);
}
