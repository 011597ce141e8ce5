#include <string>
#include <vector>

#include "CommonTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "game/Common/DataTypes/Callbacks.h"
#include "game/Common/DataTypes/VessaMonoCallbacks.h"

using namespace engine;

TEST_F(CommonTest, CallbacksRunInTheOrderAddedAndAnUnsetOneDoesNothing) {
    std::vector<std::string> calls;
    XQ::VoidCallback unset;
    unset.Invoke();  // no handler: nothing happens

    XQ::StringCallback onText = [&](const std::string& s) { calls.push_back("a:" + s); };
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
    PlayerLoop::Step(2);
    copy->SetActive(false);
    copy->SetActive(true);
    Object::Destroy(copy);
    PlayerLoop::Step(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"created", "enabled", "first-frame", "disabled", "enabled",
                                               "disabled", "destroyed"}));
}
