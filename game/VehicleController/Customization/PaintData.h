#pragma once
// One paint material of a car's body.
#include <string>

#include "engine/core/Reflection.h"

namespace XQ::CarCustomization {

struct PaintData {
    std::string PaintColor = "000000FF";  // RRGGBBAA
    float Metallic = 0.195f;              // the material's "_Metallic"
    float Smoothness = 1.0f;              // the material's "_Glossiness"
    ENGINE_FIELDS(PaintColor, Metallic, Smoothness)
};

}  // namespace XQ::CarCustomization
