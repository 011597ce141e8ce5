#include "game/Game-Files/Scripts/DataManager.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/math/Random.h"
#include "game/Common/DataTypes/UDateTime.h"
#include "game/Common/Util/Encryption.h"
#include "game/Common/Util/PerRun.h"
#include "game/Game-Files/Scripts/GameCars.h"
#include "game/Social/DataModels/LocationInfo.h"
#include "game/VehicleController/Customization/CarDefaultCustomData.h"

namespace {

constexpr const char* kLog = "[DataManager] : ";

std::unique_ptr<PlayerData>& Live() {
    static XQ::Common::PerRun<std::unique_ptr<PlayerData>> data;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { DataManager::OnCurrencyChange.Clear(); });
        return true;
    }();
    (void)hooked;
    return data.get();
}

// A damaged stored text the storage would not keep aside yet: kept aside before the next save
// writes over it.
std::optional<std::string>& PendingDamaged() {
    static XQ::Common::PerRun<std::optional<std::string>> pending;
    return pending.get();
}

// The catalogue's first car with its default look: a new player's car.
std::optional<PlayerCar> FirstCatalogueCar() {
    GameCars* cars = GameCars::Instance();
    if (!cars || cars->CarList.empty()) return std::nullopt;
    PlayerCar car;
    car.CarId = cars->CarList.front().CarId;
    car.CustomData = XQ::CarCustomization::CarDefaultCustomData::GetCustomData(car.CarId);
    return car;
}

// Characters, not bytes: a two-letter Arabic name is four bytes long.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Keeps an unreadable stored text under a key of its own, never over an earlier one; false
// when the storage refused it (the text then stays where it was).
bool KeepAside(const std::string& text) {
    const std::string stamp = std::to_string(XQ::Common::UDateTime::NowTimestamp());
    std::string key = std::string(DataManager::kDamagedKeyPrefix) + stamp;
    for (int n = 1; engine::PlayerPrefs::HasKey(key); ++n)
        key = std::string(DataManager::kDamagedKeyPrefix) + stamp + "-" + std::to_string(n);
    if (!engine::PlayerPrefs::SetString(key, text)) {
        engine::Log::Error(std::string(kLog) + "the stored player record could not be read nor kept aside");
        return false;
    }
    engine::Log::Error(std::string(kLog) + "the stored player record could not be read; kept aside as \"" +
                       key + "\"");
    return true;
}

}  // namespace

PlayerCar PlayerCar::Copy(const PlayerCar& other) {
    PlayerCar copy;
    copy.CarId = other.CarId;
    copy.CustomData = XQ::CarCustomization::CarCustomData::Copy(other.CustomData);
    copy.IsTemp = false;
    return copy;
}

std::string PlayerData::SelectedCarId() {
    if (SelectedCarIndex < 0 || SelectedCarIndex >= static_cast<int>(PlayerCars.size())) {
        SelectedCarIndex = 0;
        engine::Log::Warning("PlayerData.SelectedCarIndex was out of bounds!!! resetting to zero.");
    }
    return PlayerCars.empty() ? std::string() : PlayerCars[static_cast<size_t>(SelectedCarIndex)].CarId;
}

std::string DataManager::NewUserName() {
    return "Player_" + std::to_string(engine::Random::Range(22555, 2147483647));
}

std::string DataManager::NewUserId() {
    return std::to_string(engine::Random::Range(22555, 2147483647)) + "_" +
           std::to_string(XQ::Common::UDateTime::NowTimestamp());
}

bool DataManager::HasData() {
    return static_cast<bool>(Live());
}

PlayerData& DataManager::Data() {
    if (!Live()) LoadData();
    return *Live();
}

std::optional<PlayerData> DataManager::ReadRecord(const std::string& stored) {
    auto plain = XQ::Encryption::Decrypt(stored);
    if (!plain) return std::nullopt;
    PlayerData record;
    if (!engine::ParseJson(*plain, record, kStorageKey)) return std::nullopt;
    return record;
}

PlayerData DataManager::NewRecord() {
    PlayerData data;
    data.Currency.Gold = kNewGold;
    data.Currency.Video = kNewVideo;
    if (auto car = FirstCatalogueCar()) data.PlayerCars.push_back(std::move(*car));
    data.SelectedCarIndex = 0;
    data.SelectedPlayerBadge = Badges::None;
    data.UserName = NewUserName();
    data.UserId = NewUserId();
    data.InitialUserNameSet = false;
    data.UserNameChangedAllowed = 1;
    return data;
}

// The load-time repairs; true when the record changed and must be saved.
bool DataManager::Repair(PlayerData& data) {
    bool save = false;
    if (CharacterCount(data.UserName) <= 2) {
        data.UserName = NewUserName();
        save = true;
    }

    // Test-drive cars go. The selection follows its car by id (a removed car before it would
    // otherwise shift it onto another one); a selected test-drive car hands over to the last car.
    const int count = static_cast<int>(data.PlayerCars.size());
    const bool indexValid = data.SelectedCarIndex >= 0 && data.SelectedCarIndex < count;
    const bool selectedWasTemp =
        indexValid && data.PlayerCars[static_cast<size_t>(data.SelectedCarIndex)].IsTemp;
    const std::string selectedId =
        indexValid ? data.PlayerCars[static_cast<size_t>(data.SelectedCarIndex)].CarId : "";
    size_t removed = std::erase_if(data.PlayerCars, [](const PlayerCar& c) { return c.IsTemp; });
    if (data.PlayerCars.empty()) {
        // No car left: the player gets the catalogue's first car back.
        if (auto car = FirstCatalogueCar()) data.PlayerCars.push_back(std::move(*car));
        data.SelectedCarIndex = 0;
        save = save || removed > 0 || !data.PlayerCars.empty();
    } else if (removed > 0) {
        const int remaining = static_cast<int>(data.PlayerCars.size());
        if (selectedWasTemp) {
            data.SelectedCarIndex = remaining - 1;
        } else if (indexValid) {
            for (int i = 0; i < remaining; ++i)
                if (data.PlayerCars[static_cast<size_t>(i)].CarId == selectedId) data.SelectedCarIndex = i;
        } else if (data.SelectedCarIndex >= remaining) {
            data.SelectedCarIndex = remaining - 1;
        }
        save = true;
    }

    bool removedSelectedBadge = false;
    const size_t badgesRemoved = std::erase_if(data.PlayerBadges, [&](const PlayerBadge& b) {
        if (!b.IsTmp) return false;
        if (b.Badge == data.SelectedPlayerBadge) removedSelectedBadge = true;
        return true;
    });
    if (removedSelectedBadge)
        data.SelectedPlayerBadge = data.PlayerBadges.empty() ? Badges::None : data.PlayerBadges.front().Badge;
    if (badgesRemoved > 0) save = true;

    if (data.UserId.empty()) {
        data.UserId = NewUserId();
        save = true;
    }
    // A country that is not a plain code is asked again rather than kept.
    if (!data.Country.empty() && !IsValidCountryCode(data.Country)) {
        data.Country.clear();
        save = true;
    }
    return save;
}

void DataManager::LoadData() {
    auto& live = Live();
    std::optional<PlayerData> record;
    bool restored = false;
    bool damagedKept = true;  // every unreadable text is safe under a key of its own
    if (engine::PlayerPrefs::HasKey(kStorageKey)) {
        const std::string stored = engine::PlayerPrefs::GetString(kStorageKey);
        record = ReadRecord(stored);
        if (!record) {
            damagedKept = KeepAside(stored);
            if (!damagedKept) PendingDamaged() = stored;
        }
    }
    if (!record && engine::PlayerPrefs::HasKey(kLastGoodKey)) {
        const std::string copy = engine::PlayerPrefs::GetString(kLastGoodKey);
        record = ReadRecord(copy);
        if (record) {
            restored = true;
            engine::Log::Warning(std::string(kLog) +
                                 "the player record was restored from its last good copy");
        } else if (KeepAside(copy)) {
            engine::PlayerPrefs::DeleteKey(kLastGoodKey);
        } else {
            damagedKept = false;
        }
    }
    if (record) {
        live = std::make_unique<PlayerData>(std::move(*record));
        if (Repair(*live) || restored) SaveData();
    } else {
        // Nothing readable is stored (a first start, or both copies kept aside above): a new
        // record, saved by its first writer (at the latest the country check). A damaged text
        // the storage would not keep aside stays where it is, so nothing is dropped.
        if (damagedKept) engine::PlayerPrefs::DeleteKey(kStorageKey);
        live = std::make_unique<PlayerData>(NewRecord());
    }
    CheckForPlayerLocation();
}

bool DataManager::SaveData() {
    // The cipher's key is a build setting that ships inside the program: this keeps the record
    // from casual reading and editing, it does not protect it. Nothing trusts it further.
    const std::string text = XQ::Encryption::Encrypt(engine::DumpJson(Data()));
    // "PDP" still holds a damaged text that is not safe elsewhere: it is not written over.
    if (auto& pending = PendingDamaged()) {
        if (!KeepAside(*pending)) {
            engine::Log::Error(std::string(kLog) +
                               "the player record could not be saved; it stays in memory");
            return false;
        }
        pending.reset();
    }
    // The copy follows only a stored record, so it never runs ahead of "PDP".
    if (!engine::PlayerPrefs::SetString(kStorageKey, text)) {
        engine::Log::Error(std::string(kLog) + "the player record could not be saved; it stays in memory");
        return false;
    }
    engine::PlayerPrefs::SetString(kLastGoodKey, text);
    return true;
}

bool DataManager::OwnsACar(std::string_view carId, PlayerCar** car, int* index) {
    auto& cars = Data().PlayerCars;
    for (size_t i = 0; i < cars.size(); ++i) {
        if (cars[i].CarId == carId) {
            if (car) *car = &cars[i];
            if (index) *index = static_cast<int>(i);
            return true;
        }
    }
    if (car) *car = nullptr;
    if (index) *index = -1;
    return false;
}

void DataManager::AddCar(std::string_view carId, bool isTemp) {
    if (carId.empty() || OwnsACar(carId, nullptr, nullptr)) return;
    PlayerCar car;
    car.CarId = std::string(carId);
    car.CustomData = XQ::CarCustomization::CarDefaultCustomData::GetCustomData(carId);
    car.IsTemp = isTemp;
    Data().PlayerCars.push_back(std::move(car));
}

void DataManager::RemoveCar(std::string_view carId) {
    if (carId.empty()) return;
    auto& cars = Data().PlayerCars;
    for (auto it = cars.begin(); it != cars.end(); ++it) {
        if (it->CarId == carId) {
            cars.erase(it);
            return;
        }
    }
}

void DataManager::SetCarDecals(std::string_view, const XQ::CarCustomization::CarCustomData&) {}

bool DataManager::UpdateCurrency(int& balance, int change) {
    // In 64 bits: a reward must not wrap a large balance round to a negative one.
    const int64_t sum = static_cast<int64_t>(balance) + change;
    if (sum < 0 || sum > std::numeric_limits<int32_t>::max()) return false;
    balance = static_cast<int>(sum);
    SaveData();
    OnCurrencyChange.Invoke();
    return true;
}

bool DataManager::UpdateGold(int change) {
    return UpdateCurrency(Data().Currency.Gold, change);
}
bool DataManager::UpdateVideo(int change) {
    return UpdateCurrency(Data().Currency.Video, change);
}

bool DataManager::IsValidCountryCode(std::string_view code) {
    if (code == "_unknown") return true;
    return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

void DataManager::CheckForPlayerLocation() {
    const std::string& country = Data().Country;
    if (!country.empty() && country != "_unknown" && IsValidCountryCode(country)) return;
    XQ::Social::DataModels::LocationInfo::FetchAsync(true).ContinueWith(
        [](const XQ::AsyncTask<XQ::Social::DataModels::LocationInfo>& task) {
            if (!task.IsCompletedSuccessfully() || !Live()) return;
            const std::string& code = task.Result().CountryCode;
            // The code becomes part of a resource path (the flag picture): only a plain code.
            if (!IsValidCountryCode(code)) {
                engine::Log::Warning(std::string(kLog) + "country code refused: \"" + code + "\"");
                return;
            }
            Live()->Country = code;
            SaveData();
        });
}

void DataManager::ResetStatics() {
    Live().reset();
}

void DataManager::Awake() {
    Singleton<DataManager>::Awake();
    // A record already live stays: reloading it would drop unsaved changes (and, on a first
    // start, the new name and id).
    if (IsInstance() && !Live()) LoadData();
}
