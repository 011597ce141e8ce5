#pragma once
// One lamp material whose emission follows the lamp's light (a glowing lens). The renderer's
// own copy of the material is taken on first use; the colour is written only when it changes.
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/math/Color.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

class TorvaCarEmission {
public:
    // Property identifiers of the two colours driven here.
    static constexpr int kEmissionColorID = 1;
    static constexpr int kColorID = 2;

    engine::Ref<engine::Renderer> lightRenderer;
    int materialIndex = 0;
    bool noTexture = false;
    bool applyAlpha = false;
    float multiplier = 1.0f;
    int emissionColorID = 0;
    int colorID = 0;
    std::shared_ptr<engine::Material> material;
    engine::Color targetColor;
    bool initialized = false;
    ENGINE_FIELDS(lightRenderer, materialIndex, noTexture, applyAlpha, multiplier)

    void Init();
    // The first call sets the entry up; later calls drive the material from the light.
    void Emission(engine::Light* sharedLight);

private:
    bool loggedMissing_ = false;
};
