/*
 * Makes one skid-mark mesh for each ground entry that has a template and routes new sections to it
 * by ground index. Awake sizes both tables to the friction list, so one index addresses the
 * ground, its mesh and its last returned section. AddSkidMark and the indexed clean check that
 * index first and skip null slots.
 */
#include "game/TorvaCarController/Scripts/TorvaSkidmarksManager.h"

#include "engine/core/Instantiate.h"
#include "engine/core/Transform.h"
#include "engine/core/Log.h"
#include "game/TorvaCarController/Scripts/TorvaCarGroundMaterials.h"

void TorvaSkidmarksManager::Awake() {
    TorvaCarGroundMaterials* grounds = TorvaCarGroundMaterials::Instance();
    if (!grounds) return;
    size_t n = grounds->frictions.size();
    // Null slots go in first, so an entry skipped below keeps its place and later indexes still
    // match the ground table.
    skidmarks.assign(n, nullptr);
    skidmarksIndexes.assign(n, 0);
    for (size_t j = 0; j < n; ++j) {
        const auto& entry = grounds->frictions[j];
        engine::GameObject* original = entry.skidmark.get();
        // An entry without a template or material gets no marks rather than a crash.
        if (!original) {
            engine::Log::Warning("[TorvaSkidmarksManager] : ground entry " + std::to_string(j) +
                                 " has no skid-mark template");
            continue;
        }
        engine::GameObject* copy = engine::Instantiate(original, engine::Vector3::zero(),
                                                       engine::Quaternion::identity());
        std::string materialName = entry.groundMaterial ? entry.groundMaterial->name : std::string("None");
        copy->set_name(copy->name() + "_" + materialName);
        copy->transform()->SetParent(transform(), true);
        auto* marks = copy->GetComponent<TorvaCarSkidmarks>();
        if (!marks) marks = copy->AddComponent<TorvaCarSkidmarks>();
        skidmarks[j] = marks;
    }
}

int TorvaSkidmarksManager::AddSkidMark(engine::Vector3 pos, engine::Vector3 normal, float intensity, float width,
                                       int lastIndex, int groundIndex) {
    // The new ground is stored before the bounds check, and one call is spent on the change: going
    // from 0 to 2 returns -1 and adds nothing, and the next call with 2 adds a section.
    if (groundIndex != _lastGroundIndex) {
        _lastGroundIndex = groundIndex;
        return -1;
    }
    if (groundIndex < 0 || groundIndex >= static_cast<int>(skidmarks.size())) return -1;
    TorvaCarSkidmarks* marks = skidmarks[static_cast<size_t>(groundIndex)].get();
    if (!marks) return -1;
    int index = marks->AddSkidMark(pos, normal, intensity, width, lastIndex);
    skidmarksIndexes[static_cast<size_t>(groundIndex)] = index;
    return index;
}

void TorvaSkidmarksManager::CleanSkidmarks() {
    for (auto& m : skidmarks)
        if (m) m->Clean();
}

void TorvaSkidmarksManager::CleanSkidmarks(int index) {
    if (index < 0 || index >= static_cast<int>(skidmarks.size())) return;
    if (auto* m = skidmarks[static_cast<size_t>(index)].get()) m->Clean();
}
