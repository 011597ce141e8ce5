#pragma once
// One car of the catalogue, and its price.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace engine {
class Sprite;
}

struct ItemPrice {
    bool IsPremium = false;  // nothing reads it
    int Price = 0;           // gold; the video-ticket price is Price / GameManager::VideoCurrencyExchangeRate
    ENGINE_FIELDS(IsPremium, Price)
};

class CarInfo {
public:
    std::string CarId;       // unique; the player record refers to cars by it
    std::string Path;        // resource path of the car's template
    bool IsPremium = false;  // a premium cell in the garage grid
    ItemPrice Pricing;
    bool IsAvailableInGame = true;  // false hides it from the garage
    std::vector<std::string> SkinTextures;
    bool OverrideSkinPreviews = false;
    std::vector<std::string> SkinTexturesPreviews;
    ENGINE_FIELDS(CarId, Path, IsPremium, Pricing, IsAvailableInGame, SkinTextures, OverrideSkinPreviews,
                  SkinTexturesPreviews)

    // GameCars::GetCarPreview of this car's id.
    std::shared_ptr<engine::Sprite> PreviewImage() const;
};
