// Random and mutated packets into the packet decoder and the server core: a fixed number of
// rounds from a fixed seed, so every run covers the same inputs (ROOM_FUZZ_ROUNDS and
// ROOM_FUZZ_SEED change them for a longer hunt; a failure prints the seed it ran from).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <random>

#include "engine/core/Log.h"
#include "engine/net/WireReader.h"
#include "engine/net/WireWriter.h"
#include "services/room/RoomServerCore.h"
#include "tests/services/room/FakeTransport.h"

namespace roomtest {
namespace {

using namespace engine::net;

// Unset, non-numeric, zero and negative values all end in the fallback, because atoi gives 0 for
// text it can't read and only a positive count is taken.
int FuzzRounds(int fallback) {
    const char* s = std::getenv("ROOM_FUZZ_ROUNDS");
    int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

// Unlike the round count, 0 is a usable seed here, so the test is for a non-empty string and not
// for a positive number. Text with no leading digits reads as 0 and runs with seed 0.
std::uint32_t FuzzSeed(std::uint32_t fallback) {
    const char* s = std::getenv("ROOM_FUZZ_SEED");
    return s && *s ? static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10)) : fallback;
}

// Well-formed requests of every kind, the seeds that mutations start from.
std::vector<std::vector<std::uint8_t>> Seeds() {
    // The order matters: ServerCoreKeepsServingOthersUnderGarbage sends entry 1 to create the room
    // and entry 2 to join it. Add new requests at the end, or change those indexes too.
    std::vector<std::vector<std::uint8_t>> out;
    auto add = [&](const WireWriter& w) { out.push_back(w.bytes()); };
    add(WireWriter(RoomOp::JoinLobby, 0));
    {
        // The second argument is the number of fields written after the op. Here ten come from the
        // first chain, then the table, the list and the last text make 13. A count that doesn't
        // match the fields would make the seed itself malformed.
        WireWriter w(RoomOp::CreateRoom, 13);
        w.Text("r").Int(4).Bool(true).Bool(true).Bool(true).Bool(true).Int(1000).Int(0).Bool(true).Bool(true);
        w.Table({{"L", "City"}, {"P", false}}).TextList({"L", "P"}).Text("");
        add(w);
    }
    {
        WireWriter w(RoomOp::JoinRoom, 2);
        w.Text("r").Text("");
        add(w);
    }
    {
        WireWriter w(RoomOp::JoinRandom, 2);
        w.Table({{"P", false}}).Int(4);
        add(w);
    }
    {
        WireWriter w(RoomOp::SetRoomProps, 1);
        // A byte, a double and a null in one table give the mutations three different value
        // encodings to damage.
        w.Table({{"k", NetValue(std::uint8_t{1})}, {"d", 2.5}, {"n", nullptr}});
        add(w);
    }
    {
        WireWriter w(RoomOp::SetPlayerProps, 2);
        w.Int(1).Table({{"pI", NetValue(std::uint8_t{0})}});
        add(w);
    }
    {
        WireWriter w(RoomOp::SetMaster, 1);
        w.Int(2);
        add(w);
    }
    {
        WireWriter w(RoomOp::Rpc, 5);
        w.Int(7).Text("GetCrown").Int(5).Int(0).Values({Vec3{1, 2, 3}, Quat{}, "x", 3});
        add(w);
    }
    {
        WireWriter w(RoomOp::Instantiate, 7);
        // Stream and Destroy below use the same id, 1001, so packets that follow one another can
        // refer to the same object.
        w.Int(1001)
            .Text("Player-Cars/a")
            .Value(Vec3{})
            .Value(Quat{})
            .Int(0)
            .Values({"{}", false, "n"})
            .Bool(false);
        add(w);
    }
    {
        WireWriter w(RoomOp::Stream, 2);
        w.Int(1001).Values({1, 0.5f, true, Vec3{}});
        add(w);
    }
    {
        WireWriter w(RoomOp::Destroy, 1);
        w.Int(1001);
        add(w);
    }
    {
        WireWriter w(RoomOp::LeaveRoom, 1);
        w.Bool(true);
        add(w);
    }
    {
        WireWriter w(RoomOp::TimeRequest, 1);
        w.Double(1.0);
        add(w);
    }
    return out;
}

// Draws 0 and 1 give noise; 2 and 3 share the default branch, so about half of the packets start
// from a valid request. The seed list must not be empty, since its size is a divisor there.
std::vector<std::uint8_t> Mutate(std::mt19937& rng, const std::vector<std::vector<std::uint8_t>>& seeds) {
    // The standard fixes the numbers mt19937 yields but not how this distribution maps them, so a
    // seed replays the same bytes only with the same standard library.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> p;
    switch (rng() % 4) {
        case 0: {  // pure noise
            // The length runs from 0 to 63, so the empty packet is among the inputs.
            p.resize(rng() % 64);
            for (auto& b : p) b = static_cast<std::uint8_t>(byte(rng));
            return p;
        }
        case 1: {  // noise behind a plausible header
            // 0x90 to 0x9f is a MessagePack array header with 0 to 15 items, and a byte below 20
            // is a small integer in the op's place. Braces evaluate their items from left to
            // right, which keeps the two draws in a fixed order.
            p = {static_cast<std::uint8_t>(0x90 | (rng() % 16)), static_cast<std::uint8_t>(rng() % 20)};
            // The byte count is drawn without regard to the item count in the header, so the body
            // may end early or run on past the last item.
            for (int i = rng() % 40; i > 0; --i) p.push_back(static_cast<std::uint8_t>(byte(rng)));
            return p;
        }
        default: {  // a valid request with a few bytes changed, cut or grown
            p = seeds[rng() % seeds.size()];
            // One to three writes, which may hit the same place twice or write the value already
            // there, so a seed can come through unchanged.
            for (int i = 1 + rng() % 3; i > 0 && !p.empty(); --i)
                p[rng() % p.size()] = static_cast<std::uint8_t>(byte(rng));
            // The new size is below the old one, down to 0. The cut and the extra byte are drawn
            // separately, so about one packet in sixteen gets both.
            if (rng() % 4 == 0 && !p.empty()) p.resize(rng() % p.size());
            if (rng() % 4 == 0) p.push_back(static_cast<std::uint8_t>(byte(rng)));
            return p;
        }
    }
}

// Each malformed packet is refused for its own reason, and the value just inside each limit
// is taken: a reader that checked the wrong bound, or none, fails a row here.
TEST(RoomFuzzTest, DecoderRefusesMalformedPacketsWithTheirReason) {
    using Bytes = std::vector<std::uint8_t>;
    // [op 1, four texts]: the last one of `last` bytes, the others as long as a text may be.
    auto texts = [](std::size_t full, std::size_t last) {
        // 0x95 announces five items: the op and the four texts.
        Bytes p = {0x95, 0x01};
        for (std::size_t n : {full, full, full, last}) {
            // 0xdb takes a four-byte length, high byte first: 300 becomes 00 00 01 2c. Using it
            // for short texts too keeps the framing at five bytes per text, which the size rows
            // below count on.
            p.insert(p.end(), {0xdb, static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                               static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
            p.resize(p.size() + n, 'a');
        }
        return p;
    };
    auto nested = [](int depth) {  // [op 1, [[[...]]]] with `depth` arrays inside the packet
        Bytes p = {0x92, 0x01};
        // The innermost array is the empty 0x90 and the others hold one item, so depth 3 gives 92
        // 01 91 91 90. The depth must be at least 1, because the header promises an item after the
        // op.
        for (int i = 0; i < depth; ++i) p.push_back(i + 1 < depth ? 0x91 : 0x90);
        return p;
    };
    struct Row {
        const char* what;
        Bytes packet;
        const char* reason;  // null: decodes
    };
    const WireLimits limits;
    // With 22 bytes of framing, subtracting 22 fills the packet to the limit exactly and
    // subtracting 21 makes it one byte larger. The expected 32769 ties that row to a default limit
    // of 32768. The two oversized counts must be refused by comparing them with the packet's size,
    // since merely running out of bytes would give the truncated reason instead.
    const Row rows[] = {
        {"empty", {}, "empty packet"},
        // 2 + 4 x 5 bytes of framing, three texts at the text limit and the rest in the fourth.
        {"at the size limit", texts(limits.max_text, limits.max_packet_bytes - 22 - 3 * limits.max_text), nullptr},
        {"one byte over the size limit",
         texts(limits.max_text, limits.max_packet_bytes - 21 - 3 * limits.max_text),
         "packet of 32769 bytes is too big"},
        {"a number cut short", {0x92, 0x01, 0xcd, 0x01}, "malformed packet: truncated"},
        {"an array one item short", {0x93, 0x01, 0xa1, 'x'}, "malformed packet: truncated"},
        {"text longer than the packet", {0x92, 0x01, 0xa5, 'a', 'b'}, "malformed packet: truncated"},
        {"array claiming more items than bytes", {0x92, 0x01, 0xdd, 0xff, 0xff, 0xff, 0xff},
         "malformed packet: container longer than the packet"},
        {"map claiming more entries than bytes", {0x92, 0x01, 0xdf, 0x7f, 0xff, 0xff, 0xff},
         "malformed packet: container longer than the packet"},
        {"nesting at the limit", nested(3), nullptr},
        {"nesting too deep", nested(5), "malformed packet: nested too deep"},
        {"reserved byte", {0x92, 0x01, 0xc1}, "malformed packet: reserved byte"},
        {"trailing bytes", {0x91, 0x01, 0x00}, "trailing bytes after the packet"},
        {"not an array", {0x01}, "packet is not an array"},
        {"empty array", {0x90}, "packet is not an array"},
        {"op is text", {0x91, 0xa1, 'x'}, "packet has no op"},
        {"op 255", {0x91, 0xcc, 0xff}, nullptr},
        {"op 256", {0x91, 0xcd, 0x01, 0x00}, "packet has no op"},
        {"negative op", {0x91, 0xff}, "packet has no op"},
    };
    for (const Row& r : rows) {
        std::string error;
        // For the empty row data() may be null, so the decoder has to go by the size before it
        // reads.
        auto reader = WireReader::Decode(r.packet.data(), r.packet.size(), limits, &error);
        if (!r.reason) {
            EXPECT_TRUE(reader) << r.what << ": " << error;
        } else {
            EXPECT_FALSE(reader) << r.what;
            // The reason is matched as a part of the message, and error is new for each row, so
            // text from an earlier row can't satisfy this one.
            EXPECT_NE(error.find(r.reason), std::string::npos) << r.what << ": " << error;
        }
    }
}

// The field readers refuse a value for its reason, right at the limit's edge; text limits
// count bytes, so two-byte letters reach them at half the count.
TEST(RoomFuzzTest, FieldReadersRefuseValuesPastTheirLimitWithTheirReason) {
    std::string a32;  // 32 two-byte letters: 64 bytes
    for (int i = 0; i < 32; ++i) a32 += "\u0639";
    struct Row {
        const char* what;
        // The lambdas capture locals of this test by reference, so those must be declared before
        // the rows and outlive them.
        std::function<void(WireWriter&)> write;
        std::function<void(WireReader&)> read;
        const char* reason;  // null: read
        // Must equal the number of fields that write adds, or decoding would fail before the read
        // is tried. The missing-field row uses 0, which leaves a packet with just an op.
        std::uint32_t fields = 1;
    };
    const WireLimits limits;
    auto texts = [](std::size_t n) { return std::string(n, 'n'); };
    auto values = [](std::size_t n) { return ValueList(n, NetValue(1)); };
    // Each packet here must decode, even those with an infinite number or one value too many:
    // these refusals belong to the field readers, not to the decoder.
    const Row rows[] = {
        {"name at 64 bytes", [&](WireWriter& w) { w.Text(texts(64)); }, [](WireReader& r) { r.Text(64); }, nullptr},
        {"name at 65 bytes", [&](WireWriter& w) { w.Text(texts(65)); }, [](WireReader& r) { r.Text(64); },
         "text of 65 bytes is too long"},
        {"32 two-byte letters", [&](WireWriter& w) { w.Text(a32); }, [](WireReader& r) { r.Text(64); }, nullptr},
        {"33 two-byte letters", [&](WireWriter& w) { w.Text(a32 + "\u0639"); }, [](WireReader& r) { r.Text(64); },
         "text of 66 bytes is too long"},
        {"int at the top", [](WireWriter& w) { w.Int(100); }, [](WireReader& r) { r.Int(0, 100); }, nullptr},
        {"int one over", [](WireWriter& w) { w.Int(101); }, [](WireReader& r) { r.Int(0, 100); },
         "integer 101 out of range"},
        {"int at the bottom", [](WireWriter& w) { w.Int(0); }, [](WireReader& r) { r.Int(0, 100); }, nullptr},
        {"int one under", [](WireWriter& w) { w.Int(-1); }, [](WireReader& r) { r.Int(0, 100); },
         "integer -1 out of range"},
        {"values at the count", [&](WireWriter& w) { w.Values(values(limits.max_values)); },
         [&](WireReader& r) { r.Values(limits.max_values); }, nullptr},
        {"values one over", [&](WireWriter& w) { w.Values(values(limits.max_values + 1)); },
         [&](WireReader& r) { r.Values(limits.max_values); }, "too many values"},
        {"infinite number", [](WireWriter& w) { w.Double(std::numeric_limits<double>::infinity()); },
         [](WireReader& r) { r.Double(); }, "non-finite number"},
        {"not a number", [](WireWriter& w) { w.Double(std::numeric_limits<double>::quiet_NaN()); },
         [](WireReader& r) { r.Double(); }, "non-finite number"},
        {"text where an int goes", [](WireWriter& w) { w.Text("7"); }, [](WireReader& r) { r.Int(0, 9); },
         "integer expected"},
        {"a field missing", [](WireWriter&) {}, [](WireReader& r) { r.Bool(); }, "missing field", 0},
        {"a field left over", [](WireWriter& w) { w.Bool(true).Bool(false); },
         [](WireReader& r) {
             r.Bool();
             // Reading the first of two fields succeeds; it is this call that notices the second.
             r.ExpectEnd();
         },
         "unexpected extra fields", 2},
    };
    for (const Row& row : rows) {
        WireWriter w(RoomOp::Rpc, row.fields);
        row.write(w);
        std::string error;
        auto reader = WireReader::Decode(reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), limits, &error);
        ASSERT_TRUE(reader) << row.what << ": " << error;
        // Stays empty when nothing is thrown, so a row that expects a reason fails if its value is
        // accepted.
        std::string why;
        try {
            row.read(*reader);
        } catch (const WireError& e) {
            why = e.what();
        }
        if (!row.reason) EXPECT_EQ(why, "") << row.what;
        else EXPECT_NE(why.find(row.reason), std::string::npos) << row.what << ": " << why;
    }
}

// By default 200 rounds of 1000 packets. A refusal must carry a message, and a decoded packet may
// be read to its end or stop with WireError; any other exception fails the test.
TEST(RoomFuzzTest, DecoderSurvivesRandomInput) {
    const std::uint32_t seed = FuzzSeed(1234);
    SCOPED_TRACE("ROOM_FUZZ_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    auto seeds = Seeds();
    WireLimits limits;
    int decoded = 0;
    for (int round = FuzzRounds(200); round > 0; --round) {
        for (int i = 0; i < 1000; ++i) {
            auto p = Mutate(rng, seeds);
            std::string error;
            auto r = WireReader::Decode(p.data(), p.size(), limits, &error);
            if (!r) {
                EXPECT_FALSE(error.empty());
                continue;
            }
            ++decoded;
            // Read whatever kinds the packet claims to hold, the way a handler might.
            try {
                while (r->remaining() > 0) {
                    // These picks come from the same generator as the packets, so a change in how
                    // many reads a packet takes also changes the packets that follow under the
                    // same seed.
                    switch (rng() % 6) {
                        case 0:
                            r->Value();
                            break;
                        case 1:
                            r->Table();
                            break;
                        case 2:
                            r->Values(32);
                            break;
                        case 3:
                            r->Text(64);
                            break;
                        case 4:
                            // The full int range leaves a refusal to values that are not integers
                            // or don't fit in 32 bits.
                            r->Int(INT32_MIN, INT32_MAX);
                            break;
                        default:
                            r->BeginArray(8);
                            break;
                    }
                }
            } catch (const WireError&) {
            }
        }
    }
    // Without one decoded packet the reading loop would never have run, and the test would prove
    // nothing about the field readers.
    EXPECT_GT(decoded, 0);
}

TEST(RoomFuzzTest, ServerCoreKeepsServingOthersUnderGarbage) {
    // Made before the core and kept to the end, so the line count compared at the bottom covers
    // the whole run.
    engine::LogCapture logs;
    FakeTransport transport;
    roomsvc::RoomServerCore core({}, transport);
    // Connects and greets in one step; the churn below uses it again to bring a dropped connection
    // back under its old id.
    auto hello = [&](roomsvc::ConnId id, const char* nick) {
        core.OnConnect(id, 0);
        WireWriter w(RoomOp::Hello, 5);
        w.Int(kRoomProtocolVersion).Text("v1").Text("").Text(nick).Text(std::string("u") + nick);
        core.OnReceive(id, 0, reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), 0);
    };
    auto seeds = Seeds();
    // A well-behaved pair in a room, and fuzzing connections beside them (one in the same room).
    hello(1, "good");
    hello(2, "peer");
    core.OnReceive(1, 0, seeds[1].data(), seeds[1].size(), 0);  // create "r"
    core.OnReceive(2, 0, seeds[2].data(), seeds[2].size(), 0);  // join "r"
    // Actor numbers follow the order of joining. The last check relies on connection 1 being actor
    // 1.
    ASSERT_EQ(core.RoomActors("v1", "r"), (std::vector<int>{1, 2}));
    // Ids 10 to 13 match the 10 + rng() % 4 draws below, which keeps garbage from being sent in
    // the name of connections 1 and 2.
    for (roomsvc::ConnId id = 10; id < 14; ++id) hello(id, "fuzz");
    // Puts one fuzzer beside the good pair from the start. The others can get in as well, since
    // the join request is one of the seeds.
    core.OnReceive(10, 0, seeds[2].data(), seeds[2].size(), 0);

    const std::uint32_t seed = FuzzSeed(99);
    SCOPED_TRACE("ROOM_FUZZ_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    double now = 0;
    std::uint64_t sent = 0;
    for (int round = FuzzRounds(200); round > 0; --round) {
        for (int i = 0; i < 500; ++i) {
            auto p = Mutate(rng, seeds);
            roomsvc::ConnId id = 10 + rng() % 4;
            core.OnReceive(id, static_cast<std::uint8_t>(rng() % 2), p.data(), p.size(), now);
            ++sent;
        }
        // Fuzzers come and go too.
        roomsvc::ConnId churn = 10 + rng() % 4;
        // The room was created with a player time-to-live of 1000 ms, so a dropped player can be
        // held for a while. The default 200 steps of 0.01 s take the clock to 2 s, long enough for
        // Tick to reach such deadlines.
        core.OnDisconnect(churn, now);
        hello(churn, "fuzz");
        now += 0.01;
        core.Tick(now);
        // Keeps memory bounded and empties the pair's queues after the last round, so that the
        // ping below is the one packet expected for connection 2.
        transport.sent.clear();
    }
    // Shows that the garbage reached the core's refusal path.
    EXPECT_GT(core.stats().packets_dropped, 0u);
    // At 500 packets a round this needs at least three rounds: two give exactly 1000, which is not
    // enough.
    EXPECT_GT(sent, 1000u);

    // The good pair is still served.
    WireWriter w(RoomOp::Rpc, 5);
    w.Int(7).Text("Ping").Int(static_cast<int>(RpcTarget::Others)).Int(0).Values({1});
    core.OnReceive(1, 0, reinterpret_cast<const std::uint8_t*>(w.data()), w.size(), now);
    // Stops the test here on a mismatch, because the next lines index the first packet.
    ASSERT_EQ(transport.sent[2].size(), 1u);
    std::string error;
    auto r =
        WireReader::Decode(transport.sent[2][0].data(), transport.sent[2][0].size(), WireLimits{}, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->op(), RoomOp::RpcEvent);
    // The ping carries no sender of its own, so the 1 must have been added by the core from the
    // connection it arrived on.
    EXPECT_EQ(r->Int(0, 100), 1);  // stamped with the true sender
    // The drop log is throttled: far fewer lines than dropped packets.
    EXPECT_LT(static_cast<std::uint64_t>(logs.entries().size()), core.stats().packets_dropped);
}

}  // namespace
}  // namespace roomtest
