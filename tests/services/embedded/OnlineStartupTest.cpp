// The game's start-up of its online services: option checks, and finding servers that already
// answer (in-process servers on free loopback ports stand for another game process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "engine/core/PlayerPrefs.h"
#include "services/backend/BackendServer.h"
#include "services/embedded/OnlineStartup.h"
#include "services/room/RoomServer.h"

namespace {

using namespace services;

TEST(OnlineStartupTest, ProfileNamesAndAddressesAreCheckedAtTheirLimits) {
    // The length limit is pinned from both sides: 32 characters pass and 33 fail. The other
    // rejected names hold a path separator, a space or a non-ASCII letter, which matters because
    // the name becomes a folder under profiles/.
    struct Name {
        std::string name;
        bool ok;
    } names[] = {
        {"one", true}, {std::string(32, 'a'), true}, {std::string(33, 'a'), false}, {"", false},
        {"a-b_C9", true}, {"../x", false}, {"a/b", false}, {"a b", false}, {"zoë", false},
    };
    for (const auto& n : names) EXPECT_EQ(IsValidProfileName(n.name), n.ok) << n.name;

    struct Addr {
        const char* text;
        bool ok;
        // Compared only for rows with ok set, so the 0 in rejected rows is just a filler.
        std::uint16_t port;
    } addrs[] = {
        {"127.0.0.1:1", true, 1},   {"127.0.0.1:65535", true, 65535}, {"127.0.0.1:0", false, 0},
        {"127.0.0.1:65536", false, 0}, {"host.lan:27460", true, 27460}, {":27460", false, 0},
        {"127.0.0.1", false, 0},    {"127.0.0.1:12a", false, 0},      {"a;b:1", false, 0},
    };
    for (const auto& a : addrs) {
        // Declared inside the loop so each row starts with an empty reason; a message left by an
        // earlier row could otherwise satisfy the check on why.
        std::string host, why;
        std::uint16_t port = 0;
        EXPECT_EQ(ParseHostPort(a.text, host, port, &why), a.ok) << a.text;
        if (a.ok) EXPECT_EQ(port, a.port) << a.text;
        else EXPECT_FALSE(why.empty()) << a.text;
    }
    std::string host, why;
    std::uint16_t port = 0;
    // A lone trailing slash is accepted, while https or a real path such as /x is refused.
    EXPECT_TRUE(ParseBackendUrl("http://127.0.0.1:8787/", host, port, &why));
    EXPECT_EQ(port, 8787);
    EXPECT_FALSE(ParseBackendUrl("https://127.0.0.1:8787", host, port, &why));
    EXPECT_FALSE(ParseBackendUrl("http://127.0.0.1:8787/x", host, port, &why));

    EXPECT_TRUE(IsLoopbackHost("127.0.0.1"));
    EXPECT_TRUE(IsLoopbackHost("localhost"));
    EXPECT_TRUE(IsLoopbackHost("127.255.0.1"));
    EXPECT_FALSE(IsLoopbackHost("10.0.0.1"));
    // Starts with "127." but is a DNS name that could resolve anywhere, so a plain prefix test
    // would not be enough.
    EXPECT_FALSE(IsLoopbackHost("127.example.org"));
    EXPECT_FALSE(IsLoopbackHost("128.0.0.1"));
    EXPECT_EQ(ProfileFolder("/d", ""), "/d");
    EXPECT_EQ(ProfileFolder("/d", "two"), "/d/profiles/two");

    EXPECT_EQ(OnlineServices::Start({"no/pe", "", "", false}, &why), nullptr);
    EXPECT_NE(why.find("profile"), std::string::npos);
    // The empty profile gets past the profile check here, although IsValidProfileName rejects "",
    // so the failure reported is the port 0 address.
    EXPECT_EQ(OnlineServices::Start({"", "127.0.0.1:0", "", false}, &why), nullptr);
    EXPECT_NE(why.find("--room-server"), std::string::npos);
}

TEST(OnlineStartupTest, ServersAlreadyAnsweringAreUsedAndNotStartedAgain) {
    // The process id keeps test processes running at the same time out of each other's folders;
    // the removal below clears leftovers from an earlier process with the same id.
    const auto data = std::filesystem::temp_directory_path() / ("online-startup-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    ::setenv("CARGAME_DATA", data.c_str(), 1);
    roomsvc::RoomServerSettings rs;
    // Port 0 lets the system pick a free port, so the real number has to be read from room.port()
    // after Start.
    rs.port = 0;
    roomsvc::RoomServer room(rs);
    ASSERT_TRUE(room.Start());
    services::backend::BackendServer backend;
    ASSERT_TRUE(backend.Start());

    std::string why;
    auto online = OnlineServices::Start(
        {"two", "127.0.0.1:" + std::to_string(room.port()), backend.url(), true}, &why);
    ASSERT_NE(online, nullptr) << why;
    EXPECT_FALSE(online->runs_room_server());
    EXPECT_FALSE(online->runs_backend());
    EXPECT_EQ(online->room_port(), room.port());
    EXPECT_EQ(online->profile_folder(), (data / "profiles" / "two").string());
    EXPECT_EQ(engine::PlayerPrefs::path(), (data / "profiles" / "two" / "prefs.sqlite").string());
    // The shared backend's data file belongs to the game that started it.
    EXPECT_FALSE(std::filesystem::exists(data / "embedded-backend.sqlite"));
    // Destroyed before the running() checks below, which show that it leaves servers it did not
    // start alone.
    online.reset();
    // The preferences path is process-wide and still points into the test folder, so it is moved
    // off that file before the folder is deleted.
    engine::PlayerPrefs::OpenInMemory();
    EXPECT_TRUE(room.running());
    EXPECT_TRUE(backend.running());
    std::filesystem::remove_all(data);
}

}  // namespace
