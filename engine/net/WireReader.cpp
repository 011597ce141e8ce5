/*
 * Decodes one received MessagePack packet and hands out its fields in order, checking the kind and
 * size of each. Decode first walks the raw bytes with Prescan, then unpacks them under limits,
 * takes the op from item 0 and leaves a cursor on item 1. Each read advances the innermost cursor;
 * BeginArray and EndArray push and pop one. Failures found by Decode come back as a null reader
 * with a message, whereas the reading methods throw WireError, so callers must be ready for both
 * and read fields in the order they were packed.
 */
#include "engine/net/WireReader.h"

#include <cmath>
#include <cstring>
#include <msgpack.hpp>

namespace engine::net {

namespace {
enum : std::int8_t { kExtByte = 1, kExtVector3 = 2, kExtQuaternion = 3 };
// Counts container levels, the packet's own array being the first.
constexpr std::size_t kMaxDepth = 5;

// Borrows items from the unpacked packet, so it is valid just as long as Impl::handle.
struct Cursor {
    const msgpack::object* items;
    std::size_t size;
    std::size_t next;
};

[[noreturn]] void Fail(const std::string& why) {
    throw WireError(why);
}

// Walks the MessagePack structure without building anything, checking that every length fits in
// the bytes that are left and that nesting stays shallow. Only then is the packet unpacked, so a
// few bytes can never make the unpacker reserve room for millions of claimed items.
class Prescan {
public:
    Prescan(const std::uint8_t* p, const std::uint8_t* end) : p_(p), end_(end) {}
    bool Run(std::string* error) {
        if (!Item(0)) {
            *error = "malformed packet: " + why_;
            return false;
        }
        if (p_ != end_) {
            *error = "trailing bytes after the packet";
            return false;
        }
        return true;
    }

private:
    bool Bad(const char* why) {
        why_ = why;
        return false;
    }
    // p_ moves only after a check, so the difference is not negative and the cast keeps its value.
    bool Need(std::uint64_t n) { return static_cast<std::uint64_t>(end_ - p_) >= n; }
    // Big-endian, as MessagePack stores lengths: 01 2c gives 300. Callers use Need first, since
    // nothing is checked here.
    std::uint64_t Big(int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | *p_++;
        return v;
    }
    bool Skip(std::uint64_t n) {
        if (!Need(n)) return Bad("truncated");
        p_ += n;
        return true;
    }
    bool Sized(int len_bytes, std::uint64_t extra) {  // length-prefixed body (+ ext type byte)
        if (!Need(static_cast<std::uint64_t>(len_bytes))) return Bad("truncated");
        return Skip(Big(len_bytes) + extra);
    }
    bool Container(std::uint64_t items, int depth) {
        if (depth >= static_cast<int>(kMaxDepth)) return Bad("nested too deep");
        // Each item takes at least one byte, so a larger count is false whatever follows. dd ff ff
        // ff ff with nothing behind it claims 4294967295 items and stops here, before the loop.
        if (items > static_cast<std::uint64_t>(end_ - p_)) return Bad("container longer than the packet");
        for (std::uint64_t i = 0; i < items; ++i)
            if (!Item(depth + 1)) return false;
        return true;
    }
    bool Count(int len_bytes, int per_entry, int depth) {
        if (!Need(static_cast<std::uint64_t>(len_bytes))) return Bad("truncated");
        // A map entry is two items, key and value, hence per_entry 2; the product is computed in
        // 64 bits and cannot overflow.
        return Container(Big(len_bytes) * per_entry, depth);
    }
    bool Item(int depth) {
        if (p_ >= end_) return Bad("truncated");
        std::uint8_t b = *p_++;
        if (b <= 0x7f || b >= 0xe0) return true;
        // This form and the next two keep their size in the low bits: 82 is a map of two entries,
        // so four items, 93 an array of three and a5 a text of five bytes.
        if (b <= 0x8f) return Container(static_cast<std::uint64_t>(b & 0x0f) * 2, depth);
        if (b <= 0x9f) return Container(b & 0x0f, depth);
        if (b <= 0xbf) return Skip(b & 0x1f);
        switch (b) {
            case 0xc0:
            case 0xc2:
            case 0xc3:
                return true;
            case 0xc4:
                return Sized(1, 0);
            case 0xc5:
                return Sized(2, 0);
            case 0xc6:
                return Sized(4, 0);
            case 0xc7:
                // The extra byte is the extension type, which the length does not count.
                return Sized(1, 1);
            case 0xc8:
                return Sized(2, 1);
            case 0xc9:
                return Sized(4, 1);
            case 0xca:
                return Skip(4);
            case 0xcb:
                return Skip(8);
            case 0xcc:
            case 0xd0:
                return Skip(1);
            case 0xcd:
            case 0xd1:
                return Skip(2);
            case 0xce:
            case 0xd2:
                return Skip(4);
            case 0xcf:
            case 0xd3:
                return Skip(8);
            case 0xd4:
                // Fixed extensions hold 1, 2, 4, 8 or 16 bytes after a type byte, hence 2, 3, 5, 9
                // and 17.
                return Skip(2);
            case 0xd5:
                return Skip(3);
            case 0xd6:
                return Skip(5);
            case 0xd7:
                return Skip(9);
            case 0xd8:
                return Skip(17);
            case 0xd9:
                return Sized(1, 0);
            case 0xda:
                return Sized(2, 0);
            case 0xdb:
                return Sized(4, 0);
            case 0xdc:
                return Count(2, 1, depth);
            case 0xdd:
                return Count(4, 1, depth);
            case 0xde:
                return Count(2, 2, depth);
            case 0xdf:
                return Count(4, 2, depth);
            default:
                // c1 is the one lead byte that gets here.
                return Bad("reserved byte");
        }
    }
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    std::string why_;
};

float CheckedFloat(float f) {
    if (!std::isfinite(f)) Fail("non-finite number");
    return f;
}
}  // namespace

struct WireReader::Impl {
    msgpack::object_handle handle;
    std::vector<Cursor> stack;

    // Consumes the item before its kind is checked, so a read that throws cannot be repeated on
    // the same item.
    const msgpack::object& Next() {
        Cursor& c = stack.back();
        if (c.next >= c.size) Fail("missing field");
        return c.items[c.next++];
    }
};

std::unique_ptr<WireReader> WireReader::Decode(const std::uint8_t* data, std::size_t size,
                                               const WireLimits& limits, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<WireReader> {
        if (error) *error = why;
        return nullptr;
    };
    if (!data || size == 0) return fail("empty packet");
    if (size > limits.max_packet_bytes)
        return fail("packet of " + std::to_string(size) + " bytes is too big");
    if (!Prescan(data, data + size).Run(error)) return nullptr;
    // One array limit has to suit the packet's own array and the nested lists, hence the largest
    // bound and a floor of 16; the reading methods apply the tighter ones.
    std::size_t array_limit =
        std::max({limits.max_values, limits.max_stream_values, limits.max_list, std::size_t{16}});
    // In order: array, map, text, binary, extension and depth. Binary is 0 because no reading
    // method accepts it, and 32 leaves room for the 16 bytes of a quaternion.
    msgpack::unpack_limit unpack_limit(array_limit, limits.max_table_entries, limits.max_text, 0, 32,
                                       kMaxDepth);
    auto impl = std::make_unique<Impl>();
    try {
        std::size_t offset = 0;
        bool referenced = false;
        impl->handle = msgpack::unpack(reinterpret_cast<const char*>(data), size, offset, referenced, nullptr,
                                       nullptr, unpack_limit);
        if (offset != size) return fail("trailing bytes after the packet");
    } catch (const std::exception& e) {
        return fail(std::string("malformed packet: ") + e.what());
    }
    const msgpack::object& root = impl->handle.get();
    if (root.type != msgpack::type::ARRAY || root.via.array.size == 0) return fail("packet is not an array");
    const msgpack::object& op = root.via.array.ptr[0];
    // RoomOp has one byte, so the range is checked before the cast; 300 would otherwise become 44.
    // A value without an enumerator still passes, and the caller has to deal with it.
    if (op.type != msgpack::type::POSITIVE_INTEGER || op.via.u64 > 255) return fail("packet has no op");
    impl->stack.push_back({root.via.array.ptr, root.via.array.size, 1});
    return std::unique_ptr<WireReader>(
        new WireReader(std::move(impl), static_cast<RoomOp>(op.via.u64), limits));
}

WireReader::WireReader(std::unique_ptr<Impl> impl, RoomOp op, const WireLimits& limits)
    : impl_(std::move(impl)), op_(op), limits_(limits) {}

WireReader::~WireReader() = default;

std::size_t WireReader::remaining() const {
    const Cursor& c = impl_->stack.back();
    return c.size - c.next;
}

std::int64_t WireReader::Int(std::int64_t min, std::int64_t max) {
    const msgpack::object& o = impl_->Next();
    std::int64_t v;
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 > static_cast<std::uint64_t>(INT64_MAX)) Fail("integer out of range");
        v = static_cast<std::int64_t>(o.via.u64);
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        v = o.via.i64;
    } else {
        Fail("integer expected");
    }
    if (v < min || v > max) Fail("integer " + std::to_string(v) + " out of range");
    return v;
}

bool WireReader::Bool() {
    const msgpack::object& o = impl_->Next();
    if (o.type != msgpack::type::BOOLEAN) Fail("bool expected");
    return o.via.boolean;
}

double WireReader::Double() {
    const msgpack::object& o = impl_->Next();
    double v;
    switch (o.type) {
        case msgpack::type::FLOAT32:
        case msgpack::type::FLOAT64:
            // msgpack widens a 32-bit float into f64, so one field serves both.
            v = o.via.f64;
            break;
        case msgpack::type::POSITIVE_INTEGER:
            v = static_cast<double>(o.via.u64);
            break;
        case msgpack::type::NEGATIVE_INTEGER:
            v = static_cast<double>(o.via.i64);
            break;
        default:
            Fail("number expected");
    }
    if (!std::isfinite(v)) Fail("non-finite number");
    return v;
}

// Copies the bytes out, so the string can outlive the reader. The limit counts bytes, not
// characters.
static std::string ReadText(const msgpack::object& o, std::size_t max_bytes) {
    if (o.type != msgpack::type::STR) Fail("text expected");
    if (o.via.str.size > max_bytes) Fail("text of " + std::to_string(o.via.str.size) + " bytes is too long");
    return std::string(o.via.str.ptr, o.via.str.size);
}

std::string WireReader::Text(std::size_t max_bytes) {
    return ReadText(impl_->Next(), max_bytes);
}

// The wire kind decides the NetValue kind: integers must fit 32 bits, so 2147483648 is refused,
// and floats keep their width. Arrays and maps fall to the default, which keeps values flat.
static NetValue ReadValue(const msgpack::object& o, const WireLimits& limits) {
    switch (o.type) {
        case msgpack::type::NIL:
            return NetValue();
        case msgpack::type::BOOLEAN:
            return NetValue(o.via.boolean);
        case msgpack::type::POSITIVE_INTEGER:
            if (o.via.u64 > static_cast<std::uint64_t>(INT32_MAX)) Fail("int out of range");
            return NetValue(static_cast<std::int32_t>(o.via.u64));
        case msgpack::type::NEGATIVE_INTEGER:
            if (o.via.i64 < INT32_MIN) Fail("int out of range");
            return NetValue(static_cast<std::int32_t>(o.via.i64));
        case msgpack::type::FLOAT32:
            return NetValue(CheckedFloat(static_cast<float>(o.via.f64)));
        case msgpack::type::FLOAT64:
            if (!std::isfinite(o.via.f64)) Fail("non-finite number");
            return NetValue(o.via.f64);
        case msgpack::type::STR:
            return NetValue(ReadText(o, limits.max_text));
        case msgpack::type::EXT: {
            const char* d = o.via.ext.data();
            std::uint32_t n = o.via.ext.size;
            switch (o.via.ext.type()) {
                case kExtByte:
                    // A wrong length breaks out of the inner switch to the Fail below, as an
                    // unknown type does.
                    if (n != 1) break;
                    return NetValue(static_cast<std::uint8_t>(d[0]));
                case kExtVector3: {
                    if (n != 12) break;
                    float f[3];
                    // Copied because the payload may not be aligned for float; the bytes are taken
                    // in the machine's own order.
                    std::memcpy(f, d, sizeof f);
                    return NetValue(Vec3{CheckedFloat(f[0]), CheckedFloat(f[1]), CheckedFloat(f[2])});
                }
                case kExtQuaternion: {
                    if (n != 16) break;
                    float f[4];
                    std::memcpy(f, d, sizeof f);
                    return NetValue(
                        Quat{CheckedFloat(f[0]), CheckedFloat(f[1]), CheckedFloat(f[2]), CheckedFloat(f[3])});
                }
                default:
                    break;
            }
            Fail("unknown extension value");
        }
        default:
            Fail("unsupported value kind");
    }
}

NetValue WireReader::Value() {
    return ReadValue(impl_->Next(), limits_);
}

ValueList WireReader::Values(std::size_t max_count) {
    const msgpack::object& o = impl_->Next();
    if (o.type != msgpack::type::ARRAY) Fail("value list expected");
    if (o.via.array.size > max_count) Fail("too many values");
    ValueList out;
    out.reserve(o.via.array.size);
    for (std::uint32_t i = 0; i < o.via.array.size; ++i)
        out.push_back(ReadValue(o.via.array.ptr[i], limits_));
    return out;
}

PropertyTable WireReader::Table() {
    const msgpack::object& o = impl_->Next();
    if (o.type != msgpack::type::MAP) Fail("property table expected");
    if (o.via.map.size > limits_.max_table_entries) Fail("too many properties");
    PropertyTable out;
    for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
        const auto& kv = o.via.map.ptr[i];
        std::string key = ReadText(kv.key, limits_.max_key);
        if (key.empty()) Fail("empty property key");
        // emplace leaves an existing key alone, so a repeat is found here and refused rather than
        // one of the two values winning silently.
        if (!out.emplace(std::move(key), ReadValue(kv.val, limits_)).second) Fail("duplicate property key");
    }
    return out;
}

std::vector<std::string> WireReader::TextList(std::size_t max_count, std::size_t max_bytes) {
    const msgpack::object& o = impl_->Next();
    if (o.type != msgpack::type::ARRAY) Fail("text list expected");
    if (o.via.array.size > max_count) Fail("too many texts");
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < o.via.array.size; ++i)
        out.push_back(ReadText(o.via.array.ptr[i], max_bytes));
    return out;
}

std::size_t WireReader::BeginArray(std::size_t max_count) {
    // The packet itself is the first of the five levels, so at most four arrays can be open at
    // once.
    if (impl_->stack.size() >= kMaxDepth) Fail("nested too deep");
    const msgpack::object& o = impl_->Next();
    if (o.type != msgpack::type::ARRAY) Fail("array expected");
    if (o.via.array.size > max_count) Fail("array too long");
    // Next has already moved the outer cursor past this array, so after EndArray reading goes on
    // with the field behind it.
    impl_->stack.push_back({o.via.array.ptr, o.via.array.size, 0});
    return o.via.array.size;
}

// Items not read are skipped without complaint; call ExpectEnd first where they should be refused.
void WireReader::EndArray() {
    // The packet's own level stays, since the other methods use stack.back() unchecked.
    if (impl_->stack.size() <= 1) Fail("no open array");
    impl_->stack.pop_back();
}

void WireReader::ExpectEnd() {
    if (remaining() != 0) Fail("unexpected extra fields");
}

}  // namespace engine::net
