/*
 * Draws a frame with OpenGL. BeginScreen chooses the window or a multisampled buffer as the
 * screen, DrawCamera draws into it, EndScreen resolves it to the window, and DrawUi must follow,
 * since the resolve would cover it. DrawCamera gathers lights, renders a shadow map, clears or
 * paints the sky, then draws meshes by queue, projectors between the opaque and transparent ones,
 * and world-space UI last. Programs are built on demand from shared source plus #defines; they and
 * the other GL objects live in one Context, which starts afresh when the graphics context is
 * replaced.
 */
#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Gl.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Projector.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// Must match the array sizes and the loop bound of 8 written out in kFragment: UploadLights sends
// this many elements whatever the light count.
constexpr int kMaxLights = 8;
constexpr int kShadowSize = 1024;
// Shadows cover at most this far from the camera. A larger value spreads the same 1024 texels over
// more ground, so edges get coarser.
constexpr float kShadowDistance = 60.0f;

// Shared by every program; the #defines pick the variant. Kept within GLSL ES 3.00.
// The vertex stage of every mesh program lives here alone, so that other vertex sources
// (skinned meshes, for one) can be added as variants beside it.
const char* kVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec2 a_uv;
layout(location = 5) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_view;
uniform mat4 u_proj;
uniform mat4 u_normalMat;
uniform mat4 u_projector;
uniform vec4 u_mainST;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_projPos;
out float v_viewDepth;
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    v_worldPos = w.xyz;
    v_normal = mat3(u_normalMat) * a_normal;
    v_uv = a_uv * u_mainST.xy + u_mainST.zw;
    v_color = a_color;
    v_projPos = u_projector * w;
    vec4 e = u_view * w;
    v_viewDepth = -e.z;
    gl_Position = u_proj * e;
}
)";

// The sky as a function of the view direction, in linear colour: a gradient from the ground
// through a hazy horizon to the zenith, with a sun disc and its glow. The sky pass draws it
// and lit surfaces reflect it, so paint and glass mirror the same sky the camera sees.
const char* kSkyFunction = R"(
uniform vec4 u_skyTop;
uniform vec4 u_skyHorizon;
uniform vec4 u_skyGround;
uniform vec4 u_sunDir;
uniform vec4 u_sunColor;
vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 skyColor(vec3 d, bool withSun) {
    vec3 top = toLinear(u_skyTop.rgb), hor = toLinear(u_skyHorizon.rgb), gnd = toLinear(u_skyGround.rgb);
    vec3 c = d.y >= 0.0 ? mix(hor, top, pow(clamp(d.y, 0.0, 1.0), 0.45))
                        : mix(hor, gnd, pow(clamp(-d.y, 0.0, 1.0), 0.35));
    float haze = exp(-abs(d.y) * 9.0);
    c = mix(c, hor * 1.12 + vec3(0.03), haze * 0.6);
    if (withSun && u_sunDir.w > 0.5) {
        float s = max(dot(d, u_sunDir.xyz), 0.0);
        vec3 sun = toLinear(u_sunColor.rgb);
        c += sun * (pow(s, 12.0) * 0.12 + pow(s, 200.0) * 0.5);
        c += sun * smoothstep(0.99955, 0.99975, s) * 8.0 * step(-0.02, d.y);
    }
    return c;
}
)";

// Builds a pixel in a fixed order: base colour, vertex colour, alpha test, conversion to linear,
// light, emission, fog, then back to sRGB. With DECAL the texture is looked up by projected
// position, and pixels behind the projector or outside its -1..1 box are discarded. The back of a
// surface is lit with its normal flipped. Fog modes 1, 2 and 3 are linear, exponential and
// exponential squared; linear fog from 10 to 110 at depth 60 gives f = (110 - 60) / 100 = 0.5,
// half surface and half fog. It relies on toLinear and skyColor, so kSkyFunction must come before
// it.
const char* kFragment = R"(
uniform sampler2D u_mainTex;
uniform highp sampler2DShadow u_shadowMap;
uniform vec4 u_color;
uniform vec4 u_emission;
uniform vec3 u_ambient;
uniform vec4 u_surface;
uniform vec3 u_eye;
uniform int u_lightCount;
uniform vec4 u_lightPos[8];
uniform vec4 u_lightColor[8];
uniform vec4 u_lightDir[8];
uniform vec4 u_lightParams[8];
uniform int u_shadowLight;
uniform mat4 u_shadowMatrix;
uniform vec4 u_shadowParams;
uniform vec4 u_fogColor;
uniform vec4 u_fogParams;
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_projPos;
in float v_viewDepth;
layout(location = 0) out vec4 o_color;

// Percentage-closer filtering: nine bilinear depth comparisons give a soft edge. The lookup
// point is pushed out along the normal (more at grazing light), so lit faces do not shadow
// themselves in stripes.
float shadowFactor(vec3 n, float ndl) {
    vec3 wp = v_worldPos + n * u_shadowParams.x * (1.0 + 2.0 * (1.0 - ndl));
    vec4 sp = u_shadowMatrix * vec4(wp, 1.0);
    vec3 p = sp.xyz / sp.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0) return 1.0;
    float lit = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            lit += texture(u_shadowMap, vec3(p.xy + vec2(float(x), float(y)) * u_shadowParams.w,
                                             p.z - u_shadowParams.z));
    return mix(1.0, lit / 9.0, u_shadowParams.y);
}

// Diffuse and specular light on a surface of the given metalness and smoothness (a
// normalised Blinn-Phong lobe with Schlick's Fresnel), plus the sky reflected in it. Metal
// reads as car paint: its tinted flakes lie under a clear coat that shines white.
vec3 shade(vec3 albedo, vec3 n) {
    float metallic = clamp(u_surface.x, 0.0, 1.0), smoothness = clamp(u_surface.y, 0.0, 1.0);
    vec3 v = normalize(u_eye - v_worldPos);
    float ndv = max(dot(n, v), 1e-3);
    vec3 f0 = mix(vec3(0.04), albedo, metallic);
    vec3 diffuseColor = albedo * (1.0 - metallic);
    float power = exp2(10.0 * smoothness + 1.0);
    vec3 diffuse = u_ambient * diffuseColor;
    vec3 specular = vec3(0.0);
    for (int i = 0; i < 8; ++i) {
        if (i >= u_lightCount) break;
        vec3 L;
        float atten = 1.0;
        if (u_lightPos[i].w == 0.0) {
            L = -u_lightPos[i].xyz;
        } else {
            vec3 d = u_lightPos[i].xyz - v_worldPos;
            float dist = length(d);
            L = d / max(dist, 1e-4);
            float r = dist / max(u_lightParams[i].x, 1e-4);
            atten = clamp(1.0 - r * r, 0.0, 1.0);
            atten *= atten;
            if (u_lightParams[i].w > 0.5) {
                float c = dot(-L, u_lightDir[i].xyz);
                atten *= smoothstep(u_lightParams[i].y, u_lightParams[i].z, c);
            }
        }
        float ndl = dot(n, L);
        if (ndl <= 0.0) continue;
        float sh = (i == u_shadowLight) ? shadowFactor(n, ndl) : 1.0;
        vec3 radiance = u_lightColor[i].rgb * atten * sh;
        vec3 h = normalize(L + v);
        float ndh = max(dot(n, h), 0.0);
        float schlick = pow(1.0 - max(dot(h, v), 0.0), 5.0);
        vec3 fresnel = f0 + (1.0 - f0) * schlick + vec3((0.04 + 0.96 * schlick) * metallic);
        float lobe = (power + 8.0) / 25.1327 * pow(ndh, power);
        diffuse += diffuseColor * radiance * ndl;
        specular += fresnel * lobe * radiance * ndl * smoothness;
    }
    vec3 r = reflect(-v, n);
    float rim = pow(1.0 - ndv, 5.0);
    vec3 envFresnel = f0 + (max(vec3(smoothness), f0) - f0) * rim + vec3((0.04 + 0.96 * rim) * metallic * smoothness);
    vec3 env = mix(u_ambient, skyColor(r, smoothness > 0.8), smoothness * smoothness);
    return diffuse + specular + env * envFresnel;
}

void main() {
#ifdef DECAL
    vec3 pp = v_projPos.xyz / v_projPos.w;
    if (v_projPos.w <= 0.0 || abs(pp.x) > 1.0 || abs(pp.y) > 1.0 || abs(pp.z) > 1.0) discard;
    vec4 base = texture(u_mainTex, pp.xy * 0.5 + 0.5) * u_color;
#else
    vec4 base = texture(u_mainTex, v_uv) * u_color;
#endif
#ifdef VERTEX_COLOR
    base *= v_color;
#endif
#ifdef ALPHA_TEST
    if (base.a < 0.01) discard;
#endif
    // Colours and textures are authored in sRGB; light adds up in linear space.
    vec3 rgb = toLinear(base.rgb);
#ifdef LIT
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    rgb = shade(rgb, n);
#endif
#ifdef EMISSIVE
    rgb += toLinear(u_emission.rgb);
#endif
    if (u_fogParams.x > 0.5) {
        float f;
        if (u_fogParams.x < 1.5) f = (u_fogParams.w - v_viewDepth) / max(u_fogParams.w - u_fogParams.z, 1e-4);
        else if (u_fogParams.x < 2.5) f = exp(-u_fogParams.y * v_viewDepth);
        else { float k = u_fogParams.y * v_viewDepth; f = exp(-k * k); }
        rgb = mix(toLinear(u_fogColor.rgb), rgb, clamp(f, 0.0, 1.0));
    }
    rgb = pow(max(rgb, vec3(0.0)), vec3(1.0 / 2.2));
#ifdef OPAQUE
    o_color = vec4(rgb, 1.0);
#else
    o_color = vec4(rgb, base.a);
#endif
}
)";

// The shadow pass needs positions alone; u_mvp carries the light's projection and view times the
// model matrix.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_mvp;
void main() { gl_Position = u_mvp * vec4(a_pos, 1.0); }
)";
const char* kDepthFragment = R"(
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(1.0); }
)";

// Makes one triangle from the vertex number, without a buffer: ids 0, 1 and 2 give (-1, -1), (3,
// -1) and (-1, 3), which covers the whole -1..1 square. Depth 1 puts it on the far plane.
const char* kSkyVertex = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
// Unprojects the pixel onto the near and far planes; the line between the two points is the view
// ray, so the camera position is not needed. With fog on, the horizon takes 85% fog colour,
// falling to about 21% where d.y is 0.1.
const char* kSkyFragment = R"(
uniform mat4 u_invViewProj;
uniform vec4 u_fogColor;
uniform vec4 u_fogParams;
in vec2 v_ndc;
layout(location = 0) out vec4 o_color;
void main() {
    vec4 a = u_invViewProj * vec4(v_ndc, -1.0, 1.0);
    vec4 b = u_invViewProj * vec4(v_ndc, 1.0, 1.0);
    vec3 d = normalize(b.xyz / b.w - a.xyz / a.w);
    vec3 c = skyColor(d, true);
    // Far fog fades the horizon into the fog colour, so the ground meets the sky softly.
    if (u_fogParams.x > 0.5) c = mix(c, toLinear(u_fogColor.rgb), exp(-abs(d.y) * 14.0) * 0.85);
    o_color = vec4(pow(c, vec3(1.0 / 2.2)), 1.0);
}
)";

// Positions are in pixels from the lower left corner: x = 480 on a screen 1920 wide becomes 480 /
// 1920 * 2 - 1 = -0.5.
const char* kUiVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// Also used by the world-space UI. Colours are multiplied as authored, with no trip through linear
// space.
const char* kUiFragment = R"(
uniform sampler2D u_mainTex;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = texture(u_mainTex, v_uv) * v_color; }
)";

// World-space canvases: UI quads placed in the scene.
const char* kWorldUiVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_viewProj;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_viewProj * vec4(a_pos, 1.0);
}
)";

// A linked program with its uniform locations. An id of 0 marks one that failed to build.
struct Program {
    GLuint id = 0;
    // std::less<> lets Loc search with a string_view, so a lookup that hits makes no temporary
    // string.
    std::map<std::string, GLint, std::less<>> locations;
    GLint Loc(std::string_view name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint l = gl::GetUniformLocation(id, std::string(name).c_str());
        // A missing uniform gives -1, which is remembered too. OpenGL ignores values sent to
        // location -1, so callers can set uniforms that a variant does not use.
        locations.emplace(std::string(name), l);
        return l;
    }
};

// The GL objects of one graphics context. A name of 0 means not made yet; most are created at
// first use, so new code should test for 0 before creating and again before deleting.
struct Context {
    std::uint64_t generation = 0;
    std::map<std::string, Program> programs;
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint worldUiVao = 0, worldUiVbo = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    // The multisampled target screen cameras draw into, resolved to the window each frame.
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    // msaaSamples is the driver's limit, asked for once; it is not the number of samples in use.
    int msaaWidth = 0, msaaHeight = 0, msaaSamples = 0;
    // Stays set for the life of the context, so a failed attempt is neither repeated nor logged
    // every frame.
    bool msaaFailed = false;
    GLuint screenFbo = 0;  // what "the screen" is while cameras draw
    bool es = false;
};

Context& Ctx() {
    static Context c;
    if (c.generation != GraphicsDevice::contextGeneration()) {
        // The old names died with their context and are forgotten, not deleted: in the new context
        // the same numbers could belong to other objects. Pointers from GetProgram become invalid
        // here, so don't keep them from frame to frame.
        c = Context{};
        c.generation = GraphicsDevice::contextGeneration();
        const GLubyte* v = gl::GetString(GL_VERSION);
        // Decides which #version header GetProgram puts before the shared shader source.
        c.es = v && std::string(reinterpret_cast<const char*>(v)).find("OpenGL ES") != std::string::npos;
    }
    return c;
}

// Returns 0 after logging the driver's message; `label` is the program's cache key, which tells
// the log which variant failed.
GLuint Compile(GLenum type, const std::string& src, const std::string& label) {
    GLuint s = gl::CreateShader(type);
    const char* text = src.c_str();
    gl::ShaderSource(s, 1, &text, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof(log), nullptr, log);
        Log::Error("[Render] shader \"" + label + "\" does not compile: " + log);
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

// Looks programs up by key alone, so one key must always stand for the same sources and defines. A
// failed build is cached as well and returns null from then on, so it costs one log and not a
// compile per draw. The pointer stays valid while other programs are added, because map nodes do
// not move.
Program* GetProgram(const std::string& key, const std::string& vs, const std::string& fs,
                    const std::string& defines) {
    Context& c = Ctx();
    auto it = c.programs.find(key);
    if (it != c.programs.end()) return it->second.id ? &it->second : nullptr;
    // #version has to be the first line of a shader, so the defines go after it and the shared
    // sources carry none. ES also needs default precisions in the fragment stage.
    std::string header =
        c.es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    header += defines;
    Program p;
    // Both stages are compiled even if the first fails, so one run logs the errors of both.
    GLuint v = Compile(GL_VERTEX_SHADER, header + vs, key);
    GLuint f = Compile(GL_FRAGMENT_SHADER, header + fs, key);
    if (v && f) {
        p.id = gl::CreateProgram();
        gl::AttachShader(p.id, v);
        gl::AttachShader(p.id, f);
        gl::LinkProgram(p.id);
        GLint ok = 0;
        gl::GetProgramiv(p.id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048] = {};
            gl::GetProgramInfoLog(p.id, sizeof(log), nullptr, log);
            Log::Error("[Render] shader \"" + key + "\" does not link: " + log);
            gl::DeleteProgram(p.id);
            p.id = 0;
        }
    }
    // The shaders are no longer needed by name. OpenGL keeps an attached one alive until its
    // program goes.
    if (v) gl::DeleteShader(v);
    if (f) gl::DeleteShader(f);
    auto& slot = c.programs[key] = p;
    return slot.id ? &slot : nullptr;
}

// The switches of the mesh shader. A new one must be added to both Key and Defines: left out of
// Key, two different variants would share one cached program.
struct Variant {
    bool lit = false, opaque = true, emissive = false, decal = false, vertexColor = false, alphaTest = false;
    std::string Key() const {
        // A lit opaque mesh gives "meshLO", a projector pass "meshDA".
        return std::string("mesh") + (lit ? "L" : "") + (opaque ? "O" : "") + (emissive ? "E" : "") +
               (decal ? "D" : "") + (vertexColor ? "V" : "") + (alphaTest ? "A" : "");
    }
    std::string Defines() const {
        std::string d;
        if (lit) d += "#define LIT\n";
        if (opaque) d += "#define OPAQUE\n";
        if (emissive) d += "#define EMISSIVE\n";
        if (decal) d += "#define DECAL\n";
        if (vertexColor) d += "#define VERTEX_COLOR\n";
        if (alphaTest) d += "#define ALPHA_TEST\n";
        return d;
    }
};

enum class Blend { None, Alpha, Additive, Premultiplied, Multiply };

// Sets the whole blend state for the next draw, so nothing depends on what the draw before it
// left.
void SetBlend(Blend b) {
    if (b == Blend::None) {
        gl::Disable(GL_BLEND);
        return;
    }
    gl::Enable(GL_BLEND);
    switch (b) {
        case Blend::Alpha:
            // Alpha has its own source factor of ONE. Drawing 0.5 over an opaque pixel gives 0.5 +
            // 1 * 0.5 = 1, so it stays opaque; with SRC_ALPHA it would be 0.25 + 0.5 = 0.75, and a
            // render texture would turn partly see-through.
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Additive:
            // Light is added to the colour, while the alpha already in the target is kept.
            gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case Blend::Premultiplied:
            // The colour was multiplied by its alpha beforehand, so it is not scaled again here.
            gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case Blend::Multiply:
            // Multiplies what is there by the source colour: white changes nothing and black
            // darkens fully. The target's alpha is kept.
            gl::BlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
            break;
        case Blend::None:
            break;
    }
}

void BindTexture(int unit, Texture* t) {
    gl::ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    GLuint name = t ? t->nativeTexture() : 0;
    // White is neutral in a product, so an untextured draw shows its plain tint.
    if (!name) name = Texture2D::whiteTexture()->nativeTexture();
    gl::BindTexture(GL_TEXTURE_2D, name);
}

// An sRGB colour in linear light (the shaders add light up in linear space).
Color LinearColor(Color c) {
    // The clamp keeps pow away from negative input, which would give NaN. An input of 0.5 becomes
    // about 0.22; alpha is not a colour and passes unchanged.
    auto f = [](float v) { return std::pow(std::max(v, 0.0f), 2.2f); };
    return {f(c.r), f(c.g), f(c.b), c.a};
}

void SetMatrix(Program& p, const char* n, const Matrix4x4& m) {
    // GL_FALSE means no transpose, so the sixteen floats must be stored column by column.
    gl::UniformMatrix4fv(p.Loc(n), 1, GL_FALSE, m.m);
}
void SetColor(Program& p, const char* n, Color c) {
    gl::Uniform4f(p.Loc(n), c.r, c.g, c.b, c.a);
}

// What one DrawCamera call knows about light. DrawCamera fills the list and the sun,
// RenderShadowMap the shadow fields; the lights themselves are only pointed to, not owned.
struct FrameLights {
    std::vector<Light*> lights;
    Light* shadowLight = nullptr;
    Matrix4x4 shadowMatrix = Matrix4x4::zero();
    float shadowTexel = 0.0f;  // world size of one shadow-map texel
    bool shadowReady = false;
    Vector4 sunDir;  // w = 1 when a directional light gives the sky a sun
    Color sunColor = Color::white();
};

// The shadow map and its target, made once per context. The depth texture is made even
// where the target fails: lit programs always have a comparing texture bound to sample.
bool EnsureShadowTarget() {
    Context& c = Ctx();
    if (c.shadowFbo) return true;
    // A texture without a framebuffer is the mark of an earlier failure: report it again without
    // another attempt or log line.
    if (c.shadowTex) return false;
    {
        gl::GenTextures(1, &c.shadowTex);
        gl::BindTexture(GL_TEXTURE_2D, c.shadowTex);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                       GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Compared in hardware with bilinear weights: each tap is already a soft 2x2 test.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The shader reads this through a sampler2DShadow, which needs comparison switched on.
        // With LEQUAL a lookup gives 1, lit, where the tested depth is no farther than the stored
        // one.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::GenFramebuffers(1, &c.shadowFbo);
        gl::BindFramebuffer(GL_FRAMEBUFFER, c.shadowFbo);
        gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, c.shadowTex, 0);
        GLenum none = GL_NONE;
        // There is no colour buffer here, so none is selected for drawing or reading.
        gl::DrawBuffers(1, &none);
        gl::ReadBuffer(GL_NONE);
        if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("[Render] the shadow map cannot be made on this device; shadows are off");
            gl::DeleteFramebuffers(1, &c.shadowFbo);
            c.shadowFbo = 0;
            return false;
        }
    }
    return true;
}

// Renders casters into the shadow map from the shadow light, covering the camera's near view.
bool RenderShadowMap(Camera& camera, FrameLights& fl) {
    // On each early return `fl` keeps shadowReady false, and UploadLights then marks no light as
    // shadowed.
    Light* light = Light::ShadowCaster();
    if (!light) return false;
    if (!EnsureShadowTarget()) return false;
    Context& c = Ctx();
    Program* p = GetProgram("depth", kDepthVertex, kDepthFragment, "");
    if (!p) return false;
    Transform* ct = camera.transform();
    // For a far plane at 1000 the reach is 60, so the box is centred 30 ahead with a radius of 45.
    // The light's eye sits 90 behind that centre, the depth range runs to 180, and one texel
    // covers 90 / 1024, about 0.09 units.
    float reach = std::min(kShadowDistance, camera.farClipPlane);
    Vector3 center = ct->position() + ct->forward() * (reach * 0.5f);
    float radius = reach * 0.75f;
    Vector3 dir = light->transform()->forward();
    // A light shining nearly straight up or down is almost parallel to the usual up vector, which
    // would leave the view's sideways axis undefined.
    Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
    Vector3 eye = center - dir * (radius * 2.0f);
    // The inverse turns world space into light space with the view along +z; the scale flips z
    // because OpenGL looks along -z.
    Matrix4x4 view = Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * Matrix4x4::LookAt(eye, center, up).inverse();
    Matrix4x4 proj = Matrix4x4::Ortho(-radius, radius, -radius, radius, 0.1f, radius * 4.0f);
    fl.shadowMatrix = proj * view;
    fl.shadowLight = light;
    fl.shadowTexel = radius * 2.0f / static_cast<float>(kShadowSize);

    gl::BindFramebuffer(GL_FRAMEBUFFER, c.shadowFbo);
    gl::Viewport(0, 0, kShadowSize, kShadowSize);
    gl::Disable(GL_SCISSOR_TEST);
    // glClear obeys the depth mask, so writing must be on before the clear.
    gl::DepthMask(GL_TRUE);
    gl::ClearDepthf(1.0f);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Disable(GL_BLEND);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the light, more on slopes, so that surfaces do not
    // shadow themselves.
    gl::PolygonOffset(2.0f, 4.0f);
    // Both sides of a triangle cast, so open or single-sided meshes throw a shadow from any
    // direction.
    gl::Disable(GL_CULL_FACE);
    gl::UseProgram(p->id);
    for (Renderer* r : Renderer::All()) {
        if (!r->isActiveAndEnabled() || !r->castShadows()) continue;
        // Layer n is bit n of the mask, so a light that skips a layer gets no shadows from it
        // either.
        if (!(light->cullingMask & (1 << r->gameObject()->layer()))) continue;
        Matrix4x4 model;
        auto mesh = r->GetDrawMesh(&camera, model);
        if (!mesh || !mesh->Bind()) continue;
        SetMatrix(*p, "u_mvp", fl.shadowMatrix * model);
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            auto count = static_cast<GLsizei>(mesh->GetIndexCount(s));
            if (count == 0) continue;
            // The indices are in the bound element buffer, so the pointer argument is really a
            // byte offset into it.
            gl::DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(mesh->SubMeshOffset(s))));
        }
    }
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    fl.shadowReady = true;
    return true;
}

// Picks the shader switches from the material, its keywords and the mesh. Vertex colours are used
// whenever the mesh has some, and anything not opaque drops pixels with alpha below 0.01.
Variant VariantFor(const Material& m, const Mesh& mesh) {
    Variant v;
    ShaderKind k = m.shader()->kind();
    v.lit = m.shader()->lit();
    v.opaque = !m.shader()->transparent();
    v.emissive = k == ShaderKind::Emissive || m.IsKeywordEnabled("_EMISSION");
    v.vertexColor = k == ShaderKind::Particle || m.IsKeywordEnabled("_VERTEX_COLOR") || !mesh.colors.empty();
    v.alphaTest = !v.opaque;
    // Decal meshes: lit with specular at full detail, a plain blended texture below 200.
    if (k == ShaderKind::Decal) v.lit = m.shader()->effectiveLOD() >= 200;
    return v;
}

// A shader that is not transparent never blends, whatever its keywords say. The name tests make
// renaming "Projector/Multiply" or an "Additive" particle shader change how it is drawn.
Blend BlendFor(const Material& m) {
    ShaderKind k = m.shader()->kind();
    if (!m.shader()->transparent()) return Blend::None;
    if (k == ShaderKind::Particle &&
        (m.IsKeywordEnabled("_ADDITIVE") || m.shader()->name().find("Additive") != std::string::npos))
        return Blend::Additive;
    if (m.shader()->name() == "Projector/Multiply") return Blend::Multiply;
    return Blend::Alpha;
}

// Fills four parallel arrays with one vec4 per light, so light number 2 uses floats 8 to 11 in
// each. The selection is made per renderer, because the culling masks depend on its layer.
void UploadLights(Program& p, const Renderer& r, const FrameLights& fl) {
    std::array<float, 4 * kMaxLights> pos{}, col{}, dir{}, par{};
    int count = 0, shadowIndex = -1;
    int layer = r.gameObject()->layer();
    for (Light* l : fl.lights) {
        // Lights past the eighth match are dropped. The list has directional lights first, so
        // those are the last to be lost.
        if (count >= kMaxLights) break;
        if (!(l->cullingMask & (1 << layer))) continue;
        Transform* t = l->transform();
        int i = count * 4;
        if (l->type == LightType::Directional) {
            Vector3 d = t->forward();
            // w = 0 tells the shader that this is a direction and not a place. It is the way the
            // light travels, and the shader negates it to point at the light.
            pos[i] = d.x, pos[i + 1] = d.y, pos[i + 2] = d.z, pos[i + 3] = 0.0f;
        } else {
            Vector3 w = t->position();
            pos[i] = w.x, pos[i + 1] = w.y, pos[i + 2] = w.z, pos[i + 3] = 1.0f;
        }
        Vector3 f = t->forward();
        dir[i] = f.x, dir[i + 1] = f.y, dir[i + 2] = f.z;
        Color lc = LinearColor(l->color);
        // Intensity is multiplied in after the conversion to linear, so doubling it doubles the
        // light.
        col[i] = lc.r * l->intensity, col[i + 1] = lc.g * l->intensity, col[i + 2] = lc.b * l->intensity;
        float half = l->spotAngle * 0.5f * Mathf::Deg2Rad;
        par[i] = l->range;
        // Cosines of the outer and inner cone edge. A spotAngle of 60 gives a half angle of 30
        // degrees: full light inside 24 degrees (0.914), fading to none at 30 (0.866).
        par[i + 1] = std::cos(half);
        par[i + 2] = std::cos(half * 0.8f);
        par[i + 3] = l->type == LightType::Spot ? 1.0f : 0.0f;
        // The position in the uploaded arrays, not in fl.lights, since skipped lights shift the
        // numbering. It stays -1 when this renderer takes no shadow, and then no light in the
        // shader's loop matches.
        if (l == fl.shadowLight && fl.shadowReady && r.receiveShadows) shadowIndex = count;
        ++count;
    }
    gl::Uniform1i(p.Loc("u_lightCount"), count);
    gl::Uniform4fv(p.Loc("u_lightPos"), kMaxLights, pos.data());
    gl::Uniform4fv(p.Loc("u_lightColor"), kMaxLights, col.data());
    gl::Uniform4fv(p.Loc("u_lightDir"), kMaxLights, dir.data());
    gl::Uniform4fv(p.Loc("u_lightParams"), kMaxLights, par.data());
    gl::Uniform1i(p.Loc("u_shadowLight"), shadowIndex);
    if (fl.shadowLight) {
        SetMatrix(p, "u_shadowMatrix", fl.shadowMatrix);
        // In order: how far the lookup point is pushed along the normal in world units, the shadow
        // strength, the depth bias, and the step of one texel in texture space. With 0.09 units
        // per texel the push is about 0.1.
        gl::Uniform4f(p.Loc("u_shadowParams"), fl.shadowTexel * 1.2f,
                      Mathf::Clamp01(fl.shadowLight->shadowStrength),
                      0.0004f + fl.shadowLight->shadowBias * 0.002f, 1.0f / kShadowSize);
    }
    Color a = LinearColor(RenderSettings::ambientLight) * RenderSettings::ambientIntensity;
    gl::Uniform3f(p.Loc("u_ambient"), a.r, a.g, a.b);
}

// These colours are sent as authored, because skyColor converts them itself; UploadLights by
// contrast converts before sending. Doing both would darken them twice.
void UploadSky(Program& p, const FrameLights& fl) {
    SetColor(p, "u_skyTop", RenderSettings::skyTopColor);
    SetColor(p, "u_skyHorizon", RenderSettings::skyHorizonColor);
    SetColor(p, "u_skyGround", RenderSettings::skyGroundColor);
    gl::Uniform4f(p.Loc("u_sunDir"), fl.sunDir.x, fl.sunDir.y, fl.sunDir.z, fl.sunDir.w);
    SetColor(p, "u_sunColor", fl.sunColor);
}

void UploadFog(Program& p) {
    if (RenderSettings::fog) {
        SetColor(p, "u_fogColor", RenderSettings::fogColor);
        // The mode is sent as a number that the shader splits at 1.5 and 2.5, so the enum values
        // have to stay in step with kFragment.
        gl::Uniform4f(p.Loc("u_fogParams"), static_cast<float>(static_cast<int>(RenderSettings::fogMode)),
                      RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                      RenderSettings::fogEndDistance);
    } else {
        // A first component of 0 turns fog off in the shader, and the fog colour is then not read.
        gl::Uniform4f(p.Loc("u_fogParams"), 0, 0, 0, 0);
    }
}

Program* MeshProgram(const Variant& v) {
    return GetProgram(v.Key(), kVertex, std::string(kSkyFunction) + kFragment, v.Defines());
}

// A white disc whose alpha falls off smoothly to the rim, made once.
std::shared_ptr<Texture2D> SoftParticleTexture() {
    // A function-local static, so the texture is made at the first call and shared by all
    // untextured particles.
    static std::shared_ptr<Texture2D> tex = [] {
        constexpr int kSize = 64;
        auto t = std::make_shared<Texture2D>(kSize, kSize, TextureFormat::RGBA32, true);
        t->name = "Soft-Particle";
        t->filterMode = FilterMode::Trilinear;
        t->wrapMode = TextureWrapMode::Clamp;
        std::vector<Color32> px(static_cast<size_t>(kSize * kSize));
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Measures from pixel centres, mapped to -1..1: column 0 lies at 0.5 / 64 * 2 - 1,
                // about -0.98.
                float dx = (static_cast<float>(x) + 0.5f) / kSize * 2.0f - 1.0f;
                float dy = (static_cast<float>(y) + 0.5f) / kSize * 2.0f - 1.0f;
                float r = std::sqrt(dx * dx + dy * dy);
                float a = Mathf::Clamp01(1.0f - r);
                // An S-curve that flattens the fade at the centre and the rim: 0.5 stays 0.5,
                // while 0.25 drops to about 0.16.
                a = a * a * (3.0f - 2.0f * a);
                px[static_cast<size_t>(y * kSize + x)] =
                    Color32(255, 255, 255, static_cast<std::uint8_t>(a * 255.0f));
            }
        t->SetPixels32(px);
        t->Apply(true);
        return t;
    }();
    return tex;
}

// One submesh waiting to be drawn. The shared pointers keep mesh and material alive until the list
// is done; `distance` is squared, which is enough for sorting.
struct DrawItem {
    Renderer* renderer;
    std::shared_ptr<Mesh> mesh;
    Matrix4x4 model;
    int subMesh;
    std::shared_ptr<Material> material;
    int queue;
    float distance;
};

// Draws one item and returns the number of draw calls, 0 when its program could not be built. The
// caller must have bound the mesh already. With a projector, the receiver's own geometry is drawn
// once more with the projector's material.
int DrawItemNow(const DrawItem& d, const Camera& camera, const FrameLights& fl, const Matrix4x4& view,
                const Matrix4x4& proj, const Projector* projector) {
    const Material& m = *d.material;
    Variant v = VariantFor(m, *d.mesh);
    Blend blend = BlendFor(m);
    if (projector) {
        // A projection needs neither the receiver's lighting nor its vertex colours, so the
        // variant starts over from nothing.
        v = Variant{};
        v.decal = true;
        v.opaque = false;
        v.lit = false;
        v.alphaTest = true;
        blend = m.shader()->name() == "Projector/Multiply" ? Blend::Multiply : Blend::Alpha;
    }
    Program* p = MeshProgram(v);
    if (!p) return 0;
    gl::UseProgram(p->id);
    SetMatrix(*p, "u_model", d.model);
    SetMatrix(*p, "u_view", view);
    SetMatrix(*p, "u_proj", proj);
    // The inverse transpose keeps normals at right angles to the surface under uneven scale.
    // Scaled by 2 along x alone, a slope's normal would tilt the wrong way with the plain model
    // matrix.
    SetMatrix(*p, "u_normalMat", d.model.inverse().transpose());
    SetMatrix(*p, "u_projector", projector ? projector->worldToProjectorClip() : Matrix4x4::identity());
    Vector2 sc = m.mainTextureScale(), off = m.mainTextureOffset();
    gl::Uniform4f(p->Loc("u_mainST"), sc.x, sc.y, off.x, off.y);
    Color color = d.mesh->isPlaceholder() ? Color::magenta() : m.color();
    SetColor(*p, "u_color", color);
    Color e = m.GetColor("_EmissionColor");
    // Without an emission colour of its own, an emissive shader glows in the material's main
    // colour and any other in black, which adds nothing.
    if (!m.HasProperty("_EmissionColor"))
        e = m.shader()->kind() == ShaderKind::Emissive ? m.color() : Color::black();
    SetColor(*p, "u_emission", e);
    std::shared_ptr<Texture> tex =
        projector && m.GetTexture("_ShadowTex") ? m.GetTexture("_ShadowTex") : m.mainTexture();
    // Smoke and dust without a texture of their own are soft round puffs, not squares.
    if (!tex && m.shader()->kind() == ShaderKind::Particle) tex = SoftParticleTexture();
    if (d.mesh->isPlaceholder()) tex = Texture2D::whiteTexture();
    BindTexture(0, tex.get());
    gl::Uniform1i(p->Loc("u_mainTex"), 0);
    // The shadow sampler gets a unit of its own even for unlit draws: OpenGL refuses a draw when
    // two active samplers of different types point at one unit.
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, Ctx().shadowTex);
    gl::Uniform1i(p->Loc("u_shadowMap"), 1);
    if (v.lit) {
        UploadLights(*p, *d.renderer, fl);
        // Paint: "_Metallic" and "_Glossiness" (or "_Smoothness"), 0 when the material has none.
        float smooth = m.HasProperty("_Glossiness") ? m.GetFloat("_Glossiness") : m.GetFloat("_Smoothness");
        gl::Uniform4f(p->Loc("u_surface"), Mathf::Clamp01(m.GetFloat("_Metallic")), Mathf::Clamp01(smooth), 0,
                      0);
        Vector3 eye = camera.transform()->position();
        gl::Uniform3f(p->Loc("u_eye"), eye.x, eye.y, eye.z);
        UploadSky(*p, fl);
    }
    UploadFog(*p);
    SetBlend(blend);
    bool transparent = blend != Blend::None;
    // Transparent surfaces leave the depth buffer alone, so they do not hide others drawn after
    // them.
    gl::DepthMask(transparent ? GL_FALSE : GL_TRUE);
    // A projector pass hits the very depths its receiver has written, which GL_LESS would reject.
    // The small offset below pulls it nearer as well.
    gl::DepthFunc(projector ? GL_LEQUAL : GL_LESS);
    if (projector || transparent)
        gl::Disable(GL_CULL_FACE);
    else
        gl::Enable(GL_CULL_FACE);
    if (projector) {
        gl::Enable(GL_POLYGON_OFFSET_FILL);
        gl::PolygonOffset(-1.0f, -1.0f);
    }
    auto count = static_cast<GLsizei>(d.mesh->GetIndexCount(d.subMesh));
    gl::DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(d.mesh->SubMeshOffset(d.subMesh))));
    // Switched off again so the offset does not leak into the next mesh.
    if (projector) gl::Disable(GL_POLYGON_OFFSET_FILL);
    return 1;
}

// Meshes that failed to load show in flat magenta whatever their material.
std::shared_ptr<Material> PlaceholderMaterial() {
    static std::shared_ptr<Material> m = Material::Placeholder();
    return m;
}

void DrawSky(const Camera& camera, const FrameLights& fl) {
    Program* p = GetProgram("sky", kSkyVertex, std::string(kSkyFunction) + kSkyFragment, "");
    if (!p) return;
    Context& c = Ctx();
    if (!c.emptyVao) gl::GenVertexArrays(1, &c.emptyVao);
    // Core contexts refuse to draw without a bound vertex array, even when no attribute is read.
    gl::BindVertexArray(c.emptyVao);
    gl::UseProgram(p->id);
    SetMatrix(*p, "u_invViewProj", camera.viewProjectionMatrix().inverse());
    UploadSky(*p, fl);
    UploadFog(*p);
    // The sky ignores and leaves the depth buffer, so meshes drawn later cover it at any distance.
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_CULL_FACE);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    gl::Enable(GL_DEPTH_TEST);
}

struct WorldUiVertex {
    Vector3 position;
    Vector2 uv;
    Color32 color;
};

// The world-space canvases this camera sees: depth-tested against the scene, not written
// into its depth, canvases far to near and each canvas's quads in their own order.
int DrawWorldUi(const Camera& camera) {
    const auto& quads = UiBatch::worldQuads();
    if (quads.empty()) return 0;
    std::vector<const UiWorldQuad*> seen;
    for (const UiWorldQuad& q : quads)
        if (camera.SeesLayer(q.layer)) seen.push_back(&q);
    if (seen.empty()) return 0;
    const Vector3 eye = camera.transform()->position();
    std::stable_sort(seen.begin(), seen.end(), [&](const UiWorldQuad* a, const UiWorldQuad* b) {
        if (a->group == b->group) return false;
        return (a->groupCentre - eye).sqrMagnitude() > (b->groupCentre - eye).sqrMagnitude();
    });
    Program* p = GetProgram("worldui", kWorldUiVertex, kUiFragment, "");
    if (!p) return 0;
    Context& c = Ctx();
    if (!c.worldUiVao) {
        gl::GenVertexArrays(1, &c.worldUiVao);
        gl::GenBuffers(1, &c.worldUiVbo);
        // The vertex array remembers the layout and the buffer it reads, so this set-up is needed
        // once per context.
        gl::BindVertexArray(c.worldUiVao);
        gl::BindBuffer(GL_ARRAY_BUFFER, c.worldUiVbo);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldUiVertex),
                                reinterpret_cast<const void*>(offsetof(WorldUiVertex, position)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(WorldUiVertex),
                                reinterpret_cast<const void*>(offsetof(WorldUiVertex, uv)));
        gl::EnableVertexAttribArray(2);
        // GL_TRUE scales the bytes, so 255 reaches the shader as 1.0.
        gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldUiVertex),
                                reinterpret_cast<const void*>(offsetof(WorldUiVertex, color)));
    }
    std::vector<WorldUiVertex> verts;
    verts.reserve(seen.size() * 6);
    // Splits a quad into the triangles 0-1-2 and 0-2-3, hence the factor of 6 below.
    static const int kCorners[6] = {0, 1, 2, 0, 2, 3};
    for (const UiWorldQuad* q : seen)
        for (int k : kCorners) {
            auto i = static_cast<size_t>(k);
            verts.push_back({q->corners[i], q->uv[i], q->color[i]});
        }
    gl::BindVertexArray(c.worldUiVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, c.worldUiVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(WorldUiVertex)),
                   verts.data(), GL_STREAM_DRAW);
    gl::UseProgram(p->id);
    SetMatrix(*p, "u_viewProj", camera.projectionMatrix() * camera.worldToCameraMatrix());
    gl::Uniform1i(p->Loc("u_mainTex"), 0);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    SetBlend(Blend::Alpha);
    int calls = 0;
    size_t start = 0;
    // Joins neighbouring quads with the same texture into one draw, and runs one step past the end
    // to flush the last run. Textures A, A, B give two calls: 12 vertices from 0, then 6 from 12.
    // Quads are not regrouped across a different texture, as that would change their layering.
    for (size_t i = 1; i <= seen.size(); ++i) {
        if (i < seen.size() && seen[i]->texture == seen[start]->texture) continue;
        BindTexture(0, seen[start]->texture.get());
        gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(start * 6), static_cast<GLsizei>((i - start) * 6));
        ++calls;
        start = i;
    }
    gl::DepthFunc(GL_LESS);
    return calls;
}

}  // namespace

void GlRenderer::ClearScreen() {
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear is limited by the scissor box and the depth mask, so both are opened before clearing
    // the window.
    gl::Disable(GL_SCISSOR_TEST);
    gl::Viewport(0, 0, Screen::width(), Screen::height());
    gl::ClearColor(0, 0, 0, 1);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int GlRenderer::DrawCamera(Camera& camera, const std::vector<Renderer*>& visible) {
    FrameLights fl;
    for (Light* l : Light::All())
        if (l->isActiveAndEnabled()) fl.lights.push_back(l);
    // Directional lights first: they matter most when the list is cut at eight.
    std::stable_sort(fl.lights.begin(), fl.lights.end(), [](Light* a, Light* b) {
        // true > false holds, so this moves directional lights to the front; the stable sort keeps
        // the rest in their order.
        return (a->type == LightType::Directional) > (b->type == LightType::Directional);
    });
    for (Light* l : fl.lights)
        if (l->type == LightType::Directional) {
            // Turned round to point from the scene towards the sun, as skyColor expects. The first
            // directional light wins.
            Vector3 d = -l->transform()->forward();
            fl.sunDir = Vector4(d.x, d.y, d.z, 1.0f);
            fl.sunColor = l->color;
            break;
        }
    // Asked for separately because RenderShadowMap returns early without a caster, while lit
    // programs need the depth texture bound all the same.
    EnsureShadowTarget();
    // Comes before the camera's target is bound, since it switches framebuffer and viewport to
    // those of the shadow map.
    RenderShadowMap(camera, fl);

    if (camera.targetTexture) {
        if (!camera.targetTexture->BindFramebuffer()) return 0;
    } else {
        gl::BindFramebuffer(GL_FRAMEBUFFER, Ctx().screenFbo);
    }
    Rect pr = camera.pixelRect();
    auto px = static_cast<GLint>(std::lround(pr.x)), py = static_cast<GLint>(std::lround(pr.y));
    auto pw = static_cast<GLsizei>(std::lround(pr.width)), ph = static_cast<GLsizei>(std::lround(pr.height));
    if (pw <= 0 || ph <= 0) return 0;
    gl::Viewport(px, py, pw, ph);
    // The viewport alone does not limit glClear; the scissor box keeps a camera that covers part
    // of the screen from wiping the rest.
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(px, py, pw, ph);
    // A mirrored projection turns every triangle's winding round: swap which side is front
    // for this camera, so culling still removes the faces turned away from it.
    gl::FrontFace(camera.invertsWinding() ? GL_CCW : GL_CW);
    gl::CullFace(GL_BACK);
    // Earlier draws may have left depth writes off, and the clears below would then skip the depth
    // buffer.
    gl::DepthMask(GL_TRUE);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox:
            // Colour is not cleared because the sky paints every pixel of the rectangle.
            gl::Clear(GL_DEPTH_BUFFER_BIT);
            DrawSky(camera, fl);
            break;
        case CameraClearFlags::SolidColor: {
            Color b = camera.backgroundColor;
            gl::ClearColor(b.r, b.g, b.b, b.a);
            gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case CameraClearFlags::Depth:
            gl::Clear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    Matrix4x4 view = camera.worldToCameraMatrix();
    Matrix4x4 proj = camera.projectionMatrix();
    Vector3 eye = camera.transform()->position();
    std::vector<DrawItem> items;
    for (Renderer* r : visible) {
        Matrix4x4 model;
        auto mesh = r->GetDrawMesh(&camera, model);
        if (!mesh) continue;
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            if (mesh->GetIndexCount(s) == 0) continue;
            std::shared_ptr<Material> mat;
            // When submeshes outnumber materials, the last material serves the rest: submesh 4 of
            // a renderer with two materials uses index 1.
            if (!r->sharedMaterials.empty())
                mat = r->sharedMaterials[static_cast<size_t>(
                    std::min<int>(s, static_cast<int>(r->sharedMaterials.size()) - 1))];
            if (mesh->isPlaceholder()) mat = PlaceholderMaterial();
            if (!mat) mat = Material::DefaultMaterial();
            // Taken from the whole renderer's bounds, so its submeshes tie and keep their order
            // under the stable sort.
            float dist = (r->bounds().center() - eye).sqrMagnitude();
            items.push_back({r, mesh, model, s, mat, mat->renderQueue(), dist});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        // From queue 2500 on, items are drawn far to near, as blending needs. Below it they go
        // near to far, so hidden pixels fail the depth test before they are shaded.
        bool transparent = a.queue >= 2500;
        return transparent ? a.distance > b.distance : a.distance < b.distance;
    });
    int calls = 0;
    bool projectorsDone = false;
    // Runs once per camera, when all opaque items are in the depth buffer and no transparent one
    // is drawn, so that glass and smoke blend over the projections.
    auto drawProjectors = [&] {
        projectorsDone = true;
        for (Projector* pj : Projector::All()) {
            if (!pj->isActiveAndEnabled() || !pj->material) continue;
            for (const DrawItem& d : items) {
                if (d.queue >= 2500 || !pj->Affects(*d.renderer)) continue;
                if (!d.mesh->Bind()) continue;
                // Keeps the receiver's mesh and model matrix and swaps only the material.
                DrawItem copy = d;
                copy.material = pj->material;
                calls += DrawItemNow(copy, camera, fl, view, proj, pj);
            }
        }
    };
    for (const DrawItem& d : items) {
        if (!projectorsDone && d.queue >= 2500) drawProjectors();
        if (!d.mesh->Bind()) continue;
        calls += DrawItemNow(d, camera, fl, view, proj, nullptr);
    }
    // A scene without transparent items never reaches the switch inside the loop.
    if (!projectorsDone) drawProjectors();
    calls += DrawWorldUi(camera);
    gl::BindVertexArray(0);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_SCISSOR_TEST);
    gl::FrontFace(GL_CW);
    // Hands the screen target back, so a render-texture camera does not leave its own target
    // bound.
    if (camera.targetTexture) gl::BindFramebuffer(GL_FRAMEBUFFER, Ctx().screenFbo);
    return calls;
}

// Starts from the window as the screen and changes to the multisampled buffer only when that is
// wanted and works, so each early return means drawing straight to the window.
void GlRenderer::BeginScreen() {
    Context& c = Ctx();
    c.screenFbo = 0;
    int samples = std::clamp(QualitySettings::antiAliasing, 0, 8);
    if (samples <= 1 || c.msaaFailed) return;
    if (!c.msaaSamples) {
        GLint maxSamples = 0;
        gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        c.msaaSamples = std::max<int>(1, maxSamples);
    }
    // Asking for 8 samples on a device that allows 4 gives 4.
    samples = std::min(samples, c.msaaSamples);
    if (samples <= 1) return;
    int w = Screen::width(), h = Screen::height();
    // Storage is made at first use and again when the window changes size; the three object names
    // are kept and only their storage is replaced.
    if (!c.msaaFbo || c.msaaWidth != w || c.msaaHeight != h) {
        if (!c.msaaFbo) {
            gl::GenFramebuffers(1, &c.msaaFbo);
            gl::GenRenderbuffers(1, &c.msaaColor);
            gl::GenRenderbuffers(1, &c.msaaDepth);
        }
        gl::BindRenderbuffer(GL_RENDERBUFFER, c.msaaColor);
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        gl::BindRenderbuffer(GL_RENDERBUFFER, c.msaaDepth);
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        gl::BindFramebuffer(GL_FRAMEBUFFER, c.msaaFbo);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c.msaaColor);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c.msaaDepth);
        bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Log::Warning("[Render] multisampling is not available here; edges stay hard");
            c.msaaFailed = true;
            return;
        }
        c.msaaWidth = w;
        c.msaaHeight = h;
    }
    c.screenFbo = c.msaaFbo;
}

void GlRenderer::EndScreen() {
    Context& c = Ctx();
    // Zero means the cameras drew straight into the window, and there is nothing to resolve.
    if (!c.screenFbo) return;
    // A blit obeys the scissor box too, so a leftover one would crop the picture.
    gl::Disable(GL_SCISSOR_TEST);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, c.screenFbo);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Copying from a multisampled buffer averages its samples. Such a copy cannot scale, so both
    // rectangles are the same size; depth is left behind.
    gl::BlitFramebuffer(0, 0, c.msaaWidth, c.msaaHeight, 0, 0, c.msaaWidth, c.msaaHeight, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    c.screenFbo = 0;
}

// Draws the commands in the order given, each with its own target, clip, blend and texture, from
// one shared vertex and index buffer that is refilled on each call.
void GlRenderer::DrawUi(std::span<const UiDrawCommand> commands, std::span<const UiVertex> vertices,
                        std::span<const std::uint32_t> indices) {
    if (commands.empty()) return;
    Program* p = GetProgram("ui", kUiVertex, kUiFragment, "");
    if (!p) return;
    Context& c = Ctx();
    if (!c.uiVao) {
        gl::GenVertexArrays(1, &c.uiVao);
        gl::GenBuffers(1, &c.uiVbo);
        gl::GenBuffers(1, &c.uiIbo);
        gl::BindVertexArray(c.uiVao);
        gl::BindBuffer(GL_ARRAY_BUFFER, c.uiVbo);
        // The index buffer binding is part of the vertex array, so binding uiVao later brings it
        // back. The GL_ARRAY_BUFFER binding is not, which is why it is bound again before each
        // upload.
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, c.uiIbo);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                                reinterpret_cast<const void*>(offsetof(UiVertex, position)));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                                reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
        gl::EnableVertexAttribArray(2);
        gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                                reinterpret_cast<const void*>(offsetof(UiVertex, color)));
    }
    gl::BindVertexArray(c.uiVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, c.uiVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size_bytes()), vertices.data(),
                   GL_STREAM_DRAW);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
                   GL_STREAM_DRAW);
    gl::UseProgram(p->id);
    gl::Uniform1i(p->Loc("u_mainTex"), 0);
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_CULL_FACE);
    // Commands go to the screen or to a canvas's render texture (cleared at its first use).
    int sw = 0, sh = 0;
    const RenderTexture* bound = nullptr;
    // `bound` starts as null, which also stands for the screen; without this flag a first command
    // for the screen would skip the set-up below.
    bool first = true;
    std::vector<const RenderTexture*> cleared;
    for (const UiDrawCommand& cmd : commands) {
        if (first || cmd.target.get() != bound) {
            first = false;
            bound = cmd.target.get();
            // A target that cannot be bound sends its commands to the window.
            if (cmd.target && cmd.target->BindFramebuffer()) {
                sw = cmd.target->width();
                sh = cmd.target->height();
                // Commands may switch away from a texture and come back; the list keeps the second
                // visit from wiping what the first one drew.
                if (std::find(cleared.begin(), cleared.end(), bound) == cleared.end()) {
                    cleared.push_back(bound);
                    gl::Disable(GL_SCISSOR_TEST);
                    gl::ClearColor(0, 0, 0, 0);
                    gl::Clear(GL_COLOR_BUFFER_BIT);
                }
            } else {
                gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
                sw = Screen::width();
                sh = Screen::height();
            }
            gl::Viewport(0, 0, sw, sh);
            // The vertex shader divides pixels by this size, so it must follow the target and not
            // the window.
            gl::Uniform2f(p->Loc("u_screen"), static_cast<float>(sw), static_cast<float>(sh));
            gl::Enable(GL_SCISSOR_TEST);
        }
        Rect clip(0, 0, static_cast<float>(sw), static_cast<float>(sh));
        if (cmd.clip) {
            float x0 = std::max(clip.xMin(), cmd.clip->xMin()), x1 = std::min(clip.xMax(), cmd.clip->xMax());
            float y0 = std::max(clip.yMin(), cmd.clip->yMin()), y1 = std::min(clip.yMax(), cmd.clip->yMax());
            // A clip that lies outside the target or has no area would leave nothing to see, so
            // the command is skipped.
            if (x1 <= x0 || y1 <= y0) continue;
            clip = Rect::MinMaxRect(x0, y0, x1, y1);
        }
        gl::Scissor(static_cast<GLint>(std::floor(clip.x)), static_cast<GLint>(std::floor(clip.y)),
                    static_cast<GLsizei>(std::ceil(clip.width)),
                    static_cast<GLsizei>(std::ceil(clip.height)));
        SetBlend(cmd.blend == UiBlend::Additive        ? Blend::Additive
                 : cmd.blend == UiBlend::Premultiplied ? Blend::Premultiplied
                                                       : Blend::Alpha);
        BindTexture(0, cmd.texture.get());
        gl::DrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(std::uint32_t)));
    }
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_DEPTH_TEST);
    gl::BindVertexArray(0);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::ReleaseContextObjects() {
    // Without a live context no GL call may be made.
    if (!GraphicsDevice::hasContext()) return;
    // Ctx() first forgets names from a replaced context, so the deletes below touch only objects
    // of the current one.
    Context& c = Ctx();
    for (auto& [_, p] : c.programs)
        if (p.id) gl::DeleteProgram(p.id);
    if (c.emptyVao) gl::DeleteVertexArrays(1, &c.emptyVao);
    if (c.uiVao) gl::DeleteVertexArrays(1, &c.uiVao);
    if (c.uiVbo) gl::DeleteBuffers(1, &c.uiVbo);
    if (c.uiIbo) gl::DeleteBuffers(1, &c.uiIbo);
    if (c.worldUiVao) gl::DeleteVertexArrays(1, &c.worldUiVao);
    if (c.worldUiVbo) gl::DeleteBuffers(1, &c.worldUiVbo);
    if (c.shadowFbo) gl::DeleteFramebuffers(1, &c.shadowFbo);
    if (c.msaaFbo) gl::DeleteFramebuffers(1, &c.msaaFbo);
    if (c.msaaColor) gl::DeleteRenderbuffers(1, &c.msaaColor);
    if (c.msaaDepth) gl::DeleteRenderbuffers(1, &c.msaaDepth);
    if (c.shadowTex) gl::DeleteTextures(1, &c.shadowTex);
    c = Context{};
    c.generation = GraphicsDevice::contextGeneration();
}

}  // namespace engine
