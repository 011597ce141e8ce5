/*
 * Sorts a car's parts into one list per type and turns their strength loss into one figure per
 * type. GetParts has to run first: until it sets the ready flag, CalculateDamage does nothing and
 * GetPercentage answers 0. GetPercentage only reads the stored figures, so they are as fresh as
 * the last CalculateDamage.
 */
#include "game/TorvaCarController/Scripts/TorvaCarDamageData.h"

namespace {

// Two doors down from 100 to 60 and 80 give (40 + 20) / 2 = 30. Dividing only from two parts up
// also keeps an empty list at 0 instead of dividing by zero.
float MeanLoss(const TorvaCarDamageData::PartList& parts) {
    float sum = 0.0f;
    int count = 0;
    for (const auto& p : parts) {
        if (!p) continue;  // a destroyed part no longer counts
        sum += p->orgStrength - p->strength;
        ++count;
    }
    return count >= 2 ? sum / static_cast<float>(count) : sum;
}

}  // namespace

void TorvaCarDamageData::GetParts(const std::vector<engine::Ref<TorvaCarDetachablePart>>& allParts) {
    for (const auto& part : allParts) {
        if (!part) continue;
        switch (part->partType) {
            case PartType::Hood:
                Hood.push_back(part);
                break;
            case PartType::Trunk:
                Trunk.push_back(part);
                break;
            case PartType::Door:
                Door.push_back(part);
                break;
            case PartType::Bumper_F:
                Bumper_F.push_back(part);
                break;
            case PartType::Bumper_R:
                Bumper_R.push_back(part);
                break;
        }
    }
    initialized = true;
}

void TorvaCarDamageData::CalculateDamage() {
    if (!initialized) return;
    hoodDamage = MeanLoss(Hood);
    trunkDamage = MeanLoss(Trunk);
    doorDamage = MeanLoss(Door);
    bumper_FDamage = MeanLoss(Bumper_F);
    bumper_RDamage = MeanLoss(Bumper_R);
}

float TorvaCarDamageData::GetPercentage(PartType type) const {
    if (!initialized) return 0.0f;
    switch (type) {
        case PartType::Hood:
            return hoodDamage;
        case PartType::Trunk:
            return trunkDamage;
        case PartType::Door:
            return doorDamage;
        case PartType::Bumper_F:
            return bumper_FDamage;
        case PartType::Bumper_R:
            return bumper_RDamage;
    }
    return 0.0f;
}
