/*
 * Writes small glTF models with ModelWriter, puts them in a ContentDir and loads them back through
 * Resources, then compares the resulting objects, meshes, materials, bones and clips with what was
 * written. Later tests damage a good file in chosen or random ways and expect an error instead of
 * a crash, with a placeholder when the load goes through Resources. Log capture starts just before
 * the loads under test, so the error counts belong to them. The skinned tests share the strip from
 * ModelTestUtil.h, whose vertex order and node order the expected numbers depend on.
 */
#include <cstring>
#include <random>
#include <string>

#include "../render/RenderTestUtil.h"
#include "ModelTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/SkinnedMeshRenderer.h"

using engine::Color;
using engine::Mesh;
using engine::Model;
using engine::Quaternion;
using engine::Vector3;

namespace {

// Adds nothing to RenderTest; it gives these tests its set-up and tear-down under a suite name of
// their own.
class ModelTest : public RenderTest {};

// Built from iterators, so the length comes from the vector and zero bytes inside a binary file
// are kept.
std::string Bytes(const std::vector<std::uint8_t>& b) {
    return {b.begin(), b.end()};
}

// Two sub-meshes over one vertex list, two materials (one textured) and a small tree.
void WriteThing(engine::ModelWriter& w, Mesh& mesh) {
    mesh.name = "BodyMesh";
    mesh.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {2, 0, 1}, {2, 1, 1}};
    mesh.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.25f, 0.5f}, {0.75f, 0.3f}};
    mesh.set_subMeshCount(2);
    // Vertices 2 and 3 are used by both sub-meshes. A loader that gave each part its own vertices
    // would end up with 8 instead of 6, which the vertex count check would catch.
    mesh.SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    mesh.SetTriangles({3, 2, 5, 3, 5, 4}, 1);
    // Runs after both triangle lists are set, since normals are derived from the faces.
    mesh.RecalculateNormals();
    engine::Material paint(engine::Shader::Find("Lit"));
    paint.name = "Paint";
    paint.set_color(Color(0.8f, 0.1f, 0.1f, 1));
    paint.SetFloat("_Metallic", 0.75f);
    paint.SetFloat("_Glossiness", 0.25f);
    engine::Material rubber(engine::Shader::Find("Lit"));
    rubber.name = "Rubber";
    auto tex = std::make_shared<engine::Texture2D>(2, 2);
    // Red and blue sit on opposite corners, so a texture flipped along one axis fails the pixel
    // checks.
    tex->SetPixel(0, 0, Color::red());
    tex->SetPixel(1, 1, Color::blue());
    rubber.set_mainTexture(tex);
    int a = w.AddMaterial(paint), b = w.AddMaterial(rubber);
    // Materials follow sub-mesh order: Paint goes with sub-mesh 0, Rubber with sub-mesh 1. The
    // renderer's list is checked in that order after loading.
    int m = w.AddMesh(mesh, {a, b});
    // A parent of -1 puts the node at the top of the model. AddNode returns the index that a child
    // passes as its parent, so parents are added first.
    int body = w.AddNode("Body", -1, {0, 0.5f, 0}, Quaternion::identity(), Vector3::one(), m);
    w.AddNode("Wheel", body, {1, 2, 3}, Quaternion::Euler(0, 30, 0), {2, 2, 2});
}

TEST_F(ModelTest, WrittenModelsRoundTripInBothForms) {
    for (const char* ext : {".glb", ".gltf"}) {
        SCOPED_TRACE(ext);
        // Both passes load the same resource path, so engine state is reset before each one, and
        // the content directory is made anew, to keep the first form from standing in for the
        // second.
        engine::PlayerLoop::ResetAll();
        ContentDir content;
        engine::ModelWriter w;
        Mesh mesh;
        WriteThing(w, mesh);
        content.Write(std::string("Models/Thing") + ext,
                      ext[1] == 'g' && ext[2] == 'l' && ext[3] == 'b' ? Bytes(w.ToGlb()) : w.ToGltf());

        engine::LogCapture logs;
        engine::GameObject* prefab = engine::Resources::LoadPrefab("Models/Thing");
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
        // The prefab is named after the file, without folder or extension.
        EXPECT_EQ(prefab->name(), "Thing");
        engine::GameObject* copy = engine::Instantiate(prefab);
        engine::Transform* body = copy->transform()->Find("Body");
        ASSERT_NE(body, nullptr);
        EXPECT_VEC3_NEAR(body->localPosition(), Vector3(0, 0.5f, 0), 1e-6f);
        engine::Transform* wheel = body->Find("Wheel");
        ASSERT_NE(wheel, nullptr);
        EXPECT_VEC3_NEAR(wheel->localPosition(), Vector3(1, 2, 3), 1e-6f);
        // Rotations are compared by the angle between them, in degrees, rather than component by
        // component.
        EXPECT_NEAR(Quaternion::Angle(wheel->localRotation(), Quaternion::Euler(0, 30, 0)), 0.0f, 0.01f);
        EXPECT_VEC3_NEAR(wheel->localScale(), Vector3(2, 2, 2), 1e-6f);

        // The copy must hold the very mesh object that Resources hands out: the path lookups
        // further down compare pointers with this filter's mesh, not contents.
        auto* filter = body->GetComponent<engine::MeshFilter>();
        ASSERT_NE(filter, nullptr);
        const Mesh& got = *filter->sharedMesh;
        ASSERT_EQ(got.vertexCount(), mesh.vertexCount());  // no vertex added, none merged
        for (int i = 0; i < mesh.vertexCount(); ++i) {
            // Vector3 equality forgives a tiny distance, so this is a tight check but not a
            // bitwise one.
            EXPECT_EQ(got.vertices[static_cast<size_t>(i)], mesh.vertices[static_cast<size_t>(i)]) << i;
            EXPECT_VEC3_NEAR(got.normals[static_cast<size_t>(i)], mesh.normals[static_cast<size_t>(i)],
                             1e-6f);
            EXPECT_NEAR(got.uv[static_cast<size_t>(i)].y, mesh.uv[static_cast<size_t>(i)].y, 1e-6f);
        }
        ASSERT_EQ(got.subMeshCount(), 2);
        EXPECT_EQ(got.GetTriangles(0), mesh.GetTriangles(0));
        EXPECT_EQ(got.GetTriangles(1), mesh.GetTriangles(1));

        auto* renderer = body->GetComponent<engine::MeshRenderer>();
        ASSERT_EQ(renderer->sharedMaterials.size(), 2u);
        const auto& paint = *renderer->sharedMaterials[0];
        EXPECT_EQ(paint.name, "Paint");
        EXPECT_NEAR(paint.color().r, 0.8f, 1e-6f);
        EXPECT_NEAR(paint.GetFloat("_Metallic"), 0.75f, 1e-6f);
        // The core glTF material has a roughness factor and no glossiness, so this value has to
        // survive a conversion out and back.
        EXPECT_NEAR(paint.GetFloat("_Glossiness"), 0.25f, 1e-6f);
        const auto& rubber = *renderer->sharedMaterials[1];
        EXPECT_EQ(rubber.name, "Rubber");
        // The cast gives null if the loaded texture is of another kind, and the assertion stops
        // the test before it is used.
        auto* tex = dynamic_cast<engine::Texture2D*>(rubber.mainTexture().get());
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->GetPixel32(0, 0), engine::Color32(255, 0, 0, 255));
        EXPECT_EQ(tex->GetPixel32(1, 1), engine::Color32(0, 0, 255, 255));

        // A prefab file may hold the model as a part of its own tree.
        content.Write("Wrapped.prefab.json",
                      R"({"root": {"name": "Car", "children": [{"prefab": "Models/Thing"}]}})");
        // Resource names leave out the whole ".prefab.json" ending.
        engine::GameObject* wrapped = engine::Resources::LoadPrefab("Wrapped");
        ASSERT_NE(wrapped, nullptr);
        EXPECT_NE(wrapped->transform()->Find("Thing/Body/Wheel"), nullptr);

        // The same mesh by resource path: the file's first mesh, or by mesh or node name.
        for (const char* path : {"Models/Thing", "Models/Thing#BodyMesh", "Models/Thing#Body"})
            EXPECT_EQ(engine::Resources::Load<Mesh>(path), filter->sharedMesh) << path;
        // Cleared so that the count covers just this lookup. The name after # matches neither a
        // mesh nor a node, which must give a placeholder and one error rather than the file's
        // first mesh.
        logs.Clear();
        EXPECT_TRUE(Mesh::LoadOrPlaceholder("Models/Thing#Nothing")->isPlaceholder());
        EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
    }
}

TEST_F(ModelTest, TwoBoneStripBendsAsItsBoneTurnsAndItsBoundsFollow) {
    ContentDir content;
    engine::ModelWriter w;
    WriteStripModel(w);
    content.Write("Models/Strip.glb", Bytes(w.ToGlb()));
    engine::GameObject* copy = engine::Instantiate(engine::Resources::LoadPrefab("Models/Strip"));
    auto* smr = copy->transform()->Find("Strip")->GetComponent<engine::SkinnedMeshRenderer>();
    ASSERT_NE(smr, nullptr);
    // Instantiate has to redirect the bone references into the copy. If they still pointed at the
    // prefab, turning the copy's Tip would leave its mesh unbent.
    ASSERT_EQ(smr->bones.size(), 2u);
    EXPECT_EQ(smr->bones[1].get(), copy->transform()->Find("Root/Tip"));  // the copy's own bones
    ASSERT_EQ(smr->sharedMesh->bindposes.size(), 2u);

    // BakeMesh fills a mesh the caller owns; the same one is reused after the bone turns, so the
    // second bake must replace the first pose.
    Mesh posed;
    smr->BakeMesh(posed);  // bind pose: as modelled
    for (int i = 0; i < posed.vertexCount(); ++i)
        EXPECT_VEC3_NEAR(posed.vertices[static_cast<size_t>(i)],
                         smr->sharedMesh->vertices[static_cast<size_t>(i)], 1e-5f);

    // A quarter turn about z sends an offset (x, y) from the bone to (-y, x). Vertex 9 is at (0.1,
    // 2), or (0.1, 1) from Tip at height 1; it becomes (-1, 0.1), and adding Tip's position gives
    // (-1, 1.1).
    smr->bones[1]->set_localRotation(Quaternion::Euler(0, 0, 90));  // +y turns toward -x
    smr->BakeMesh(posed);
    EXPECT_VEC3_NEAR(posed.vertices[1], Vector3(0.1f, 0, 0), 1e-5f);      // Root's rows stay
    EXPECT_VEC3_NEAR(posed.vertices[9], Vector3(-1.0f, 1.1f, 0), 1e-5f);  // the tip lies flat
    EXPECT_VEC3_NEAR(posed.vertices[8], Vector3(-1.0f, 0.9f, 0), 1e-5f);
    // Vertex 5 starts at (0.1, 1). Root leaves it there, Tip takes it to (0, 1.1), and equal
    // weights average the two to (0.05, 1.05).
    EXPECT_VEC3_NEAR(posed.vertices[5], Vector3(0.05f, 1.05f, 0), 1e-5f);  // half and half
    // Turning about z leaves a normal along -z as it was.
    EXPECT_VEC3_NEAR(posed.normals[9], Vector3(0, 0, -1), 1e-5f);

    // The Strip node sits unrotated at the origin, so baked vertices can be compared with the
    // bounds directly.
    engine::Bounds b = smr->bounds();
    for (const Vector3& v : posed.vertices) {
        EXPECT_GE(v.x, b.min().x - 1e-4f);
        EXPECT_LE(v.y, b.max().y + 1e-4f);
    }
    // The bent strip reaches x = -1 and no higher than y = 1.1, whereas the unbent one stood 2
    // high. Bounds kept from the bind pose would fail both checks.
    EXPECT_LT(b.min().x, -0.95f);  // followed the tip out to the side
    EXPECT_LT(b.max().y, 1.5f);    // and down from 2 m

    auto clip = engine::Resources::Load<engine::AnimationClip>("Models/Strip#Bend");
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->length, 1.0f);
    ASSERT_EQ(clip->tracks.size(), 1u);
    // Track paths start below the model's root object, the same form that Transform::Find takes.
    EXPECT_EQ(clip->tracks[0].path, "Root/Tip");
    EXPECT_NEAR(Quaternion::Angle(clip->tracks[0].SampleRotation(1.0f), Quaternion::Euler(0, 0, 90)), 0.0f,
                0.01f);
}

// Damage done to a good file, and what the one error must say.
struct BadCase {
    const char* name;
    // Text that the single logged error has to contain.
    const char* errorPart;
    // A case either edits the JSON in place and returns an empty string, or leaves the JSON alone
    // and returns the bytes to write.
    std::function<std::string(engine::Json& gltf, const std::string& glb)>
        make;  // returns .glb bytes or "" for gltf
};

TEST_F(ModelTest, BadFilesGiveOneClearErrorAndThePlaceholder) {
    engine::ModelWriter w;
    WriteStripModel(w);
    const std::string glb = Bytes(w.ToGlb());
    const engine::Json good = engine::Json::parse(w.ToGltf());
    // Builds a model whose skin has n joints in one chain. The first joint gets parent -1; each
    // later one names the index before it, which works because the writer starts empty. The
    // strip's weights use just bones 0 and 1, so n changes the joint count and nothing about the
    // shape.
    auto bones = [](int n) {
        engine::ModelWriter many;
        auto mesh = TwoBoneStrip();
        std::vector<int> joints;
        std::vector<engine::Matrix4x4> binds;
        for (int i = 0; i < n; ++i) {
            joints.push_back(many.AddNode("B" + std::to_string(i), i - 1));
            binds.push_back(engine::Matrix4x4::identity());
        }
        // Replaces the strip's two bind poses so that their number matches the joints.
        mesh->bindposes = binds;
        int skin = many.AddSkin(joints, binds);
        many.AddNode("Skinned", -1, {}, Quaternion::identity(), Vector3::one(), many.AddMesh(*mesh), skin);
        return Bytes(many.ToGlb());
    };
    std::vector<BadCase> cases = {
        {"truncated", "truncated",
         [&](engine::Json&, const std::string& g) { return g.substr(0, g.size() / 2); }},
        {"not a model", "not a binary glTF",
         [](engine::Json&, const std::string&) { return std::string("PK\x03\x04 zip"); }},
        {"malformed JSON", "",
         [](engine::Json& j, const std::string&) {
             // A null document is the signal for the write step below to use a hand-cut JSON text,
             // since dump() could not produce malformed output.
             j = nullptr;
             return std::string();
         }},
        {"vertex index out of range", "out of range",
         [](engine::Json& j, const std::string&) {
             // Every attribute of the primitive is shortened alike, so they still agree with each
             // other and the indices are the one thing wrong.
             for (auto& [name, accessor] : j["meshes"][0]["primitives"][0]["attributes"].items())
                 j["accessors"][accessor.get<int>()]["count"] = 4;  // the strip's indices reach vertex 9
             return std::string();
         }},
        {"child out of range", "child 99 out of range",
         [](engine::Json& j, const std::string&) {
             // The strip model has three nodes, 0 to 2.
             j["nodes"][0]["children"] = {99};
             return std::string();
         }},
        {"two parents", "more than one parent",
         [](engine::Json& j, const std::string&) {
             // Node 1 is Tip, already a child of Root; node 2 is Strip. Tip would then hang in two
             // places, which a transform tree cannot hold.
             j["nodes"][2]["children"] = {1};
             return std::string();
         }},
        {"buffer outside content", "outside content",
         [](engine::Json& j, const std::string&) {
             // The path climbs out of the content folder and must be refused for where it points,
             // whether or not such a file exists.
             j["buffers"][0]["uri"] = "../../etc/passwd";
             return std::string();
         }},
        {"joint index out of range", "joint index 1 out of range",
         [](engine::Json& j, const std::string&) {
             // The skin keeps Root alone while the upper rows of the strip are still weighted to
             // bone 1.
             j["skins"][0]["joints"] = {0};
             return std::string();
         }},
        {"65 bones", "more than the limit of 64",
         [&](engine::Json&, const std::string&) { return bones(65); }},
        {"compressed meshes", "KHR_draco_mesh_compression",
         [](engine::Json& j, const std::string&) {
             // The mesh data stays uncompressed. Listing the extension as required is enough,
             // because glTF demands that a reader without support for it reject the file.
             j["extensionsUsed"] = j["extensionsRequired"] = {"KHR_draco_mesh_compression"};
             return std::string();
         }},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayerLoop::ResetAll();
        ContentDir content;
        // A fresh copy for each case, so one case's damage does not carry over into the next.
        engine::Json j = good;
        std::string bytes = c.make(j, glb);
        if (!bytes.empty())
            content.Write("Bad.glb", bytes);
        else
            content.Write("Bad.gltf", j.is_null()
                                          ? std::string("{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [")
                                          : j.dump());
        engine::LogCapture logs;
        auto model = engine::Resources::Load<Model>("Bad");
        // A failed load gives a placeholder model, not null, so callers can go on using the
        // result.
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(model->isPlaceholder);
        // One error in total and one containing the expected text: together they show that it is
        // the same message, with no second one trailing it.
        EXPECT_EQ(logs.Count(engine::LogLevel::Error), 1);
        EXPECT_EQ(logs.CountContaining(engine::LogLevel::Error, c.errorPart), 1)
            << (logs.entries().empty() ? std::string() : logs.entries().front().text);
        // Loaded after the counts are taken, so this second request does not affect them.
        engine::GameObject* prefab = engine::Resources::LoadPrefab("Bad");  // a magenta box
        ASSERT_NE(prefab, nullptr);
        ASSERT_EQ(prefab->transform()->childCount(), 1);
        auto* f = prefab->transform()->GetChild(0)->GetComponent<engine::MeshFilter>();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->sharedMesh->isPlaceholder());
    }
    // Just inside the bone limit loads.
    ContentDir content;
    content.Write("Many.glb", bones(64));
    engine::LogCapture logs;
    auto model = engine::Resources::Load<Model>("Many");
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->isPlaceholder);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
}

TEST_F(ModelTest, BuffersBesideTheFileAreReadFromContent) {
    engine::ModelWriter w;
    WriteStripModel(w);
    std::string glb = Bytes(w.ToGlb());
    // The binary chunk of the .glb is the whole buffer: put it beside a .gltf that names it.
    std::uint32_t jsonLength = 0, binLength = 0;
    // A .glb starts with a 12-byte header, followed by chunks that each have a 4-byte length, a
    // 4-byte type and then data. The JSON length is therefore at 12 and its text at 20; the binary
    // chunk's length follows that text, and its data begins 8 bytes further on.
    std::memcpy(&jsonLength, glb.data() + 12, 4);
    std::memcpy(&binLength, glb.data() + 20 + jsonLength, 4);
    engine::Json j = engine::Json::parse(w.ToGltf());
    // The name is relative to the .gltf itself, so it has to resolve to Models/strip.bin and not
    // to the top of the content folder.
    j["buffers"][0]["uri"] = "strip.bin";
    ContentDir content;
    content.Write("Models/Strip.gltf", j.dump());
    content.Write("Models/strip.bin", glb.substr(20 + jsonLength + 8, binLength));
    engine::LogCapture logs;
    auto model = engine::Resources::Load<Model>("Models/Strip");
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->isPlaceholder);
    EXPECT_EQ(logs.Count(engine::LogLevel::Error), 0);
    ASSERT_EQ(model->meshes.size(), 1u);
    // Five rows of two vertices.
    EXPECT_EQ(model->meshes[0].mesh->vertexCount(), 10);
}

// Random damage to a good file, a fixed number of times from a fixed seed: the loader answers
// a model or an error, never a crash.
TEST_F(ModelTest, LoaderSurvivesRandomDamage) {
    engine::ModelWriter w;
    WriteStripModel(w);
    const std::vector<std::uint8_t> glb = w.ToGlb();
    const std::string text = w.ToGltf();
    constexpr unsigned kSeed = 20261226;
    constexpr int kRounds = 2000;
    // The standard fixes the output of mt19937, and plain remainders are used instead of library
    // distributions, whose results may differ between implementations. A failing round can thus be
    // repeated from the seed and round number in the trace.
    std::mt19937 rng(kSeed);
    engine::LogCapture logs;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("fuzz seed " + std::to_string(kSeed) + " round " + std::to_string(round));
        bool binary = round % 2 == 0;
        // Each round damages a new copy of the good file; the 1 to 8 edits add up within a round
        // but not across rounds.
        std::vector<std::uint8_t> bytes = binary ? glb : std::vector<std::uint8_t>(text.begin(), text.end());
        int edits = 1 + static_cast<int>(rng() % 8);
        // A cut at position 0 leaves no bytes. The emptiness check ends the round's edits then,
        // because the remainder by size() on the next line would divide by zero.
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            size_t at = rng() % bytes.size();
            switch (rng() % 4) {
                case 0:
                    bytes[at] = static_cast<std::uint8_t>(rng());
                    break;
                case 1:
                    // Writing a digit often leaves the JSON readable, so the damage gets past the
                    // parser to the checks on indices, counts and offsets.
                    bytes[at] = static_cast<std::uint8_t>('0' + rng() % 10);
                    break;  // numbers in the JSON
                case 2:
                    bytes.resize(at);
                    break;
                default:
                    bytes.erase(bytes.begin() + static_cast<long>(at));
                    break;
            }
        }
        Model m;
        std::string error;
        // Calls the reader directly, with no file or resource lookup, which keeps 2000 rounds
        // cheap. The flag says which of the two forms the bytes started as, even if the damage has
        // hit the header.
        bool ok = m.ReadGltf(bytes, binary, "", error);
        // Damage can miss anything that matters, so success is accepted; a failure must come with
        // a message.
        EXPECT_TRUE(ok || !error.empty());
        // Keeps captured messages from piling up over the rounds.
        logs.Clear();
    }
}

}  // namespace
