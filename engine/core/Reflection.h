#pragma once
// One declaration of a type's serialised fields drives its JSON form, scene and prefab
// loading, and the copy made by Instantiate:
//
//   struct Gear { float ratio = 1; int index = 0; ENGINE_FIELDS(ratio, index) };
//
// Fields are written by name in declaration order; on reading, a missing field keeps its
// default and an unknown one is skipped. A field of the wrong type is reported once (file and
// field) and the load fails. Supported field types: numbers, bool, enums (as integers),
// strings, the math types, std::vector/std::array of supported types, nested records,
// engine::Ref<T> to objects of the same file, shared_ptr<T> of assets (by resource path), and
// any type with an engine::Json<T> specialisation.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

// Objects keep their keys in insertion order, so records write their fields in declaration order.
using Json = nlohmann::ordered_json;

// ---- field-list macro --------------------------------------------------------------------
#define ENGINE_REFL_EXPAND(x) x
#define ENGINE_REFL_FE_1(m, a) m(a)
#define ENGINE_REFL_FE_2(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_1(m, __VA_ARGS__))
#define ENGINE_REFL_FE_3(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_2(m, __VA_ARGS__))
#define ENGINE_REFL_FE_4(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_3(m, __VA_ARGS__))
#define ENGINE_REFL_FE_5(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_4(m, __VA_ARGS__))
#define ENGINE_REFL_FE_6(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_5(m, __VA_ARGS__))
#define ENGINE_REFL_FE_7(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_6(m, __VA_ARGS__))
#define ENGINE_REFL_FE_8(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_7(m, __VA_ARGS__))
#define ENGINE_REFL_FE_9(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_8(m, __VA_ARGS__))
#define ENGINE_REFL_FE_10(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_9(m, __VA_ARGS__))
#define ENGINE_REFL_FE_11(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_10(m, __VA_ARGS__))
#define ENGINE_REFL_FE_12(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_11(m, __VA_ARGS__))
#define ENGINE_REFL_FE_13(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_12(m, __VA_ARGS__))
#define ENGINE_REFL_FE_14(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_13(m, __VA_ARGS__))
#define ENGINE_REFL_FE_15(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_14(m, __VA_ARGS__))
#define ENGINE_REFL_FE_16(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_15(m, __VA_ARGS__))
#define ENGINE_REFL_FE_17(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_16(m, __VA_ARGS__))
#define ENGINE_REFL_FE_18(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_17(m, __VA_ARGS__))
#define ENGINE_REFL_FE_19(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_18(m, __VA_ARGS__))
#define ENGINE_REFL_FE_20(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_19(m, __VA_ARGS__))
#define ENGINE_REFL_FE_21(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_20(m, __VA_ARGS__))
#define ENGINE_REFL_FE_22(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_21(m, __VA_ARGS__))
#define ENGINE_REFL_FE_23(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_22(m, __VA_ARGS__))
#define ENGINE_REFL_FE_24(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_23(m, __VA_ARGS__))
#define ENGINE_REFL_FE_25(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_24(m, __VA_ARGS__))
#define ENGINE_REFL_FE_26(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_25(m, __VA_ARGS__))
#define ENGINE_REFL_FE_27(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_26(m, __VA_ARGS__))
#define ENGINE_REFL_FE_28(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_27(m, __VA_ARGS__))
#define ENGINE_REFL_FE_29(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_28(m, __VA_ARGS__))
#define ENGINE_REFL_FE_30(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_29(m, __VA_ARGS__))
#define ENGINE_REFL_FE_31(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_30(m, __VA_ARGS__))
#define ENGINE_REFL_FE_32(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_31(m, __VA_ARGS__))
#define ENGINE_REFL_FE_33(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_32(m, __VA_ARGS__))
#define ENGINE_REFL_FE_34(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_33(m, __VA_ARGS__))
#define ENGINE_REFL_FE_35(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_34(m, __VA_ARGS__))
#define ENGINE_REFL_FE_36(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_35(m, __VA_ARGS__))
#define ENGINE_REFL_FE_37(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_36(m, __VA_ARGS__))
#define ENGINE_REFL_FE_38(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_37(m, __VA_ARGS__))
#define ENGINE_REFL_FE_39(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_38(m, __VA_ARGS__))
#define ENGINE_REFL_FE_40(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_39(m, __VA_ARGS__))
#define ENGINE_REFL_FE_41(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_40(m, __VA_ARGS__))
#define ENGINE_REFL_FE_42(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_41(m, __VA_ARGS__))
#define ENGINE_REFL_FE_43(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_42(m, __VA_ARGS__))
#define ENGINE_REFL_FE_44(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_43(m, __VA_ARGS__))
#define ENGINE_REFL_FE_45(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_44(m, __VA_ARGS__))
#define ENGINE_REFL_FE_46(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_45(m, __VA_ARGS__))
#define ENGINE_REFL_FE_47(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_46(m, __VA_ARGS__))
#define ENGINE_REFL_FE_48(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_47(m, __VA_ARGS__))
#define ENGINE_REFL_FE_49(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_48(m, __VA_ARGS__))
#define ENGINE_REFL_FE_50(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_49(m, __VA_ARGS__))
#define ENGINE_REFL_FE_51(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_50(m, __VA_ARGS__))
#define ENGINE_REFL_FE_52(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_51(m, __VA_ARGS__))
#define ENGINE_REFL_FE_53(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_52(m, __VA_ARGS__))
#define ENGINE_REFL_FE_54(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_53(m, __VA_ARGS__))
#define ENGINE_REFL_FE_55(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_54(m, __VA_ARGS__))
#define ENGINE_REFL_FE_56(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_55(m, __VA_ARGS__))
#define ENGINE_REFL_FE_57(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_56(m, __VA_ARGS__))
#define ENGINE_REFL_FE_58(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_57(m, __VA_ARGS__))
#define ENGINE_REFL_FE_59(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_58(m, __VA_ARGS__))
#define ENGINE_REFL_FE_60(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_59(m, __VA_ARGS__))
#define ENGINE_REFL_FE_61(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_60(m, __VA_ARGS__))
#define ENGINE_REFL_FE_62(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_61(m, __VA_ARGS__))
#define ENGINE_REFL_FE_63(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_62(m, __VA_ARGS__))
#define ENGINE_REFL_FE_64(m, a, ...) m(a) ENGINE_REFL_EXPAND(ENGINE_REFL_FE_63(m, __VA_ARGS__))
#define ENGINE_REFL_GET(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, \
                        _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, \
                        _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, \
                        _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, N, ...)                      \
    N
#define ENGINE_REFL_FOR_EACH(m, ...)                                                                           \
    ENGINE_REFL_EXPAND(ENGINE_REFL_GET(                                                                        \
        __VA_ARGS__, ENGINE_REFL_FE_64, ENGINE_REFL_FE_63, ENGINE_REFL_FE_62, ENGINE_REFL_FE_61,               \
        ENGINE_REFL_FE_60, ENGINE_REFL_FE_59, ENGINE_REFL_FE_58, ENGINE_REFL_FE_57, ENGINE_REFL_FE_56,         \
        ENGINE_REFL_FE_55, ENGINE_REFL_FE_54, ENGINE_REFL_FE_53, ENGINE_REFL_FE_52, ENGINE_REFL_FE_51,         \
        ENGINE_REFL_FE_50, ENGINE_REFL_FE_49, ENGINE_REFL_FE_48, ENGINE_REFL_FE_47, ENGINE_REFL_FE_46,         \
        ENGINE_REFL_FE_45, ENGINE_REFL_FE_44, ENGINE_REFL_FE_43, ENGINE_REFL_FE_42, ENGINE_REFL_FE_41,         \
        ENGINE_REFL_FE_40, ENGINE_REFL_FE_39, ENGINE_REFL_FE_38, ENGINE_REFL_FE_37, ENGINE_REFL_FE_36,         \
        ENGINE_REFL_FE_35, ENGINE_REFL_FE_34, ENGINE_REFL_FE_33, ENGINE_REFL_FE_32, ENGINE_REFL_FE_31,         \
        ENGINE_REFL_FE_30, ENGINE_REFL_FE_29, ENGINE_REFL_FE_28, ENGINE_REFL_FE_27, ENGINE_REFL_FE_26,         \
        ENGINE_REFL_FE_25, ENGINE_REFL_FE_24, ENGINE_REFL_FE_23, ENGINE_REFL_FE_22, ENGINE_REFL_FE_21,         \
        ENGINE_REFL_FE_20, ENGINE_REFL_FE_19, ENGINE_REFL_FE_18, ENGINE_REFL_FE_17, ENGINE_REFL_FE_16,         \
        ENGINE_REFL_FE_15, ENGINE_REFL_FE_14, ENGINE_REFL_FE_13, ENGINE_REFL_FE_12, ENGINE_REFL_FE_11,         \
        ENGINE_REFL_FE_10, ENGINE_REFL_FE_9, ENGINE_REFL_FE_8, ENGINE_REFL_FE_7, ENGINE_REFL_FE_6,             \
        ENGINE_REFL_FE_5, ENGINE_REFL_FE_4, ENGINE_REFL_FE_3, ENGINE_REFL_FE_2, ENGINE_REFL_FE_1)(m, __VA_ARGS__))
#define ENGINE_REFL_VISIT_ONE(f) v(#f, self.f);

// Declares the serialised fields of a record or component, in order.
#define ENGINE_FIELDS(...)                                       \
    template <class Self_, class Visitor_>                       \
    static void VisitFields(Self_& self, Visitor_& v) {          \
        ENGINE_REFL_FOR_EACH(ENGINE_REFL_VISIT_ONE, __VA_ARGS__) \
    }

// The same, after the fields of a reflected base class.
#define ENGINE_FIELDS_WITH_BASE(Base, ...)                       \
    template <class Self_, class Visitor_>                       \
    static void VisitFields(Self_& self, Visitor_& v) {          \
        Base::VisitFields(self, v);                              \
        ENGINE_REFL_FOR_EACH(ENGINE_REFL_VISIT_ONE, __VA_ARGS__) \
    }

// A subclass adding no fields of its own keeps its base's list: nothing to write.

// ---- reading context ----------------------------------------------------------------------

// Carries the file being read (for error messages), the ids of objects in that file, and the
// references waiting for them. One error is logged per load; the load then fails.
class ReadContext {
public:
    explicit ReadContext(std::string file = "") : file_(std::move(file)) {}

    const std::string& file() const { return file_; }
    bool failed() const { return failed_; }
    // Logs "<file>: field '<path>': <message>" once and marks the load failed.
    void Fail(const std::string& message);
    void Warn(const std::string& message);

    // The dotted path of the field being read, for messages.
    void PushField(std::string_view name);
    void PopField();
    std::string fieldPath() const;

    // References: ids inside a file map to objects; a Ref field asks to be resolved later.
    void Register(long long id, Object* object) { ids_[id] = object; }
    Object* Lookup(long long id) const;
    void Defer(std::function<void(ReadContext&)> fix) { deferred_.push_back(std::move(fix)); }
    void ResolveDeferred();

private:
    std::string file_;
    std::vector<std::string> fieldStack_;
    std::unordered_map<long long, Object*> ids_;
    std::vector<std::function<void(ReadContext&)>> deferred_;
    bool failed_ = false;
};

// Maps objects of a copied tree to their copies (Instantiate), and object ids for writing.
class WriteContext {
public:
    // Id to write for a referenced object; 0 when the object is outside the written tree.
    long long IdOf(const Object* object) const;
    void Assign(const Object* object, long long id) { ids_[object] = id; }

private:
    std::unordered_map<const Object*, long long> ids_;
};

class RemapContext {
public:
    void Map(Object* from, Object* to) { map_[from] = to; }
    Object* Find(Object* from) const {
        auto it = map_.find(from);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<Object*, Object*> map_;
};

// ---- per-type JSON ------------------------------------------------------------------------

// Specialise engine::Json<T> (static Write(const T&) -> Json and static void Read(const Json&,
// T&, ReadContext&)) for a type the defaults don't cover.
template <class T, class Enable = void>
struct JsonTraits;

template <class T>
Json ToJson(const T& value, WriteContext* ctx = nullptr);
template <class T>
void FromJson(const Json& j, T& value, ReadContext& ctx);
// Points every Ref inside `value` that targets a copied object at the copy.
template <class T>
void RemapRefs(T& value, const RemapContext& ctx);

namespace detail {
const char* JsonTypeName(const Json& j);
// The components of `o` when it is a game object; empty otherwise (a reference in a file may
// name an object where a component of it is meant).
std::vector<Object*> ComponentsOf(Object* o);
// The game object of a component (or the object itself).
Object* OwnerObjectOf(Object* o);

template <class T>
T* CastRef(Object* o) {
    if (!o) return nullptr;
    if (T* t = dynamic_cast<T*>(o)) return t;
    for (Object* c : ComponentsOf(o))
        if (T* t = dynamic_cast<T*>(c)) return t;
    return dynamic_cast<T*>(OwnerObjectOf(o));
}
}

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_same_v<T, bool>>> {
    static Json Write(const T& v, WriteContext*) { return v; }
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (j.is_boolean()) v = j.get<bool>();
        else if (j.is_number_integer()) v = j.get<long long>() != 0;
        else ctx.Fail(std::string("expected a boolean, found ") + detail::JsonTypeName(j));
    }
};

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static Json Write(const T& v, WriteContext*) { return v; }
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (j.is_number()) {
            if constexpr (std::is_integral_v<T>) {
                if (!j.is_number_integer()) return ctx.Fail("expected an integer, found a fraction");
            }
            v = j.get<T>();
        } else if (j.is_boolean()) {
            v = static_cast<T>(j.get<bool>());
        } else {
            ctx.Fail(std::string("expected a number, found ") + detail::JsonTypeName(j));
        }
    }
};

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static Json Write(const T& v, WriteContext*) { return static_cast<long long>(v); }
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_number_integer()) return ctx.Fail(std::string("expected an integer, found ") + detail::JsonTypeName(j));
        v = static_cast<T>(j.get<long long>());
    }
};

template <>
struct JsonTraits<std::string> {
    static Json Write(const std::string& v, WriteContext*) { return v; }
    static void Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (j.is_string()) v = j.get<std::string>();
        else if (j.is_null()) v.clear();
        else ctx.Fail(std::string("expected a text, found ") + detail::JsonTypeName(j));
    }
};

namespace detail {
// Reads an array of N numbers (or an object with the given component names) into out.
bool ReadFloats(const Json& j, float* out, int n, const char* const* names, ReadContext& ctx);
}  // namespace detail

#define ENGINE_JSON_FLOATS(Type, N, ...)                                               \
    template <>                                                                        \
    struct JsonTraits<Type> {                                                          \
        static Json Write(const Type& v, WriteContext*) {                              \
            const float* f = &v.x;                                                     \
            Json a = Json::array();                                                    \
            for (int i = 0; i < N; ++i) a.push_back(f[i]);                             \
            return a;                                                                  \
        }                                                                              \
        static void Read(const Json& j, Type& v, ReadContext& ctx) {                   \
            static const char* const names[] = {__VA_ARGS__};                          \
            float f[N];                                                                \
            const float* cur = &v.x;                                                   \
            for (int i = 0; i < N; ++i) f[i] = cur[i];                                 \
            if (detail::ReadFloats(j, f, N, names, ctx)) {                             \
                float* dst = &v.x;                                                     \
                for (int i = 0; i < N; ++i) dst[i] = f[i];                             \
            }                                                                          \
        }                                                                              \
    };
ENGINE_JSON_FLOATS(Vector2, 2, "x", "y")
ENGINE_JSON_FLOATS(Vector3, 3, "x", "y", "z")
ENGINE_JSON_FLOATS(Vector4, 4, "x", "y", "z", "w")

// Quaternions are written as [x, y, z, w]; files may also give Euler angles [x, y, z].
template <>
struct JsonTraits<Quaternion> {
    static Json Write(const Quaternion& q, WriteContext*) { return Json::array({q.x, q.y, q.z, q.w}); }
    static void Read(const Json& j, Quaternion& q, ReadContext& ctx);
};

template <class T, class A>
struct JsonTraits<std::vector<T, A>> {
    static Json Write(const std::vector<T, A>& v, WriteContext* ctx) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(ToJson(e, ctx));
        return a;
    }
    static void Read(const Json& j, std::vector<T, A>& v, ReadContext& ctx) {
        if (j.is_null()) return v.clear();
        if (!j.is_array()) return ctx.Fail(std::string("expected an array, found ") + detail::JsonTypeName(j));
        // Elements are read in place; a Ref inside resolves later, so it must not move again.
        std::vector<T, A> out(j.size());
        for (size_t i = 0; i < j.size() && !ctx.failed(); ++i) {
            ctx.PushField("[" + std::to_string(i) + "]");
            FromJson(j[i], out[i], ctx);
            ctx.PopField();
        }
        v = std::move(out);
    }
};

template <class T, size_t N>
struct JsonTraits<std::array<T, N>> {
    static Json Write(const std::array<T, N>& v, WriteContext* ctx) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(ToJson(e, ctx));
        return a;
    }
    static void Read(const Json& j, std::array<T, N>& v, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail(std::string("expected an array, found ") + detail::JsonTypeName(j));
        for (size_t i = 0; i < N && i < j.size() && !ctx.failed(); ++i) {
            ctx.PushField("[" + std::to_string(i) + "]");
            FromJson(j[i], v[i], ctx);
            ctx.PopField();
        }
    }
};

template <class T>
struct JsonTraits<std::map<std::string, T>> {
    static Json Write(const std::map<std::string, T>& v, WriteContext* ctx) {
        Json o = Json::object();
        for (const auto& [k, e] : v) o[k] = ToJson(e, ctx);
        return o;
    }
    static void Read(const Json& j, std::map<std::string, T>& v, ReadContext& ctx) {
        if (!j.is_object()) return ctx.Fail(std::string("expected an object, found ") + detail::JsonTypeName(j));
        v.clear();
        for (auto it = j.begin(); it != j.end() && !ctx.failed(); ++it) {
            ctx.PushField(it.key());
            FromJson(it.value(), v[it.key()], ctx);
            ctx.PopField();
        }
    }
};

// Raw JSON passes through untouched.
template <>
struct JsonTraits<Json> {
    static Json Write(const Json& v, WriteContext*) { return v; }
    static void Read(const Json& j, Json& v, ReadContext&) { v = j; }
};

// References to objects of the same file: {"ref": id} or null.
template <class T>
struct JsonTraits<Ref<T>> {
    static Json Write(const Ref<T>& r, WriteContext* ctx) {
        long long id = ctx && r ? ctx->IdOf(r.get()) : 0;
        return id ? Json{{"ref", id}} : Json(nullptr);
    }
    static void Read(const Json& j, Ref<T>& r, ReadContext& ctx) {
        if (j.is_null()) return r.reset();
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_number_integer())
            return ctx.Fail("expected a reference {\"ref\": id} or null");
        long long id = j["ref"].get<long long>();
        std::string field = ctx.fieldPath();
        Ref<T>* target = &r;
        ctx.Defer([target, id, field](ReadContext& c) {
            Object* o = c.Lookup(id);
            T* t = detail::CastRef<T>(o);
            if (!o) c.Fail("field '" + field + "': no object with id " + std::to_string(id) + " in this file");
            else if (!t) c.Fail("field '" + field + "': object " + std::to_string(id) + " is of the wrong type");
            else target->reset(t);
        });
    }
};

// Assets by resource path. Defined in Resources.h for asset types (types deriving Asset).
class Asset;
template <class T>
std::shared_ptr<T> LoadAssetForField(const std::string& path, ReadContext& ctx);

template <class T>
struct JsonTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static Json Write(const std::shared_ptr<T>& a, WriteContext*);
    static void Read(const Json& j, std::shared_ptr<T>& a, ReadContext& ctx) {
        if (j.is_null()) return a.reset();
        if (!j.is_string()) return ctx.Fail("expected a resource path or null");
        a = LoadAssetForField<T>(j.get<std::string>(), ctx);
    }
};

// Records: an object of their fields by name.
namespace detail {
struct WriteVisitor {
    Json* out;
    WriteContext* ctx;
    template <class F>
    void operator()(const char* name, const F& field) {
        (*out)[name] = ToJson(field, ctx);
    }
};
struct ReadVisitor {
    const Json* in;
    ReadContext* ctx;
    template <class F>
    void operator()(const char* name, F& field) {
        if (ctx->failed()) return;
        auto it = in->find(name);
        if (it == in->end()) return;  // missing: keeps its default
        ctx->PushField(name);
        FromJson(*it, field, *ctx);
        ctx->PopField();
    }
};
struct RemapVisitor {
    const RemapContext* ctx;
    template <class F>
    void operator()(const char*, F& field) {
        RemapRefs(field, *ctx);
    }
};
}  // namespace detail

template <class T>
concept HasVisitFields = requires(T& t, detail::ReadVisitor& v) { T::VisitFields(t, v); };

template <class T>
struct JsonTraits<T, std::enable_if_t<HasVisitFields<T>>> {
    static Json Write(const T& v, WriteContext* ctx) {
        Json o = Json::object();
        detail::WriteVisitor w{&o, ctx};
        T::VisitFields(v, w);
        return o;
    }
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_object()) return ctx.Fail(std::string("expected an object, found ") + detail::JsonTypeName(j));
        detail::ReadVisitor r{&j, &ctx};
        T::VisitFields(v, r);
    }
};

template <class T>
Json ToJson(const T& value, WriteContext* ctx) {
    return JsonTraits<T>::Write(value, ctx);
}

template <class T>
void FromJson(const Json& j, T& value, ReadContext& ctx) {
    JsonTraits<T>::Read(j, value, ctx);
}

template <class T>
void RemapRefs(T& value, const RemapContext& ctx) {
    if constexpr (requires { value.RemapRefs(ctx); }) {
        value.RemapRefs(ctx);
    } else if constexpr (HasVisitFields<T>) {
        detail::RemapVisitor v{&ctx};
        T::VisitFields(value, v);
    } else if constexpr (requires { value.begin(); value.end(); typename T::value_type; } &&
                         !std::is_same_v<T, std::string> && !std::is_same_v<T, Json>) {
        for (auto& e : value) RemapRefs(e, ctx);
    }
}

template <class T>
void RemapRefs(Ref<T>& r, const RemapContext& ctx) {
    if (Object* to = ctx.Find(r.get())) r.reset(dynamic_cast<T*>(to));
}

// Parses `text` into `value`. False (with one error log naming `file` and the field) when
// the text is not JSON or a field has the wrong type.
template <class T>
bool ParseJson(std::string_view text, T& value, const std::string& file = "<text>") {
    ReadContext ctx(file);
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        ctx.Fail("not valid JSON");
        return false;
    }
    T tmp = value;
    FromJson(j, tmp, ctx);
    ctx.ResolveDeferred();
    if (ctx.failed()) return false;
    value = std::move(tmp);
    return true;
}

template <class T>
std::string DumpJson(const T& value, int indent = -1) {
    return ToJson(value).dump(indent);
}

}  // namespace engine

// JSON forms of the math and layer types.
#include "engine/core/MathJson.h"
