#pragma once

#include <cstdint>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// The one pseudo-random generator the game shares (xorshift128). It starts from a fixed seed so runs are
// repeatable; the program seeds it from the clock at start-up (Randomize) and tests with InitState.
// Main thread only, like the rest of game state.
class Random {
public:
    struct State {
        std::uint32_t s0, s1, s2, s3;
    };

    static void InitState(int seed);
    // Seeds from a non-deterministic source.
    static void Randomize();
    static State state();
    static void set_state(const State& s);

    // [0, 1], both ends included.
    static float value();
    // [min, max], both ends included.
    static float Range(float min, float max);
    // [min, max): the upper bound excluded; min when they are equal; (max, min] when max < min.
    static int Range(int min, int max);
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    // Uniformly distributed over all rotations.
    static Quaternion rotation();
    static Quaternion rotationUniform() { return rotation(); }

private:
    static std::uint32_t NextUInt();
};

}  // namespace engine
