/*
 * Encodes one room packet as MessagePack into a growing buffer. The constructor writes the outer
 * array header and the op; each later write appends to the same buffer in call order and returns
 * the writer, so calls can be chained. Value picks the encoding by kind, and the list and table
 * writers send their elements through Value or Text. Headers are never patched afterwards, so
 * every count must be right when it is written.
 */
#include "engine/net/WireWriter.h"

#include <bit>
#include <cstring>
#include <msgpack.hpp>

namespace engine::net {

// Both the byte swaps in Impl and the raw float copies in Value rely on this byte order.
static_assert(std::endian::native == std::endian::little, "the wire format stores floats little-endian");

// Extension type numbers of the kinds MessagePack has no tag of its own for.
enum : std::int8_t { kExtByte = 1, kExtVector3 = 2, kExtQuaternion = 3 };

struct WireWriter::Impl {
    // Must stay declared before pk, which is initialised with a reference to it.
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pk{buffer};

    // The packer writes a float or double that holds a whole number as an integer, so a 3.0f
    // would arrive as the int 3; these always write the float kinds (big-endian, as the format
    // says).
    void Float32(float v) {
        // 3.0f has the bits 0x40400000, so the packet gets ca 40 40 00 00.
        std::uint32_t bits = __builtin_bswap32(std::bit_cast<std::uint32_t>(v));
        char out[5] = {static_cast<char>(0xca)};
        std::memcpy(out + 1, &bits, 4);
        buffer.write(out, sizeof out);
    }
    void Float64(double v) {
        std::uint64_t bits = __builtin_bswap64(std::bit_cast<std::uint64_t>(v));
        char out[9] = {static_cast<char>(0xcb)};
        std::memcpy(out + 1, &bits, 8);
        buffer.write(out, sizeof out);
    }
};

// The op counts as an element, so two fields give an array header of 3. The caller must then write
// exactly that many values; a nested array, list or table counts as one.
WireWriter::WireWriter(RoomOp op, std::uint32_t fields) : impl_(std::make_unique<Impl>()) {
    impl_->pk.pack_array(fields + 1);
    impl_->pk.pack_uint8(static_cast<std::uint8_t>(op));
}

WireWriter::~WireWriter() = default;

WireWriter& WireWriter::Int(std::int64_t v) {
    impl_->pk.pack_int64(v);
    return *this;
}
WireWriter& WireWriter::Bool(bool v) {
    v ? impl_->pk.pack_true() : impl_->pk.pack_false();
    return *this;
}
WireWriter& WireWriter::Double(double v) {
    impl_->Float64(v);
    return *this;
}
WireWriter& WireWriter::Text(std::string_view v) {
    impl_->pk.pack_str(static_cast<std::uint32_t>(v.size()));
    impl_->pk.pack_str_body(v.data(), static_cast<std::uint32_t>(v.size()));
    return *this;
}
WireWriter& WireWriter::Nil() {
    impl_->pk.pack_nil();
    return *this;
}

WireWriter& WireWriter::Value(const NetValue& v) {
    auto& pk = impl_->pk;
    switch (v.kind()) {
        case NetKind::Null:
            pk.pack_nil();
            break;
        case NetKind::Bool:
            Bool(v.as_bool());
            break;
        case NetKind::Byte: {
            char b = static_cast<char>(v.as_byte());
            // The extension keeps a byte distinct from an Int of the same value: 200 becomes d4 01
            // c8.
            pk.pack_ext(1, kExtByte);
            pk.pack_ext_body(&b, 1);
            break;
        }
        case NetKind::Int:
            pk.pack_int32(v.as_int());
            break;
        case NetKind::Float:
            impl_->Float32(v.as_float());
            break;
        case NetKind::Double:
            impl_->Float64(v.as_double());
            break;
        case NetKind::Text:
            Text(v.as_text());
            break;
        case NetKind::Vector3: {
            Vec3 p = v.as_vector3();
            float f[3] = {p.x, p.y, p.z};
            // Twelve bytes of payload, x first, copied in host order and so little-endian, unlike
            // the big-endian Float32.
            pk.pack_ext(sizeof f, kExtVector3);
            pk.pack_ext_body(reinterpret_cast<const char*>(f), sizeof f);
            break;
        }
        case NetKind::Quaternion: {
            Quat q = v.as_quaternion();
            float f[4] = {q.x, q.y, q.z, q.w};
            pk.pack_ext(sizeof f, kExtQuaternion);
            pk.pack_ext_body(reinterpret_cast<const char*>(f), sizeof f);
            break;
        }
    }
    return *this;
}

WireWriter& WireWriter::Values(const ValueList& values) {
    impl_->pk.pack_array(static_cast<std::uint32_t>(values.size()));
    for (const auto& v : values) Value(v);
    return *this;
}

WireWriter& WireWriter::Table(const PropertyTable& table) {
    // A map header counts pairs: two entries give a header of 2 followed by four values.
    impl_->pk.pack_map(static_cast<std::uint32_t>(table.size()));
    for (const auto& [key, value] : table) {
        Text(key);
        Value(value);
    }
    return *this;
}

WireWriter& WireWriter::TextList(const std::vector<std::string>& list) {
    impl_->pk.pack_array(static_cast<std::uint32_t>(list.size()));
    for (const auto& s : list) Text(s);
    return *this;
}

WireWriter& WireWriter::Array(std::uint32_t n) {
    impl_->pk.pack_array(n);
    return *this;
}

// Points into the live buffer, so a later write may move the data and the pointer dies with the
// writer; bytes() returns a copy instead.
const char* WireWriter::data() const {
    return impl_->buffer.data();
}
std::size_t WireWriter::size() const {
    return impl_->buffer.size();
}
std::vector<std::uint8_t> WireWriter::bytes() const {
    const auto* p = reinterpret_cast<const std::uint8_t*>(impl_->buffer.data());
    return {p, p + impl_->buffer.size()};
}

}  // namespace engine::net
