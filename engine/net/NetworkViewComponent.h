#pragma once
// The network view as a component: it puts one NetworkView (the room client's networked identity)
// on a scene object. Scene views carry a fixed id (the same in every client's copy of the scene);
// networked objects get theirs from the room when RoomRuntime builds them. The observed
// components write and read the view's state, in order, through one stream callback.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/net/NetworkObserver.h"
#include "engine/net/NetworkView.h"
#include "engine/net/RoomProtocol.h"
#include "engine/net/RoomTypes.h"

namespace engine::net {

class RoomRuntime;

class NetworkViewComponent : public Component {
    ENGINE_COMPONENT(NetworkViewComponent)
public:
    // 1..499 for a view placed in a scene; 0 on prefabs of networked objects.
    int scene_view_id = 0;
    // In order; empty: every observer component of this object, in component order.
    std::vector<Ref<Component>> observed;
    ENGINE_FIELDS(scene_view_id, observed)

    int ViewId() const { return view_ ? view_->view_id : 0; }
    bool IsMine() const { return view_ && view_->is_mine; }
    bool IsSceneView() const { return view_ && view_->is_scene_view; }
    bool IsRoomObject() const { return view_ && !view_->is_scene_view && view_->owner_actor == 0; }
    // 0 for scene views and room objects (the room owns them).
    int OwnerActorNr() const { return view_ ? view_->owner_actor : 0; }
    PlayerRef Owner() const;
    int CreatorActorNr() const { return view_ ? view_->creator_actor : 0; }
    // Who writes the state now: the owner while he is in the room, else the master.
    int ControllerActorNr() const;
    PlayerRef Controller() const;
    const ValueList& CreationData() const;
    const std::string& ResourcePath() const;
    std::uint8_t Group() const { return view_ ? view_->group : 0; }
    // The room client's rates (one per client: every view of a client shares them).
    int SendRate() const;
    int SerializationRate() const;

    const std::shared_ptr<NetworkView>& view() const { return view_; }
    RoomRuntime* runtime() const { return runtime_.get(); }

    // Calls `method` on the components of this view's copies (see RemoteCalls.h).
    bool RPC(const std::string& method, RpcTarget target, const ValueList& args = {});
    bool RPCTo(const std::string& method, int actor, const ValueList& args = {});

    // Connects this component to a view of `runtime`'s client (done by the runtime).
    void Bind(RoomRuntime* runtime, std::shared_ptr<NetworkView> view);
    // Forgets the view locally; nothing is sent.
    void Unbind();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    std::vector<NetworkObserver*> Observers() const;
    void WriteState(ValueList& out);
    void ReadState(const ValueList& values, const StreamInfo& info);
    void Dispatch(const RpcCall& call);

    Ref<RoomRuntime> runtime_;
    std::shared_ptr<NetworkView> view_;
    bool warned_bad_state_ = false;
};

}  // namespace engine::net
