/*
 * Merges two material values under one mode. The mode with the larger enum value wins, so swapping
 * the two sides gives the same result; an unknown mode averages, making 0.2 and 0.6 into 0.4.
 */
#include "engine/physics/PhysicMaterial.h"

#include <algorithm>

namespace engine {

float PhysicMaterial::Combine(float a, float b, PhysicMaterialCombine modeA, PhysicMaterialCombine modeB) {
    auto mode =
        static_cast<PhysicMaterialCombine>(std::max(static_cast<int>(modeA), static_cast<int>(modeB)));
    switch (mode) {
        case PhysicMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicMaterialCombine::Multiply:
            return a * b;
        case PhysicMaterialCombine::Maximum:
            return std::max(a, b);
        case PhysicMaterialCombine::Average:
        default:
            return 0.5f * (a + b);
    }
}

}  // namespace engine
