/*
 * Ties a component class to its name and its reflected fields. ENGINE_COMPONENT generates
 * overrides that forward to the templates in detail, and each of those hands a visitor to
 * T::VisitFields. A class without VisitFields still compiles, because the templates then do
 * nothing or give an empty object. The macro also defines a static member whose initialiser
 * registers the class, so no list of types has to be kept by hand.
 */
#pragma once
// Component types by name, for scene and prefab files. A concrete component class names
// itself once with ENGINE_COMPONENT(ClassName) in its body; its fields come from
// ENGINE_FIELDS (optional).
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Reflection.h"

namespace engine {

class Component;

class ComponentRegistry {
public:
    using Factory = Component* (*)();
    // The result is always true; it exists so that a static member's initialiser can make this
    // call.
    template <class T>
    static bool Register(const char* name) {
        // The lambda captures nothing, so it converts to the plain function pointer that Factory
        // is. T needs a default constructor.
        Add(name, []() -> Component* { return new T(); });
        return true;
    }
    // Adding a name that is already present replaces its factory, so the last registration wins.
    static void Add(std::string name, Factory factory);
    // Null when no type has that name.
    static Component* Create(std::string_view name);
    static bool Has(std::string_view name);
};

namespace detail {

template <class T>
void ReadComponentFields(T& self, const Json& j, ReadContext& ctx) {
    if constexpr (HasVisitFields<T>) {
        ReadVisitor r{&j, &ctx};
        T::VisitFields(self, r);
    }
}

template <class T>
Json WriteComponentFields(const T& self, WriteContext* ctx) {
    Json o = Json::object();
    if constexpr (HasVisitFields<T>) {
        WriteVisitor w{&o, ctx};
        T::VisitFields(self, w);
    }
    return o;
}

// First half of a field copy: notes the address of each source field in visiting order.
struct CollectVisitor {
    std::vector<const void*>* out;
    template <class F>
    void operator()(const char*, const F& f) {
        out->push_back(&f);
    }
};
// Second half of a field copy: takes the addresses back in the same order. The cast drops no type
// check at run time, so both passes must visit the same fields of the same T.
struct AssignVisitor {
    const std::vector<const void*>* in;
    size_t index = 0;
    template <class F>
    void operator()(const char*, F& f) {
        f = *static_cast<const F*>((*in)[index++]);
    }
};

// Copies by two visits, since a visitor sees one object at a time. With fields a and b, the first
// visit stores {&src.a, &src.b}; the second assigns entry 0 to dst.a and entry 1 to dst.b.
template <class T>
void CopyComponentFields(T& dst, const T& src) {
    if constexpr (HasVisitFields<T>) {
        std::vector<const void*> ptrs;
        CollectVisitor c{&ptrs};
        T::VisitFields(src, c);
        AssignVisitor a{&ptrs};
        T::VisitFields(dst, a);
    }
}

template <class T>
void RemapComponentFields(T& self, const RemapContext& ctx) {
    if constexpr (HasVisitFields<T>) {
        RemapVisitor v{&ctx};
        T::VisitFields(self, v);
    }
}

}  // namespace detail

}  // namespace engine

// CopyFieldsFrom casts without a check, so its argument must really be a Type. The registered name
// is the argument as spelled, which makes two classes with the same spelling share one entry.
// Members written after the macro are public.
#define ENGINE_COMPONENT(Type)                                                                             \
public:                                                                                                    \
    const char* typeName() const override { return #Type; }                                                \
    void ReadFields(const ::engine::Json& j, ::engine::ReadContext& c) override {                          \
        ::engine::detail::ReadComponentFields(*this, j, c);                                                \
    }                                                                                                      \
    ::engine::Json WriteFields(::engine::WriteContext* c) const override {                                 \
        return ::engine::detail::WriteComponentFields(*this, c);                                           \
    }                                                                                                      \
    void CopyFieldsFrom(const ::engine::Component& o) override {                                           \
        ::engine::detail::CopyComponentFields(*this, static_cast<const Type&>(o));                         \
    }                                                                                                      \
    void RemapFields(const ::engine::RemapContext& c) override {                                           \
        ::engine::detail::RemapComponentFields(*this, c);                                                  \
    }                                                                                                      \
    ::engine::Component* NewOfSameType() const override { return new Type(); }                             \
                                                                                                           \
private:                                                                                                   \
    static inline const bool engineRegistered_ = ::engine::ComponentRegistry::Register<Type>(#Type);      \
                                                                                                           \
public:
