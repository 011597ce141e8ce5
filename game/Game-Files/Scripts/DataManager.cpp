#include "game/Game-Files/Scripts/DataManager.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "engine/math/Random.h"
#include "game/Common/Util/Encryption.h"

namespace {

std::unique_ptr<PlayerData>& Live() {
    static std::unique_ptr<PlayerData> data;
    static const bool hooked = [] {
        engine::PlayerLoop::AddResetHook([] { data.reset(); });
        return true;
    }();
    (void)hooked;
    return data;
}

// Characters, not bytes: a two-letter Arabic name is four bytes long.
size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string DataManager::NewUserName() {
    return "Player_" + std::to_string(engine::Random::Range(22555, 2147483647));
}

PlayerData& DataManager::Data() {
    if (!Live()) LoadData();
    return *Live();
}

void DataManager::LoadData() {
    auto& live = Live();
    if (engine::PlayerPrefs::HasKey(kStorageKey)) {
        auto record = std::make_unique<PlayerData>();
        auto plain = XQ::Encryption::Decrypt(engine::PlayerPrefs::GetString(kStorageKey));
        if (plain && engine::ParseJson(*plain, *record, kStorageKey)) {
            live = std::move(record);
            if (CharacterCount(live->UserName) <= 2) {
                live->UserName = NewUserName();
                SaveData();
            }
            return;
        }
        // Nothing is written back here, so the stored text stays as it was until the next save.
        engine::Log::Error("[DataManager] : the stored player record could not be read; starting a new one");
    }
    live = std::make_unique<PlayerData>();
    live->UserName = NewUserName();
    live->InitialUserNameSet = false;
    live->UserNameChangedAllowed = 1;
}

void DataManager::SaveData() {
    engine::PlayerPrefs::SetString(kStorageKey, XQ::Encryption::Encrypt(engine::DumpJson(Data())));
}

void DataManager::ResetStatics() { Live().reset(); }

void DataManager::Awake() {
    Singleton<DataManager>::Awake();
    if (IsInstance()) LoadData();
}
