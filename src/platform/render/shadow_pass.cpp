// Shadow pass: the sun's depth map over the part of the view nearer than the shadow distance.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/render/renderer3d_impl.h"

namespace boleia {

using namespace render3d;
namespace gl = render::gl;

namespace {
int ShadowResolution(int quality) {
    return quality <= 0 ? 512 : quality == 1 ? 1024 : 2048;
}
}  // namespace

bool Renderer3D::Impl::EnsureShadowMap(int size) {
    // After a failure the texture and size are kept but the framebuffer is 0. Later calls with the
    // same size therefore return false here, without trying again or repeating the log line.
    if (shadowTexture && shadowSize == size) return shadowFbo != 0;
    if (!shadowTexture) gl::api.GenTextures(1, &shadowTexture);
    gl::api.BindTexture(GL_TEXTURE_2D, shadowTexture);
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                       GL_UNSIGNED_INT, nullptr);
    // Hardware comparison with linear filtering: each lookup is already a 2x2 filter.
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    if (!shadowFbo) gl::api.GenFramebuffers(1, &shadowFbo);
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    gl::api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture,
                                 0);
    // The framebuffer has depth only, so drawing and reading of colour are switched off.
    GLenum none = GL_NONE;
    gl::api.DrawBuffers(1, &none);
    gl::api.ReadBuffer(GL_NONE);
    bool ok = gl::api.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    shadowSize = size;
    if (!ok) {
        Log::Error("[RENDER] the shadow map framebuffer is incomplete; shadows are off");
        gl::api.DeleteFramebuffers(1, &shadowFbo);
        shadowFbo = 0;
    }
    return ok;
}

bool Renderer3D::Impl::RenderShadowMap(const Camera& camera, float aspect, const FrameSettings& s) {
    // Written as a negated comparison so that a NaN distance is turned away too.
    if (!sun || sun->shadows == LightShadows::None || !(s.shadowDistance > 0)) return false;
    const float nearPlane = std::max(camera.nearClipPlane, 0.01f);
    const float farPlane = std::min(s.shadowDistance, camera.farClipPlane);
    // A camera whose near plane lies beyond the shadow distance has no slice to cover.
    if (!(farPlane > nearPlane)) return false;
    const int size = ShadowResolution(s.quality);
    if (!EnsureShadowMap(size)) return false;

    // A sphere around the view's slice: its size does not change as the camera turns, so the
    // shadow map does not swim.
    Matrix4 slice =
        ProjectionWithPlanes(camera, aspect, nearPlane, farPlane) * CameraWorldToView(camera);
    Matrix4 inv = glm::inverse(slice);
    Vector3 corners[8];
    Vector3 centre(0);
    // The three bits of i choose the sides in x, y and z: i = 5 gives (1, -1, 1). Dividing by w
    // undoes the perspective after the inverse matrix.
    for (int i = 0; i < 8; ++i) {
        Vector4 ndc(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
        Vector4 w = inv * ndc;
        corners[i] = Vector3(w) / w.w;
        centre += corners[i] / 8.f;
    }
    float radius = 0;
    for (const Vector3& c : corners) radius = std::max(radius, glm::length(c - centre));
    // Rounds up to the next quarter, so small rounding differences in the corners rarely change
    // the radius: 50.1 becomes 50.25.
    radius = std::ceil(radius * 4.f) / 4.f;

    Vector3 dir = glm::normalize(sun->transform().forward());
    // lookAt breaks down when the up vector is parallel to the view direction, so a nearly
    // vertical sun uses the z axis instead.
    Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    const float behind = 80;  // metres of casters between the sun and the slice (hills, trucks)
    // The eye stands radius + 80 before the centre, so the sphere spans depths from 80 to 80 + 2 *
    // radius. The far plane of the projection below uses the same sum and must change with it.
    Matrix4 lightView = glm::lookAt(centre - dir * (radius + behind), centre, up);
    // Move in whole texels only, for the same reason.
    const float texelWorld = 2 * radius / float(size);
    Vector4 c = lightView * Vector4(centre, 1);
    Vector2 snapped = glm::floor(Vector2(c) / texelWorld) * texelWorld;
    lightView = glm::translate(Matrix4(1), Vector3(snapped - Vector2(c), 0)) * lightView;
    Matrix4 lightProj = glm::ortho(-radius, radius, -radius, radius, 0.f, 2 * radius + behind);
    Matrix4 lightViewProj = lightProj * lightView;
    // Takes clip coordinates from -1..1 to the 0..1 of texture lookups and stored depth: -1
    // becomes 0 and 0 becomes 0.5. Only the lookup matrix has it; the depth pass draws with
    // lightViewProj.
    Matrix4 bias =
        glm::translate(Matrix4(1), Vector3(0.5f)) * glm::scale(Matrix4(1), Vector3(0.5f));
    shadowMatrix = bias * lightViewProj;

    // Casters are culled against the light's box, not the camera's view, because an object off
    // screen can still throw its shadow into the picture.
    Frustum frustum = Frustum::FromMatrix(lightViewProj);
    items.clear();
    for (Candidate& cand : candidates) {
        if (!cand.renderer->castShadows || !(cand.layerBit & camera.cullingMask)) continue;
        if (!frustum.Intersects(cand.bounds)) continue;
        uint32_t vao = cand.mesh->Upload();
        if (!vao) continue;
        const auto& materials = cand.renderer->sharedMaterials;
        bool any = false;
        for (int i = 0; i < cand.mesh->subMeshCount(); ++i) {
            Material* m = materials[std::min(size_t(i), materials.size() - 1)].get();
            // Transparent and unlit materials cast no shadow.
            if (!m || m->transparent || m->shader() == MaterialShader::Unlit) continue;
            const Mesh::SubMesh& sub = cand.mesh->subMeshes()[size_t(i)];
            items.push_back(
                {cand.mesh, vao, sub.firstIndex, sub.indexCount, m, &cand.model, 0, false});
            any = true;
        }
        // Counts a renderer once, however many of its submeshes cast.
        stats.shadowCasters += any;
    }
    // The depth pass merges by mesh and first index alone, so no other key is needed.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        return a.mesh != b.mesh ? a.mesh < b.mesh : a.firstIndex < b.firstIndex;
    });

    gl::api.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    gl::api.Viewport(0, 0, size, size);
    gl::api.DepthMask(GL_TRUE);
    gl::api.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl::api.Clear(GL_DEPTH_BUFFER_BIT);
    gl::api.Enable(GL_DEPTH_TEST);
    gl::api.DepthFunc(GL_LEQUAL);
    gl::api.Enable(GL_CULL_FACE);
    gl::api.FrontFace(GL_CW);
    gl::api.CullFace(GL_BACK);
    gl::api.Enable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths away from the light, more on steep slopes, so that lit surfaces do not
    // shadow themselves.
    gl::api.PolygonOffset(1.5f, 3.f);
    gl::api.UseProgram(programs.depth.id);
    gl::api.UniformMatrix4fv(programs.depth.Loc("uViewProj"), 1, GL_FALSE,
                             glm::value_ptr(lightViewProj));
    DrawItems(items.begin(), items.end(), s.instancing, true, nullptr);
    // Left on, the offset would also shift the depths of the scene drawn next.
    gl::api.Disable(GL_POLYGON_OFFSET_FILL);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The depth program was bound without going through UseMaterial, so the cached program is no
    // longer the current one.
    currentProgram = nullptr;
    items.clear();

    cu.shadowTexel = 1.f / float(size);
    // One and a half texels in world units: a radius of 51.2 on a 1024 map gives texels of 0.1 and
    // an offset of 0.15.
    cu.shadowNormalOffset = texelWorld * 1.5f;
    cu.shadowFadeEnd = farPlane;
    // The fade takes the last 15 percent of the covered distance: from 85 to 100 when farPlane is
    // 100.
    cu.shadowFadeStart = farPlane * 0.85f;
    cu.shadowTaps = s.quality <= 0 ? 1 : 4;
    return true;
}

}  // namespace boleia
