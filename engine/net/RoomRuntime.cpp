/*
 * Joins a RoomClient to the scene: services it in the EarlyFrame phase and keeps scene objects for
 * networked views. Local creations go through Make, which asks the client for a view and passes it
 * to Build; creations reported by the client enter at OnNetworkObjectCreated and use the same
 * Build. Build parks the view in g_pending while the prefab is instantiated, so the new component
 * can take it, then records the component in objects_ by view id. Destroying takes the entry out,
 * unbinds the view and destroys the object. RoomCallbacksBehaviour registers components with their
 * runtime's client.
 */
#include "engine/net/RoomRuntime.h"

#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/net/NetworkViewComponent.h"

namespace engine::net {

namespace {
Ref<RoomRuntime> g_main;
std::shared_ptr<RoomConnectionSettings> g_default_settings;
bool g_reset_hooked = false;

// The view and runtime meant for the object now being instantiated; Build fills it just before
// that call and empties it after.
struct Pending {
    RoomRuntime* runtime = nullptr;
    std::shared_ptr<NetworkView> view;
} g_pending;

Vec3 ToNet(Vector3 v) { return {v.x, v.y, v.z}; }
Quat ToNet(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
Vector3 FromNet(Vec3 v) { return {v.x, v.y, v.z}; }
Quaternion FromNet(Quat q) { return {q.x, q.y, q.z, q.w}; }
}  // namespace

namespace detail {
// Hands the pair out once: moving leaves the slot empty, so a second component woken by the same
// instantiation gets null and cannot claim the view too.
std::shared_ptr<NetworkView> TakePendingView(RoomRuntime** runtime) {
    *runtime = g_pending.runtime;
    g_pending.runtime = nullptr;
    return std::move(g_pending.view);
}
}  // namespace detail

RoomRuntime* RoomRuntime::Main() {
    if (!g_main) {
        g_main = Create("[Room-Runtime]");
        Object::DontDestroyOnLoad(g_main->gameObject());
    }
    return g_main.get();
}

RoomRuntime* RoomRuntime::Create(const std::string& object_name) {
    if (!g_reset_hooked) {
        g_reset_hooked = true;
        // Hooked once for all runtimes; after a reset g_main is empty and the next Main() makes a
        // new one.
        PlayerLoop::AddResetHook([] { g_main = nullptr; });
    }
    return GameObject::Create(object_name)->AddComponent<RoomRuntime>();
}

void RoomRuntime::set_default_settings(std::shared_ptr<RoomConnectionSettings> settings) {
    g_default_settings = std::move(settings);
}

const RoomConnectionSettings& RoomRuntime::settings() {
    // Resolved on first use and then kept, so a later change of the default does not reach this
    // runtime; set_settings(nullptr) makes the next call resolve again.
    if (!settings_) settings_ = g_default_settings ? g_default_settings : RoomConnectionSettings::Load();
    return *settings_;
}

void RoomRuntime::Awake() {
    client_->AddCallbackTarget(this);
    // The frame clock paces the state streams, so they follow the frames stepped.
    client_->set_time_source([] { return Time::realtimeSinceStartupAsDouble(); });
    client_->set_creation_filter([this](const NetworkView& v) { return settings().AllowsPrefab(v.resource_path); });
    // The system holds a Ref and tests it each frame instead of keeping a bare pointer that could
    // outlive the component.
    Ref<RoomRuntime> self(this);
    loop_token_ = PlayerLoop::AddSystem(LoopPhase::EarlyFrame, "RoomRuntime", [self] {
        if (self) self->client_->Service();
    });
}

void RoomRuntime::OnDestroy() {
    PlayerLoop::RemoveSystem(loop_token_);
    client_->RemoveCallbackTarget(this);
    for (auto& [id, view] : objects_)
        if (view) view->Unbind();
    objects_.clear();
    // Views are shared and may outlive this component, so handlers are dropped on all views the
    // client holds, whether or not objects_ lists them.
    for (const auto& [id, v] : client_->views()) {
        v->on_write_stream = nullptr;
        v->on_read_stream = nullptr;
        v->on_any_rpc = nullptr;
    }
}

bool RoomRuntime::Connect() {
    const RoomConnectionSettings& s = settings();
    if (std::string why = s.Problem(); !why.empty()) {
        Log::Error("[RoomRuntime] Cannot connect: " + why);
        return false;
    }
    client_->set_send_rate(s.send_rate);
    client_->set_serialization_rate(s.serialization_rate);
    return client_->Connect(s.ToConnectSettings());
}

GameObject* RoomRuntime::Instantiate(const std::string& path, Vector3 position, Quaternion rotation,
                                     std::uint8_t group, ValueList creation_data) {
    return Make(false, path, position, rotation, group, std::move(creation_data));
}

GameObject* RoomRuntime::InstantiateRoomObject(const std::string& path, Vector3 position, Quaternion rotation,
                                               std::uint8_t group, ValueList creation_data) {
    return Make(true, path, position, rotation, group, std::move(creation_data));
}

GameObject* RoomRuntime::Make(bool room_object, const std::string& path, Vector3 position, Quaternion rotation,
                              std::uint8_t group, ValueList data) {
    if (!settings().AllowsPrefab(path)) {
        Log::Error("[RoomRuntime] \"" + path + "\" is not a networked prefab");
        return nullptr;
    }
    // The prefab is checked before anything is sent: a creation the others cannot build would
    // leave them with a view and no object.
    GameObject* prefab = Resources::LoadPrefab(path);
    if (!prefab || !prefab->GetComponent<NetworkViewComponent>()) {
        Log::Error("[RoomRuntime] \"" + path + "\" is no prefab with a network view");
        return nullptr;
    }
    auto view = room_object ? client_->InstantiateRoomObject(path, ToNet(position), ToNet(rotation), group, std::move(data))
                            : client_->Instantiate(path, ToNet(position), ToNet(rotation), group, std::move(data));
    if (!view) return nullptr;
    return Build(view);
}

GameObject* RoomRuntime::Build(const std::shared_ptr<NetworkView>& view) {
    // Repeats the prefab check because creations reported by the client do not pass through Make.
    GameObject* prefab = Resources::LoadPrefab(view->resource_path);
    if (!prefab || !prefab->GetComponent<NetworkViewComponent>()) {
        Log::Error("[RoomRuntime] Networked object " + std::to_string(view->view_id) + ": \"" +
                   view->resource_path + "\" is no prefab with a network view");
        return nullptr;
    }
    g_pending = {this, view};
    GameObject* go = engine::Instantiate(prefab, FromNet(view->position), FromNet(view->rotation));
    // Emptied even when nobody took the view, or the next object instantiated elsewhere could bind
    // to it.
    g_pending = {};
    auto* nv = go ? go->GetComponent<NetworkViewComponent>() : nullptr;
    if (!nv) return go;
    if (nv->view() != view) nv->Bind(this, view);  // an inactive prefab root runs no Awake yet
    objects_[view->view_id] = nv;
    return go;
}

bool RoomRuntime::Destroy(GameObject* object) {
    auto* nv = object ? object->GetComponent<NetworkViewComponent>() : nullptr;
    if (!nv || !nv->view() || nv->runtime() != this || nv->IsSceneView()) {
        Log::Error("[RoomRuntime] Destroy: not a networked object of this client");
        return false;
    }
    int id = nv->ViewId();
    // The client decides first: if it refuses, the scene object and the map entry stay as they
    // were. Removing the entry afterwards makes a later destroy notice for the same id find
    // nothing and return, so the object is not destroyed twice.
    if (!client_->Destroy(id)) return false;
    objects_.erase(id);
    nv->Unbind();
    Object::Destroy(object);
    return true;
}

NetworkViewComponent* RoomRuntime::FindView(int view_id) const {
    auto it = objects_.find(view_id);
    if (it != objects_.end()) return it->second.get();
    return nullptr;
}

bool RoomRuntime::AddSceneView(NetworkViewComponent* view) {
    auto v = client_->AddSceneView(view->scene_view_id);
    if (!v) return false;
    view->Bind(this, v);
    return true;
}

void RoomRuntime::Forget(int view_id, bool scene_view) {
    // A scene view is given up in the client; for other objects just the map entry goes and the
    // client's view is not touched.
    if (scene_view) {
        client_->RemoveSceneView(view_id);
    } else {
        objects_.erase(view_id);
    }
}

void RoomRuntime::OnNetworkObjectCreated(const std::shared_ptr<NetworkView>& view) {
    if (!Build(view))
        Log::Error("[RoomRuntime] Networked object " + std::to_string(view->view_id) + " of actor " +
                   std::to_string(view->creator_actor) + " was not built");
}

void RoomRuntime::OnNetworkObjectDestroyed(const std::shared_ptr<NetworkView>& view) {
    auto it = objects_.find(view->view_id);
    if (it == objects_.end()) return;
    NetworkViewComponent* nv = it->second.get();
    objects_.erase(it);
    if (!nv) return;
    nv->Unbind();
    Object::Destroy(nv->gameObject());
}

// ---------------------------------------------------------------------------------------------

RoomRuntime* RoomCallbacksBehaviour::runtime() const {
    if (auto* nv = GetComponentInParent<NetworkViewComponent>(true); nv && nv->runtime()) return nv->runtime();
    if (runtime_) return runtime_.get();
    return RoomRuntime::Main();
}

void RoomCallbacksBehaviour::set_runtime(RoomRuntime* runtime) {
    // Leaves the old client before runtime_ changes and joins again afterwards. A bound view on or
    // above this object still wins, so the runtime joined may differ from the one passed in.
    bool live = registered_with_ != nullptr;
    if (live) OnDisable();
    runtime_ = runtime;
    if (live) OnEnable();
}

void RoomCallbacksBehaviour::OnEnable() {
    RoomRuntime* rt = runtime();
    if (!rt) return;
    rt->client().AddCallbackTarget(this);
    // Remembered because runtime() can give another answer by the time of OnDisable, after a
    // change of parent for example; removal must go to the client that was joined.
    registered_with_ = rt;
}

void RoomCallbacksBehaviour::OnDisable() {
    if (registered_with_) registered_with_->client().RemoveCallbackTarget(this);
    registered_with_ = nullptr;
}

}  // namespace engine::net
