/*
 * Builds a tinygltf model step by step and serialises it. Each Add method converts engine data to
 * glTF conventions, appends it to the lists in Impl and returns its index, which later calls use
 * as a reference; materials therefore come before the meshes that use them, and nodes before their
 * children and before the clips that animate them. Binary data such as vertices, indices, images
 * and key frames goes through View into one shared buffer. ToGlb and ToGltf encode the current
 * state without changing it, and Save picks one of them by file extension.
 */
#include "engine/render/ModelWriter.h"

#include <tiny_gltf.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace tg = tinygltf;

// Kept out of the header so that users of ModelWriter don't have to include tinygltf.
struct ModelWriter::Impl {
    tg::Model m;
    // Runs parallel to m.nodes, with -1 for a root. glTF nodes store only their children, so Path
    // needs this to climb.
    std::vector<int> parents;

    Impl() {
        m.asset.version = "2.0";
        m.asset.generator = "cargame";
        m.buffers.emplace_back();
        m.scenes.emplace_back();
        m.defaultScene = 0;
    }
    std::vector<unsigned char>& bytes() { return m.buffers[0].data; }

    // Appends size bytes to the shared buffer and returns the index of a view on them. The start
    // is padded to a multiple of 4, because glTF wants accessor data aligned to its component
    // size: after 10 bytes, two zeros are added and the view starts at 12. The data must not point
    // into the buffer itself, which may move as it grows. A target of 0 is passed for data that is
    // neither vertices nor indices.
    int View(const void* data, size_t size, int target) {
        auto& b = bytes();
        while (b.size() % 4) b.push_back(0);
        tg::BufferView v;
        v.buffer = 0;
        v.byteOffset = b.size();
        v.byteLength = size;
        v.target = target;
        const auto* p = static_cast<const unsigned char*>(data);
        b.insert(b.end(), p, p + size);
        m.bufferViews.push_back(v);
        return static_cast<int>(m.bufferViews.size()) - 1;
    }
    // Stores floats as elements of comps values each, so 12 floats with comps 3 make 4 elements;
    // the length should be a multiple of comps. glTF requires minimum and maximum for positions
    // and for key times, which is when callers pass minMax.
    int Accessor(const std::vector<float>& f, int type, int comps, int target, bool minMax = false) {
        tg::Accessor a;
        a.bufferView = View(f.data(), f.size() * 4, target);
        a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        a.type = type;
        a.count = comps ? f.size() / static_cast<size_t>(comps) : 0;
        if (minMax && a.count) {
            a.minValues.assign(static_cast<size_t>(comps), 1e30);
            a.maxValues.assign(static_cast<size_t>(comps), -1e30);
            for (size_t i = 0; i < f.size(); ++i) {
                // The component this float belongs to: index 7 of a VEC3 list is 7 % 3 = 1, a y
                // value.
                size_t c = i % static_cast<size_t>(comps);
                a.minValues[c] = std::min(a.minValues[c], static_cast<double>(f[i]));
                a.maxValues[c] = std::max(a.maxValues[c], static_cast<double>(f[i]));
            }
        }
        m.accessors.push_back(a);
        return static_cast<int>(m.accessors.size()) - 1;
    }
    std::string Path(int node) const {
        std::string path;
        // Ends because AddNode only accepts a parent with a smaller index than the node's own.
        for (int at = node; at >= 0; at = parents[static_cast<size_t>(at)])
            path = m.nodes[static_cast<size_t>(at)].name + (path.empty() ? "" : "/" + path);
        return path;
    }
};

ModelWriter::ModelWriter() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, since unique_ptr needs the full type to delete it.
ModelWriter::~ModelWriter() = default;

int ModelWriter::AddMaterial(const Material& material) {
    tg::Material gm;
    gm.name = material.name;
    Color c = material.color();
    gm.pbrMetallicRoughness.baseColorFactor = {c.r, c.g, c.b, c.a};
    // Written as 0 when the material has no such property, because glTF takes a missing metallic
    // factor as 1, fully metal.
    gm.pbrMetallicRoughness.metallicFactor =
        material.HasProperty("_Metallic") ? material.GetFloat("_Metallic") : 0.0;
    gm.pbrMetallicRoughness.roughnessFactor =
        material.HasProperty("_Glossiness") ? 1.0 - material.GetFloat("_Glossiness") : 1.0;
    if (material.HasProperty("_EmissionColor")) {
        Color e = material.GetColor("_EmissionColor");
        gm.emissiveFactor = {e.r, e.g, e.b};
    }
    if (material.shader() && material.shader()->transparent()) gm.alphaMode = "BLEND";
    // The PNG is embedded in the shared buffer and reached in three hops: material to texture,
    // texture to image, image to buffer view. Another kind of texture, or an empty encoding,
    // leaves the material with its plain colour.
    if (auto* tex = dynamic_cast<Texture2D*>(material.mainTexture().get())) {
        std::vector<std::uint8_t> png = tex->EncodeToPNG();
        if (!png.empty()) {
            tg::Image img;
            img.name = tex->name;
            img.mimeType = "image/png";
            img.bufferView = impl_->View(png.data(), png.size(), 0);
            impl_->m.images.push_back(img);
            tg::Texture t;
            t.source = static_cast<int>(impl_->m.images.size()) - 1;
            impl_->m.textures.push_back(t);
            gm.pbrMetallicRoughness.baseColorTexture.index = static_cast<int>(impl_->m.textures.size()) - 1;
        }
    }
    impl_->m.materials.push_back(gm);
    return static_cast<int>(impl_->m.materials.size()) - 1;
}

// Writes each vertex attribute once and lets all primitives share the accessors. Optional
// attributes are written only when they have exactly one entry per vertex, as glTF demands equal
// counts within a primitive; others are left out without a message.
int ModelWriter::AddMesh(const Mesh& mesh, const std::vector<int>& materials) {
    Impl& w = *impl_;
    size_t n = mesh.vertices.size();
    std::map<std::string, int> attrs;
    std::vector<float> f;
    for (const auto& v : mesh.vertices) f.insert(f.end(), {-v.x, v.y, v.z});
    attrs["POSITION"] = w.Accessor(f, TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER, true);
    if (mesh.normals.size() == n && n) {
        f.clear();
        for (const auto& v : mesh.normals) f.insert(f.end(), {-v.x, v.y, v.z});
        attrs["NORMAL"] = w.Accessor(f, TINYGLTF_TYPE_VEC3, 3, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    if (mesh.tangents.size() == n && n) {
        f.clear();
        // Mirroring x also flips the handedness of the tangent frame, so the sign in w, which
        // gives the bitangent's direction, has to turn as well.
        for (const auto& v : mesh.tangents) f.insert(f.end(), {-v.x, v.y, v.z, -v.w});
        attrs["TANGENT"] = w.Accessor(f, TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    auto uvs = [&](const std::vector<Vector2>& uv, const char* name) {
        if (uv.size() != n || !n) return;
        f.clear();
        // glTF puts v = 0 at the top of the image, so (0.25, 0.1) is written as (0.25, 0.9).
        for (const auto& v : uv) f.insert(f.end(), {v.x, 1.0f - v.y});
        attrs[name] = w.Accessor(f, TINYGLTF_TYPE_VEC2, 2, TINYGLTF_TARGET_ARRAY_BUFFER);
    };
    uvs(mesh.uv, "TEXCOORD_0");
    uvs(mesh.uv2, "TEXCOORD_1");
    if (mesh.colors.size() == n && n) {
        f.clear();
        for (const auto& c : mesh.colors) f.insert(f.end(), {c.r, c.g, c.b, c.a});
        attrs["COLOR_0"] = w.Accessor(f, TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    if (mesh.boneWeights.size() == n && n) {
        std::vector<std::uint16_t> joints;
        f.clear();
        for (const auto& bw : mesh.boneWeights)
            for (int k = 0; k < 4; ++k) {
                // Four joints a vertex, as positions in the skin's joint list rather than node
                // indices. A negative index becomes 0, because the file's type is unsigned.
                joints.push_back(static_cast<std::uint16_t>(std::max(bw.boneIndex[k], 0)));
                f.push_back(bw.weight[k]);
            }
        tg::Accessor a;
        a.bufferView = w.View(joints.data(), joints.size() * 2, TINYGLTF_TARGET_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        a.type = TINYGLTF_TYPE_VEC4;
        a.count = n;
        w.m.accessors.push_back(a);
        attrs["JOINTS_0"] = static_cast<int>(w.m.accessors.size()) - 1;
        attrs["WEIGHTS_0"] = w.Accessor(f, TINYGLTF_TYPE_VEC4, 4, TINYGLTF_TARGET_ARRAY_BUFFER);
    }
    tg::Mesh gm;
    gm.name = mesh.name;
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        std::vector<std::uint32_t> idx = mesh.GetTriangles(s);
        // Back to the file's winding (the reader swaps the same two corners).
        for (size_t i = 0; i + 2 < idx.size(); i += 3) std::swap(idx[i + 1], idx[i + 2]);
        tg::Accessor a;
        a.bufferView = w.View(idx.data(), idx.size() * 4, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        a.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
        a.type = TINYGLTF_TYPE_SCALAR;
        a.count = idx.size();
        w.m.accessors.push_back(a);
        tg::Primitive p;
        p.attributes = attrs;
        p.indices = static_cast<int>(w.m.accessors.size()) - 1;
        p.mode = TINYGLTF_MODE_TRIANGLES;
        p.material = static_cast<size_t>(s) < materials.size() ? materials[static_cast<size_t>(s)] : -1;
        gm.primitives.push_back(p);
    }
    w.m.meshes.push_back(gm);
    return static_cast<int>(w.m.meshes.size()) - 1;
}

// Mirrors the local transform along x. The position's x changes sign, and so do the y and z parts
// of the rotation: a turn about x stays the same, while 90 degrees about y becomes -90. Scale is
// unaffected.
int ModelWriter::AddNode(const std::string& name, int parent, Vector3 position, Quaternion rotation,
                         Vector3 scale, int mesh, int skin) {
    Impl& w = *impl_;
    tg::Node n;
    n.name = name;
    n.translation = {-position.x, position.y, position.z};
    n.rotation = {rotation.x, -rotation.y, -rotation.z, rotation.w};
    n.scale = {scale.x, scale.y, scale.z};
    n.mesh = mesh;
    n.skin = skin;
    w.m.nodes.push_back(n);
    int index = static_cast<int>(w.m.nodes.size()) - 1;
    // A parent must already have been added. Any other value, such as 5 for the node that gets
    // index 3, makes the node a root of the scene.
    bool hasParent = parent >= 0 && parent < index;
    w.parents.push_back(hasParent ? parent : -1);
    if (hasParent)
        w.m.nodes[static_cast<size_t>(parent)].children.push_back(index);
    else
        w.m.scenes[0].nodes.push_back(index);
    return index;
}

int ModelWriter::AddSkin(const std::vector<int>& joints, const std::vector<Matrix4x4>& bindposes,
                         const std::string& name) {
    Impl& w = *impl_;
    tg::Skin s;
    s.name = name;
    s.joints = joints;
    std::vector<float> f;
    for (const Matrix4x4& b : bindposes) {
        Matrix4x4 m = b;
        // Negates the first row and the first column, which mirrors x on both the input and the
        // output side of the matrix. The corner (0, 0) would be negated twice and is left alone;
        // an x translation of 2 in (0, 3) becomes -2.
        for (int i = 1; i < 4; ++i) {
            m(0, i) = -m(0, i);
            m(i, 0) = -m(i, 0);
        }
        f.insert(f.end(), m.data(), m.data() + 16);
    }
    // Without bind poses the field stays unset, which glTF reads as identity matrices.
    if (!f.empty()) s.inverseBindMatrices = w.Accessor(f, TINYGLTF_TYPE_MAT4, 16, 0);
    w.m.skins.push_back(s);
    return static_cast<int>(w.m.skins.size()) - 1;
}

int ModelWriter::AddClip(const AnimationClip& clip) {
    Impl& w = *impl_;
    tg::Animation a;
    a.name = clip.name;
    for (const AnimationTrack& t : clip.tracks) {
        int node = -1;
        // The full path is tried on all nodes first. Only if that fails does the next loop compare
        // the last segment, "Hips" for "Armature/Hips", with the plain node names. In both the
        // first node added wins, and a path without a slash is compared whole, since npos + 1 is
        // 0.
        for (size_t i = 0; i < w.m.nodes.size() && node < 0; ++i)
            if (w.Path(static_cast<int>(i)) == t.path) node = static_cast<int>(i);
        for (size_t i = 0; i < w.m.nodes.size() && node < 0; ++i)
            if (w.m.nodes[i].name == t.path.substr(t.path.find_last_of('/') + 1)) node = static_cast<int>(i);
        if (node < 0) {
            Log::Warning("[Model] clip \"" + clip.name + "\": no node \"" + t.path +
                         "\"; the track is left out");
            continue;
        }
        tg::AnimationSampler s;
        s.input = w.Accessor(t.times, TINYGLTF_TYPE_SCALAR, 1, 0, true);
        std::vector<float> f;
        bool rot = t.property == TrackProperty::Rotation;
        // Values get the same mirroring as in AddNode and keep their number and order, so a cubic
        // track must already hold the three entries per key that glTF expects. Properties other
        // than rotation and position are written as scale.
        for (const Vector4& v : t.values) {
            if (rot)
                f.insert(f.end(), {v.x, -v.y, -v.z, v.w});
            else if (t.property == TrackProperty::Position)
                f.insert(f.end(), {-v.x, v.y, v.z});
            else
                f.insert(f.end(), {v.x, v.y, v.z});
        }
        s.output = w.Accessor(f, rot ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3, rot ? 4 : 3, 0);
        s.interpolation = t.interpolation == TrackInterpolation::Step          ? "STEP"
                          : t.interpolation == TrackInterpolation::CubicSpline ? "CUBICSPLINE"
                                                                               : "LINEAR";
        a.samplers.push_back(s);
        tg::AnimationChannel ch;
        ch.sampler = static_cast<int>(a.samplers.size()) - 1;
        ch.target_node = node;
        ch.target_path = rot ? "rotation" : t.property == TrackProperty::Position ? "translation" : "scale";
        a.channels.push_back(ch);
    }
    w.m.animations.push_back(a);
    return static_cast<int>(w.m.animations.size()) - 1;
}

std::vector<std::uint8_t> ModelWriter::ToGlb() const {
    tg::TinyGLTF g;
    std::ostringstream out;
    // The last two arguments are pretty printing and binary output; ToGltf passes them the other
    // way round.
    g.WriteGltfSceneToStream(&impl_->m, out, false, true);
    std::string s = out.str();
    return {s.begin(), s.end()};
}

std::string ModelWriter::ToGltf() const {
    tg::TinyGLTF g;
    std::ostringstream out;
    g.WriteGltfSceneToStream(&impl_->m, out, true, false);
    return out.str();
}

// Only the exact extension ".gltf" selects text; everything else is written as binary. A file that
// did not open skips the encoding and ends in the error below.
bool ModelWriter::Save(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary);
    if (out) {
        if (file.extension() == ".gltf") {
            out << ToGltf();
        } else {
            auto b = ToGlb();
            out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        }
    }
    if (!out) {
        Log::Error("[Model] cannot write \"" + file.string() + "\"");
        return false;
    }
    return true;
}

}  // namespace engine
