#pragma once
// Scene-wide owner of the skid-mark meshes: one per ground entry, made when the manager is
// created. Wheels reach it as a singleton and add one section per step while they skid.
#include <vector>

#include "engine/math/Vector3.h"
#include "game/TorvaCarController/Scripts/TorvaCarSkidmarks.h"
#include "game/TorvaCarController/Scripts/TorvaSingleton.h"

class TorvaSkidmarksManager : public TorvaSingleton<TorvaSkidmarksManager> {
    ENGINE_COMPONENT(TorvaSkidmarksManager)
public:
    // One mesh per ground entry, in table order (null where an entry has no template).
    std::vector<engine::Ref<TorvaCarSkidmarks>> skidmarks;
    // Last index returned per ground entry.
    std::vector<int> skidmarksIndexes;
    // Ground of the last call, shared by every caller.
    int _lastGroundIndex = 0;

    // The mesh's answer, or -1 on a ground change (the caller then starts a new strip).
    int AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, float intensity, float width, int lastIndex,
                    int groundIndex);
    void CleanSkidmarks();
    void CleanSkidmarks(int index);

    void Awake() override;
};
