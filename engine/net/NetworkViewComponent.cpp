/*
 * Ties a scene object to a NetworkView by installing three callbacks on the view: write state,
 * read state and handle a remote call. State goes through a NetworkStream handed to each observer
 * in turn, so both sides must list the same observers in the same order. Remote calls are offered
 * to the object's components until one takes them. Binding happens in Awake for objects the
 * runtime is building; otherwise OnEnable registers a scene view by its id. Until a view is bound,
 * the getters return zero, null or empty values.
 */
#include "engine/net/NetworkViewComponent.h"

#include "engine/core/Log.h"
#include "engine/net/RemoteCalls.h"
#include "engine/net/RoomRuntime.h"

namespace engine::net {

namespace detail {
// The view RoomRuntime is building an object for: its view component binds in Awake, so the
// other components of the object see their view from their own first hooks on.
std::shared_ptr<NetworkView> TakePendingView(RoomRuntime** runtime);
}  // namespace detail

PlayerRef NetworkViewComponent::Owner() const {
    if (!runtime_ || !view_ || view_->owner_actor == 0) return nullptr;
    return runtime_->client().player(view_->owner_actor);
}

int NetworkViewComponent::ControllerActorNr() const {
    return runtime_ && view_ ? runtime_->client().ControllerOf(*view_) : 0;
}

PlayerRef NetworkViewComponent::Controller() const {
    int actor = ControllerActorNr();
    // A non-zero actor implies that runtime_ and view_ are set, so runtime_ needs no second test.
    return actor ? runtime_->client().player(actor) : nullptr;
}

const ValueList& NetworkViewComponent::CreationData() const {
    static const ValueList none;
    return view_ ? view_->creation_data : none;
}

const std::string& NetworkViewComponent::ResourcePath() const {
    static const std::string none;
    return view_ ? view_->resource_path : none;
}

int NetworkViewComponent::SendRate() const {
    return runtime_ ? runtime_->client().send_rate() : 0;
}

int NetworkViewComponent::SerializationRate() const {
    return runtime_ ? runtime_->client().serialization_rate() : 0;
}

bool NetworkViewComponent::RPC(const std::string& method, RpcTarget target, const ValueList& args) {
    if (!runtime_ || !view_) {
        Log::Error("[NetworkView] Remote call " + method + " on an object without a view");
        return false;
    }
    return runtime_->client().Rpc(view_->view_id, method, target, args);
}

bool NetworkViewComponent::RPCTo(const std::string& method, int actor, const ValueList& args) {
    if (!runtime_ || !view_) {
        Log::Error("[NetworkView] Remote call " + method + " on an object without a view");
        return false;
    }
    return runtime_->client().RpcTo(view_->view_id, method, actor, args);
}

void NetworkViewComponent::Bind(RoomRuntime* runtime, std::shared_ptr<NetworkView> view) {
    // Detaches the previous view first, or its callbacks would go on calling this component. The
    // view parameter holds its own reference, so binding the same view again does not free it.
    Unbind();
    runtime_ = runtime;
    view_ = std::move(view);
    if (!view_) return;
    // The client outlives no scene object it calls into: these hold a weak handle only.
    Ref<NetworkViewComponent> self(this);
    view_->on_write_stream = [self](ValueList& out) {
        if (self) self->WriteState(out);
    };
    view_->on_read_stream = [self](StreamReader& in, const StreamInfo& info) {
        if (!self) return;
        // Copied into a list because NetworkStream reads by position from a ValueList, and
        // ReadState compares that position with the full count.
        ValueList values;
        while (in.has_next()) values.push_back(in.Next());
        self->ReadState(values, info);
    };
    // Installed as the catch-all, so a handler registered by name in rpc_methods takes precedence
    // over the components' methods.
    view_->on_any_rpc = [self](const RpcCall& call) {
        if (self) self->Dispatch(call);
    };
}

void NetworkViewComponent::Unbind() {
    // The view is shared and may outlive this component, so its callbacks are cleared before the
    // reference is dropped.
    if (view_) {
        view_->on_write_stream = nullptr;
        view_->on_read_stream = nullptr;
        view_->on_any_rpc = nullptr;
    }
    view_.reset();
    runtime_ = nullptr;
}

void NetworkViewComponent::Awake() {
    RoomRuntime* rt = nullptr;
    if (auto pending = detail::TakePendingView(&rt)) Bind(rt, std::move(pending));
}

void NetworkViewComponent::OnEnable() {
    // A view bound in Awake is kept, and id 0 means there is no scene view to register.
    if (view_ || scene_view_id == 0) return;
    if (RoomRuntime* rt = RoomRuntime::Main()) rt->AddSceneView(this);
}

void NetworkViewComponent::OnDestroy() {
    // Must come before Unbind, which clears the runtime and the view that this call reads.
    if (runtime_ && view_) runtime_->Forget(view_->view_id, view_->is_scene_view);
    Unbind();
}

std::vector<NetworkObserver*> NetworkViewComponent::Observers() const {
    std::vector<NetworkObserver*> out;
    if (observed.empty()) {
        for (Component* c : gameObject()->components())
            if (auto* o = dynamic_cast<NetworkObserver*>(c)) out.push_back(o);
        return out;
    }
    // An explicit list replaces the search. Entries that are null or not observers are skipped,
    // which moves later observers up in the stream.
    for (const auto& ref : observed)
        if (auto* o = dynamic_cast<NetworkObserver*>(ref.get())) out.push_back(o);
    return out;
}

void NetworkViewComponent::WriteState(ValueList& out) {
    NetworkStream stream(out);
    StreamInfo info;
    if (runtime_) {
        PlayerRef me = runtime_->client().local_player();
        // Zero stands for no local player.
        info.sender_actor = me ? me->actor_number : 0;
        info.sent_time = runtime_->client().server_time();
    }
    for (NetworkObserver* o : Observers()) o->OnSerializeNetworkView(stream, info);
}

void NetworkViewComponent::ReadState(const ValueList& values, const StreamInfo& info) {
    // The server relays a state only from the view's controller, so the sender needs no check here.
    NetworkStream stream(values, 0);
    for (NetworkObserver* o : Observers()) o->OnSerializeNetworkView(stream, info);
    // A stream can be wrong without a failed read: if five values arrive and the observers take
    // three, ok() holds but position 3 differs from count 5. Values read before a mismatch have
    // already been applied. The flag limits the warning to one per component, since states keep
    // arriving, and a new Bind does not reset it.
    if ((!stream.ok() || stream.position() != stream.count()) && !warned_bad_state_) {
        warned_bad_state_ = true;
        Log::Warning("[NetworkView] State of view " + std::to_string(ViewId()) +
                     " does not match its observed components (" + std::to_string(values.size()) + " values)");
    }
}

void NetworkViewComponent::Dispatch(const RpcCall& call) {
    std::string why;
    bool refused = false;
    for (Component* c : gameObject()->components()) {
        // The first component that accepts the call ends the search, so a second one with the same
        // method is not called. Bad arguments do not end it, as a later component may still accept
        // them; they only decide which warning is logged.
        RpcOutcome r = RpcRegistry::Dispatch(c, call, &why);
        if (r == RpcOutcome::Called) return;
        refused = refused || r == RpcOutcome::BadArguments;
    }
    if (refused)
        Log::Warning("[NetworkView] Remote call " + call.method + " on view " + std::to_string(call.view_id) +
                     " from actor " + std::to_string(call.sender_actor) + " dropped: " + why);
    else
        Log::Warning("[NetworkView] No component of view " + std::to_string(call.view_id) +
                     " has the remote method " + call.method);
}

}  // namespace engine::net
