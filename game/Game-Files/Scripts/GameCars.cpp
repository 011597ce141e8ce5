/*
 * Finds cars in the shared catalogue asset and loads their pictures and skins from a catalogue
 * prefix plus a name. Both kinds of path pass SafeName before anything is loaded, and a missing
 * asset, an empty name or a refused path gives null.
 */
#include "game/Game-Files/Scripts/GameCars.h"

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace {
// Resource paths are built from catalogue text; refuse anything that is not a plain path.
bool SafeName(const std::string& path) {
    return !path.empty() && engine::Resources::IsSafePath(path);
}
}  // namespace

std::shared_ptr<engine::Sprite> CarInfo::PreviewImage() const {
    return GameCars::GetCarPreview(CarId);
}

const CarInfo* GameCars::GetCar(std::string_view carId) {
    GameCars* cars = Instance();
    if (!cars) return nullptr;
    // The result points into CarList itself, so it is valid only as long as that list is not
    // changed.
    for (const CarInfo& car : cars->CarList)
        if (car.CarId == carId) return &car;
    return nullptr;
}

std::shared_ptr<engine::Sprite> GameCars::GetCarPreview(std::string_view carId) {
    GameCars* cars = Instance();
    if (!cars || carId.empty()) return nullptr;
    const std::string path = cars->PreviewImagesResourcesPath + std::string(carId);
    return SafeName(path) ? engine::Resources::Load<engine::Sprite>(path) : nullptr;
}

std::shared_ptr<engine::Texture2D> GameCars::GetSkinTexture(std::string_view skinTexturePath) {
    GameCars* cars = Instance();
    if (!cars || skinTexturePath.empty()) return nullptr;
    const std::string path = cars->SkinTexturesResourcesPath + std::string(skinTexturePath);
    return SafeName(path) ? engine::Resources::Load<engine::Texture2D>(path) : nullptr;
}

std::shared_ptr<engine::Texture2D> GameCars::GetSkinTexture(std::string_view carId, int skinTextureIndex) {
    const CarInfo* car = GetCar(carId);
    // With two skins, indices 0 and 1 pass and 2 gives null. The sign is tested before the cast to
    // an unsigned type.
    if (!car || skinTextureIndex < 0 || car->SkinTextures.empty() ||
        static_cast<size_t>(skinTextureIndex) >= car->SkinTextures.size())
        return nullptr;
    return GetSkinTexture(car->SkinTextures[static_cast<size_t>(skinTextureIndex)]);
}
