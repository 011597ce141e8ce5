#pragma once
// Owns the one player record of the run: read from local storage ("PDP", the record's JSON
// enciphered by the save-data cipher) on first use, or made new when nothing is stored.
#include <string>

#include "game/Common/Util/Singleton.h"
#include "game/Game-Files/Scripts/Data/PlayerData.h"

class DataManager : public XQ::Common::Singleton<DataManager> {
    ENGINE_COMPONENT(DataManager)
public:
    static constexpr const char* kStorageKey = "PDP";

    // The live record; loaded (or made) on first use; never null.
    static PlayerData& Data();
    // Loads the record from storage, or makes a new one.
    static void LoadData();
    // Writes the whole record, enciphered, under "PDP".
    static void SaveData();
    // Forgets the live record (tests; every reset of the frame loop does it too).
    static void ResetStatics();

    void Awake() override;

private:
    static std::string NewUserName();
};
