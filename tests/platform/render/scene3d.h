// Small 3D scenes for renderer tests: a world with the renderer on a test window, and helpers
// that place boxes, planes, cameras and lights.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/capture.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer3d.h"

namespace boleia::render::testing_support {

struct Rgb {
    int r, g, b;
    int Sum() const { return r + g + b; }
};

inline Rgb PixelAt(const Image& image, int x, int y) {
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

inline bool Near(Rgb p, Rgb want, int tolerance = 6) {
    return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
           std::abs(p.b - want.b) <= tolerance;
}

inline GameObject* AddBox(World& world, const char* name, Vector3 position,
                          std::shared_ptr<Material> material, Vector3 size = Vector3(1)) {
    GameObject* box = world.CreateObject(name);
    box->transform().localPosition = position;
    box->AddComponent<MeshFilter>()->mesh = MeshBuilder::Box(size);
    box->AddComponent<MeshRenderer>()->sharedMaterials = {std::move(material)};
    return box;
}

inline std::shared_ptr<Material> Colored(const char* shader, Color color) {
    auto m = Material::Create(shader);
    m->SetColor(color);
    return m;
}

// A camera at `position` looking along +Z, clearing to a solid colour.
inline Camera* AddCamera(World& world, Vector3 position = Vector3(0, 0, -5),
                         Color background = {0, 0, 1, 1}) {
    GameObject* go = world.CreateObject("Camera");
    go->transform().localPosition = position;
    auto* camera = go->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = background;
    return camera;
}

inline Light* AddSun(World& world, Vector3 eulerDegrees, float intensity = 1,
                     LightShadows shadows = LightShadows::None) {
    GameObject* go = world.CreateObject("Sun");
    go->transform().SetLocalEulerAngles(eulerDegrees);
    auto* light = go->AddComponent<Light>();
    light->type = LightType::Directional;
    light->intensity = intensity;
    light->shadows = shadows;
    return light;
}

// Runs a frame and reads the window back (before Present, as the game's capture does).
inline Image FrameAndCapture(World& world, int width, int height) {
    world.Frame(0.02f);
    Image image;
    std::string error;
    EXPECT_TRUE(ReadScreen(width, height, &image, &error)) << error;
    return image;
}

// How many pixels `object` changes: a frame with it, a frame without it.
inline int ChangedPixels(World& world, GameObject* object, int width, int height) {
    Image with = FrameAndCapture(world, width, height);
    object->SetActive(false);
    Image without = FrameAndCapture(world, width, height);
    object->SetActive(true);
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) n += !Near(PixelAt(with, x, y), PixelAt(without, x, y), 12);
    return n;
}

}  // namespace boleia::render::testing_support
