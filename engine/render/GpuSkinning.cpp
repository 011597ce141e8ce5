// The GPU posing pass of SkinnedMeshRenderer: a vertex stage reads the bind-pose vertices with
// their bones and weights and writes the posed vertex, in the renderer's own vertex layout,
// through transform feedback into the buffer the normal draw reads. Nothing is rasterised.
// Bone matrices travel as three rows each in a vec4 array (192 vectors for 64 bones), within
// the 256 vertex-stage vectors every GLSL ES 3.0 device has.
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Model.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

namespace {

// Each vertex blends the rows of its four bones and applies the summed rows once. A bone takes
// three vectors, so bone 5 starts at vector 15; adding 0.5 before the cast keeps it from
// truncating to the bone below. Weights are not rescaled: a sum below one pulls the vertex towards
// the origin. The length tests avoid dividing a zero normal or tangent by zero. Colour is packed
// with red in the low byte: byte 200 arrives as 200/255, becomes 200.5 and truncates to 200.
const char* kSkinVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_tangent;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec2 a_uv2;
layout(location = 5) in vec4 a_color;
layout(location = 6) in vec4 a_bones;
layout(location = 7) in vec4 a_weights;
uniform vec4 u_bones[192];
out vec3 o_pos;
out vec3 o_normal;
out vec4 o_tangent;
out vec2 o_uv;
out vec2 o_uv2;
flat out uint o_color;
void main() {
    vec4 r0 = vec4(0.0), r1 = vec4(0.0), r2 = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
        float w = a_weights[k];
        int b = int(a_bones[k] + 0.5) * 3;
        r0 += u_bones[b] * w;
        r1 += u_bones[b + 1] * w;
        r2 += u_bones[b + 2] * w;
    }
    vec4 p = vec4(a_pos, 1.0);
    o_pos = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
    vec3 n = vec3(dot(r0.xyz, a_normal), dot(r1.xyz, a_normal), dot(r2.xyz, a_normal));
    o_normal = length(n) > 0.0 ? normalize(n) : n;
    vec3 t = vec3(dot(r0.xyz, a_tangent.xyz), dot(r1.xyz, a_tangent.xyz), dot(r2.xyz, a_tangent.xyz));
    o_tangent = vec4(length(t) > 0.0 ? normalize(t) : t, a_tangent.w);
    o_uv = a_uv;
    o_uv2 = a_uv2;
    uvec4 c = uvec4(clamp(a_color, 0.0, 1.0) * 255.0 + 0.5);
    o_color = c.x | (c.y << 8) | (c.z << 16) | (c.w << 24);
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
)";

// The output is discarded, but a GLSL ES program does not link without a fragment stage.
const char* kSkinFragment = R"(
layout(location = 0) out vec4 o_fragColor;
void main() { o_fragColor = vec4(0.0); }
)";

// The layout Mesh::Bind uploads: position, normal, tangent, uv, uv2, RGBA8 colour.
constexpr GLsizei kVertexBytes = Mesh::kGpuVertexBytes;

// `failed` holds until the next context, so a shader the driver rejects is not compiled again on
// every call.
struct Program {
    std::uint64_t generation = 0;
    GLuint id = 0;
    GLint bonesLoc = -1;
    bool failed = false;
};

// Generation 0 is the empty start value and ContextCreated counts from 1, so the first call under
// each new context builds the program. The old id is dropped without a delete because it belonged
// to the previous context.
Program& SkinProgram() {
    static Program p;
    if (p.generation != GraphicsDevice::contextGeneration()) {
        p = Program{};
        p.generation = GraphicsDevice::contextGeneration();
        const GLubyte* v = gl::GetString(GL_VERSION);
        bool es = v && std::strstr(reinterpret_cast<const char*>(v), "OpenGL ES");
        // The version line must come first in the source text. ES also needs default precisions,
        // as its fragment stage has none for float.
        std::string header =
            es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
        auto compile = [&](GLenum type, const char* src) -> GLuint {
            GLuint s = gl::CreateShader(type);
            std::string text = header + src;
            const char* t = text.c_str();
            gl::ShaderSource(s, 1, &t, nullptr);
            gl::CompileShader(s);
            GLint ok = 0;
            gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
            if (!ok) {
                char log[2048] = {};
                gl::GetShaderInfoLog(s, sizeof(log), nullptr, log);
                Log::Error(std::string("[Render] the skinning shader does not compile: ") + log);
                gl::DeleteShader(s);
                return 0;
            }
            return s;
        };
        GLuint vs = compile(GL_VERTEX_SHADER, kSkinVertex), fs = compile(GL_FRAGMENT_SHADER, kSkinFragment);
        if (vs && fs) {
            p.id = gl::CreateProgram();
            gl::AttachShader(p.id, vs);
            gl::AttachShader(p.id, fs);
            const char* varyings[] = {"o_pos", "o_normal", "o_tangent", "o_uv", "o_uv2", "o_color"};
            // This must precede the link, which fixes the captured outputs. Interleaved capture
            // writes them in array order: 14 floats and one uint, 60 bytes per vertex, at the same
            // offsets GpuSkin reads its source attributes from.
            gl::TransformFeedbackVaryings(p.id, 6, varyings, GL_INTERLEAVED_ATTRIBS);
            gl::LinkProgram(p.id);
            GLint ok = 0;
            gl::GetProgramiv(p.id, GL_LINK_STATUS, &ok);
            if (!ok) {
                char log[2048] = {};
                gl::GetProgramInfoLog(p.id, sizeof(log), nullptr, log);
                Log::Error(std::string("[Render] the skinning shader does not link: ") + log +
                           "; skinned meshes are posed on the CPU");
                gl::DeleteProgram(p.id);
                p.id = 0;
            } else {
                p.bonesLoc = gl::GetUniformLocation(p.id, "u_bones");
            }
        }
        if (vs) gl::DeleteShader(vs);
        if (fs) gl::DeleteShader(fs);
        p.failed = p.id == 0;
    }
    return p;
}

}  // namespace

// `source` and `sourceVersion` record which mesh and revision the vertex array was last set up for
// and are only compared. `rows` is upload scratch, kept so its storage is reused.
struct SkinnedMeshRenderer::GpuState {
    std::uint64_t generation = 0;
    GLuint vao = 0, boneVbo = 0;
    const Mesh* source = nullptr;
    std::uint64_t sourceVersion = 0;
    std::vector<float> rows;
};

SkinnedMeshRenderer::GpuState* NewGpuSkinState() {
    return new SkinnedMeshRenderer::GpuState();
}

void SkinnedMeshRenderer::GpuStateDeleter::operator()(GpuState* s) const {
    if (!s) return;
    GraphicsDevice::Delete(GpuObject::VertexArray, s->vao, s->generation);
    GraphicsDevice::Delete(GpuObject::Buffer, s->boneVbo, s->generation);
    delete s;
}

// Every false return comes before the draw, so false means no vertex was posed here. On success
// the result is in the target's GPU buffer only; ReadBackPositions fetches the positions from
// there.
bool GpuSkin(SkinnedMeshRenderer::GpuState& s, Mesh& source, Mesh& target,
             const std::vector<Matrix4x4>& matrices) {
    if (!GraphicsDevice::hasContext() || matrices.empty() ||
        static_cast<int>(matrices.size()) > Model::kMaxBones)
        return false;
    Program& p = SkinProgram();
    if (p.failed) return false;
    // One vertex is captured per source vertex, so the target needs room for the same number.
    if (source.vertexCount() == 0 || target.vertexCount() != source.vertexCount()) return false;
    // Both buffers exist and hold the current streams (the target's only its first upload).
    // The pass may run in the middle of another (the shadow pass asks for meshes with its own
    // program in use): leave the program and vertex array as found.
    GLint oldProgram = 0, oldVao = 0, oldArrayBuffer = 0;
    gl::GetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
    gl::GetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
    gl::GetIntegerv(GL_ARRAY_BUFFER_BINDING, &oldArrayBuffer);
    // Declared before the Bind calls so that their early return restores the bindings too. On the
    // full path it runs after EndTransformFeedback, as GL refuses to switch programs during a
    // capture.
    struct Restore {
        GLint program, vao, buffer;
        ~Restore() {
            gl::UseProgram(static_cast<GLuint>(program));
            gl::BindVertexArray(static_cast<GLuint>(vao));
            gl::BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
        }
    } restore{oldProgram, oldVao, oldArrayBuffer};
    if (!source.Bind() || !target.Bind()) return false;
    // Names from an older context mean nothing in this one. Clearing `source` as well forces the
    // attribute setup and bone upload to run for the new vertex array.
    if (s.generation != GraphicsDevice::contextGeneration()) {
        s.vao = s.boneVbo = 0;
        s.source = nullptr;
        s.generation = GraphicsDevice::contextGeneration();
    }
    if (!s.vao) {
        gl::GenVertexArrays(1, &s.vao);
        gl::GenBuffers(1, &s.boneVbo);
    }
    gl::BindVertexArray(s.vao);
    // VertexAttribPointer records the buffer bound at that moment, so attributes 0 to 5 take the
    // mesh buffer, and 6 and 7 the bone buffer bound further down. The vertex array keeps this
    // setup for later calls.
    if (s.source != &source || s.sourceVersion != source.version()) {
        gl::BindBuffer(GL_ARRAY_BUFFER, source.vertexBuffer());
        auto attr = [](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t offset, GLsizei stride) {
            gl::EnableVertexAttribArray(loc);
            gl::VertexAttribPointer(loc, n, type, norm, stride, reinterpret_cast<const void*>(offset));
        };
        attr(0, 3, GL_FLOAT, GL_FALSE, 0, kVertexBytes);
        attr(1, 3, GL_FLOAT, GL_FALSE, 12, kVertexBytes);
        attr(2, 4, GL_FLOAT, GL_FALSE, 24, kVertexBytes);
        attr(3, 2, GL_FLOAT, GL_FALSE, 40, kVertexBytes);
        attr(4, 2, GL_FLOAT, GL_FALSE, 48, kVertexBytes);
        attr(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, 56, kVertexBytes);
        // Bones as four bytes (read as floats), weights as four floats.
        std::vector<std::uint8_t> bytes(static_cast<size_t>(source.vertexCount()) * 20);
        // The bytes start as zeros, so a vertex without an entry in boneWeights has four zero
        // weights.
        for (size_t i = 0; i < source.boneWeights.size() && i < static_cast<size_t>(source.vertexCount());
             ++i) {
            const BoneWeight& bw = source.boneWeights[i];
            std::uint8_t* o = &bytes[i * 20];
            for (int k = 0; k < 4; ++k) {
                int b = bw.boneIndex[k];
                // A bone outside the matrix list is written as bone 0 with weight 0, so it adds
                // nothing to the blend. With 10 matrices, bone 12 at weight 0.3 is stored as 0 and
                // 0.0.
                bool ok = b >= 0 && b < static_cast<int>(matrices.size());
                o[k] = static_cast<std::uint8_t>(ok ? b : 0);
                float w = ok ? bw.weight[k] : 0.0f;
                std::memcpy(o + 4 + k * 4, &w, 4);
            }
        }
        gl::BindBuffer(GL_ARRAY_BUFFER, s.boneVbo);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), GL_STATIC_DRAW);
        attr(6, 4, GL_UNSIGNED_BYTE, GL_FALSE, 0, 20);
        attr(7, 4, GL_FLOAT, GL_FALSE, 4, 20);
        s.source = &source;
        s.sourceVersion = source.version();
    }
    s.rows.resize(matrices.size() * 12);
    // The fourth matrix row is dropped. Bone 2, row 1, column 3 lands at 2 * 12 + 4 + 3 = 31, the
    // w of vector 7, which the shader reads as u_bones[b + 1] with b = 6.
    for (size_t b = 0; b < matrices.size(); ++b)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                s.rows[b * 12 + static_cast<size_t>(r) * 4 + static_cast<size_t>(c)] = matrices[b](r, c);
    gl::UseProgram(p.id);
    gl::Uniform4fv(p.bonesLoc, static_cast<GLsizei>(matrices.size() * 3), s.rows.data());
    gl::Enable(GL_RASTERIZER_DISCARD);
    gl::BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, target.vertexBuffer());
    // Points give one captured vertex per input vertex in buffer order, so target vertex i is
    // source vertex i posed.
    gl::BeginTransformFeedback(GL_POINTS);
    gl::DrawArrays(GL_POINTS, 0, source.vertexCount());
    gl::EndTransformFeedback();
    // The buffer stops being a capture target before the normal draw reads it. Discard must go off
    // too, or later draws would produce no pixels.
    gl::BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    gl::Disable(GL_RASTERIZER_DISCARD);
    return true;
}

// Mapping for reading waits until the GPU has finished writing the buffer. `positions` is resized
// only after the map succeeds, so a false return leaves it unchanged. On success the array buffer
// binding ends at 0, not at its former value.
bool ReadBackPositions(Mesh& target, std::vector<Vector3>& positions) {
    if (!GraphicsDevice::hasContext() || !target.vertexBuffer()) return false;
    auto n = static_cast<size_t>(target.vertexCount());
    gl::BindBuffer(GL_ARRAY_BUFFER, target.vertexBuffer());
    void* mapped =
        gl::MapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * kVertexBytes), GL_MAP_READ_BIT);
    if (!mapped) return false;
    positions.resize(n);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&positions[i], static_cast<const char*>(mapped) + i * kVertexBytes, 12);
    gl::UnmapBuffer(GL_ARRAY_BUFFER);
    gl::BindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace engine
