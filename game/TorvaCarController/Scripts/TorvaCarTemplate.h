#pragma once
// A template object held by a vehicle asset: a prefab under content/ named by its resource
// path, or an object set in code (tests, tools). Reads as null when neither is there.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"

class TorvaCarTemplate {
public:
    TorvaCarTemplate() = default;
    TorvaCarTemplate(engine::GameObject* go) : object(go) {}  // NOLINT: set from code

    std::string path;
    engine::Ref<engine::GameObject> object;

    engine::GameObject* get() const {
        if (object) return object.get();
        if (path.empty()) return nullptr;
        return engine::Resources::LoadPrefab(path);
    }
    explicit operator bool() const { return get() != nullptr; }
};

namespace engine {
// In files a template is its resource path (or null).
template <>
struct JsonTraits<TorvaCarTemplate> {
    static Json Write(const TorvaCarTemplate& t, WriteContext*) {
        if (t.path.empty()) return nullptr;
        return t.path;
    }
    static void Read(const Json& j, TorvaCarTemplate& t, ReadContext& ctx) {
        if (j.is_null()) {
            t = TorvaCarTemplate();
            return;
        }
        if (!j.is_string()) return ctx.Fail("expected a prefab path or null");
        std::string p = j.get<std::string>();
        if (!Resources::IsSafePath(p)) return ctx.Fail("unsafe prefab path");
        t.path = std::move(p);
        t.object.reset();
    }
};
}  // namespace engine
