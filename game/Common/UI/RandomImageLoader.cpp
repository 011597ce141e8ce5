/*
 * Draws random indexes until one is unused, then shows that sprite and fits the aspect ratio to
 * it. usedImages carries the memory from one enabling to the next.
 */
#include "game/Common/UI/RandomImageLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/math/Random.h"
#include "engine/render/Sprite.h"

void RandomImageLoader::Awake() {
    image = GetComponent<engine::Image>();
}

void RandomImageLoader::OnEnable() {
    SetRandom();
}

void RandomImageLoader::SetRandom() {
    const int count = static_cast<int>(ImagesPaths.size());
    if (count == 0) return;
    // Clearing a full set leaves at least one index free, without which the loop below would not
    // end.
    if (static_cast<int>(usedImages.size()) >= count) usedImages.clear();
    int index = engine::Random::Range(0, count);
    while (usedImages.count(index)) index = engine::Random::Range(0, count);
    engine::Log::Info("RANDOM: " + std::to_string(index));
    // Marked before loading, so a path that fails is not tried again in this round.
    usedImages.insert(index);
    auto sprite = engine::Resources::Load<engine::Sprite>(ImagesPaths[static_cast<size_t>(index)]);
    if (!sprite) {
        engine::Log::Warning("[RandomImageLoader] no picture at \"" + ImagesPaths[static_cast<size_t>(index)] + "\"");
        return;
    }
    if (engine::Image* img = image.get()) img->sprite = sprite;
    if (engine::AspectRatioFitter* fitter = RatioFitter.get())
        if (sprite->rect.height > 0.0f) fitter->aspectRatio = sprite->rect.width / sprite->rect.height;
    sprite.reset();
    engine::Resources::UnloadUnusedAssets();
}
