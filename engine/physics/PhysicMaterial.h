#pragma once
// Surface friction and bounce, shared by identity between colliders: two colliders share a
// material when they hold the same asset.
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"

namespace engine {

// How the values of two touching surfaces combine (the larger-numbered mode wins).
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

class PhysicMaterial : public Asset {
public:
    PhysicMaterial() = default;
    explicit PhysicMaterial(std::string materialName) { name = std::move(materialName); }

    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
    ENGINE_FIELDS(dynamicFriction, staticFriction, bounciness, frictionCombine, bounceCombine)

    // Combines two values by the stronger of the two modes.
    static float Combine(float a, float b, PhysicMaterialCombine modeA, PhysicMaterialCombine modeB);
};

}  // namespace engine
