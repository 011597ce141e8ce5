#pragma once
// Builds one packet of the room protocol: a MessagePack array [op, field...].
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/net/NetValue.h"
#include "engine/net/RoomProtocol.h"

namespace engine::net {

class WireWriter {
public:
    // `fields` is the number of values that follow the op.
    WireWriter(RoomOp op, std::uint32_t fields);
    ~WireWriter();
    WireWriter(const WireWriter&) = delete;
    WireWriter& operator=(const WireWriter&) = delete;

    WireWriter& Int(std::int64_t v);
    WireWriter& Bool(bool v);
    WireWriter& Double(double v);
    WireWriter& Text(std::string_view v);
    WireWriter& Nil();
    WireWriter& Value(const NetValue& v);
    WireWriter& Values(const ValueList& values);
    WireWriter& Table(const PropertyTable& table);
    WireWriter& TextList(const std::vector<std::string>& list);
    // Starts a nested array of n values; the caller writes them next.
    WireWriter& Array(std::uint32_t n);

    const char* data() const;
    std::size_t size() const;
    std::vector<std::uint8_t> bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::net
