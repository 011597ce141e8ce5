#pragma once
// Picture quality switches the renderer reads each frame.
//
//   engine::QualitySettings::antiAliasing = 4;   // 0 or 1: off; 2, 4 or 8 samples per pixel
namespace engine {

class QualitySettings {
public:
    // Multisample anti-aliasing of what cameras draw to the screen (capped by the device).
    static int antiAliasing;
    static void Reset() { antiAliasing = 4; }
};

inline int QualitySettings::antiAliasing = 4;

}  // namespace engine
