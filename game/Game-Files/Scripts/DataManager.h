#pragma once
// Owns the one player record of the run. It is read from local storage on first use, repaired,
// and saved as JSON enciphered by the save-data cipher under "PDP". Every save also keeps the
// same text under a second key, the last good copy, so a damaged "PDP" can be restored; a
// damaged text is never dropped unseen but kept aside under a key of its own.
//
//   DataManager::Data().Score += points;
//   DataManager::SaveData();                       // each writer saves its own change
//   if (DataManager::UpdateGold(-price)) ...       // saves and raises OnCurrencyChange
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "game/Common/Util/Singleton.h"
#include "game/Game-Files/Scripts/Data/PlayerData.h"

class DataManager : public XQ::Common::Singleton<DataManager> {
    ENGINE_COMPONENT(DataManager)
public:
    static constexpr const char* kStorageKey = "PDP";
    // The last text that was saved under "PDP".
    static constexpr const char* kLastGoodKey = "PDP-Last-Good";
    // A text under "PDP" that could not be read is moved to this prefix + its time stamp.
    static constexpr const char* kDamagedKeyPrefix = "PDP-Damaged-";
    static constexpr int kNewGold = 6000;
    static constexpr int kNewVideo = 1;

    // Raised after every gold or video-ticket change.
    static inline engine::Event<> OnCurrencyChange;

    // The live record; loaded, restored or made on first use. Never fails.
    static PlayerData& Data();
    // Loads (or restores, or makes) the live record, repairs it and starts the country check.
    static void LoadData();
    // Writes the live record under "PDP" and then the last good copy; false (logged, the live
    // record unchanged) when the storage refused it.
    static bool SaveData();
    // Whether a live record exists (reading Data would not touch storage).
    static bool HasData();

    // The first owned car with that id and its index; false (null, -1) when none.
    static bool OwnsACar(std::string_view carId, PlayerCar** car, int* index);
    // Appends the car with its default look unless the id is empty or owned already. No save.
    static void AddCar(std::string_view carId, bool isTemp = false);
    // Removes the first owned car with that id. No save; the selection is not adjusted.
    static void RemoveCar(std::string_view carId);
    // Kept for the decal editor's close; the decals are already in the record it edits.
    static void SetCarDecals(std::string_view carId, const XQ::CarCustomization::CarCustomData& data);
    // Adds `change` unless the balance would go below zero or past the 32-bit range; saves
    // and raises OnCurrencyChange when it does. A save the storage refuses is logged and the
    // change stays in the live record for the next save.
    static bool UpdateGold(int change);
    static bool UpdateVideo(int change);
    // Asks for the player's country when the record has none.
    static void CheckForPlayerLocation();

    // Whether a country code may be stored: two upper-case letters or "_unknown".
    static bool IsValidCountryCode(std::string_view code);

    // Forgets the live record (tests; every reset of the frame loop does it too).
    static void ResetStatics();

    void Awake() override;

private:
    static std::string NewUserName();
    static std::string NewUserId();
    static std::optional<PlayerData> ReadRecord(const std::string& stored);
    static PlayerData NewRecord();
    static bool Repair(PlayerData& data);
    static bool UpdateCurrency(int& balance, int change);
};
