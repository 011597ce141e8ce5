/*
 * Drives one material's emission colour from a light. Emission calls Init until a renderer and a
 * valid material index are found, and the call that succeeds only sets up, so the colour first
 * changes on the call after it. Both set-up failures share one flag, so only the first of them is
 * logged.
 */
#include "game/TorvaCarController/Scripts/TorvaCarEmission.h"

#include <string>

#include "engine/core/Log.h"

void TorvaCarEmission::Init() {
    // Retried every frame until a renderer is set; said once.
    if (!lightRenderer) {
        if (!loggedMissing_)
            engine::Log::Error(
                "No renderer selected for emission! Selected a renderer for this light, or disable "
                "emission.");
        loggedMissing_ = true;
        return;
    }
    std::vector<std::shared_ptr<engine::Material>> own = lightRenderer->materials();
    // The range is checked before the index is used, and an empty material slot counts as a
    // failure too.
    if (materialIndex < 0 || materialIndex >= static_cast<int>(own.size()) ||
        !own[static_cast<size_t>(materialIndex)]) {
        if (!loggedMissing_)
            engine::Log::Error("Emission material index " + std::to_string(materialIndex) +
                               " is outside the materials of " + lightRenderer->gameObject()->name() + "!");
        loggedMissing_ = true;
        return;
    }
    material = own[static_cast<size_t>(materialIndex)];
    material->EnableKeyword("_EMISSION");
    emissionColorID = kEmissionColorID;
    colorID = kColorID;
    // Only logged: the entry still counts as initialized and is not set up again.
    if (!material->HasProperty("_EmissionColor")) engine::Log::Error("Material has no emission color id!");
    initialized = true;
}

void TorvaCarEmission::Emission(engine::Light* sharedLight) {
    if (!initialized) {
        Init();
        return;
    }
    if (!sharedLight || !material) return;
    // With intensity 2 and multiplier 0.5, a light of colour (1, 0.5, 0) gives (1, 0.5, 0) under
    // noTexture, and otherwise plain (1, 1, 1, 1).
    float i = sharedLight->intensity;
    if (!sharedLight->enabled())
        targetColor = engine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    else if (noTexture)
        targetColor = sharedLight->color * i * multiplier;
    else
        targetColor = engine::Color(i * multiplier, i * multiplier, i * multiplier, i * multiplier);
    if (applyAlpha) material->SetColor("_Color", engine::Color(1.0f, 1.0f, 1.0f, i * multiplier));
    engine::Color current = material->GetColor("_EmissionColor");
    engine::Color d = current - targetColor;
    // Compares squared distance, so a difference under about 0.00001 is not written.
    if (d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a >= 1e-10f)
        material->SetColor("_EmissionColor", targetColor);
}
