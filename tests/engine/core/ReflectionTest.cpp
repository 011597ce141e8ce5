/*
 * Checks that the fields a type lists with ENGINE_FIELDS can be read from JSON and written back,
 * first for plain records and then for whole object trees. The record tests call ParseJson and
 * DumpJson directly. The tree tests hand a ReadContext to BuildObjectTree and then call
 * ResolveDeferred, because a reference is a numeric id that may belong to an object further down
 * the JSON. The result of failed() is therefore final only after both steps.
 */
#include "CoreTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneFile.h"
#include "engine/core/Transform.h"

using namespace engine;

namespace {

enum class Drive { Front, Rear, All };

struct Gear {
    float ratio = 1.0f;
    int index = 0;
    ENGINE_FIELDS(ratio, index)
};

// The defaults here differ from what a missing field would give if it were zeroed, so a test can
// tell "kept" from "cleared".
struct CarRecord {
    std::string name = "car";
    float mass = 1400.0f;
    bool abs = true;
    Drive drive = Drive::Rear;
    Vector3 com{0, -0.2f, 0};
    // Differs from Gear's own defaults of 1 and 0. JSON that gives only the index must leave -3.2
    // in place, which shows that a nested record is read over the existing value and not built
    // anew.
    Gear reverse{-3.2f, -1};
    std::vector<Gear> gears;
    ENGINE_FIELDS(name, mass, abs, drive, com, reverse, gears)
};

// Holds one reference to an object, one to a component of its own type and a list of transforms,
// so one component covers the kinds of link that copying has to redirect.
class Linker : public Component {
    ENGINE_COMPONENT(Linker)
public:
    Ref<GameObject> target;
    Ref<Linker> peer;
    std::vector<Ref<Transform>> parts;
    int value = 0;
    ENGINE_FIELDS(target, peer, parts, value)
};

}  // namespace

TEST(ReflectionTest, RecordReadsByNameKeepsDefaultsSkipsUnknownFields) {
    CarRecord r;
    // The enum is given as its number, 2 for Drive::All. The first gear leaves out its index, and
    // "reverse" leaves out its ratio.
    ASSERT_TRUE(ParseJson(R"({"mass": 1500, "drive": 2, "gears": [{"ratio": 3.5}, {"ratio": 2.1, "index": 1}],
                              "reverse": {"index": -2}, "turbo": "unknown field"})",
                          r));
    EXPECT_EQ(r.name, "car");
    EXPECT_FLOAT_EQ(r.mass, 1500.0f);
    EXPECT_TRUE(r.abs);
    EXPECT_EQ(r.drive, Drive::All);
    EXPECT_FLOAT_EQ(r.com.y, -0.2f);
    EXPECT_FLOAT_EQ(r.reverse.ratio, -3.2f);  // nested default kept
    EXPECT_EQ(r.reverse.index, -2);
    ASSERT_EQ(r.gears.size(), 2u);
    // A list element has no earlier value to keep, so the missing index falls back to Gear's
    // default of 0.
    EXPECT_EQ(r.gears[0].index, 0);
    EXPECT_FLOAT_EQ(r.gears[1].ratio, 2.1f);

    // Written in declaration order and read back the same.
    std::string text = DumpJson(r);
    // The first and the last listed field are compared by their position in the text.
    EXPECT_LT(text.find("\"name\""), text.find("\"gears\""));
    CarRecord back;
    ASSERT_TRUE(ParseJson(text, back));
    // Comparing the two texts covers each listed field at once, including the nested gears.
    EXPECT_EQ(DumpJson(back), text);
}

TEST(ReflectionTest, WrongTypeFailsWithOneErrorNamingFileAndField) {
    LogCapture logs;
    CarRecord r;
    EXPECT_FALSE(ParseJson(R"({"gears": [{"ratio": "fast"}]})", r, "cars.json"));
    // Counted before the second parse below, which reports to the same capture.
    EXPECT_EQ(logs.Count(LogLevel::Error), 1);
    EXPECT_TRUE(logs.Contains("cars.json"));
    // The path names the list index as well as the field, so a bad entry can be found in a long
    // list.
    EXPECT_TRUE(logs.Contains("gears[0].ratio"));
    EXPECT_TRUE(r.gears.empty());  // nothing half-applied
    EXPECT_FALSE(ParseJson("{not json", r, "broken.json"));
    EXPECT_TRUE(logs.Contains("broken.json"));
}

TEST_F(CoreTest, PrefabCopyPointsInternalReferencesAtTheCopies) {
    ReadContext ctx("test.prefab.json");
    // Ids 1 and 2 are the car and its Linker; 3, 4 and 5 are the wheel, its Linker and its
    // Transform. The car's references to 3, 4 and 5 point forward to things not yet read. The
    // second entry in "parts" names id 1, a GameObject, although the list holds transforms; it
    // resolves to that object's transform.
    Json j = Json::parse(R"({
      "name": "Car", "id": 1,
      "components": [{"type": "Linker", "id": 2, "target": {"ref": 3}, "peer": {"ref": 4},
                      "parts": [{"ref": 5}, {"ref": 1}], "value": 7}],
      "children": [{"name": "Wheel", "id": 3, "position": [1, 0, 2],
                    "components": [{"type": "Transform", "id": 5}, {"type": "Linker", "id": 4, "peer": {"ref": 2}}]}]
    })");
    GameObject* prefab = BuildObjectTree(j, ctx);
    ctx.ResolveDeferred();
    ASSERT_NE(prefab, nullptr);
    ASSERT_FALSE(ctx.failed());
    EXPECT_FALSE(prefab->activeInHierarchy());  // templates never run hooks

    GameObject* copy = Instantiate(prefab, Vector3(10, 0, 0), Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Car(Clone)");
    EXPECT_TRUE(copy->activeInHierarchy());
    auto* link = copy->GetComponent<Linker>();
    GameObject* wheel = copy->transform()->Find("Wheel")->gameObject();
    auto* wheelLink = wheel->GetComponent<Linker>();
    EXPECT_EQ(link->value, 7);
    // From here on the links must lead to objects inside the copy, in both directions: car to
    // wheel and wheel back to car.
    EXPECT_EQ(link->target.get(), wheel);
    EXPECT_EQ(link->peer.get(), wheelLink);
    EXPECT_EQ(wheelLink->peer.get(), link);
    ASSERT_EQ(link->parts.size(), 2u);
    EXPECT_EQ(link->parts[0].get(), wheel->transform());
    EXPECT_EQ(link->parts[1].get(), copy->transform());
    // The copy is placed at x = 10 and the wheel sits at x = 1 relative to it, so its world x is
    // 11.
    EXPECT_NEAR(wheel->transform()->position().x, 11.0f, 1e-5f);

    // The template is untouched and still refers to itself.
    EXPECT_EQ(prefab->GetComponent<Linker>()->target->name(), "Wheel");
    // Redirecting the copy's links must not write into the template's own references.
    EXPECT_NE(prefab->GetComponent<Linker>()->target.get(), wheel);
}

TEST_F(CoreTest, BadReferenceOrUnknownTypeFailsTheLoadAndLeavesNothing) {
    struct Case {
        const char* json;
        const char* message;
    };
    // In the first case the id does not exist at all. In the third, id 2 exists but belongs to a
    // GameObject, while peer needs a Linker.
    const Case cases[] = {
        {R"({"name": "A", "components": [{"type": "Linker", "peer": {"ref": 99}}]})", "no object with id 99"},
        {R"({"name": "A", "components": [{"type": "NoSuchThing"}]})", "unknown component type"},
        {R"({"name": "A", "components": [{"type": "Linker", "peer": {"ref": 2}}], "children": [{"name": "B", "id": 2}]})",
         "wrong type"},
        {R"({"name": "A", "layer": "No Such Layer"})", "unknown layer"},
    };
    for (const auto& c : cases) {
        // A new capture per case, so the count of one error belongs to this case alone.
        LogCapture logs;
        ReadContext ctx("bad.prefab.json");
        GameObject* go = BuildObjectTree(Json::parse(c.json), ctx);
        // A failed build may give no tree. When the tree exists and only resolving its references
        // fails, the caller still owns it and has to destroy it.
        if (go) {
            ctx.ResolveDeferred();
            if (ctx.failed()) Object::DestroyImmediate(go);
        }
        EXPECT_TRUE(ctx.failed()) << c.json;
        EXPECT_EQ(logs.Count(LogLevel::Error), 1) << c.json;
        EXPECT_TRUE(logs.Contains(c.message)) << c.json;
        EXPECT_TRUE(logs.Contains("bad.prefab.json")) << c.json;
    }
    // Two of the cases name a Linker, so a tree that outlived its failed load would show up in
    // this count.
    EXPECT_EQ(FindObjectsOfType<Linker>(true).size(), 0u);
}

namespace {
struct Looks {
    Color paint;
    Color32 rim;
    AnimationCurve steer;
    LayerMask mask;
    Rect area;
    ENGINE_FIELDS(paint, rim, steer, mask, area)
};
}  // namespace

TEST(ReflectionTest, MathTypesReadFromTheirContentForms) {
    // This test has no CoreTest fixture, so it resets the layers itself before the mask is read by
    // layer name.
    LayerMask::Reset();
    Looks l;
    ASSERT_TRUE(ParseJson(R"({"paint": "#FF000080", "rim": [10, 20, 30, 255], "steer": [[0, 40], [100, 11]],
                              "mask": ["Default", "Water"], "area": [1, 2, 3, 4]})",
                          l));
    EXPECT_FLOAT_EQ(l.paint.r, 1.0f);
    // The last hex pair is the alpha: 0x80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(l.paint.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(l.rim.g, 20);
    EXPECT_FLOAT_EQ(l.steer.Evaluate(100.0f), 11.0f);
    // The keys are pairs of time and value. Before the first key, at time 0, the curve holds that
    // key's value of 40.
    EXPECT_FLOAT_EQ(l.steer.Evaluate(-5.0f), 40.0f);
    // Default is bit 0 and Water is bit 4, so the mask is 1 + 16 = 17.
    EXPECT_EQ(l.mask.value, (1 << 0) | (1 << 4));
    EXPECT_FLOAT_EQ(l.area.width, 3.0f);
    Looks bad;
    LogCapture logs;
    EXPECT_FALSE(ParseJson(R"({"paint": "#GG0000"})", bad, "looks.json"));
    EXPECT_FALSE(ParseJson(R"({"mask": ["Nope"]})", bad, "looks.json"));
    EXPECT_EQ(logs.Count(LogLevel::Error), 2);
}

namespace {
class Lamp : public Component {
    ENGINE_COMPONENT(Lamp)
public:
    int type = 0;  // a field named like the component's own key
    Ref<Transform> pivot;
    ENGINE_FIELDS(type, pivot)
};
}  // namespace

TEST_F(CoreTest, WrittenTreeReadsBackWithTransformReferencesAndAFieldNamedType) {
    GameObject* root = GameObject::Create("Car");
    GameObject* wheel = GameObject::Create("Wheel");
    wheel->transform()->SetParent(root->transform());
    auto* lamp = root->AddComponent<Lamp>();
    lamp->type = 2;
    lamp->pivot = wheel->transform();
    // The pivot is written as a reference, so reading it back has to find the newly built wheel
    // and not the one it was written from.
    Json j = WriteObjectTree(root);
    ReadContext ctx("written.prefab.json");
    GameObject* back = BuildObjectTree(j, ctx);
    ctx.ResolveDeferred();
    ASSERT_NE(back, nullptr);
    ASSERT_FALSE(ctx.failed());
    auto* lamp2 = back->GetComponent<Lamp>();
    // The component's JSON also uses "type" for its class name. A clash would lose either the
    // class or this value; 2 differs from the default of 0, so a lost value is noticed.
    EXPECT_EQ(lamp2->type, 2);
    ASSERT_TRUE(lamp2->pivot);
    EXPECT_EQ(lamp2->pivot->name(), "Wheel");
    EXPECT_NE(lamp2->pivot.get(), wheel->transform());
}
