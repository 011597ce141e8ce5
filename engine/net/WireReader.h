#pragma once
// Reads one packet of the room protocol with every field checked: kind, range and size. Any
// mismatch throws WireError, so a handler either gets exactly what it asked for or drops the
// packet as a whole.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/net/NetValue.h"
#include "engine/net/RoomProtocol.h"

namespace engine::net {

class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WireReader {
public:
    // Parses `data`. Answers null (with the reason in *error) for anything that is not one
    // well-formed array [op, ...] within `limits`: truncated, trailing bytes, too big, too deep.
    static std::unique_ptr<WireReader> Decode(const std::uint8_t* data, std::size_t size,
                                              const WireLimits& limits, std::string* error);
    ~WireReader();

    RoomOp op() const { return op_; }
    const WireLimits& limits() const { return limits_; }
    // Values left in the innermost open array.
    std::size_t remaining() const;

    std::int64_t Int(std::int64_t min, std::int64_t max);
    bool Bool();
    double Double();  // any number, finite
    std::string Text(std::size_t max_bytes);
    NetValue Value();
    ValueList Values(std::size_t max_count);
    PropertyTable Table();
    std::vector<std::string> TextList(std::size_t max_count, std::size_t max_bytes);
    // Enters a nested array of at most max_count values; EndArray leaves it (all values read or not).
    std::size_t BeginArray(std::size_t max_count);
    void EndArray();
    // The packet must have no values left over (checked by handlers that read a fixed layout).
    void ExpectEnd();

private:
    struct Impl;
    WireReader(std::unique_ptr<Impl> impl, RoomOp op, const WireLimits& limits);
    std::unique_ptr<Impl> impl_;
    RoomOp op_;
    WireLimits limits_;
};

}  // namespace engine::net
