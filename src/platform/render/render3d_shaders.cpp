// GLSL sources of the 3D renderer and their build into programs.
#include "platform/render/render3d_shaders.h"

#include <cstring>

#include "platform/render/gl.h"
#include "platform/render/shader.h"

namespace boleia::render3d {
namespace {

// [SECTION] Mesh programs
const char* kMeshVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
in vec4 aModel0;
in vec4 aModel1;
in vec4 aModel2;
in vec4 aModel3;
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // The inverse transpose of rotation x scale, without a matrix inverse per vertex: divide
    // by the squared axis scales. (Exact unless a parent's scale shears a turned child.)
    mat3 m = mat3(model);
    vec3 scale2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(scale2, vec3(1e-12)));
    vWorldPos = world.xyz;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

// Sums ambient, sun, up to eight lamps and emission, then scales all by exposure; alpha passes
// through. Ambient blends from ground to sky by the normal's height, and normals are flipped on
// back faces. The highlight exponent runs from 2 at smoothness 0 to 2048 at 1. Lamps fade to
// exactly zero at their range: at half of it the window is 0.9375, so the light is 0.9375² / 7.25,
// about 0.12. A spot's soft edge covers the outer 30% between the cosine of its half angle and 1.
// uLightCount must not exceed the array size of 8.
const char* kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uBaseColor;
uniform sampler2D uBaseMap;
uniform vec2 uFlipV;  // 1 where the texture's rows run top-down (pictures); x base, y emission
uniform vec3 uEmission;
uniform sampler2D uEmissionMap;
uniform float uSmoothness;
uniform float uMetallic;
uniform vec3 uCameraPos;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uExposure;  // the eye's adaptation: 1 by day, above 1 at night
uniform vec3 uSunDir;    // the way sunlight travels
uniform vec3 uSunColor;  // colour x intensity; black without a sun
uniform int uLightCount;
uniform vec4 uLightPos[8];     // xyz position, w range
uniform vec4 uLightColor[8];   // rgb colour x intensity, w 1 for a spot
uniform vec4 uLightSpot[8];    // xyz direction, w cos of the half angle
uniform mediump sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowOn;       // 0 or 1
uniform float uShadowStrength;
uniform vec3 uShadowParams;    // x texel size (uv), y fade start, z fade end (metres from camera)
uniform float uShadowNormalOffset;  // metres, about a shadow-map texel
uniform int uShadowTaps;       // 1 or 4
uniform float uReceiveShadows;
out vec4 fragColor;

float SunShadow(vec3 n) {
    if (uShadowOn < 0.5 || uReceiveShadows < 0.5) return 1.0;
    float distance = length(vWorldPos - uCameraPos);
    float fade = 1.0 - clamp((distance - uShadowParams.y) / max(uShadowParams.z - uShadowParams.y, 0.001), 0.0, 1.0);
    if (fade <= 0.0) return 1.0;
    // Normal offset: push the lookup off the surface by a texel, against acne on slopes.
    vec3 offsetPos = vWorldPos + n * uShadowNormalOffset;
    vec4 p = uShadowMatrix * vec4(offsetPos, 1.0);
    vec3 s = p.xyz / p.w;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    float lit;
    if (uShadowTaps >= 4) {
        float t = uShadowParams.x * 0.75;  // texel size is in shadow-map uv here
        lit = 0.25 * (texture(uShadowMap, vec3(s.xy + vec2(-t, -t), s.z)) +
                      texture(uShadowMap, vec3(s.xy + vec2(t, -t), s.z)) +
                      texture(uShadowMap, vec3(s.xy + vec2(-t, t), s.z)) +
                      texture(uShadowMap, vec3(s.xy + vec2(t, t), s.z)));
    } else {
        lit = texture(uShadowMap, s);
    }
    return mix(1.0, lit, uShadowStrength * fade);
}

void main() {
    vec4 base = uBaseColor * texture(uBaseMap, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV.x)));
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCameraPos - vWorldPos);
    float specPower = exp2(10.0 * uSmoothness + 1.0);
    float specScale = mix(0.04, 1.0, uMetallic) * uSmoothness;
    vec3 albedo = base.rgb * (1.0 - 0.7 * uMetallic);

    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 color = albedo * ambient;

    vec3 l = -uSunDir;
    float ndl = max(dot(n, l), 0.0);
    if (ndl > 0.0) {
        float shadow = SunShadow(n);
        vec3 h = normalize(l + v);
        float specular = pow(max(dot(n, h), 0.0), specPower) * specScale;
        color += (albedo * ndl + specular * base.rgb * uMetallic + vec3(specular) * (1.0 - uMetallic)) * uSunColor * shadow;
    }
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight = uLightPos[i].xyz - vWorldPos;
        float d = length(toLight);
        float range = uLightPos[i].w;
        if (d >= range) continue;
        vec3 ld = toLight / max(d, 1e-4);
        float r = d / range;
        float window = clamp(1.0 - r * r * r * r, 0.0, 1.0);
        float attenuation = window * window / (1.0 + 25.0 * r * r);
        if (uLightColor[i].w > 0.5) {
            float cosAngle = dot(-ld, uLightSpot[i].xyz);
            float cosOuter = uLightSpot[i].w;
            float cosInner = mix(cosOuter, 1.0, 0.3);
            attenuation *= smoothstep(cosOuter, cosInner, cosAngle);
        }
        float nl = max(dot(n, ld), 0.0);
        if (nl <= 0.0 || attenuation <= 0.0) continue;
        // A lamp's beam is shaped to throw light along the road: a surface it grazes far ahead
        // still gets a third of what one facing it would.
        if (uLightColor[i].w > 0.5) nl = mix(0.35, 1.0, nl);
        vec3 h = normalize(ld + v);
        float specular = pow(max(dot(n, h), 0.0), specPower) * specScale;
        color += (albedo * nl + vec3(specular)) * uLightColor[i].rgb * attenuation;
    }
    color += uEmission * texture(uEmissionMap, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV.y))).rgb;
    fragColor = vec4(color * uExposure, base.a);
}
)";

const char* kUnlitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uBaseColor;
uniform sampler2D uBaseMap;
uniform vec2 uFlipV;
out vec4 fragColor;
void main() {
    fragColor = uBaseColor * texture(uBaseMap, vec2(vUv.x, mix(vUv.y, 1.0 - vUv.y, uFlipV.x)));
}
)";

// Takes the same attributes as the mesh shader, so the same mesh and instance data can feed it,
// but uses only position and model matrix. The position is multiplied in the same order as in
// kMeshVertex.
const char* kDepthVertex = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
in vec4 aModel0;
in vec4 aModel1;
in vec4 aModel2;
in vec4 aModel3;
uniform mat4 uViewProj;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    gl_Position = uViewProj * (model * vec4(aPosition, 1.0));
}
)";

// Depth is written by the pipeline itself; the constant colour carries no information.
const char* kDepthFragment = R"(
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)";

// [SECTION] Full-screen programs: one triangle from gl_VertexID, no vertex buffer.
const char* kFullscreenVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Each pixel is taken back to a point on the far plane. As the view has no translation, the eye is
// the origin and that point is also the viewing direction. The power 0.6 lets the zenith colour
// come in quickly: at a height of 0.1 it already has a quarter of the mix. Below the horizon the
// ground colour is complete once `up` reaches -1/6. The exponent 900 draws the small sun disc and
// 12 the wide glow around it.
const char* kSkyFragment = R"(
in vec2 vUv;
uniform mat4 uInvViewProj;  // rotation-only view, so the sky stays at infinity
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 p = uInvViewProj * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w);
    float up = dir.y;
    vec3 color = up >= 0.0 ? mix(uHorizon, uZenith, pow(up, 0.6))
                           : mix(uHorizon * 0.8, uGround, clamp(-up * 6.0, 0.0, 1.0));
    float sun = max(dot(dir, -uSunDir), 0.0);
    color += uSunColor * (pow(sun, 900.0) * 6.0 + pow(sun, 12.0) * 0.25);
    fragColor = vec4(color, 1.0);
}
)";

// Bloom is added before the tone curve, so the sum can go above 1 and still be rolled off
// smoothly; the vignette comes after it and darkens the finished picture. The factor 1.414 makes
// the squared distance 1 in the corners and 0.5 at the middle of an edge. With uVignette at 0.5,
// corners keep half their brightness and edge middles about 87%.
const char* kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uBloomIntensity;  // 0: no bloom
uniform float uVignette;        // 0..1
uniform float uToneMap;         // 0 or 1
out vec4 fragColor;
vec3 Aces(vec3 x) {
    // Narkowicz's fit of the ACES film curve.
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
    vec3 color = texture(uScene, vUv).rgb;
    if (uBloomIntensity > 0.0) color += texture(uBloom, vUv).rgb * uBloomIntensity;
    if (uToneMap > 0.5) color = Aces(color * 1.25);
    if (uVignette > 0.0) {
        vec2 d = (vUv - 0.5) * 1.41421356;
        color *= 1.0 - uVignette * smoothstep(0.25, 1.0, dot(d, d));
    }
    fragColor = vec4(clamp(color, 0.0, 1.0), 1.0);
}
)";

// The whole colour is scaled by one factor, which keeps its hue. With a threshold of 1, (4, 2, 1)
// has a factor of 3/4 and becomes (3, 1.5, 0.75); anything at or below the threshold turns black.
// The 1e-4 avoids dividing by zero on black pixels.
const char* kBrightFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform float uThreshold;
out vec4 fragColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb;
    float brightest = max(c.r, max(c.g, c.b));
    float keep = max(brightest - uThreshold, 0.0) / max(brightest, 1e-4);
    fragColor = vec4(c * keep, 1.0);
}
)";

// The offsets fall between texels, so with a step of one texel linear filtering blends two texels
// per outer tap and five reads cover nine texels. This relies on the source using GL_LINEAR. The
// weights add up to 1 (0.227 + 2 x 0.316 + 2 x 0.070), so blurring does not change overall
// brightness.
const char* kBlurFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uStep;  // one texel along the blur direction
out vec4 fragColor;
void main() {
    vec3 c = texture(uSource, vUv).rgb * 0.2270270;
    c += texture(uSource, vUv + uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv - uStep * 1.3846154).rgb * 0.3162162;
    c += texture(uSource, vUv + uStep * 3.2307692).rgb * 0.0702703;
    c += texture(uSource, vUv - uStep * 3.2307692).rgb * 0.0702703;
    fragColor = vec4(c, 1.0);
}
)";

// Names the inputs that kMeshVertex and kDepthVertex declare, in the same order, so a changed
// attribute has to be changed in all three places. The full-screen programs have no inputs and
// pass an empty list.
const std::vector<std::string> kMeshAttributes = {"aPosition", "aNormal", "aUv",    "aModel0",
                                                  "aModel1",   "aModel2", "aModel3"};

bool BuildOne(Program& p, const char* vs, const char* fs, const std::vector<std::string>& attrs,
              const char* what, std::string* error) {
    std::string why;
    // Also drops the cached uniform locations, which hold only for the program they were asked
    // from. An id still held is forgotten and not deleted, so Release comes before a rebuild on a
    // live context.
    p = Program{};
    p.id = render::gl::BuildProgram(vs, fs, attrs, &why);
    // `error` may be null; the text reads like "lit program: " followed by the reason.
    if (!p.id && error) *error = std::string(what) + " program: " + why;
    return p.id != 0;
}

}  // namespace

// Searches the cache in order, which is enough for the few uniforms a program has, and asks GL
// only the first time a name is used.
int Program::Loc(const char* name) {
    for (auto& [n, loc] : cache_)
        if (n == name) return loc;
    int loc = render::gl::api.GetUniformLocation(id, name);
    // A location of -1, for a uniform that does not exist or was optimised away, is cached as
    // well. GL ignores values set at -1, so callers need not check for it.
    cache_.emplace_back(name, loc);
    return loc;
}

bool Programs::Build(std::string* error) {
    // The && chain stops at the first failure, so `error` names that program and the later ones
    // are left untouched. Programs built before it stay until Release.
    return BuildOne(lit, kMeshVertex, kLitFragment, kMeshAttributes, "lit", error) &&
           BuildOne(unlit, kMeshVertex, kUnlitFragment, kMeshAttributes, "unlit", error) &&
           BuildOne(depth, kDepthVertex, kDepthFragment, kMeshAttributes, "depth", error) &&
           BuildOne(sky, kFullscreenVertex, kSkyFragment, {}, "sky", error) &&
           BuildOne(composite, kFullscreenVertex, kCompositeFragment, {}, "composite", error) &&
           BuildOne(bright, kFullscreenVertex, kBrightFragment, {}, "bloom", error) &&
           BuildOne(blur, kFullscreenVertex, kBlurFragment, {}, "blur", error);
}

void Programs::Release() {
    for (Program* p : {&lit, &unlit, &depth, &sky, &composite, &bright, &blur}) {
        // With a context generation of 0 no GL call is made and the ids are simply forgotten.
        // Either way the reset below also empties the location cache.
        if (p->id && render::gl::ContextGeneration() != 0) render::gl::api.DeleteProgram(p->id);
        *p = Program{};
    }
}

}  // namespace boleia::render3d
