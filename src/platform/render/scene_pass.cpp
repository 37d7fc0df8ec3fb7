// Scene pass: gathers renderers and lights, culls them for a camera, sorts, batches repeated
// props into instanced draws and draws the sky and the scene into the camera's target.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/render_texture.h"
#include "platform/render/renderer3d_impl.h"
#include "platform/render/texture.h"

namespace boleia {

using namespace render3d;
namespace gl = render::gl;

// [SECTION] Frustum
Frustum Frustum::FromMatrix(const Matrix4& m) {
    // glm stores columns, so m[c][r] is column c, row r. This collects row i of the matrix as one
    // vector.
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Frustum f;
    // A point is inside the clip volume when -w <= x <= w, and likewise for y and z. The left
    // side, x + w >= 0, is row 3 plus row 0 dotted with the point, which gives the plane directly.
    // With an identity matrix planes[0] is (1, 0, 0, 1), that is x + 1 >= 0. The planes are not
    // normalised, so only the sign of a distance may be used.
    f.planes[0] = row(3) + row(0);
    f.planes[1] = row(3) - row(0);
    f.planes[2] = row(3) + row(1);
    f.planes[3] = row(3) - row(1);
    f.planes[4] = row(3) + row(2);
    f.planes[5] = row(3) - row(2);
    return f;
}

// Rejects a box only when it lies wholly outside one plane. The extents projected on the plane's
// normal give how far the box reaches towards the inside. For the plane x + 1 >= 0, a box centred
// at x = -1.5 with extent 0.4 gives -0.1 and is rejected, while extent 0.6 gives 0.1 and is kept.
// A box near a corner of the frustum can pass although it is outside, which costs a draw but loses
// nothing visible.
bool Frustum::Intersects(const Bounds& box) const {
    for (const Vector4& p : planes) {
        Vector3 n(p);
        float reach = glm::dot(glm::abs(n), box.extents);
        if (glm::dot(n, box.center) + p.w + reach < 0) return false;
    }
    return true;
}

// [SECTION] Gathering
void Renderer3D::Impl::Gather(World& world) {
    // The lists hold raw pointers and matrices copied at this moment, so they have to be gathered
    // again once objects move or go away.
    candidates.clear();
    localLights.clear();
    sun = nullptr;
    // Starts below zero so that a directional light with a black colour, whose power is 0, can
    // still become the sun.
    float sunPower = -1;
    for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
        // The passes index the material list with size() - 1, which would wrap around on an empty
        // list, so such renderers must not become candidates.
        if (!r->enabled() || r->sharedMaterials.empty()) continue;
        auto* filter = r->GetComponent<MeshFilter>();
        if (!filter || !filter->mesh || filter->mesh->vertexCount() == 0) continue;
        Matrix4 model = r->transform().localToWorldMatrix();
        // Masking with 31 keeps the shift within 32 bits: layer 33 lands on bit 1.
        candidates.push_back({r, filter->mesh.get(), model,
                              filter->mesh->bounds().Transformed(model),
                              1u << (uint32_t(r->gameObject().layer) & 31u)});
    }
    for (Light* light : world.FindObjectsOfType<Light>()) {
        if (!light->enabled() || light->intensity <= 0) continue;
        if (light->type == LightType::Directional) {
            float power =
                light->intensity * std::max({light->color.r, light->color.g, light->color.b});
            // The strict comparison keeps the first light found when two are equally strong.
            if (power > sunPower) sun = light, sunPower = power;
        } else if (light->range > 0) {
            localLights.push_back(light);
        }
    }
}

// [SECTION] Camera
void Renderer3D::Impl::DrawCamera(Camera& camera, const DrawTarget& target,
                                  const FrameSettings& settings) {
    camera.SyncLens();
    ++stats.cameras;
    // A target of height 0 divides by 1 instead of by zero.
    const float aspect = float(target.width) / float(std::max(1, target.height));
    const Matrix4 view = CameraWorldToView(camera);
    const Matrix4 proj = CameraProjection(camera, aspect);
    const Vector3 eye = camera.transform().position();

    // Clears what the previous camera left. This has to come before RenderShadowMap, which writes
    // its shadow values into the same struct.
    cu = CameraUniforms{};
    cu.viewProj = proj * view;
    cu.position = eye;
    // Scales the ambient light when the environment follows the sun. Without a sun it stays at
    // 0.3; a sun of intensity 0.5 gives 0.3 + 0.7 * 0.5 = 0.65, and intensities above 1 add
    // nothing more.
    float daylight = 0.3f;
    if (camera.fixedDaylight) {
        // A sun high in the south-east, as bright as a clear noon.
        cu.sunDir = glm::normalize(Vector3(-0.3f, -1.f, 0.4f));
        cu.sunColor = Vector3(1.0f, 0.97f, 0.92f);
        cu.shadowStrength = 0;
        daylight = 1;
    } else if (sun) {
        cu.sunDir = glm::normalize(sun->transform().forward());
        cu.sunColor = Vector3(sun->color.r, sun->color.g, sun->color.b) * sun->intensity;
        cu.shadowStrength = std::clamp(sun->shadowStrength, 0.f, 1.f);
        daylight = 0.3f + 0.7f * std::clamp(sun->intensity, 0.f, 1.f);
    }
    // A world without the settings system, or a camera with fixed daylight, gets the default
    // environment.
    const RenderSettings* rs = camera.world().GetSystem<RenderSettings>();
    const RenderEnvironment env =
        rs && !camera.fixedDaylight ? rs->environment : RenderEnvironment{};
    auto rgb = [](const Color& c) { return Vector3(c.r, c.g, c.b); };
    const float ambientScale =
        env.ambientFollowsSun ? daylight : std::max(0.f, env.ambientIntensity);
    cu.ambientSky = rgb(env.ambientSky) * ambientScale;
    cu.ambientGround = rgb(env.ambientGround) * ambientScale;
    cu.exposure = std::max(0.f, env.exposure);

    // The shadow pass binds its own framebuffer and viewport and uses the items list as scratch,
    // so it runs before the target is bound and before the visible items are collected.
    shadowOn =
        target.hasDepth && !camera.fixedDaylight && RenderShadowMap(camera, aspect, settings);

    gl::api.BindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    gl::api.Viewport(0, 0, target.width, target.height);
    // Clears obey the colour and depth write masks, so both are opened before the clear flags are
    // handled.
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.DepthMask(GL_TRUE);
    gl::api.Disable(GL_BLEND);
    gl::api.Disable(GL_DEPTH_TEST);
    gl::api.Disable(GL_CULL_FACE);
    switch (camera.clearFlags) {
        case CameraClearFlags::Skybox: {
            // Colour needs no clear because the sky covers the whole target. Depth testing is off
            // at this point, so the sky writes no depth either and the scene draws over it.
            gl::api.Clear(GL_DEPTH_BUFFER_BIT);
            gl::api.UseProgram(programs.sky.id);
            // Dropping the translation keeps the sky infinitely far away: it turns with the camera
            // but does not shift as the camera moves.
            Matrix4 rotationOnly = Matrix4(glm::mat3(view));
            Matrix4 inv = glm::inverse(proj * rotationOnly);
            gl::api.UniformMatrix4fv(programs.sky.Loc("uInvViewProj"), 1, GL_FALSE,
                                     glm::value_ptr(inv));
            gl::api.Uniform3fv(programs.sky.Loc("uSunDir"), 1, glm::value_ptr(cu.sunDir));
            gl::api.Uniform3fv(programs.sky.Loc("uSunColor"), 1, glm::value_ptr(cu.sunColor));
            gl::api.Uniform3fv(programs.sky.Loc("uZenith"), 1, glm::value_ptr(rgb(env.skyZenith)));
            gl::api.Uniform3fv(programs.sky.Loc("uHorizon"), 1,
                               glm::value_ptr(rgb(env.skyHorizon)));
            gl::api.Uniform3fv(programs.sky.Loc("uGround"), 1, glm::value_ptr(rgb(env.skyGround)));
            DrawFullscreen();
            ++stats.drawCalls;
            ++stats.triangles;
            break;
        }
        case CameraClearFlags::SolidColor:
            gl::api.ClearColor(camera.backgroundColor.r, camera.backgroundColor.g,
                               camera.backgroundColor.b, camera.backgroundColor.a);
            gl::api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth:
            // Keeps the colours already in the target, so this camera draws on top of an earlier
            // picture without being hidden by its depths.
            gl::api.Clear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing:
            break;
    }

    // Nearest spot and point lights that can reach the view (none under a fixed daylight: the
    // map shows no lamp pools at night).
    Frustum frustum = Frustum::FromMatrix(cu.viewProj);
    chosenLights.clear();
    for (const Light* light : localLights) {
        if (camera.fixedDaylight) break;
        Vector3 p = light->transform().position();
        // The light's reach is tested as a cube with half side equal to its range.
        if (!frustum.Intersects({p, Vector3(light->range)})) continue;
        // spotAngle is the full cone in degrees, so it is halved: 90 gives cos 45, about 0.71. The
        // clamp keeps the half angle between 0.5 and 89.5 degrees, where the cosine is positive.
        float cosHalf = std::cos(glm::radians(std::clamp(light->spotAngle, 1.f, 179.f) * 0.5f));
        chosenLights.push_back(
            {p, light->range,
             Vector3(light->color.r, light->color.g, light->color.b) * light->intensity,
             light->type == LightType::Spot, glm::normalize(light->transform().forward()),
             cosHalf});
    }
    // Orders by distance to the edge of the light's range, not to its centre. A light 20 away with
    // range 15 scores 5 and comes before one 10 away with range 2, which scores 8. The value is
    // negative when the camera stands inside the range.
    std::sort(chosenLights.begin(), chosenLights.end(),
              [&](const PointLight& a, const PointLight& b) {
                  return glm::length(a.position - eye) - a.range <
                         glm::length(b.position - eye) - b.range;
              });
    // PrepareProgram copies this list into arrays of kMaxLights entries, so the cut is what keeps
    // it within bounds.
    if (chosenLights.size() > size_t(kMaxLights)) chosenLights.resize(size_t(kMaxLights));

    // Visible items, one per submesh.
    items.clear();
    // Each item points at the matrix inside its candidate, so the candidates vector must not
    // change until the items are drawn.
    for (Candidate& c : candidates) {
        if (!(c.layerBit & camera.cullingMask)) continue;
        if (!frustum.Intersects(c.bounds)) {
            ++stats.culledRenderers;
            continue;
        }
        // Upload happens after culling, so a mesh outside the view is not asked for here. A result
        // of 0 means there is nothing to bind and the renderer is not counted as visible.
        uint32_t vao = c.mesh->Upload();
        if (!vao) continue;
        ++stats.visibleRenderers;
        const auto& materials = c.renderer->sharedMaterials;
        float distance = glm::length(c.bounds.center - eye);
        for (int s = 0; s < c.mesh->subMeshCount(); ++s) {
            const Mesh::SubMesh& sub = c.mesh->subMeshes()[size_t(s)];
            // When there are fewer materials than submeshes the last one is reused: two materials
            // on four submeshes give 0, 1, 1, 1.
            Material* m = materials[std::min(size_t(s), materials.size() - 1)].get();
            if (!m || sub.indexCount == 0) continue;
            items.push_back({c.mesh, vao, sub.firstIndex, sub.indexCount, m, &c.model, distance,
                             c.renderer->receiveShadows});
        }
    }
    // Opaque and transparent items need different orders, so they are split first and each part is
    // sorted on its own.
    auto firstTransparent = std::stable_partition(
        items.begin(), items.end(), [](const DrawItem& i) { return !i.material->transparent; });
    // Shader and material come first to keep program and material changes few. The remaining keys
    // bring identical draws next to each other, which DrawItems needs because it only merges
    // neighbours. Every field its comparison looks at must also be a key here. The pointer order
    // itself has no meaning.
    std::sort(items.begin(), firstTransparent, [](const DrawItem& a, const DrawItem& b) {
        if (a.material->shader() != b.material->shader())
            return a.material->shader() < b.material->shader();
        if (a.material != b.material) return a.material < b.material;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.firstIndex != b.firstIndex) return a.firstIndex < b.firstIndex;
        return a.receiveShadows < b.receiveShadows;
    });
    // Blending needs what lies behind to be drawn first, so the farthest goes first. The distance
    // is to the centre of the renderer's box, so its submeshes share one value.
    std::sort(firstTransparent, items.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });

    if (target.hasDepth) {
        gl::api.Enable(GL_DEPTH_TEST);
        gl::api.DepthFunc(GL_LEQUAL);
    }
    gl::api.Enable(GL_CULL_FACE);
    gl::api.FrontFace(GL_CW);  // the engine's front faces wind clockwise
    gl::api.CullFace(GL_BACK);
    // Forgetting the cached program makes the first UseMaterial call PrepareProgram again.
    // Otherwise a program still cached from an earlier camera would keep that camera's matrices
    // and lights.
    currentProgram = nullptr;
    currentMaterial = nullptr;
    DrawItems(items.begin(), firstTransparent, settings.instancing, false, &target);
    if (firstTransparent != items.end()) {
        gl::api.Enable(GL_BLEND);
        // Alpha uses GL_ONE for the source so that coverage adds up properly. Drawing alpha 0.5
        // over an opaque pixel gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would leave 0.75.
        gl::api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                  GL_ONE_MINUS_SRC_ALPHA);
        // Transparent items are still hidden by opaque ones through the depth test, but do not
        // hide each other.
        gl::api.DepthMask(GL_FALSE);
        DrawItems(firstTransparent, items.end(), false, false, &target);
        // Depth clears obey this mask too, so leaving it off would break the next one.
        gl::api.DepthMask(GL_TRUE);
        gl::api.Disable(GL_BLEND);
    }
}

// [SECTION] Drawing
uint32_t Renderer3D::Impl::TextureId(const MaterialTexture& slot, const DrawTarget* target) const {
    // A picture wins over a render texture when the slot has both. A render texture that is the
    // current target is refused, since sampling what is being drawn into is undefined in GL; the
    // shared white texture takes its place.
    if (slot.texture && slot.texture->Id()) return slot.texture->Id();
    if (slot.renderTexture && slot.renderTexture->IsCreated() &&
        (!target || target->texture != slot.renderTexture.get()))
        return slot.renderTexture->colorTexture();
    return white;
}

// Uniforms belong to a program object, so the camera's values must be sent to each program in use.
// UseMaterial calls this when it switches programs, not for every item.
void Renderer3D::Impl::PrepareProgram(Program& p) {
    gl::api.UseProgram(p.id);
    gl::api.UniformMatrix4fv(p.Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(cu.viewProj));
    gl::api.Uniform1i(p.Loc("uBaseMap"), 0);
    // The unlit program needs only the matrix and the base map; everything below is for the lit
    // one.
    if (&p != &programs.lit) return;
    gl::api.Uniform1i(p.Loc("uEmissionMap"), 1);
    gl::api.Uniform1i(p.Loc("uShadowMap"), 2);
    gl::api.Uniform3fv(p.Loc("uCameraPos"), 1, glm::value_ptr(cu.position));
    gl::api.Uniform3fv(p.Loc("uAmbientSky"), 1, glm::value_ptr(cu.ambientSky));
    gl::api.Uniform3fv(p.Loc("uAmbientGround"), 1, glm::value_ptr(cu.ambientGround));
    gl::api.Uniform1f(p.Loc("uExposure"), cu.exposure);
    gl::api.Uniform3fv(p.Loc("uSunDir"), 1, glm::value_ptr(cu.sunDir));
    gl::api.Uniform3fv(p.Loc("uSunColor"), 1, glm::value_ptr(cu.sunColor));
    gl::api.Uniform1f(p.Loc("uShadowOn"), shadowOn ? 1.f : 0.f);
    gl::api.Uniform1f(p.Loc("uShadowStrength"), cu.shadowStrength);
    gl::api.Uniform3f(p.Loc("uShadowParams"), cu.shadowTexel, cu.shadowFadeStart, cu.shadowFadeEnd);
    gl::api.Uniform1f(p.Loc("uShadowNormalOffset"), cu.shadowNormalOffset);
    gl::api.Uniform1i(p.Loc("uShadowTaps"), cu.shadowTaps);
    gl::api.UniformMatrix4fv(p.Loc("uShadowMatrix"), 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    // Each light is packed into three vectors: position with range, colour with 1 for a spot or 0
    // for a point, direction with the cosine of the half angle. Entries from n on are never
    // filled, so only n are sent.
    Vector4 pos[kMaxLights], color[kMaxLights], spot[kMaxLights];
    int n = int(chosenLights.size());
    for (int i = 0; i < n; ++i) {
        const PointLight& l = chosenLights[size_t(i)];
        pos[i] = Vector4(l.position, l.range);
        color[i] = Vector4(l.color, l.spot ? 1.f : 0.f);
        spot[i] = Vector4(l.direction, l.cosHalfAngle);
    }
    gl::api.Uniform1i(p.Loc("uLightCount"), n);
    if (n > 0) {
        gl::api.Uniform4fv(p.Loc("uLightPos"), n, glm::value_ptr(pos[0]));
        gl::api.Uniform4fv(p.Loc("uLightColor"), n, glm::value_ptr(color[0]));
        gl::api.Uniform4fv(p.Loc("uLightSpot"), n, glm::value_ptr(spot[0]));
    }
    // The shadow map stays on unit 2 for the whole camera, because materials only rebind units 0
    // and 1.
    gl::api.ActiveTexture(GL_TEXTURE2);
    gl::api.BindTexture(GL_TEXTURE_2D, shadowTexture);
    gl::api.ActiveTexture(GL_TEXTURE0);
}

// Sends only what differs from the previous item, at three levels: program, material, then the
// shadow flag. This relies on nothing else changing the program or these uniforms in between.
void Renderer3D::Impl::UseMaterial(const DrawItem& item, const DrawTarget* target) {
    const Material& m = *item.material;
    Program* p = m.shader() == MaterialShader::Unlit ? &programs.unlit : &programs.lit;
    if (p != currentProgram) {
        PrepareProgram(*p);
        currentProgram = p;
        // The cached material was sent to the other program, so it must be sent again even if it
        // is the same one. The value -1 matches neither 0 nor 1 and forces the shadow flag out as
        // well.
        currentMaterial = nullptr;
        currentReceive = -1;
    }
    if (&m != currentMaterial) {
        currentMaterial = &m;
        Color base = m.GetColor("_BaseColor");
        gl::api.Uniform4f(p->Loc("uBaseColor"), base.r, base.g, base.b, base.a);
        // Mesh uv has v = 0 at the bottom of the picture. Pictures are uploaded top row
        // first, render textures are drawn bottom row first: only pictures need the flip.
        MaterialTexture baseMap = m.GetTexture("_BaseMap");
        MaterialTexture emissionMap = m.GetTexture("_EmissionMap");
        gl::api.Uniform2f(p->Loc("uFlipV"), baseMap.texture ? 1.f : 0.f,
                          emissionMap.texture ? 1.f : 0.f);
        gl::api.ActiveTexture(GL_TEXTURE0);
        gl::api.BindTexture(GL_TEXTURE_2D, TextureId(baseMap, target));
        if (p == &programs.lit) {
            // Without the keyword the emission is black, whatever colour the material stores.
            Color e =
                m.IsKeywordEnabled("_EMISSION") ? m.GetColor("_EmissionColor") : Color{0, 0, 0, 1};
            gl::api.Uniform3f(p->Loc("uEmission"), e.r, e.g, e.b);
            gl::api.Uniform1f(p->Loc("uSmoothness"),
                              std::clamp(m.GetFloat("_Smoothness"), 0.f, 1.f));
            gl::api.Uniform1f(p->Loc("uMetallic"), std::clamp(m.GetFloat("_Metallic"), 0.f, 1.f));
            gl::api.ActiveTexture(GL_TEXTURE1);
            gl::api.BindTexture(GL_TEXTURE_2D, TextureId(emissionMap, target));
            gl::api.ActiveTexture(GL_TEXTURE0);
        }
    }
    // The flag belongs to the renderer, not the material, so two items sharing a material can
    // still differ here.
    if (p == &programs.lit && int(item.receiveShadows) != currentReceive) {
        currentReceive = int(item.receiveShadows);
        gl::api.Uniform1f(p->Loc("uReceiveShadows"), item.receiveShadows ? 1.f : 0.f);
    }
}

// Walks the items in runs of identical draws, and a run of two or more becomes one instanced call.
// Only neighbours are merged, so the caller must sort the items first. In a depth-only pass the
// caller must also have bound the program and its matrix.
void Renderer3D::Impl::DrawItems(std::vector<DrawItem>::iterator begin,
                                 std::vector<DrawItem>::iterator end, bool instancing,
                                 bool depthOnly, const DrawTarget* target) {
    // Depth does not depend on the material, so a depth-only pass can merge items that the colour
    // pass keeps apart.
    auto same = [&](const DrawItem& a, const DrawItem& b) {
        return a.mesh == b.mesh && a.firstIndex == b.firstIndex &&
               (depthOnly || (a.material == b.material && a.receiveShadows == b.receiveShadows));
    };
    for (auto it = begin; it != end;) {
        auto runEnd = it + 1;
        if (instancing && (depthOnly || it->material->enableInstancing))
            while (runEnd != end && same(*it, *runEnd)) ++runEnd;
        if (!depthOnly) UseMaterial(*it, target);
        gl::api.BindVertexArray(it->vao);
        const size_t count = size_t(runEnd - it);
        // With an index buffer bound, GL reads this pointer as a byte offset: firstIndex 300
        // becomes 1200.
        const void* offset =
            reinterpret_cast<const void*>(size_t(it->firstIndex) * sizeof(uint32_t));
        if (count >= 2) {
            // Sixteen floats per matrix, so three instances take 48 floats or 192 bytes.
            instanceData.resize(count * 16);
            for (size_t i = 0; i < count; ++i)
                std::memcpy(&instanceData[i * 16], glm::value_ptr(*(it + long(i))->model),
                            16 * sizeof(float));
            gl::api.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            gl::api.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceData.size() * sizeof(float)),
                               instanceData.data(), GL_STREAM_DRAW);
            // A matrix attribute takes four locations in a row, one column each, at byte offsets
            // 0, 16, 32 and 48 with a stride of 64. The divisor of 1 moves to the next matrix once
            // per instance instead of once per vertex. The pointers refer to the buffer bound at
            // this moment, so instanceVbo must be bound first.
            for (GLuint c = 0; c < 4; ++c) {
                gl::api.EnableVertexAttribArray(kModel0 + c);
                gl::api.VertexAttribPointer(kModel0 + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                            reinterpret_cast<const void*>(c * 4 * sizeof(float)));
                gl::api.VertexAttribDivisor(kModel0 + c, 1);
            }
            gl::api.DrawElementsInstanced(GL_TRIANGLES, it->indexCount, GL_UNSIGNED_INT, offset,
                                          GLsizei(count));
            // Enabled arrays are remembered by the mesh's vertex array, so they are switched off
            // again for later single draws.
            for (GLuint c = 0; c < 4; ++c) gl::api.DisableVertexAttribArray(kModel0 + c);
            ++stats.instancedBatches;
        } else {
            const float* m = glm::value_ptr(*it->model);
            // With the arrays off, the attributes take one constant value for the whole draw, so
            // the same shader serves single and instanced draws.
            for (GLuint c = 0; c < 4; ++c) {
                gl::api.DisableVertexAttribArray(kModel0 + c);
                gl::api.VertexAttrib4fv(kModel0 + c, m + c * 4);
            }
            gl::api.DrawElements(GL_TRIANGLES, it->indexCount, GL_UNSIGNED_INT, offset);
        }
        ++stats.drawCalls;
        stats.triangles += int64_t(it->indexCount / 3) * int64_t(count);
        it = runEnd;
    }
    gl::api.BindVertexArray(0);
}

void Renderer3D::Impl::DrawFullscreen() {
    // A core profile refuses to draw without a vertex array, even when no attribute is read. No
    // buffer supplies positions, so the vertex shader has to make them from the vertex index.
    gl::api.BindVertexArray(emptyVao);
    gl::api.DrawArrays(GL_TRIANGLES, 0, 3);
    gl::api.BindVertexArray(0);
}

void Renderer3D::Impl::ResetState() {
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::api.Disable(GL_DEPTH_TEST);
    gl::api.Disable(GL_CULL_FACE);
    gl::api.Disable(GL_BLEND);
    gl::api.Disable(GL_POLYGON_OFFSET_FILL);
    gl::api.DepthMask(GL_TRUE);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.FrontFace(GL_CCW);
    gl::api.UseProgram(0);
    gl::api.BindVertexArray(0);
    gl::api.BindBuffer(GL_ARRAY_BUFFER, 0);
    // Unit 0 comes last so that it is the one left active.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        gl::api.ActiveTexture(unit);
        gl::api.BindTexture(GL_TEXTURE_2D, 0);
    }
    // No program is bound any more, so the cache must not claim otherwise.
    currentProgram = nullptr;
    currentMaterial = nullptr;
}

}  // namespace boleia
