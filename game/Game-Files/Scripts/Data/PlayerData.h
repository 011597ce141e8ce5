#pragma once
// The player's saved record: owned cars with their customization, the selected car, the two
// soft currencies, name, country, score, badges and the player's id. DataManager owns the one
// live record; its JSON keys are the fields below, in this order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"
#include "game/VehicleController/Customization/CarCustomData.h"

// A badge value; it indexes the badge pictures of GameResources.
enum class Badges : int32_t {
    None = -1,
    Badge_1 = 0,
    Badge_2,
    Badge_3,
    Badge_4,
    Badge_5,
    Badge_6,
    Badge_7,
    Badge_8,
    Badge_9,
    Badge_10,
    Badge_11,
    Badge_12,
};

class PlayerCar {
public:
    std::string CarId;  // the catalogue id
    std::shared_ptr<XQ::CarCustomization::CarCustomData> CustomData =
        std::make_shared<XQ::CarCustomization::CarCustomData>();
    bool IsTemp = false;  // lent for a test drive; dropped at the next load
    ENGINE_FIELDS(CarId, CustomData, IsTemp)

    // A new entry with the same id and its own copy of the look; never temporary.
    static PlayerCar Copy(const PlayerCar& other);
};

struct PlayerCurrency {
    int Gold = 0;
    int Video = 0;  // video tickets
    ENGINE_FIELDS(Gold, Video)
};

class PlayerBadge {
public:
    Badges Badge = Badges::None;
    bool IsTmp = false;  // lent for a trial; dropped at the next load
    ENGINE_FIELDS(Badge, IsTmp)

    PlayerBadge() = default;
    explicit PlayerBadge(Badges badge, bool isTmp = false) : Badge(badge), IsTmp(isTmp) {}
};

class PlayerData {
public:
    int SelectedCarIndex = 0;
    std::vector<PlayerCar> PlayerCars;
    PlayerCurrency Currency;
    std::string UserName;
    std::string Country;  // two upper-case letters; empty or "_unknown" while not known
    int Score = 0;
    Badges SelectedPlayerBadge = Badges::None;
    std::vector<PlayerBadge> PlayerBadges;
    std::string UserId;
    int UserNameChangedAllowed = 1;  // free name changes left
    bool InitialUserNameSet = false;
    ENGINE_FIELDS(SelectedCarIndex, PlayerCars, Currency, UserName, Country, Score, SelectedPlayerBadge,
                  PlayerBadges, UserId, UserNameChangedAllowed, InitialUserNameSet)

    PlayerData() = default;

    // The id of the selected car. An index outside the list is reset to 0 (with a log line,
    // not saved); an empty list gives "".
    std::string SelectedCarId();
};
