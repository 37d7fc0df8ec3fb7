// The 3D renderer's inside (private to src/platform/render): GL resources, the per-frame lists
// of renderers and lights, and the passes that draw one camera.
#pragma once

#include <string>
#include <vector>

#include "platform/render/gl.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render3d_shaders.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer3d.h"

namespace boleia {

class RenderTexture;

namespace render3d {

// Six planes (a, b, c, d with a·x + d >= 0 inside) taken from a view-projection matrix.
struct Frustum {
    Vector4 planes[6];
    static Frustum FromMatrix(const Matrix4& viewProj);
    bool Intersects(const Bounds& box) const;
};

// A renderer that may be drawn this frame, with its world matrix and box worked out once.
struct Candidate {
    MeshRenderer* renderer;
    Mesh* mesh;
    Matrix4 model;
    Bounds bounds;
    uint32_t layerBit;
};

struct DrawItem {
    Mesh* mesh;
    uint32_t vao;
    int firstIndex, indexCount;
    Material* material;
    const Matrix4* model;
    float distance;  // to the camera, for transparent sorting
    bool receiveShadows;
};

struct PointLight {  // a spot or point light in the shader's terms
    Vector3 position;
    float range;
    Vector3 color;  // colour x intensity
    bool spot;
    Vector3 direction;
    float cosHalfAngle;
};

// Where one camera draws: a framebuffer and its size.
struct DrawTarget {
    uint32_t fbo = 0;
    int width = 0, height = 0;
    bool hasDepth = true;
    const RenderTexture* texture = nullptr;  // a material must not sample what is drawn into
};

struct FrameSettings {
    float shadowDistance = 100;
    int quality = 1;
    bool instancing = true;
};

// The camera's projection with other clip planes (the shadow map covers a slice of the view).
Matrix4 ProjectionWithPlanes(const Camera& camera, float aspect, float nearPlane, float farPlane);

struct SceneTarget {                                     // the screen cameras' off-screen picture
    uint32_t fbo = 0, color = 0, depth = 0;              // resolved (or only) target
    uint32_t msaaFbo = 0, msaaColor = 0, msaaDepth = 0;  // multisampled, when samples > 0
    int width = 0, height = 0, samples = 0;
    bool hdr = false;
};

}  // namespace render3d

struct Renderer3D::Impl {
    uint64_t context = 0;
    bool ready = false, failed = false;
    render3d::Programs programs;
    uint32_t white = 0, emptyVao = 0, instanceVbo = 0;
    uint32_t shadowFbo = 0, shadowTexture = 0;
    int shadowSize = 0;
    render3d::SceneTarget scene;  // its hdr and samples are what was asked
    bool sceneFormatHdr = false;  // what the driver gave
    int sceneSamples = 0;
    uint32_t bloomFbo[2] = {0, 0}, bloomTexture[2] = {0, 0};
    int bloomWidth = 0, bloomHeight = 0;
    bool bloomHdr = false;

    // Per frame (or per hand render).
    std::vector<render3d::Candidate> candidates;
    const Light* sun = nullptr;
    std::vector<const Light*> localLights;
    std::vector<render3d::DrawItem> items;
    std::vector<float> instanceData;
    std::vector<render3d::PointLight> chosenLights;
    Matrix4 shadowMatrix{1};
    bool shadowOn = false;
    RenderStats stats;

    // What the camera being drawn gives every program (set by DrawCamera).
    struct CameraUniforms {
        Matrix4 viewProj{1};
        Vector3 position{0};
        Vector3 sunDir{0, -1, 0};
        Vector3 sunColor{0};
        Vector3 ambientSky{0}, ambientGround{0};
        float exposure = 1;
        float shadowStrength = 1;
        float shadowTexel = 0, shadowNormalOffset = 0, shadowFadeStart = 0, shadowFadeEnd = 0;
        int shadowTaps = 1;
    } cu;
    render3d::Program* currentProgram = nullptr;
    const Material* currentMaterial = nullptr;
    int currentReceive = -1;

    ~Impl();
    bool Init(std::string* error);  // programs and shared GL objects for the current context
    void Release();

    // [SECTION] scene_pass.cpp
    void Gather(World& world);  // candidates and lights of this moment
    void DrawCamera(Camera& camera, const render3d::DrawTarget& target,
                    const render3d::FrameSettings& settings);

    // [SECTION] shadow_pass.cpp
    // Renders the sun's shadow map for this view; false when there are no shadows to draw.
    bool RenderShadowMap(const Camera& camera, float aspect, const render3d::FrameSettings& s);
    bool EnsureShadowMap(int size);

    // [SECTION] post_process.cpp
    bool EnsureSceneTarget(int width, int height, bool hdr, int samples);
    // Resolves the scene target and draws it to the window's framebuffer at width x height,
    // with the volume's effects when `volume` is set.
    void Present(int width, int height, const PostProcessVolume* volume);
    void ReleaseTargets();

    // [SECTION] shared drawing helpers (scene_pass.cpp)
    void DrawItems(std::vector<render3d::DrawItem>::iterator begin,
                   std::vector<render3d::DrawItem>::iterator end, bool instancing, bool depthOnly,
                   const render3d::DrawTarget* target);
    void UseMaterial(const render3d::DrawItem& item, const render3d::DrawTarget* target);
    void PrepareProgram(render3d::Program& program);
    void DrawFullscreen();
    uint32_t TextureId(const MaterialTexture& slot, const render3d::DrawTarget* target) const;
    void ResetState();  // leaves GL as the 2D canvas expects it
};

}  // namespace boleia
