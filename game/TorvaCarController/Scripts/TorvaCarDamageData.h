#pragma once
// How much strength each kind of body part has lost: the parts sorted by type once, and per
// type the mean loss (0..100) worked out every frame by the damage record.
#include <vector>

#include "engine/core/Object.h"
#include "game/TorvaCarController/Scripts/TorvaCarDetachablePart.h"

class TorvaCarDamageData {
public:
    using PartType = TorvaCarDetachablePart::DetachablePartType;
    using PartList = std::vector<engine::Ref<TorvaCarDetachablePart>>;

    PartList Hood;
    PartList Trunk;
    PartList Door;
    PartList Bumper_F;
    PartList Bumper_R;
    float hoodDamage = 0.0f;
    float trunkDamage = 0.0f;
    float doorDamage = 0.0f;
    float bumper_FDamage = 0.0f;
    float bumper_RDamage = 0.0f;
    bool initialized = false;

    // Appends each part to the list of its type (the lists are not cleared) and marks the
    // summary ready.
    void GetParts(const std::vector<engine::Ref<TorvaCarDetachablePart>>& allParts);
    // Per type: the summed loss, divided by the count when there are two parts or more.
    void CalculateDamage();
    // The loss of that type; 0 before GetParts or for an unknown type.
    float GetPercentage(PartType type) const;
};
