#pragma once
// The recordings asset "QVR_Records": finished recordings of TorvaCarRecorder. Saved recordings
// live in the loaded asset for the run; nothing is written to the phone's storage.
#include <memory>
#include <vector>

#include "engine/core/Resources.h"
#include "game/TorvaCarController/Scripts/TorvaCarRecorder.h"

class TorvaCarRecords : public engine::ScriptableObject {
public:
    std::vector<TorvaCarRecorder::Recorded> records;
    ENGINE_FIELDS(records)

    static inline std::shared_ptr<TorvaCarRecords> instance;
    // Loads "QVR_Records" on first use; null while it is missing (tried again next time).
    static TorvaCarRecords* Instance();
    static void ResetStatics() { instance.reset(); }
};
