/*
 * Answers questions about the shared map list by scanning it in order; a missing asset behaves
 * like an empty list.
 */
#include "game/Game-Files/Scripts/GameInstance.h"

#include "engine/math/Random.h"

std::shared_ptr<engine::Sprite> GameInstance::GetMapPreview(std::string_view sceneName) {
    if (GameInstance* maps = Instance())
        for (const MapInfo& map : maps->Maps)
            if (map.MapSceneName == sceneName) return map.PreviewImg;
    return nullptr;
}

std::optional<std::string> GameInstance::GetRandomMap() {
    GameInstance* maps = Instance();
    if (!maps || maps->Maps.empty()) return std::nullopt;
    // Relies on Range leaving out its upper bound: with three maps only 0 to 2 are valid.
    const int i = engine::Random::Range(0, static_cast<int>(maps->Maps.size()));
    return maps->Maps[static_cast<size_t>(i)].MapSceneName;
}

bool GameInstance::HasMap(std::string_view sceneName) {
    // Keeps an entry with a blank scene name from matching.
    if (sceneName.empty()) return false;
    if (GameInstance* maps = Instance())
        for (const MapInfo& map : maps->Maps)
            if (map.MapSceneName == sceneName) return true;
    return false;
}
