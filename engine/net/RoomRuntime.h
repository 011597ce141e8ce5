#pragma once
// The room client in the scene. One persistent component owns a RoomClient and services it once
// a frame, at the start of the frame, so every notice, property change, call and state reaches
// the game on the main thread inside the frame, before Update. It also builds networked objects:
// the same prefab, by resource path, on every client and for every late joiner, checked against
// the connection settings' list of networked prefabs before anything is loaded.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/net/RoomCallbacks.h"
#include "engine/net/RoomClient.h"
#include "engine/net/RoomConnectionSettings.h"

namespace engine::net {

class NetworkViewComponent;

class RoomRuntime : public Component, public RoomCallbacks {
    ENGINE_COMPONENT(RoomRuntime)
public:
    // The game's runtime: made on first use on a kept object "[Room-Runtime]".
    static RoomRuntime* Main();
    // Another runtime with a client of its own (several players in one process: tests, tools).
    static RoomRuntime* Create(const std::string& object_name);

    // Settings every runtime made from now on starts with (start-up applies the command line to
    // the asset's values here); null: the asset.
    static void set_default_settings(std::shared_ptr<RoomConnectionSettings> settings);

    RoomClient& client() { return *client_; }
    const RoomConnectionSettings& settings();
    void set_settings(std::shared_ptr<RoomConnectionSettings> settings) { settings_ = std::move(settings); }

    // Connects with the settings (address, version, rates); false when they are unusable or
    // the client is not disconnected.
    bool Connect();

    // Networked objects: owned by the local player, or (master only) by the room. Null, with a
    // log line, when the path is not a networked prefab, the prefab has no view, or the client
    // refuses (not in a room, not the master).
    GameObject* Instantiate(const std::string& path, Vector3 position, Quaternion rotation,
                            std::uint8_t group = 0, ValueList creation_data = {});
    GameObject* InstantiateRoomObject(const std::string& path, Vector3 position, Quaternion rotation,
                                      std::uint8_t group = 0, ValueList creation_data = {});
    // Destroys a networked object everywhere (its owner or the master only).
    bool Destroy(GameObject* object);
    NetworkViewComponent* FindView(int view_id) const;
    // Scene objects of this runtime's networked objects, by view id.
    const std::map<int, Ref<NetworkViewComponent>>& objects() const { return objects_; }

    // Scene views of this runtime (by NetworkViewComponent).
    bool AddSceneView(NetworkViewComponent* view);
    void Forget(int view_id, bool scene_view);

    void Awake() override;
    void OnDestroy() override;

    void OnNetworkObjectCreated(const std::shared_ptr<NetworkView>& view) override;
    void OnNetworkObjectDestroyed(const std::shared_ptr<NetworkView>& view) override;

private:
    GameObject* Build(const std::shared_ptr<NetworkView>& view);
    GameObject* Make(bool room_object, const std::string& path, Vector3 position, Quaternion rotation,
                     std::uint8_t group, ValueList data);

    std::unique_ptr<RoomClient> client_ = std::make_unique<RoomClient>();
    std::shared_ptr<RoomConnectionSettings> settings_;
    std::map<int, Ref<NetworkViewComponent>> objects_;
    int loop_token_ = 0;
};

// Base of components that receive the room's notices: registered with the runtime's client while
// enabled. The runtime is the one of the object's network view, else the one set, else Main().
class RoomCallbacksBehaviour : public Component, public RoomCallbacks {
public:
    RoomRuntime* runtime() const;
    void set_runtime(RoomRuntime* runtime);

    void OnEnable() override;
    void OnDisable() override;

private:
    Ref<RoomRuntime> runtime_;
    Ref<RoomRuntime> registered_with_;
};

}  // namespace engine::net
