// The player record: its JSON, the load-time repairs, the currencies, the country check and
// what happens to a stored record that cannot be read.
#include <climits>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Common/Util/Encryption.h"
#include "game/Game-Files/Scripts/DataManager.h"
#include "game/Social/DataModels/LocationInfo.h"
#include "tests/game/flow/FlowTest.h"

using XQ::Social::DataModels::LocationInfo;

namespace {

// CustomData is left as the constructor makes it, which is the default look that the JSON test
// expects.
PlayerCar Car(const char* id, bool temp = false) {
    PlayerCar c;
    c.CarId = id;
    c.IsTemp = temp;
    return c;
}

// A record in which loading finds nothing to repair: a three-letter name, an id, one owned car.
// The country is empty, so a load does ask for one. Tests change single parts of it from here.
PlayerData Stored() {
    PlayerData d;
    d.PlayerCars = {Car("A")};
    d.Currency = {100, 2};
    d.UserName = "Ali";
    d.UserId = "9_1";
    return d;
}

// Writes past DataManager, straight into storage, so no last good copy is made. Tests rely on
// that: a copy found later must come from a save by DataManager.
void Store(const PlayerData& d, const char* key = DataManager::kStorageKey) {
    engine::PlayerPrefs::SetString(key, XQ::Encryption::Encrypt(engine::DumpJson(d)));
}

// Data() loads the record when there is none in memory, so dropping the statics first forces a
// fresh read of storage with its repairs.
PlayerData& Reload() {
    DataManager::ResetStatics();
    return DataManager::Data();
}

std::string StoredJson(const char* key = DataManager::kStorageKey) {
    auto plain = XQ::Encryption::Decrypt(engine::PlayerPrefs::GetString(key));
    return plain ? *plain : "";
}

// The code is captured by value because the source outlives this call. The task is completed
// before it is returned, so the answer is there during the load and Reload() already shows the
// country.
void AnswerCountry(std::string code) {
    LocationInfo::SetSource([code](bool fallback) {
        EXPECT_TRUE(fallback);
        LocationInfo info;
        info.CountryCode = code;
        auto task = XQ::AsyncTask<LocationInfo>::Pending();
        task.SetResult(info);
        return task;
    });
}

}  // namespace

using PlayerRecordTest = FlowTest;

// The whole text is compared, so a key that moves, changes its name or writes its number
// differently fails here. Badges are written as numbers: Badge_3 is 2, and None is -1.
TEST_F(PlayerRecordTest, AFullRecordWritesItsKeysInOrder) {
    PlayerData d = Stored();
    d.SelectedCarIndex = 1;
    d.PlayerCars.push_back(Car("B", true));
    d.Score = 5;
    d.SelectedPlayerBadge = Badges::Badge_3;
    d.PlayerBadges = {PlayerBadge(Badges::Badge_3)};
    d.InitialUserNameSet = true;
    const std::string look = kDefaultLookJson;
    EXPECT_EQ(
        engine::DumpJson(d),
        R"({"SelectedCarIndex":1,"PlayerCars":[{"CarId":"A","CustomData":)" + look +
            R"(,"IsTemp":false},{"CarId":"B","CustomData":)" + look +
            R"(,"IsTemp":true}],"Currency":{"Gold":100,"Video":2},"UserName":"Ali","Country":"","Score":5,)"
            R"("SelectedPlayerBadge":2,"PlayerBadges":[{"Badge":2,"IsTmp":false}],"UserId":"9_1",)"
            R"("UserNameChangedAllowed":1,"InitialUserNameSet":true})");
    EXPECT_EQ(
        engine::DumpJson(PlayerData{}),
        R"({"SelectedCarIndex":0,"PlayerCars":[],"Currency":{"Gold":0,"Video":0},"UserName":"","Country":"",)"
        R"("Score":0,"SelectedPlayerBadge":-1,"PlayerBadges":[],"UserId":"","UserNameChangedAllowed":1,)"
        R"("InitialUserNameSet":false})");
}

TEST_F(PlayerRecordTest, ASavedRecordReadsBackEnciphered) {
    DataManager::Data() = Stored();
    DataManager::Data().PlayerCars[0].CustomData->LicensePlateValue = "2_XYZ";
    DataManager::Data().Country = "SA";
    DataManager::SaveData();
    const std::string stored = engine::PlayerPrefs::GetString(DataManager::kStorageKey);
    EXPECT_EQ(stored.find("Ali"), std::string::npos);  // not plain text
    EXPECT_EQ(engine::PlayerPrefs::GetString(DataManager::kLastGoodKey), stored);
    PlayerData& back = Reload();
    EXPECT_EQ(back.UserName, "Ali");
    EXPECT_EQ(back.PlayerCars[0].CustomData->LicensePlateValue, "2_XYZ");
}

TEST_F(PlayerRecordTest, LoadTimeRepairs) {
    // One repair: edit changes a good record before it is stored, check looks at what the load
    // made of it, and saved tells whether the load had to write it back.
    struct Case {
        const char* what;
        std::function<void(PlayerData&)> edit;
        std::function<void(const PlayerData&)> check;
        bool saved;
    };
    // Names need three characters, counted as letters and not as bytes: the two Arabic letters
    // take four bytes in UTF-8 and are still too short. A replaced name is known by its Player_
    // prefix.
    const std::vector<Case> cases = {
        {"three-letter name kept, nothing saved", [](PlayerData&) {},
         [](const PlayerData& d) { EXPECT_EQ(d.UserName, "Ali"); }, false},
        {"two-letter name replaced", [](PlayerData& d) { d.UserName = "Al"; },
         [](const PlayerData& d) { EXPECT_EQ(d.UserName.rfind("Player_", 0), 0u); }, true},
        {"two Arabic letters are two characters", [](PlayerData& d) { d.UserName = "عل"; },
         [](const PlayerData& d) { EXPECT_EQ(d.UserName.rfind("Player_", 0), 0u); }, true},
        {"three Arabic letters kept", [](PlayerData& d) { d.UserName = "علي"; },
         [](const PlayerData& d) { EXPECT_EQ(d.UserName, "علي"); }, false},
        {"selected test car at the end: the new last car",
         [](PlayerData& d) {
             // T is removed, so index 2 would be past the end of the two cars left and becomes 1,
             // the car B.
             d.PlayerCars = {Car("A"), Car("B"), Car("T", true)};
             d.SelectedCarIndex = 2;
         },
         [](const PlayerData& d) {
             ASSERT_EQ(d.PlayerCars.size(), 2u);
             EXPECT_EQ(d.SelectedCarIndex, 1);
         },
         true},
        {"a test car before the selected one keeps the selection on its car",
         [](PlayerData& d) {
             // Removing T moves B from index 2 to 1, and the selection must move with it; left at
             // 2 it would pick C.
             d.PlayerCars = {Car("A"), Car("T", true), Car("B"), Car("C")};
             d.SelectedCarIndex = 2;
         },
         [](const PlayerData& d) {
             ASSERT_EQ(d.PlayerCars.size(), 3u);
             EXPECT_EQ(d.PlayerCars[static_cast<size_t>(d.SelectedCarIndex)].CarId, "B");
         },
         true},
        {"only test cars: the catalogue's first car comes back",
         [](PlayerData& d) {
             d.PlayerCars = {Car("T", true)};
             d.SelectedCarIndex = 0;
         },
         [](const PlayerData& d) {
             ASSERT_EQ(d.PlayerCars.size(), 1u);
             EXPECT_EQ(d.PlayerCars[0].CarId, "TestCar");
             EXPECT_FALSE(d.PlayerCars[0].IsTemp);
             EXPECT_EQ(d.SelectedCarIndex, 0);
         },
         true},
        {"selected trial badge: the first remaining badge",
         [](PlayerData& d) {
             d.PlayerBadges = {PlayerBadge(Badges::Badge_2), PlayerBadge(Badges::Badge_5, true)};
             d.SelectedPlayerBadge = Badges::Badge_5;
         },
         [](const PlayerData& d) {
             EXPECT_EQ(d.PlayerBadges.size(), 1u);
             EXPECT_EQ(d.SelectedPlayerBadge, Badges::Badge_2);
         },
         true},
        {"the only badge was a trial: none",
         [](PlayerData& d) {
             d.PlayerBadges = {PlayerBadge(Badges::Badge_5, true)};
             d.SelectedPlayerBadge = Badges::Badge_5;
         },
         [](const PlayerData& d) {
             EXPECT_TRUE(d.PlayerBadges.empty());
             EXPECT_EQ(d.SelectedPlayerBadge, Badges::None);
         },
         true},
        {"an empty id is made", [](PlayerData& d) { d.UserId.clear(); },
         [](const PlayerData& d) {
             // The fixed clock makes the end of the id known; what stands before the underscore is
             // not checked.
             EXPECT_NE(d.UserId.find("_" + std::to_string(kNow)), std::string::npos) << d.UserId;
         },
         true},
        {"a country that is not a code is dropped", [](PlayerData& d) { d.Country = "../sa"; },
         [](const PlayerData& d) { EXPECT_EQ(d.Country, ""); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the copy that an earlier case may have saved, which would otherwise look like a
        // save by this one.
        engine::PlayerPrefs::DeleteAll();
        PlayerData d = Stored();
        c.edit(d);
        Store(d);
        c.check(Reload());
        // Every save also writes the last good copy: its presence tells whether the load saved.
        EXPECT_EQ(engine::PlayerPrefs::HasKey(DataManager::kLastGoodKey), c.saved);
        // What was repaired in memory must also be what was stored; otherwise the same repair
        // would be needed again on the next load.
        if (c.saved) {
            EXPECT_EQ(StoredJson(), engine::DumpJson(DataManager::Data()));
        }
    }
}

TEST_F(PlayerRecordTest, AFirstStartWritesNothingButTheCountryChecksSave) {
    PlayerData& d = DataManager::Data();
    EXPECT_EQ(d.Currency.Gold, 6000);
    EXPECT_EQ(d.Currency.Video, 1);
    ASSERT_EQ(d.PlayerCars.size(), 1u);
    EXPECT_EQ(d.PlayerCars[0].CarId, "TestCar");
    EXPECT_EQ(d.PlayerCars[0].CustomData->BodyPaint[0].PaintColor, "B81E1EFF");  // the car's default look
    EXPECT_EQ(d.SelectedPlayerBadge, Badges::None);
    EXPECT_EQ(d.UserName.rfind("Player_", 0), 0u);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(DataManager::kStorageKey));  // the failed look-up saved nothing

    engine::PlayerPrefs::DeleteAll();
    DataManager::ResetStatics();
    // The lambda's copy and this task share one result, so the look-up stays open after the load
    // and is answered later by SetResult.
    auto pending = XQ::AsyncTask<LocationInfo>::Pending();
    LocationInfo::SetSource([pending](bool) { return pending; });
    const std::string name = DataManager::Data().UserName;
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(DataManager::kStorageKey));
    LocationInfo answer;
    answer.CountryCode = "JO";
    pending.SetResult(answer);
    EXPECT_EQ(DataManager::Data().Country, "JO");
    // The save made when the answer comes stores the whole record, so the generated name is kept
    // along with the country.
    EXPECT_NE(StoredJson().find(R"("UserName":")" + name + R"(","Country":"JO")"), std::string::npos);
}

TEST_F(PlayerRecordTest, OnlyAPlainCountryCodeIsStored) {
    struct Case {
        const char* code;
        bool stored;
    };
    // Two capital letters pass, and so does the word _unknown; lower case, one letter, three
    // letters, a piece of a path and an empty code are dropped.
    for (const Case& c : {Case{"SA", true}, Case{"_unknown", true}, Case{"sa", false}, Case{"S", false},
                          Case{"SAU", false}, Case{"../", false}, Case{"", false}}) {
        engine::PlayerPrefs::DeleteAll();
        // Stored again for each code, with no country, so that the load asks for one and has
        // nothing else to save.
        Store(Stored());
        AnswerCountry(c.code);
        EXPECT_EQ(Reload().Country, c.stored ? c.code : "") << c.code;
        EXPECT_EQ(engine::PlayerPrefs::HasKey(DataManager::kLastGoodKey), c.stored) << c.code;
    }
    // A known country is not asked again.
    engine::PlayerPrefs::DeleteAll();
    PlayerData known = Stored();
    known.Country = "EG";
    Store(known);
    AnswerCountry("SA");
    EXPECT_EQ(Reload().Country, "EG");
}

TEST_F(PlayerRecordTest, CurrencyChangesStayWithinRange) {
    struct Case {
        int balance;
        int change;
        bool ok;
        int after;
    };
    // A balance must stay from 0 to INT_MAX. 6000 - 6001 would be -1 and is refused; INT_MAX + 1
    // does not fit an int and must be refused without wrapping round. INT_MIN has no positive int
    // counterpart, so a check that negates the change would overflow.
    for (const Case& c : {Case{6000, -6000, true, 0}, Case{6000, -6001, false, 6000}, Case{0, 5, true, 5},
                          Case{INT_MAX - 1, 1, true, INT_MAX}, Case{INT_MAX, 1, false, INT_MAX},
                          Case{5, INT_MIN, false, 5}}) {
        for (bool gold : {true, false}) {
            engine::PlayerPrefs::DeleteAll();
            DataManager::ResetStatics();
            // Replaced in memory only, so the storage key stays absent unless the update itself
            // saves.
            DataManager::Data() = Stored();
            (gold ? DataManager::Data().Currency.Gold : DataManager::Data().Currency.Video) = c.balance;
            int raised = 0;
            DataManager::OnCurrencyChange.Add([&raised] { ++raised; });
            const bool ok = gold ? DataManager::UpdateGold(c.change) : DataManager::UpdateVideo(c.change);
            // The listener refers to the local counter, so it is removed before the counter goes
            // out of scope.
            DataManager::OnCurrencyChange.Clear();
            EXPECT_EQ(ok, c.ok) << c.balance << " + " << c.change;
            EXPECT_EQ(gold ? DataManager::Data().Currency.Gold : DataManager::Data().Currency.Video, c.after);
            EXPECT_EQ(raised, c.ok ? 1 : 0);
            EXPECT_EQ(engine::PlayerPrefs::HasKey(DataManager::kStorageKey), c.ok);
        }
    }
}

TEST_F(PlayerRecordTest, ADamagedRecordIsKeptAsideAndTheLastGoodCopyRestored) {
    Store(Stored(), DataManager::kLastGoodKey);
    engine::PlayerPrefs::SetString(DataManager::kStorageKey, "not base64 at all!");
    PlayerData& d = Reload();
    EXPECT_EQ(d.UserName, "Ali");
    EXPECT_EQ(d.Currency.Gold, 100);
    // The damaged text moves to a key made of the prefix and the clock's milliseconds, which the
    // fixed clock makes predictable.
    const std::string aside = std::string(DataManager::kDamagedKeyPrefix) + std::to_string(kNow);
    EXPECT_EQ(engine::PlayerPrefs::GetString(aside), "not base64 at all!");
    EXPECT_NE(StoredJson().find(R"("UserName":"Ali")"), std::string::npos);  // "PDP" good again
    EXPECT_TRUE(logs.Contains(aside));

    // A record gone from "PDP" comes back from its copy too.
    engine::PlayerPrefs::DeleteKey(DataManager::kStorageKey);
    EXPECT_EQ(Reload().UserName, "Ali");
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(DataManager::kStorageKey));
}

TEST_F(PlayerRecordTest, AnUnreadableRecordWithoutACopyStartsAFreshOne) {
    const std::string aside = std::string(DataManager::kDamagedKeyPrefix) + std::to_string(kNow);
    // Takes the key the first damaged text would get, since the clock stands still. The three
    // texts below then go to the same key with -1, -2 and -3 added.
    engine::PlayerPrefs::SetString(aside, "an earlier one");
    // Three ways to fail: enciphered text that is not JSON, JSON with a word where Score needs a
    // number, and a text that was never enciphered.
    for (const std::string& text : {XQ::Encryption::Encrypt("not json"),
                                    XQ::Encryption::Encrypt(R"({"Score":"high"})"), std::string("====")}) {
        engine::PlayerPrefs::SetString(DataManager::kStorageKey, text);
        PlayerData& d = Reload();
        EXPECT_EQ(d.Currency.Gold, 6000);
        EXPECT_EQ(&DataManager::Data(), &d);  // a second read does not fail or reload
        // The bad text has been moved away and the fresh record is not saved, so the key is gone.
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(DataManager::kStorageKey));
    }
    // Earlier damaged texts are never overwritten.
    EXPECT_EQ(engine::PlayerPrefs::GetString(aside), "an earlier one");
    EXPECT_EQ(engine::PlayerPrefs::GetString(aside + "-1"), XQ::Encryption::Encrypt("not json"));
    EXPECT_EQ(engine::PlayerPrefs::GetString(aside + "-3"), "====");
}

// The component must adopt the record already in memory. A reload would lose the unsaved score,
// and with nothing in storage it would have to make a new name and id.
TEST_F(PlayerRecordTest, TheManagerCreatedLaterKeepsTheLiveRecord) {
    PlayerData& d = DataManager::Data();
    const std::string name = d.UserName;
    const std::string id = d.UserId;
    d.Score = 77;  // not saved
    engine::GameObject::Create("manager")->AddComponent<DataManager>();
    EXPECT_EQ(DataManager::Data().UserName, name);
    EXPECT_EQ(DataManager::Data().UserId, id);
    EXPECT_EQ(DataManager::Data().Score, 77);
}

TEST_F(PlayerRecordTest, CarsAndTheSelection) {
    DataManager::Data() = Stored();
    DataManager::AddCar("B", true);
    DataManager::AddCar("B", false);  // owned already: unchanged
    // An empty id adds nothing: one car is left after A is removed below.
    DataManager::AddCar("");
    PlayerCar* car = nullptr;
    // Starts at a value that neither look-up gives, so both 1 and -1 are seen to be written.
    int index = 7;
    ASSERT_TRUE(DataManager::OwnsACar("B", &car, &index));
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(car->IsTemp);
    EXPECT_FALSE(DataManager::OwnsACar("C", &car, &index));
    EXPECT_EQ(car, nullptr);
    EXPECT_EQ(index, -1);

    // A copy counts as an owned car even when its source is a test car, and it has its own look,
    // so changing one does not change the other.
    PlayerCar copy = PlayerCar::Copy(DataManager::Data().PlayerCars[1]);
    EXPECT_FALSE(copy.IsTemp);
    EXPECT_NE(copy.CustomData, DataManager::Data().PlayerCars[1].CustomData);

    // Index 5 is outside the two cars. Asking for the id also writes the index back to 0, so this
    // reader changes the record.
    DataManager::Data().SelectedCarIndex = 5;
    EXPECT_EQ(DataManager::Data().SelectedCarId(), "A");
    EXPECT_EQ(DataManager::Data().SelectedCarIndex, 0);
    EXPECT_TRUE(logs.Contains("PlayerData.SelectedCarIndex was out of bounds!!! resetting to zero."));
    DataManager::RemoveCar("A");
    DataManager::RemoveCar("A");
    EXPECT_EQ(DataManager::Data().PlayerCars.size(), 1u);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(DataManager::kStorageKey));  // none of these saves
}
