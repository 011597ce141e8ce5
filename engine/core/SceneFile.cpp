/*
 * Turns JSON into GameObject trees, writes trees back to JSON and copies them. BuildObjectTree
 * recurses through a description, noting ids and errors in a ReadContext; a null result means that
 * context has failed. CloneTree copies structure first and fields second, and prefab instances are
 * made with it. WriteObjectTree also takes two passes, numbering the tree before writing it. Built
 * and cloned trees stay in the hidden scene, and placing them is left to the caller.
 */
#include "engine/core/SceneFile.h"

#include <unordered_map>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"

namespace engine {

// Builds trees without running hooks, so it sets raw state the public setters would act on.
class SceneFileAccess {
public:
    static void SetActiveSelf(GameObject* go, bool v) { go->activeSelf_ = v; }
    static void ReplaceTransform(GameObject* go, Transform* t) { go->ReplaceTransform(t); }
    static void Attach(GameObject* go, Component* c) { go->Attach(c); }
    static void SetEnabled(Component* c, bool v) { c->enabled_ = v; }
};

namespace {
using A = SceneFileAccess;

// Pose keys shared by plain objects and prefab instances.
void ReadPose(const Json& j, Transform* t, ReadContext& ctx) {
    // Each pose key is optional: one left out keeps the transform's current value, which for a
    // prefab instance is the pose copied from the prefab. Errors go into ctx, which callers test
    // later.
    if (auto it = j.find("position"); it != j.end()) {
        Vector3 p = t->localPosition();
        ctx.PushField("position");
        FromJson(*it, p, ctx);
        ctx.PopField();
        t->set_localPosition(p);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        Quaternion q = t->localRotation();
        ctx.PushField("rotation");
        FromJson(*it, q, ctx);
        ctx.PopField();
        t->set_localRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
        Vector3 s = t->localScale();
        ctx.PushField("scale");
        FromJson(*it, s, ctx);
        ctx.PopField();
        t->set_localScale(s);
    }
}

bool ReadId(const Json& j, Object* o, ReadContext& ctx) {
    auto it = j.find("id");
    if (it == j.end()) return true;
    if (!it->is_number_integer()) {
        ctx.PushField("id");
        ctx.Fail("expected an integer id");
        ctx.PopField();
        return false;
    }
    ctx.Register(it->get<long long>(), o);
    return true;
}

GameObject* BuildPrefabInstance(const Json& j, ReadContext& ctx) {
    const auto& p = j["prefab"];
    if (!p.is_string()) {
        ctx.PushField("prefab");
        ctx.Fail("expected a resource path");
        ctx.PopField();
        return nullptr;
    }
    GameObject* prefab = Resources::LoadPrefab(p.get<std::string>());
    if (!prefab) {
        ctx.PushField("prefab");
        ctx.Fail("no prefab \"" + p.get<std::string>() + "\"");
        ctx.PopField();
        return nullptr;
    }
    // The overrides below go onto the copy, so the prefab that LoadPrefab returned stays unchanged
    // for other instances.
    GameObject* go = CloneTree(prefab);
    if (!go) return nullptr;
    if (auto it = j.find("name"); it != j.end() && it->is_string()) go->set_name(it->get<std::string>());
    if (auto it = j.find("active"); it != j.end() && it->is_boolean()) A::SetActiveSelf(go, it->get<bool>());
    ReadPose(j, go->transform(), ctx);
    // A bad pose or id still returns the copy, with ctx failed, which leaves the caller to discard
    // it.
    ReadId(j, go, ctx);
    return go;
}

}  // namespace

GameObject* BuildObjectTree(const Json& j, ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Fail("expected an object description");
        return nullptr;
    }
    if (j.contains("prefab")) return BuildPrefabInstance(j, ctx);
    auto& rt = Runtime::Get();
    std::string name = "GameObject";
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) {
            ctx.PushField("name");
            ctx.Fail("expected a text");
            ctx.PopField();
            return nullptr;
        }
        name = it->get<std::string>();
    }
    GameObject* go = rt.NewObject(name, kHiddenScene);
    // Frees go together with children already attached to it. It does not pop ctx, so open fields
    // must be popped before it is called.
    auto fail = [&]() -> GameObject* {
        rt.DiscardHidden(go);
        return nullptr;
    };
    ctx.PushField(name);
    if (auto it = j.find("tag"); it != j.end() && it->is_string()) go->set_tag(it->get<std::string>());
    if (auto it = j.find("layer"); it != j.end()) {
        // Stays -1 for a value that is neither an integer nor a text, so the range check rejects
        // it along with numbers such as 32.
        int layer = -1;
        if (it->is_number_integer()) layer = it->get<int>();
        else if (it->is_string()) layer = LayerMask::NameToLayer(it->get<std::string>());
        if (layer < 0 || layer > 31) {
            ctx.PushField("layer");
            ctx.Fail("unknown layer " + it->dump());
            ctx.PopField();
            // This second pop pairs with PushField(name) above; the first one closes "layer".
            ctx.PopField();
            return fail();
        }
        go->set_layer(layer);
    }
    if (auto it = j.find("active"); it != j.end() && it->is_boolean()) A::SetActiveSelf(go, it->get<bool>());
    if (auto it = j.find("static"); it != j.end() && it->is_boolean()) go->isStatic = it->get<bool>();
    ReadPose(j, go->transform(), ctx);
    ReadId(j, go, ctx);
    if (auto it = j.find("components"); it != j.end() && !ctx.failed()) {
        if (!it->is_array()) {
            ctx.PushField("components");
            ctx.Fail("expected an array");
            ctx.PopField();
        } else {
            for (size_t i = 0; i < it->size() && !ctx.failed(); ++i) {
                const Json& cj = (*it)[i];
                auto type = cj.is_object() ? cj.find("type") : cj.end();
                if (!cj.is_object() || type == cj.end() || !type->is_string()) {
                    ctx.PushField("components[" + std::to_string(i) + "]");
                    ctx.Fail("a component needs a \"type\"");
                    ctx.PopField();
                    break;
                }
                std::string typeName = type->get<std::string>();
                ctx.PushField(typeName);
                Component* c = nullptr;
                if (typeName == "Transform") {
                    // NewObject's transform is already there, so this entry sets its fields
                    // instead of adding another.
                    c = go->transform();
                } else if (!ComponentRegistry::Has(typeName)) {
                    ctx.Fail("unknown component type \"" + typeName + "\"");
                } else {
                    c = go->AddComponent(typeName);
                }
                if (c) {
                    if (auto e = cj.find("enabled"); e != cj.end() && e->is_boolean()) A::SetEnabled(c, e->get<bool>());
                    ReadId(cj, c, ctx);
                    // Fields stand beside "type" or, when one is itself named "type", "id" or
                    // "enabled", inside "fields".
                    auto f = cj.find("fields");
                    if (f != cj.end() && f->is_object()) c->ReadFields(*f, ctx);
                    else c->ReadFields(cj, ctx);
                }
                ctx.PopField();
            }
        }
    }
    if (auto it = j.find("children"); it != j.end() && !ctx.failed()) {
        if (!it->is_array()) {
            ctx.PushField("children");
            ctx.Fail("expected an array");
            ctx.PopField();
        } else {
            for (const Json& cj : *it) {
                GameObject* child = BuildObjectTree(cj, ctx);
                // A null child has already discarded its own subtree and failed ctx, so leaving
                // the loop leads to fail() below, which frees go and the children attached
                // earlier.
                if (!child) break;
                child->transform()->SetParent(go->transform(), false);
            }
        }
    }
    ctx.PopField();
    if (ctx.failed()) return fail();
    return go;
}

namespace {

// Numbers depth first: the object, its components, then its children. A root with just a Transform
// takes 1 and 2; its child with a Transform and one other component takes 3, 4 and 5.
void AssignIds(const GameObject* go, WriteContext& ctx, long long& next) {
    ctx.Assign(go, next++);
    for (Component* c : go->components()) ctx.Assign(c, next++);
    for (Transform* t : go->transform()->children()) AssignIds(t->gameObject(), ctx, next);
}

Json WriteObject(const GameObject* go, WriteContext& ctx) {
    Json j = Json::object();
    j["name"] = go->name();
    j["id"] = ctx.IdOf(go);
    // Tag, layer, active and static are written only when they differ from "Untagged", 0, true and
    // false; the pose is written in all cases.
    if (go->tag() != "Untagged") j["tag"] = go->tag();
    if (go->layer() != 0) j["layer"] = go->layer();
    if (!go->activeSelf()) j["active"] = false;
    if (go->isStatic) j["static"] = true;
    const Transform* t = go->transform();
    j["position"] = ToJson(t->localPosition());
    j["rotation"] = ToJson(t->localRotation());
    j["scale"] = ToJson(t->localScale());
    Json comps = Json::array();
    for (Component* c : go->components()) {
        // Fields are nested under "fields", so one named "type" or "id" cannot overwrite the
        // component's own keys.
        Json cj = Json::object();
        cj["type"] = c->typeName();
        cj["id"] = ctx.IdOf(c);
        if (!c->enabled()) cj["enabled"] = false;
        // A plain transform is written only for its id, which references inside the file use.
        if (c != t || std::string(c->typeName()) != "Transform") cj["fields"] = c->WriteFields(&ctx);
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    Json kids = Json::array();
    for (Transform* ct : t->children()) kids.push_back(WriteObject(ct->gameObject(), ctx));
    if (!kids.empty()) j["children"] = std::move(kids);
    return j;
}

// Links a source component with its copy, so CloneTree can fill in fields once the whole tree
// exists.
struct ClonePair {
    Component* from;
    Component* to;
};

// Copies structure and basic state down through the children, recording objects and copied
// components in map. Fields are left to CloneTree, since a reference may point at an object not
// yet copied.
GameObject* CloneObject(const GameObject* src, RemapContext& map, std::vector<ClonePair>& pairs, bool& ok) {
    auto& rt = Runtime::Get();
    GameObject* go = rt.NewObject(src->name(), kHiddenScene);
    go->set_tag(src->tag());
    go->set_layer(src->layer());
    A::SetActiveSelf(go, src->activeSelf());
    go->isStatic = src->isStatic;
    map.Map(const_cast<GameObject*>(src), go);
    const Transform* st = src->transform();
    // Another transform type has to be swapped in before the pose is set and the mapping recorded,
    // or both would go to the plain transform it replaces.
    if (std::string(st->typeName()) != "Transform") {
        Component* t = st->NewOfSameType();
        if (auto* tt = dynamic_cast<Transform*>(t)) A::ReplaceTransform(go, tt);
        else delete t;
    }
    go->transform()->SetLocalPositionAndRotation(st->localPosition(), st->localRotation());
    go->transform()->set_localScale(st->localScale());
    map.Map(const_cast<Transform*>(st), go->transform());
    pairs.push_back({const_cast<Transform*>(st), go->transform()});
    // Starts at 1 because component 0 is the transform, handled above.
    for (size_t i = 1; i < src->components().size(); ++i) {
        Component* sc = src->components()[i];
        Component* c = sc->NewOfSameType();
        if (!c) {
            Log::Error(std::string("[Instantiate] component ") + sc->typeName() + " on \"" + src->name() +
                       "\" cannot be copied (its type is not registered)");
            ok = false;
            continue;
        }
        A::SetEnabled(c, sc->enabled());
        A::Attach(go, c);
        map.Map(sc, c);
        pairs.push_back({sc, c});
    }
    for (Transform* child : st->children()) {
        GameObject* cc = CloneObject(child->gameObject(), map, pairs, ok);
        cc->transform()->SetParent(go->transform(), false);
    }
    return go;
}

}  // namespace

Json WriteObjectTree(const GameObject* root) {
    WriteContext ctx;
    // Ids start at 1 on each call, so they are unique only within one written tree. They are
    // assigned before writing starts, because WriteFields may need the id of a component further
    // down.
    long long next = 1;
    AssignIds(root, ctx, next);
    return WriteObject(root, ctx);
}

GameObject* CloneTree(const GameObject* source) {
    if (!source) return nullptr;
    RemapContext map;
    std::vector<ClonePair> pairs;
    bool ok = true;
    GameObject* copy = CloneObject(source, map, pairs, ok);
    // The order of these loops matters. After the first, a copied field that referred to a child
    // in the source still does; the second uses map to turn it to that child's copy. Swapped,
    // copying would overwrite the remapped references with the source's.
    for (auto& p : pairs) p.to->CopyFieldsFrom(*p.from);
    for (auto& p : pairs) p.to->RemapFields(map);
    // Still hidden at this point: the caller has to place the copy in a scene before its hooks can
    // run.
    return copy;
}

}  // namespace engine
