#pragma once
// Car bodies from a few measures: a lofted lower body (with wheel arches, and the bonnet,
// bumpers and doors as loose panels), a glass house with roof and pillars, lamps, mirrors,
// the interior with the driver's seat, exhaust tips, and a lower level of detail.
// Everything is computed from the description alone, so the same description always gives
// the same bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Color.h"
#include "engine/render/ModelWriter.h"

namespace modelgen {

// Lengths in metres. Distances along the car are measured from the nose (bonnet, roof) or
// from the tail (boot).
struct CarDescription {
    std::string id;
    float length = 4.2f, width = 1.8f, height = 1.45f;
    float wheelbase = 2.6f, track = 1.55f;
    float wheelRadius = 0.32f, wheelArchRadius = 0.37f, clearance = 0.16f;
    float noseHeight = 0.62f, bonnetLength = 1.1f, bonnetHeight = 0.9f;
    float bootLength = 0.8f, bootHeight = 0.95f, tailHeight = 0.85f;
    float roofFront = 1.9f, roofRear = 3.1f, roofCrown = 0.04f, tumblehome = 0.18f;
    float axleOffset = 0.0f;  // moves both axles forward (+) or back (-)
    int doors = 4;
    int exhausts = 1;
    bool lightBar = false;
    engine::Color paint{0.7f, 0.1f, 0.1f, 1.0f};
};

// A clear error naming the field when the description is unusable.
struct ParseResult {
    std::optional<CarDescription> car;
    std::string error;
};
ParseResult ParseCarDescription(const nlohmann::json& j);

// Level of detail 0: every part a named node and mesh, plus empty marker nodes (wheels,
// driver's seat, exhaust outlet). Level 1: one mesh "LOD1", a sub-mesh a material. They are
// separate files ("<id>.glb", "<id>-LOD1.glb") so that each loads and shows on its own.
void WriteCarBody(const CarDescription& car, int lod, engine::ModelWriter& writer);
std::vector<std::uint8_t> CarBodyGlb(const CarDescription& car, int lod);

}  // namespace modelgen
