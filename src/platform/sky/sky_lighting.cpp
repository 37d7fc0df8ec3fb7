// SkyLighting: the calendar's sun, sky colours and ambient written to the light, camera and
// renderer.
#include "platform/sky/sky_lighting.h"

#include <algorithm>

#include "platform/render/render_settings.h"

namespace boleia {

namespace {

Color Scaled(const Color& c, float k) {
    return {c.r * k, c.g * k, c.b * k, 1};
}
Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

Camera* FindMainCamera(World& world) {
    for (GameObject* go : world.FindGameObjectsWithTag("MainCamera"))
        if (auto* cam = go->GetComponent<Camera>(); cam && cam->enabled()) return cam;
    return nullptr;
}

}  // namespace

void SkyLighting::Apply() {
    // The look-ups walk every object: each runs at most every 30 frames while it finds nothing.
    const int64_t frame = world().time().frameCount;
    if (!calendar && frame >= nextCalendarLookup_) {
        calendar = world().FindObjectOfType<SkyCalendar>();
        nextCalendarLookup_ = frame + kLookupIntervalFrames;
    }
    SkyCalendar* cal = calendar.get();
    if (!cal) return;

    if (Light* light = sun.get()) {
        light->type = LightType::Directional;
        light->color = cal->lightColor;
        light->intensity = cal->lightIntensity;
        // Moonlight throws faint shadows: keep them in step with its strength.
        light->shadowStrength = sunShadowStrength * std::clamp(cal->lightIntensity, 0.f, 1.f);
        // The light shines along its forward: from the sun towards the scene.
        Vector3 toScene = -cal->lightDirection;
        Transform& t = light->transform();
        Vector3 up = std::abs(toScene.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        t.LookAt(t.position() + toScene, up);
    }

    RenderEnvironment& env = RenderSettings::Of(world()).environment;
    env.skyZenith = cal->skyColor;
    env.skyHorizon = cal->horizonColor;
    env.skyGround = Scaled(cal->horizonColor, 0.35f);
    env.ambientFollowsSun = false;
    env.ambientIntensity = 1;
    const float k = cal->ambientIntensity * ambientScale, floor = std::max(0.f, nightAmbientFloor);
    const Color starlight{0.55f, 0.65f, 1.0f, 1};
    env.ambientSky = {std::max(cal->ambientColor.r * k, starlight.r * floor),
                      std::max(cal->ambientColor.g * k, starlight.g * floor),
                      std::max(cal->ambientColor.b * k, starlight.b * floor), 1};
    // The eye adapts as the sun goes: full night exposure once it is 6 degrees down.
    const float day = std::clamp((cal->sunElevationDeg + 6) / 16, 0.f, 1.f);
    env.exposure = std::max(1.f, nightExposure) + (1 - std::max(1.f, nightExposure)) * day;
    // Light bounced off the ground is dimmer and warmer than the sky's.
    env.ambientGround = {env.ambientSky.r * 0.55f, env.ambientSky.g * 0.50f,
                         env.ambientSky.b * 0.45f, 1};

    if ((!mainCamera || !mainCamera->isActiveAndEnabled()) && frame >= nextCameraLookup_) {
        mainCamera = FindMainCamera(world());
        nextCameraLookup_ = frame + kLookupIntervalFrames;
    }
    if (Camera* cam = mainCamera.get())
        cam->backgroundColor = Lerp(cal->horizonColor, cal->skyColor, 0.5f);
}

}  // namespace boleia
