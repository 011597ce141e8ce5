#pragma once
// The car catalogue, resource "Game-Cars": every car in catalogue order (entry 0 is a new
// player's car) and where their preview pictures and skin textures live.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Resources.h"
#include "game/Common/Util/CachedAsset.h"
#include "game/Game-Files/Scripts/Data/CarInfo.h"

namespace engine {
class Sprite;
class Texture2D;
}  // namespace engine

class GameCars : public XQ::Common::SharedAsset<GameCars> {
public:
    static constexpr const char* kResourceName = "Game-Cars";
    static constexpr const char* kMissingError = "[XQ] FETAL: GameCars object NOT Found !!!";

    std::vector<CarInfo> CarList;
    std::string PreviewImagesResourcesPath = "Car-Preview-Images/";
    std::string SkinTexturesResourcesPath = "Car-Skin-Textures/";
    ENGINE_FIELDS(CarList, PreviewImagesResourcesPath, SkinTexturesResourcesPath)

    // The first car with exactly this id (case-sensitive), or null.
    static const CarInfo* GetCar(std::string_view carId);
    // Null when there is no such picture or texture.
    static std::shared_ptr<engine::Sprite> GetCarPreview(std::string_view carId);
    static std::shared_ptr<engine::Texture2D> GetSkinTexture(std::string_view skinTexturePath);
    // Null for an unknown car, a negative index, a car without skins or an index past them.
    static std::shared_ptr<engine::Texture2D> GetSkinTexture(std::string_view carId, int skinTextureIndex);
};
