#pragma once
// The master's heartbeat: the master calls "CheckNetworkLag" on its next player (the next higher
// actor number, wrapping) every second; when the next player hears nothing for two seconds it
// takes the master role itself. Sits on a scene object whose network view has the same id on
// every client (kSceneViewId).
#include "engine/net/RemoteCalls.h"
#include "engine/net/RoomRuntime.h"

namespace XQ::Photon {

class PhotonMasterClientSwitcher : public engine::net::RoomCallbacksBehaviour {
    ENGINE_COMPONENT(PhotonMasterClientSwitcher)
    ENGINE_RPCS(PhotonMasterClientSwitcher, CheckNetworkLag)
public:
    static constexpr int kSceneViewId = 2;
    static constexpr float kTakeOverAfter = 2.0f;      // seconds of silence
    static constexpr float kWaitAfterSwitch = -3.0f;   // the player after a new master waits 5 s

    float lastSavedTimeStamp = 0.0f;
    float masterClientHearBeatTimeout = 1.0f;
    ENGINE_FIELDS(masterClientHearBeatTimeout)

    // The heartbeat; only the current master's is heard.
    void CheckNetworkLag(const engine::net::RpcInfo& info);

    void Update() override;
    // The frame's work with a given frame time (Update passes the frame's).
    void Tick(float dt);

    void OnMasterClientSwitched(const engine::net::PlayerRef& newMaster) override;
};

}  // namespace XQ::Photon
