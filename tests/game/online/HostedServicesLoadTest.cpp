// The online layer against the stand-in backend server on loopback: the real dependency
// check, analytics reaching the server with their types, and the database helper reading and
// listening through the game's backend client. Round trips take real time, so this is a load
// test of its own.
#include <gtest/gtest.h>

#include <optional>

#include "engine/backend/Backend.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/PlayerPrefs.h"
#include "game/Common/Util/InternetChecker.h"
#include "game/Firebase/AnalyticsMan.h"
#include "game/Firebase/DatabaseHelper.h"
#include "game/Firebase/FirebaseManager.h"
#include "tests/services/backend/BackendTestSupport.h"

using backend_test::Pump;
using XQ::Firebase::DatabaseHelper;
using XQ::Firebase::FirebaseManager;

namespace {
// The field name must equal the key stored on the server, because the same value is read below
// both as a whole record and by its path.
struct ChatSettings {
    int Messages_Before_Ads = 0;
    ENGINE_FIELDS(Messages_Before_Ads)
};
}  // namespace

TEST(HostedServicesLoadTest, CheckAnalyticsAndDatabaseThroughTheServer) {
    engine::PlayerLoop::ResetAll();
    engine::PlayerPrefs::OpenInMemory();
    // Declared before the server, so the directory is destroyed after it and the database file
    // outlasts its user.
    backend_test::TempDir dir;
    services::backend::BackendServer server(backend_test::ServerOptions(dir.file("backend.db")));
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.AdminSet("Chat-Settings", {{"Messages_Before_Ads", 6}}));
    // The options carry this server's address, so they are set before the manager starts its check
    // and before the default client is used.
    engine::backend::Backend::SetDefaultOptions(backend_test::ClientOptions(server.url()));
    DatabaseHelper::SetConnectivity([] { return true; });

    FirebaseManager* manager = FirebaseManager::Instance();
    ASSERT_TRUE(Pump([&] { return manager->IsReady(); }));
    std::optional<engine::backend::User> user;
    engine::backend::Backend::DefaultInstance().auth().SignInAnonymously([&](const auto& r) {
        if (r.completed()) user = r.value;
    });
    // The uid is part of the path watched below, so the test cannot go on without a user.
    ASSERT_TRUE(Pump([&] { return user.has_value(); }));

    XQ::AnalyticsMan::LogEvent("rewarded_ad_show", "placement", "fuel");
    XQ::AnalyticsMan::LogEvent("level_up", "level", int32_t{4});
    bool flushed = false;
    // The server's list is read only after the flush has completed; otherwise the events might
    // still be waiting in the client.
    engine::backend::Backend::DefaultInstance().analytics().Flush([&](const auto&) { flushed = true; });
    ASSERT_TRUE(Pump([&] { return flushed; }));
    const auto events = server.analyticsEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].params["placement"], "fuel");
    // Checks that the level arrives as a JSON integer and not as text or a floating-point number.
    EXPECT_TRUE(events[1].params["level"].is_number_integer());

    std::optional<int> ads;
    DatabaseHelper::GetInt("Chat-Settings/Messages_Before_Ads", [&](int v) { ads = v; }, nullptr);
    ASSERT_TRUE(Pump([&] { return ads.has_value(); }));
    EXPECT_EQ(*ads, 6);
    std::shared_ptr<ChatSettings> settings;
    DatabaseHelper::GetDataFromLocation<ChatSettings>(
        "Chat-Settings", [&](const std::shared_ptr<ChatSettings>& s) { settings = s; }, nullptr, false);
    ASSERT_TRUE(Pump([&] { return settings != nullptr; }));
    EXPECT_EQ(settings->Messages_Before_Ads, 6);

    std::vector<bool> admin;
    DatabaseHelper::CheckIfReferenceExists("Chat-Settings/Chat-Admins/" + user->uid,
                                           [&](bool b) { admin.push_back(b); }, nullptr, true);
    // Waits for the first answer before the server writes the node. Without this the write could
    // come first, and the list would begin with true instead of false.
    ASSERT_TRUE(Pump([&] { return admin.size() == 1; }));
    ASSERT_TRUE(server.AdminSet("Chat-Settings/Chat-Admins/" + user->uid, true));
    ASSERT_TRUE(Pump([&] { return admin.size() == 2; }));
    EXPECT_EQ(admin, (std::vector<bool>{false, true}));

    // The listener still refers to this test's locals, so the loop and the client are reset while
    // those exist and before the server stops.
    engine::PlayerLoop::ResetAll();
    engine::backend::Backend::ResetDefault();
    server.Stop();
}
